// A page's result box: a read-only line that shows a long result's head and copies the whole
// result. A line edit lays out its whole text, which holds the window for seconds once a result
// runs to millions of characters.
#pragma once

#include <QLineEdit>

class TResultBox : public QLineEdit {
  Q_OBJECT
 public:
  // A longer result shows its first this many characters and a mark that it goes on.
  static constexpr int kShownLength = 4000;

  explicit TResultBox(QWidget* parent = nullptr);
  // A text set with setText instead counts as a result shown whole.
  void SetResult(const QString& result);
  QString Result() const;

 public slots:
  // Copies the selection; one that takes in the mark runs on to the result's end, and without a
  // selection the whole result is copied. It hides QLineEdit::copy so that the actions that call
  // "copy" on the focused widget by name reach it.
  void copy() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  QString CopiedText() const;

  QString whole_;  // the result while the box shows only its head; null otherwise
};
