#include "shell/qt/Startup.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QPalette>
#include <QStyleFactory>
#include <clocale>
#include <csignal>

#include "builtins/Startup.h"
#include "usergui/Guiparser.h"
#include "shell/qt/Imagedecoder.h"
#include "platform/System.h"

void InitProcess() {
  platform::MaskFloatingPointExceptions();
  // A closed pipe or socket is an error result, not the end of the process.
  std::signal(SIGPIPE, SIG_IGN);
  TolvoParser::InitInterpreter();
  TolvoParser::InitGuiFunctions();
  TolvoParser::SetImageDecoder(&ProgramImageDecoder());
}

void ExitProcess() {
  TolvoParser::FreeGuiFunctions();
  TolvoParser::FreeInterpreter();
}

void InitApplication(QApplication& app) {
  // The application object takes the user's locale; numbers are read and written with '.'.
  std::setlocale(LC_NUMERIC, "C");
  Q_INIT_RESOURCE(shell);
  // No display name: the platform would add it to every window's title.
  app.setApplicationName("tessivane-calc");
  app.setDesktopFileName("tessivane-calc");

  // The window fonts, where they are missing.
  const QStringList families = QFontDatabase::families();
  auto substitute = [&](const char* name, const char* with) {
    if (!families.contains(name)) QFont::insertSubstitution(name, with);
  };
  substitute("Courier New", "DejaVu Sans Mono");
  substitute("Verdana", "DejaVu Sans");
  substitute("Tahoma", "DejaVu Sans");
  substitute("MS Sans Serif", "DejaVu Sans");
  substitute("Arial", "DejaVu Sans");
  substitute("Segoe UI", "DejaVu Sans");

  // Turquoise gray.
  app.setStyle(QStyleFactory::create("Fusion"));
  QPalette pal;
  const QColor window(0xB9, 0xCB, 0xCB);
  const QColor button(0xA8, 0xC0, 0xC0);
  const QColor teal(0x2E, 0x7D, 0x7D);
  pal.setColor(QPalette::Window, window);
  pal.setColor(QPalette::WindowText, QColor(0x10, 0x20, 0x20));
  pal.setColor(QPalette::Base, QColor(0xF4, 0xF8, 0xF8));
  pal.setColor(QPalette::AlternateBase, QColor(0xDC, 0xE8, 0xE8));
  pal.setColor(QPalette::Button, button);
  pal.setColor(QPalette::ButtonText, QColor(0x10, 0x20, 0x20));
  pal.setColor(QPalette::Text, Qt::black);
  pal.setColor(QPalette::Highlight, teal);
  pal.setColor(QPalette::HighlightedText, Qt::white);
  pal.setColor(QPalette::ToolTipBase, QColor(0xF0, 0xF8, 0xF8));
  pal.setColor(QPalette::ToolTipText, Qt::black);
  pal.setColor(QPalette::Link, QColor(0x00, 0x40, 0xC0));
  pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x70, 0x80, 0x80));
  pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x70, 0x80, 0x80));
  pal.setColor(QPalette::Disabled, QPalette::Text, QColor(0x70, 0x80, 0x80));
  // A disabled field takes the window's colour: a white one looks as if it took typing.
  pal.setColor(QPalette::Disabled, QPalette::Base, window);
  app.setPalette(pal);
}
