// Answers the next modal dialog: the steps run as soon as it is shown. With KX_DIALOG_SHOTS set
// (a folder), the screen is saved first as <name>.png, for looking at the dialogs under a real X
// server.
#pragma once

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

inline void WhenShown(const QString& name, std::function<void(QWidget*)> steps) {
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [name, steps, poll] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr || !dialog->isVisible()) {
      QTimer::singleShot(5, *poll);
      return;
    }
    const QByteArray folder = qgetenv("KX_DIALOG_SHOTS");
    if (!folder.isEmpty()) {
      QTest::qWait(300);
      QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/" + name + ".png");
    }
    steps(dialog);
  };
  QTimer::singleShot(0, *poll);
}
