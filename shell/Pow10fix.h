// Exact powers of ten for the axis scales: 10^n as the nearest double, so that ticks like 0.1 * 3
// are built from the same value the number reader would give for "0.1".
#pragma once

// The double nearest to 10^n: 0 below the smallest denormal, +infinity above the largest double.
double Pow10(int n);
