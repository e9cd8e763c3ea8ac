// One page of the main window: the program editor, the result box and the radix box.
#pragma once

#include <QPlainTextEdit>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shell/Highlight.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QSplitter;
class TKindHighlighter;

class TEditPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TEditPanel(QWidget* parent = nullptr);

  QPlainTextEdit* MemoEdit;
  QWidget* ResultPanel;
  QLineEdit* edtResult;
  QComboBox* cbRadix;
  QSplitter* Splitter;
  QWidget* VisEdit;  // the right-hand side of the splitter

  // While false, text changes are not reported (the colouring rewrites formats).
  bool Notify = true;
  std::function<void(TEditPanel*)> OnTextChange;
  // Caret moves, with the caret's text position.
  std::function<void(TEditPanel*, int)> OnCaretMove;
  // F1: the name of the word at the caret.
  std::function<void(TEditPanel*, const std::string&)> OnHelpRequest;
  float ViewRatio = 0.0f;

  void SetViewRatio(float ratio);
  // The editor's text with '\n' line ends (no character replaced, so positions stay exact).
  QString Text() const;
  // Replaces the whole text as an edit (reported when Notify is on).
  void SetText(const QString& text);
  int RadixIndex() const;
  // Colours the text by token kind; only lines whose kinds changed are formatted again. Makes no
  // undo entry and reports no text change.
  void ApplyColours(const std::vector<TColourRun>& runs);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void MemoEditChange();
  void ApplyViewRatio();
  void HelpAtCaret();

  TKindHighlighter* highlighter_;
};
