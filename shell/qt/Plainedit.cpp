/*
 * Filters pasted and dropped data; what cannot be inserted is silently ignored.
 */
#include "shell/qt/Plainedit.h"

#include <QMimeData>

void TPlainEdit::insertFromMimeData(const QMimeData* source) {
  if (source == nullptr || !canInsertFromMimeData(source)) return;
  QPlainTextEdit::insertFromMimeData(source);
}
