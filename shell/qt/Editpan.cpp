#include "shell/qt/Editpan.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSplitter>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QVBoxLayout>
#include <algorithm>
#include <span>

#include "platform/qt/Ansitext.h"
#include "shell/Helpword.h"
#include "shell/qt/Plainedit.h"
#include "shell/qt/Vishook.h"

// The token kinds a line was coloured with, relative to the line's start.
struct TBlockKinds : QTextBlockUserData {
  std::vector<uint8_t> Kinds;
};

// Formats each line from a kind per character. Between two colourings (while the user types) a
// line keeps the kinds it had, so the colours stay in place until the next colouring.
class TKindHighlighter : public QSyntaxHighlighter {
 public:
  explicit TKindHighlighter(QTextDocument* doc) : QSyntaxHighlighter(doc) {}

  void Apply(std::vector<uint8_t> kinds) {
    kinds_ = std::move(kinds);
    applying_ = true;
    // A page has thousands of lines and only the edited ones differ: each is compared in place,
    // and its start counted on from the line before rather than looked up in the document.
    int position = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
      const int length = b.length();
      auto* data = static_cast<TBlockKinds*>(b.userData());
      if (data == nullptr || !std::ranges::equal(data->Kinds, Slice(position, length))) {
        rehighlightBlock(b);
      }
      position += length;
    }
    applying_ = false;
    kinds_.clear();
  }

 protected:
  void highlightBlock(const QString& text) override {
    const std::vector<uint8_t>* kinds = nullptr;
    if (applying_) {
      auto* data = new TBlockKinds;
      const std::span<const uint8_t> slice =
          Slice(currentBlock().position(), currentBlock().length());
      data->Kinds.assign(slice.begin(), slice.end());
      setCurrentBlockUserData(data);
      kinds = &data->Kinds;
    } else if (auto* data = static_cast<TBlockKinds*>(currentBlockUserData())) {
      kinds = &data->Kinds;
    }
    if (kinds == nullptr) return;
    int n = std::min<int>(static_cast<int>(text.size()), static_cast<int>(kinds->size()));
    for (int i = 0; i < n;) {
      int j = i;
      while (j < n && (*kinds)[j] == (*kinds)[i]) ++j;
      if ((*kinds)[i] != 0xFF) setFormat(i, j - i, Format((*kinds)[i]));
      i = j;
    }
  }

 private:
  // The kinds of the line at position of length characters, its line break left out.
  std::span<const uint8_t> Slice(int position, int length) const {
    size_t from = std::min(kinds_.size(), static_cast<size_t>(position));
    size_t to = std::min(kinds_.size(), from + static_cast<size_t>(std::max(0, length - 1)));
    return std::span<const uint8_t>(kinds_).subspan(from, to - from);
  }
  static QTextCharFormat Format(int kind) {
    QTextCharFormat f;
    f.setForeground(QColor::fromRgb(KindColour(kind)));
    return f;
  }

  std::vector<uint8_t> kinds_;
  bool applying_ = false;
};

TEditPanel::TEditPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("EditPanel");

  MemoEdit = new TPlainEdit(this);
  MemoEdit->setObjectName("MemoEdit");
  QFont mono("Courier New");
  mono.setStyleHint(QFont::TypeWriter);
  mono.setPixelSize(14);
  MemoEdit->setFont(mono);
  MemoEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
  MemoEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MemoEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Keep the selection visible when the editor loses the focus.
  QPalette pal = MemoEdit->palette();
  pal.setColor(QPalette::Inactive, QPalette::Highlight,
               pal.color(QPalette::Active, QPalette::Highlight));
  pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
               pal.color(QPalette::Active, QPalette::HighlightedText));
  pal.setColor(QPalette::Base, Qt::white);
  pal.setColor(QPalette::Text, Qt::black);
  MemoEdit->setPalette(pal);
  MemoEdit->installEventFilter(this);
  highlighter_ = new TKindHighlighter(MemoEdit->document());

  VisualEditor = MakeVisualEditor(*this);
  VisEdit = VisualEditor != nullptr ? VisualEditor->Widget() : new QWidget(this);
  VisEdit->setObjectName("VisEdit");
  Splitter = new QSplitter(Qt::Horizontal, this);
  Splitter->setHandleWidth(10);
  Splitter->setOpaqueResize(true);
  Splitter->addWidget(MemoEdit);
  Splitter->addWidget(VisEdit);
  Splitter->setCollapsible(0, true);
  Splitter->setCollapsible(1, true);
  connect(Splitter, &QSplitter::splitterMoved, this, [this] {
    int total = Splitter->width() - Splitter->handleWidth();
    if (total > 0) ViewRatio = static_cast<float>(Splitter->sizes()[1]) / total;
  });

  ResultPanel = new QWidget(this);
  ResultPanel->setObjectName("ResultPanel");
  ResultPanel->setFixedHeight(50);
  auto* resultBox = new QGroupBox("Result", ResultPanel);
  edtResult = new TResultBox(resultBox);
  edtResult->setObjectName("edtResult");
  QFont resultFont("Arial");
  resultFont.setPixelSize(16);
  resultFont.setBold(true);
  edtResult->setFont(resultFont);
  edtResult->setStyleSheet("QLineEdit { background: black; color: yellow; }");
  auto* resultLayout = new QVBoxLayout(resultBox);
  resultLayout->setContentsMargins(4, 0, 4, 2);
  resultLayout->addWidget(edtResult);

  auto* radixBox = new QGroupBox("Radix", ResultPanel);
  // At least the given width, wider where the font needs it for "Hexadecimal".
  radixBox->setMinimumWidth(97);
  radixBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  cbRadix = new QComboBox(radixBox);
  cbRadix->setObjectName("cbRadix");
  cbRadix->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  cbRadix->addItems({"Decimal", "Hexadecimal", "Binary"});
  cbRadix->setCurrentIndex(0);
  cbRadix->setToolTip("Changes the radix of the calculation result");
  auto* radixLayout = new QVBoxLayout(radixBox);
  radixLayout->setContentsMargins(4, 0, 4, 2);
  radixLayout->addWidget(cbRadix);

  auto* resultRow = new QHBoxLayout(ResultPanel);
  resultRow->setContentsMargins(0, 0, 0, 0);
  resultRow->addWidget(resultBox, 1);
  resultRow->addWidget(radixBox);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Splitter, 1);
  layout->addWidget(ResultPanel);

  connect(MemoEdit, &QPlainTextEdit::textChanged, this, &TEditPanel::MemoEditChange);
  connect(MemoEdit, &QPlainTextEdit::cursorPositionChanged, this, [this] {
    const int position = MemoEdit->textCursor().selectionStart();
    if (OnCaretMove) OnCaretMove(this, position);
    if (VisualEditor != nullptr) VisualEditor->ScrollToTextPos(position);
  });
  ApplyViewRatio();
}

