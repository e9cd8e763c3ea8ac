// The console window: what prints show and when, and the text's export as file, clipboard and
// printed pages.
#include "shell/qt/Conspanel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTimer>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <future>
#include <thread>

#include "devices/Consolefuncs.h"
#include "tests/devices/DeviceRunner.h"
#include "tests/shell/qt/Pump.h"

namespace {

using namespace TolvoParser;
using platform::WindowId;
using platform::WindowPort;

class ConsoleWindow : public testing::Test {
 protected:
  TOutputForm form_;

  void Print(const std::string& text, bool lineEnd = false) {
    WindowPort::Instance().Post(WindowId::Console, lineEnd ? UM_CONSOLE_PRINTLN : UM_CONSOLE_PRINT,
                                0, 0, std::make_unique<TTextBlock>(text));
  }
  void Clear() { WindowPort::Instance().Post(WindowId::Console, UM_CONSOLE_CLEAR); }
  // Until everything posted so far is shown.
  void Settle() {
    bool done = false;
    WindowPort::Instance().Post(WindowId::Console, 0);  // a marker after the others
    QTimer::singleShot(0, [&] { done = true; });
    ASSERT_TRUE(Pump([&] { return done; }));
    QApplication::processEvents();
    form_.Flush();
  }
  QString Shown() const { return form_.Memo->toPlainText(); }
};

TEST_F(ConsoleWindow, PrintsShowTheWindowAndClearsDoNot) {
  EXPECT_FALSE(form_.isVisible());
  Clear();
  Settle();
  EXPECT_FALSE(form_.isVisible());
  Print("a");
  Settle();
  EXPECT_TRUE(form_.isVisible());
  // Closed by the user during a run: the next print brings it back, a clear does not.
  form_.close();
  Clear();
  Settle();
  EXPECT_FALSE(form_.isVisible());
  Print("b", true);
  Settle();
  EXPECT_TRUE(form_.isVisible());
  EXPECT_EQ(Shown(), "b");
}

TEST_F(ConsoleWindow, LinesFollowTheSameLineRule) {
  Print("a");
  Print("b");
  Print("c", true);
  Print("d");
  Settle();
  EXPECT_EQ(Shown(), "abc\nd");
  EXPECT_EQ(form_.Lines(), (QStringList{"abc", "d"}));
  // A clear keeps the state: the next print continues the (now empty) last line.
  Clear();
  Print("e");
  Print("f", true);
  Print("", true);
  Print("g");
  Settle();
  EXPECT_EQ(form_.Lines(), (QStringList{"ef", "", "g"}));
  // The button clears too, and the user's own edits are continued.
  form_.btnClearClick();
  EXPECT_EQ(form_.Lines(), QStringList{});
  form_.Memo->setPlainText("typed\nby hand");
  Print("!");
  Print("new", true);
  Settle();
  EXPECT_EQ(form_.Lines(), (QStringList{"typed", "by hand!new"}));
}

// A printing program waits while the window is far behind: texts count until they are shown.
TEST_F(ConsoleWindow, TextsHoldTheGateUntilShown) {
  const size_t before = ConsoleGate().Blocks();
  for (int i = 0; i < 3; ++i) {
    WindowPort::Instance().Post(WindowId::Console, UM_CONSOLE_PRINTLN, 0, 0,
                                std::make_unique<TTextBlock>("x", &ConsoleGate()));
  }
  EXPECT_EQ(ConsoleGate().Blocks(), before + 3);
  QCoreApplication::sendPostedEvents();  // handled, not yet shown
  EXPECT_EQ(ConsoleGate().Blocks(), before + 3);
  form_.Flush();
  EXPECT_EQ(ConsoleGate().Blocks(), before);
  EXPECT_EQ(form_.Lines(), (QStringList{"x", "x", "x"}));
}

TEST_F(ConsoleWindow, KeepsTheNewestLinesUpToTheCap) {
  form_.SetMaxLines(5);
  for (int i = 0; i < 8; ++i) Print(std::to_string(i), true);
  Settle();
  EXPECT_EQ(form_.Lines(), (QStringList{"3", "4", "5", "6", "7"}));
}

TEST_F(ConsoleWindow, SavesLinesWithCrLfInWindows1252AndKeepsTheOldFileOnFailure) {
  Print("Gr\xFC\xDF" "e \x80", true);
  Print("x", true);
  Settle();
  QTemporaryDir dir;
  const QString path = dir.filePath("out.txt");
  form_.SaveDialogHook = [&] { return path; };
  form_.btnSaveClick();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("Gr\xFC\xDF" "e \x80\r\nx\r\n"));
  file.close();

  // A folder cannot be written as a file: the error is shown, and nothing is lost.
  QString error;
  form_.ErrorHook = [&](const QString& text) { error = text; };
  form_.SaveDialogHook = [&] { return dir.path(); };
  form_.btnSaveClick();
  EXPECT_TRUE(error.startsWith("Cannot save file")) << error.toStdString();
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().size(), 12);

  form_.btnClearClick();
  form_.SaveDialogHook = [&] { return path; };
  form_.btnSaveClick();
  EXPECT_EQ(QFile(path).size(), 0);
}

TEST_F(ConsoleWindow, CopiesTheWholeTextAndKeepsItSelected) {
  Print("one", true);
  Print("two");
  Settle();
  form_.btnCopyClick();
  EXPECT_EQ(QApplication::clipboard()->text(), "one\ntwo");
  EXPECT_EQ(form_.Memo->textCursor().selectedText().size(), 7);
}

// The number of pages of a PDF.
int PageCount(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  const QString text = QString::fromLatin1(file.readAll());
  return static_cast<int>(text.count(QRegularExpression("/Type\\s*/Page[^s]")));
}

TEST_F(ConsoleWindow, PrintsPagesWithoutATrailingBlankOne) {
  QTemporaryDir dir;
  const QString path = dir.filePath("out.pdf");
  auto toPdf = [&](QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    return true;
  };
  // Lines per page, by the printing rule.
  int perPage = 0;
  {
    QPrinter printer;
    toPdf(printer);
    QPainter painter(&printer);
    const int h = painter.fontMetrics().height();
    const int height = painter.window().height();
    while (!(height < (perPage + 1) * h + 10 * h)) ++perPage;
    ++perPage;
  }
  ASSERT_GT(perPage, 5);
  form_.PrintDialogHook = toPdf;
  struct Case {
    int lines;
    int pages;
  } cases[] = {{0, 1}, {1, 1}, {perPage, 1}, {perPage + 1, 2}, {2 * perPage, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    form_.btnClearClick();
    for (int i = 0; i < c.lines; ++i) Print("line " + std::to_string(i), true);
    Settle();
    form_.btnPrintClick();
    EXPECT_EQ(PageCount(path), c.pages);
  }
  form_.PrintDialogHook = [](QPrinter& printer) {
    EXPECT_EQ(printer.docName(), "");
    return false;  // cancelled: nothing printed
  };
  QFile::remove(path);
  form_.btnPrintClick();
  EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ConsoleWindow, AProgramPrintsItsLines) {
  kxtest::TDeviceRunner runner;
  auto run = std::async(std::launch::async,
                        [&] { return runner.Run("for(i=0;i<5;i+=1;println(i)), print('end')"); });
  ASSERT_TRUE(Pump([&] { return run.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_EQ(run.get(), "1");
  Settle();
  EXPECT_EQ(Shown(), "0\n1\n2\n3\n4\nend");
}

}  // namespace
