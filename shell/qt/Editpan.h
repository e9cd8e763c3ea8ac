// One page of the main window: the program editor, the result box and the radix box.
#pragma once

#include <QPlainTextEdit>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shell/Highlight.h"
#include "shell/qt/Resultbox.h"

class QComboBox;
class QGroupBox;
class QSplitter;
class TKindHighlighter;
class TVisualEditorLink;

class TEditPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TEditPanel(QWidget* parent = nullptr);

  QPlainTextEdit* MemoEdit;
  QWidget* ResultPanel;
  TResultBox* edtResult;  // shows a long result in part, copies it whole
  QComboBox* cbRadix;
  QSplitter* Splitter;
  QWidget* VisEdit;  // the right-hand side of the splitter
  // The page's visual editor (VisEdit itself), or null when the program set no editor hook.
  TVisualEditorLink* VisualEditor = nullptr;

  // While false, text changes are not reported (the colouring rewrites formats).
  bool Notify = true;
  std::function<void(TEditPanel*)> OnTextChange;
  // Caret moves, with the caret's text position.
  std::function<void(TEditPanel*, int)> OnCaretMove;
  // F1, and the visual editor's built-ins: the name whose help to show.
  std::function<void(TEditPanel*, const std::string&)> OnHelpRequest;
  // The program text that the visual editor wrote back for this page.
  std::function<void(TEditPanel*, const QString&)> OnEditorText;
  float ViewRatio = 0.0f;

  void SetViewRatio(float ratio);
  // The editor's text with '\n' line ends (no character replaced, so positions stay exact).
  QString Text() const;
  // The page's new content (an opened document, a new page): replaces the whole text, reported
  // as a change when Notify is on, and the undo history starts with it.
  void SetText(const QString& text);
  // The program's edits of the page's content: the whole text, or the selection, replaced as one
  // undo step of its own that the user's typing before or after never joins.
  void ReplaceText(const QString& text);
  void ReplaceSelection(const QString& text);
  int RadixIndex() const;
  // The caret to a text position (clamped to the text), without a selection.
  void SetCaretPos(int textPosition);
  // The visual editor's regenerated program for this page, whichever page is shown.
  void SetEditorText(const QString& text);
  // While a run goes on: neither the text nor the visual editor's structure takes edits.
  void SetReadOnly(bool readOnly);
  // Colours the text by token kind; only lines whose kinds changed are formatted again. Makes no
  // undo entry and reports no text change; typing after it starts a new undo step.
  void ApplyColours(const std::vector<TolvoParser::TCodePosInfo>& records, int textLength);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void MemoEditChange();
  void ApplyViewRatio();
  void HelpAtCaret();
  void ProgramEdit(QTextCursor cursor, const QString& text);
  void EndTypingStep();

  TKindHighlighter* highlighter_;
};
