#include "shell/qt/Conspanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include "devices/Consolefuncs.h"
#include "platform/qt/Ansitext.h"
#include "shell/qt/Placement.h"
#include "shell/qt/Plainedit.h"
#include "shell/qt/Printask.h"
#include "shell/qt/Qtport.h"

using namespace TolvoParser;

namespace {

// Showing text costs the text edit a few microseconds a line: a turn of the event loop shows at
// most this long's worth, in insertions of at most kChunkLines lines.
constexpr qint64 kFlushBudgetMs = 25;
constexpr size_t kChunkLines = 512;

QPushButton* AddButton(QWidget* panel, QHBoxLayout* row, const char* icon, const QString& text) {
  auto* button = new QPushButton(QIcon(icon), text, panel);
  button->setFocusPolicy(Qt::NoFocus);
  row->addWidget(button);
  return button;
}

}  // namespace

TOutputForm::TOutputForm(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName("OutputForm");
  setWindowTitle("Output Window");
  // A tool window of the main window: kept above its owner, not above the program's others.
  // A print shows the console but leaves the keyboard with the editor (and F4 with the main window).
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFont(QFont("MS Sans Serif", 8));
  resize(407, 303);

  Panel1 = new QWidget(this);
  Panel1->setFixedHeight(33);
  auto* row = new QHBoxLayout(Panel1);
  row->setContentsMargins(4, 2, 4, 2);
  btnClear = AddButton(Panel1, row, ":/icons/clear.svg", "Clear");
  connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
  btnSave = AddButton(Panel1, row, ":/icons/save.svg", "Save As Text");
  connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
  btnCopy = AddButton(Panel1, row, ":/icons/copy.svg", "To Clipboard");
  connect(btnCopy, &QPushButton::clicked, this, [this] { btnCopyClick(); });
  btnPrint = AddButton(Panel1, row, ":/icons/print.svg", "Print");
  connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
  row->addStretch();

  Memo = new TPlainEdit(this);
  Memo->setObjectName("Memo");
  Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The widget drops the oldest lines beyond the cap as the text grows.
  Memo->setMaximumBlockCount(static_cast<int>(lines_.MaxLines()));
  connect(Memo->document(), &QTextDocument::contentsChanged, this, [this] { MemoEdited(); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Panel1);
  layout->addWidget(Memo);

  receiver_ = new TWindowReceiver(platform::WindowId::Console, this,
                                  [this](platform::WindowMessage& m) { return Dispatch(m); });
}

TOutputForm::~TOutputForm() { receiver_->Close(); }

void TOutputForm::SetMaxLines(int lines) {
  lines_ = TConsoleText(lines);
  Memo->setMaximumBlockCount(lines);
}

platform::LResult TOutputForm::Dispatch(platform::WindowMessage& m) {
  switch (m.message) {
    case UM_CONSOLE_PRINT:
    case UM_CONSOLE_PRINTLN:
      if (auto* block = dynamic_cast<TTextBlock*>(m.block.get())) Add(m, block->Text());
      break;
    case UM_CONSOLE_CLEAR:
      ClearText();
      break;
  }
  return 0;
}

void TOutputForm::Add(platform::WindowMessage& m, const std::string& text) {
  pending_.push_back({lines_.Output(text, m.message == UM_CONSOLE_PRINTLN), std::move(m.block)});
  // A console the user closed during a run comes back with the next print.
  if (!isVisible()) ShowBeside(this, parentWidget(), false);
  QueueFlush();
}

void TOutputForm::ClearText() {
  pending_.clear();
  clearPending_ = true;
  lines_.Clear();
  QueueFlush();
}

void TOutputForm::QueueFlush() {
  if (flushQueued_) return;
  flushQueued_ = true;
  // After the messages already queued: they are shown together.
  QTimer::singleShot(0, this, [this] { FlushFor(kFlushBudgetMs); });
}

void TOutputForm::FlushFor(qint64 budgetMs) {
  flushQueued_ = false;
  if (!clearPending_ && pending_.empty()) return;
  QScrollBar* bar = Memo->verticalScrollBar();
  // The view follows the end unless the user has scrolled up to read.
  const bool follow = bar->value() == bar->maximum();
  editing_ = true;
  if (clearPending_) Memo->clear();
  clearPending_ = false;
  QElapsedTimer spent;
  spent.start();
  QTextCursor end(Memo->document());
  while (!pending_.empty() && (budgetMs < 0 || spent.elapsed() < budgetMs)) {
    std::string chunk;
    for (size_t n = 0; n < kChunkLines && !pending_.empty(); ++n) {
      chunk += pending_.front().Text;
      pending_.pop_front();
    }
    end.movePosition(QTextCursor::End);
    end.insertText(FromAnsi(chunk));
  }
  editing_ = false;
  if (follow) bar->setValue(bar->maximum());
  if (!pending_.empty()) QueueFlush();
}

void TOutputForm::MemoEdited() {
  if (editing_) return;
  // The user changed the text: the next print continues what is there now.
  const QTextDocument* doc = Memo->document();
  lines_.Resync(doc->isEmpty() ? 0 : doc->blockCount());
}

void TOutputForm::btnClearClick() {
  Flush();
  editing_ = true;
  Memo->clear();
  editing_ = false;
  lines_.Clear();
}

QStringList TOutputForm::Lines() const {
  const QString text = Memo->toPlainText();
  if (text.isEmpty()) return lines_.Lines() > 0 ? QStringList{QString()} : QStringList{};
  return text.split('\n');
}

bool TOutputForm::SaveTo(const QString& path, QString* error) {
  std::string bytes;
  for (const QString& line : Lines()) {
    bytes += ToAnsi(line);
    bytes += "\r\n";
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
          static_cast<qint64>(bytes.size()) ||
      !file.commit()) {
    if (error != nullptr) *error = file.errorString();
    return false;
  }
  return true;
}

void TOutputForm::btnSaveClick() {
  Flush();
  QString path;
  if (SaveDialogHook) {
    path = SaveDialogHook();
  } else {
    QFileDialog dialog(this, "Save plot as text file");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({"Text files (*.txt)", "All files (*.*)"});
    dialog.setDefaultSuffix("txt");
    if (dialog.exec() == QDialog::Accepted) path = dialog.selectedFiles().value(0);
  }
  if (path.isEmpty()) return;
  QString error;
  if (SaveTo(path, &error)) return;
  const QString text = "Cannot save file \"" + path + "\". " + error;
  if (ErrorHook) {
    ErrorHook(text);
  } else {
    QMessageBox::critical(this, "Output Window", text);
  }
}

void TOutputForm::btnCopyClick() {
  Flush();
  Memo->selectAll();
  Memo->copy();
}

void TOutputForm::PrintTo(QPrinter& printer) {
  printer.setDocName("Calculator output");
  QPainter painter(&printer);
  const QFontMetrics metrics = painter.fontMetrics();
  const int h = metrics.height();
  const int left = metrics.horizontalAdvance("XXXXXXX");
  const int top = 5 * h;
  const int pageHeight = painter.window().height();
  int n = 0;
  bool pageFull = false;
  for (const QString& line : Lines()) {
    // A full page is followed by a new one only when a line is left for it.
    if (pageFull) {
      printer.newPage();
      pageFull = false;
    }
    painter.drawText(left, top + n * h + metrics.ascent(), line);
    ++n;
    if (pageHeight < n * h + 2 * top) {
      pageFull = true;
      n = 0;
    }
  }
}

void TOutputForm::btnPrintClick() {
  Flush();
  QPrinter printer;
  if (!AskForPrinter(printer, this, PrintDialogHook)) return;
  PrintTo(printer);
}
