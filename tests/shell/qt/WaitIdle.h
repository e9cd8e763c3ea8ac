// Shared by the window tests.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <memory>

#include "shell/qt/Automain.h"

// Lets the event loop run until the window has shown its calculation's result; false when it
// has not within the time.
inline bool WaitIdle(TMainForm& form, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (form.Running && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
  return !form.Running;
}

// A shown main window whose questions are all answered No.
inline std::unique_ptr<TMainForm> ShownMainForm() {
  auto form = std::make_unique<TMainForm>();
  form->MessageHook = [](QMessageBox::Icon, const QString&, const QString&,
                         QMessageBox::StandardButtons) { return QMessageBox::No; };
  form->show();
  return form;
}

// Breaks a run that a test left going and waits for its result.
inline void EndRun(TMainForm& form) {
  if (!form.Running) return;
  form.BreakCalculation();
  WaitIdle(form);
}
