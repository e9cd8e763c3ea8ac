// The visual editor's window tests' entry: the program's own start-up around an application
// object on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <clocale>
#include <cstdlib>

#include "shell/Startup.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The desktop entry goes into a folder of the test's own, never into the user's.
  QTemporaryDir data;
  setenv("XDG_DATA_HOME", data.path().toLocal8Bit().constData(), 1);
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) setenv("LC_ALL", "de_DE.UTF-8", 1);
  testing::InitGoogleTest(&argc, argv);
  InitProcess();
  int rc;
  {
    QApplication app(argc, argv);
    InitApplication(app);
    rc = RUN_ALL_TESTS();
  }
  ExitProcess();
  return rc;
}
