// Shared by the window tests.
#pragma once

#include <QApplication>
#include <QElapsedTimer>

#include "shell/Automain.h"

// Lets the event loop run until the window has shown its calculation's result; false when it
// has not within the time.
inline bool WaitIdle(TMainForm& form, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (form.Running && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
  return !form.Running;
}
