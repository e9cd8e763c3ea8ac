// Where a window opens: beside the main window where the screen has room, else where it hides
// none of the captions, menus and buttons of the program's windows shown, and always on the
// screen (the rule: shell/Windowplace.h). ShowBeside and PlaceAt collect the rectangles from the
// program's windows and apply the rule.
#pragma once

#include <QPoint>
#include <optional>

class QDialog;
class QWidget;

// Shows a top-level window and raises it. Until the user moves it, each show places it beside
// anchor (the main window), hiding as little as it can of the program's windows shown, and keeps
// it there once the window manager has framed it, however late (placed anew for a frame other
// than the one guessed); once the user has moved it, it shows where the user put it. activate:
// it also takes the focus.
void ShowBeside(QWidget* window, const QWidget* anchor, bool activate);

// A control of a window (a button the user needs while other windows are open) that windows
// placed later leave in sight, as they do the windows' captions, menu bars and tool bars.
void KeepInSight(QWidget* control);

// Runs a dialog modally where its last run left it (the user may have moved it); the first run
// places it as the dialog does. The dialog's result.
int ExecWhereLast(QDialog& dialog, std::optional<QPoint>& last);

// Moves a top-level window that has not been shown yet so that it opens at the point, or left of
// it (and up) where it would leave the screen there.
void PlaceAt(QWidget* window, const QPoint& point);
