/*
 * Shows one label as the program's window; the exit code is the event loop's.
 */
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel label("The Tessivane Calculator: the main window is not built yet.");
  label.setWindowTitle("The Tessivane Calculator");
  label.resize(480, 120);
  label.show();
  return app.exec();
}
