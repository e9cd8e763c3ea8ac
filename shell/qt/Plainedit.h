// The plain text editor of every page, the output window and the visual editor's comments.
// Qt 6.4's text control dereferences what an empty clipboard offers (an X clipboard that nobody
// owns gives data with no format at all) and crashes the program on Paste; this editor takes only
// data it can insert.
#pragma once

#include <QPlainTextEdit>

class TPlainEdit : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;

 protected:
  void insertFromMimeData(const QMimeData* source) override;
};
