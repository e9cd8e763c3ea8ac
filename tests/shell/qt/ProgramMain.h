// The entry of the test programs that drive the program's windows: the program's own start-up
// around an application object on the offscreen platform.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <clocale>
#include <cstdlib>

#include "shell/qt/Startup.h"

// started runs once the application object exists, before the first test.
inline int RunProgramTests(int argc, char** argv, void (*started)() = nullptr) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The desktop entry goes into a folder of the test's own, never into the user's.
  QTemporaryDir data;
  setenv("XDG_DATA_HOME", data.path().toLocal8Bit().constData(), 1);
  // Under a locale that writes numbers with a comma where one is installed: the program must
  // read and write '.' whatever the user's locale.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) setenv("LC_ALL", "de_DE.UTF-8", 1);
  testing::InitGoogleTest(&argc, argv);
  InitProcess();
  int rc;
  {
    QApplication app(argc, argv);
    InitApplication(app);
    if (started != nullptr) started();
    rc = RUN_ALL_TESTS();
  }
  ExitProcess();
  return rc;
}
