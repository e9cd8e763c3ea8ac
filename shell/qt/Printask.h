// Asking for a printer: the print dialog, or the hook that tests put in its place.
#pragma once

#include <functional>

class QPrinter;
class QWidget;

using TPrintDialogHook = std::function<bool(QPrinter&)>;

// True when the user chose a printer: through hook when set, else through the print dialog.
bool AskForPrinter(QPrinter& printer, QWidget* parent, const TPrintDialogHook& hook);