void TEditPanel::MemoEditChange() {
  if (Notify && OnTextChange) OnTextChange(this);
}

QString TEditPanel::Text() const {
  // toPlainText would turn no-break spaces into blanks; the raw text keeps every character.
  QString text = MemoEdit->document()->toRawText();
  for (QChar& c : text) {
    if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = '\n';
  }
  return text;
}

void TEditPanel::SetText(const QString& text) {
  QTextCursor cursor(MemoEdit->document());
  cursor.select(QTextCursor::Document);
  cursor.insertText(text);
  MemoEdit->document()->clearUndoRedoStacks();
  EndTypingStep();
}

void TEditPanel::ReplaceText(const QString& text) {
  QTextCursor cursor(MemoEdit->document());
  cursor.select(QTextCursor::Document);
  ProgramEdit(cursor, text);
}

void TEditPanel::ReplaceSelection(const QString& text) {
  ProgramEdit(MemoEdit->textCursor(), text);
}

void TEditPanel::ProgramEdit(QTextCursor cursor, const QString& text) {
  EndTypingStep();
  cursor.beginEditBlock();
  cursor.insertText(text);
  cursor.endEditBlock();
  EndTypingStep();
}

void TEditPanel::EndTypingStep() {
  // The document joins an edit to the undo step before it only while it counts as modified
  // since its last clean state; the page's own changed state is the main window's, not this.
  MemoEdit->document()->setModified(false);
}

int TEditPanel::RadixIndex() const { return cbRadix->currentIndex(); }

void TEditPanel::SetCaretPos(int textPosition) {
  QTextCursor c = MemoEdit->textCursor();
  c.setPosition(std::clamp(textPosition, 0, MemoEdit->document()->characterCount() - 1));
  MemoEdit->setTextCursor(c);
}

void TEditPanel::SetEditorText(const QString& text) {
  if (OnEditorText) OnEditorText(this, text);
}

void TEditPanel::SetReadOnly(bool readOnly) {
  MemoEdit->setReadOnly(readOnly);
  if (VisualEditor != nullptr) VisualEditor->SetReadOnly(readOnly);
}

void TEditPanel::ApplyColours(const std::vector<TolvoParser::TCodePosInfo>& records,
                              int textLength) {
  int length = MemoEdit->document()->characterCount() - 1;
  bool notify = Notify;
  Notify = false;
  highlighter_->Apply(KindsOfRecords(records, textLength, length));
  Notify = notify;
  // A pause long enough for the colouring ends the user's typing step.
  EndTypingStep();
}

void TEditPanel::SetViewRatio(float ratio) {
  ViewRatio = ratio;
  ApplyViewRatio();
}

void TEditPanel::ApplyViewRatio() {
  int total = std::max(0, Splitter->width() - Splitter->handleWidth());
  int right = static_cast<int>(total * ViewRatio);
  Splitter->setSizes({total - right, right});
}

void TEditPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ApplyViewRatio();
}

bool TEditPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == MemoEdit && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
    HelpAtCaret();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TEditPanel::HelpAtCaret() {
  // Read without touching the selection.
  int caret = MemoEdit->textCursor().selectionStart();
  std::optional<std::string> name = FindHelpWord(ToAnsiPositional(Text()), caret);
  if (name && OnHelpRequest) OnHelpRequest(this, *name);
}
