// The test program's entry: the window tests need the application object of the program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <clocale>
#include <cstdlib>

#include "shell/Startup.h"

int main(int argc, char** argv) {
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
    rc = RUN_ALL_TESTS();
  }
  ExitProcess();
  return rc;
}
