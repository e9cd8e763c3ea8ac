// Where a window opens: beside the main window where the screen has room, so that neither hides
// the other, and always on the screen. The rule is plain rectangle arithmetic, tested without
// windows; ShowBeside and PlaceAt apply it to the program's windows.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>
#include <vector>

class QDialog;
class QWidget;

// The top-left corner for a window of size (frame included) beside anchor on the available
// rectangle of the screen, clear of the anchor and of the windows already open (taken): right
// of the anchor, else left of it (level with its top or just below a window there), else below,
// else above it (level with its left or just right of a window there). Where every such place
// overlaps another window, the first that leaves the anchor clear; where none does, the side
// with the most room, as near to the anchor as the screen lets it. The window is kept on the
// available rectangle; one larger than that keeps its top-left corner on it.
QPoint PlaceBeside(const QRect& anchor, const QSize& size, const QRect& available,
                   const std::vector<QRect>& taken = {});

// Shows a top-level window and raises it. On its first show it is placed beside anchor (the
// main window), clear of the other windows open; a later show leaves it where it was, or where
// the user moved it. activate: it also takes the focus.
void ShowBeside(QWidget* window, const QWidget* anchor, bool activate);

// Runs a dialog modally where its last run left it (the user may have moved it); the first run
// places it as the dialog does. The dialog's result.
int ExecWhereLast(QDialog& dialog, std::optional<QPoint>& last);

// Moves a top-level window that has not been shown yet so that it opens at the point, or left of
// it (and up) where it would leave the screen there.
void PlaceAt(QWidget* window, const QPoint& point);
