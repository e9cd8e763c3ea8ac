// The entry of a benchmark program that drives windows: the program's start-up around an
// application object on the offscreen platform (unless another is asked for).
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#include "shell/qt/Startup.h"

inline int RunWindowBenchmarks(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  InitProcess();
  QApplication app(argc, argv);
  InitApplication(app);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
