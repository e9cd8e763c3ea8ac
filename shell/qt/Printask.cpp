/*
 * Lets the user set up a printer; with a hook set, no dialog is built.
 */
#include "shell/qt/Printask.h"

#include <QPrintDialog>
#include <QPrinter>

bool AskForPrinter(QPrinter& printer, QWidget* parent, const TPrintDialogHook& hook) {
  if (hook) return hook(printer);
  QPrintDialog dialog(&printer, parent);
  return dialog.exec() == QDialog::Accepted;
}
