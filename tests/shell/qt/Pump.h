// Shared by the window tests: runs the event loop until a condition holds.
#pragma once

#include <QApplication>
#include <QElapsedTimer>

// Runs the event loop until done() or the time is up; done()'s last answer.
template <typename Done>
bool Pump(Done done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}
