// Small system services: clock, sleep, temporary folder, beep, floating-point mode.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

uint32_t GetTickCount();  // steady clock in ms, wraps at 32 bits
void Sleep(uint32_t ms);
std::string TempPath();  // $TMPDIR or "/tmp/", always with a trailing '/'
// The shell supplies the sound; without a callback Beep does nothing.
void SetBeepCallback(std::function<void()> cb);
void Beep();
// All floating-point exceptions masked for the calling thread, round to nearest.
void MaskFloatingPointExceptions();

}  // namespace platform
