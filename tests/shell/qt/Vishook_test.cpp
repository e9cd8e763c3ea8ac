// The main window's side of the visual editor, with a recording editor made by the hook: which
// parsers each page's editor gets, when it is refreshed, where caret moves and written texts go,
// and the View actions' share of the page.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QFile>
#include <memory>
#include <string>
#include <vector>

#include "shell/qt/Automain.h"
#include "shell/qt/Editpan.h"
#include "shell/qt/Vishook.h"
#include "tests/shell/qt/WaitIdle.h"

namespace {

struct TCall {
  TEditPanel* Page;
  std::string What;
};

// Records every call with its page; the texts of the parsers it was handed are read at the call.
class TRecordingEditor : public QWidget, public TVisualEditorLink {
 public:
  TRecordingEditor(TEditPanel& page, std::vector<TCall>& log)
      : QWidget(&page), page_(page), log_(log) {}
  QWidget* Widget() override { return this; }
  void SetParsers(TolvoParser::TParser* page, TolvoParser::TParser* global) override {
    Page = page;
    Global = global;
    log_.push_back({&page_, page == global ? "SetParsers(same)" : "SetParsers"});
  }
  void RefreshFromText(bool useOther) override {
    TolvoParser::TParser* source = useOther && Page != Global ? Global : Page;
    log_.push_back({&page_, std::string(useOther ? "Refresh(other) " : "Refresh ") + source->Text});
  }
  void ScrollToTextPos(int position) override {
    log_.push_back({&page_, "Scroll " + std::to_string(position)});
  }
  void SetReadOnly(bool readOnly) override {
    if (readOnly != ReadOnly) log_.push_back({&page_, readOnly ? "ReadOnly" : "Editable"});
    ReadOnly = readOnly;
  }

  TolvoParser::TParser* Page = nullptr;
  TolvoParser::TParser* Global = nullptr;
  bool ReadOnly = false;

 private:
  TEditPanel& page_;
  std::vector<TCall>& log_;
};

class VisHookTest : public testing::Test {
 protected:
  void SetUp() override {
    SetVisualEditorFactory([this](TEditPanel& page) { return new TRecordingEditor(page, log_); });
    form_ = ShownMainForm();
    form_->resize(900, 600);
  }
  void TearDown() override {
    EndRun(*form_);
    form_.reset();
    SetVisualEditorFactory({});
  }

  // The calls since the last look, as "page index: call"; the caret moves of typing only when
  // asked for.
  std::vector<std::string> Calls(bool scrolls = false) {
    std::vector<std::string> list;
    for (const TCall& c : log_) {
      if (!scrolls && c.What.starts_with("Scroll")) continue;
      list.push_back(std::to_string(form_->PageControl->indexOf(c.Page)) + ": " + c.What);
    }
    log_.clear();
    return list;
  }
  TRecordingEditor* Editor(int page) {
    return dynamic_cast<TRecordingEditor*>(form_->Panel(page)->VisualEditor);
  }

  std::vector<TCall> log_;
  std::unique_ptr<TMainForm> form_;
};

using TCallList = std::vector<std::string>;

TEST_F(VisHookTest, EachPageGetsItsEditorAndItsParsers) {
  ASSERT_NE(Editor(0), nullptr);
  ASSERT_NE(Editor(1), nullptr);
  EXPECT_EQ(form_->Panel(1)->VisEdit, Editor(1));
  EXPECT_EQ(Editor(1)->parentWidget(), form_->Panel(1)->Splitter);
  EXPECT_EQ(Editor(0)->Page, form_->GlobalParser);
  EXPECT_EQ(Editor(0)->Global, form_->GlobalParser);
  EXPECT_EQ(Editor(1)->Page, form_->MainParser);
  EXPECT_EQ(Editor(1)->Global, form_->GlobalParser);

  log_.clear();
  form_->NewPanel();
  EXPECT_EQ(Calls(), TCallList({"2: SetParsers", "2: Refresh "}));
}

TEST_F(VisHookTest, ParsesOpeningAndLeavingGlobalRefreshTheEditors) {
  log_.clear();
  form_->Panel(1)->SetText("a=1");
  EXPECT_EQ(Calls(), TCallList({"1: Refresh a=1"}));

  // An edit of Global refreshes only Global's own editor; leaving it gives every calculator page
  // the Global program, before the page shown is parsed again.
  form_->NewPanel();
  form_->PageControl->setCurrentIndex(0);
  log_.clear();
  form_->Panel(0)->SetText("define(g(x);x*2)");
  EXPECT_EQ(Calls(), TCallList({"0: Refresh(other) define(g(x);x*2)"}));
  form_->PageControl->setCurrentIndex(1);
  EXPECT_EQ(Calls(), TCallList({"1: Refresh(other) define(g(x);x*2)",
                            "2: Refresh(other) define(g(x);x*2)", "1: Refresh a=1"}));
  // A change between calculator pages is no Global change.
  form_->PageControl->setCurrentIndex(2);
  EXPECT_EQ(Calls(), TCallList({"2: Refresh "}));

  // Opening: every page after the first takes the Global program after its own parse.
  QTemporaryDir dir;
  QString path = dir.filePath("three.kxm");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("/*$$panel:Global$$*/\ndefine(h();7)/*$$panel:A$$*/\nh()/*$$panel:B$$*/\n2*h()");
  f.close();
  ASSERT_TRUE(form_->OpenFile(path));
  TCallList opened = Calls();
  auto at = [&](const std::string& call) {
    return std::find(opened.begin(), opened.end(), call) - opened.begin();
  };
  ASSERT_LT(at("1: Refresh h()"), static_cast<long>(opened.size()));
  EXPECT_LT(at("1: Refresh h()"), at("1: Refresh(other) define(h();7)"));
  EXPECT_LT(at("2: Refresh 2*h()"), at("2: Refresh(other) define(h();7)"));
}

TEST_F(VisHookTest, CaretMovesReachTheirPagesEditor) {
  form_->Panel(1)->SetText("a=1,\nb=2");
  log_.clear();
  form_->Panel(1)->SetCaretPos(5);
  EXPECT_EQ(Calls(true), TCallList({"1: Scroll 5"}));
  EXPECT_EQ(form_->Panel(1)->MemoEdit->textCursor().position(), 5);
  // Clamped to the text.
  form_->Panel(1)->SetCaretPos(99);
  EXPECT_EQ(form_->Panel(1)->MemoEdit->textCursor().position(), 8);
}

TEST_F(VisHookTest, EditorTextGoesToItsOwnPageAndLeavesTheShownPageRunnable) {
  form_->Panel(1)->SetText("1+1");
  form_->NewPanel();
  form_->Panel(2)->SetText("5*5");
  ASSERT_EQ(form_->PageControl->currentIndex(), 2);

  // Page 1's editor writes while page 2 is shown (a queued commit after a page change).
  form_->Panel(1)->SetEditorText("3+4");
  EXPECT_EQ(form_->Panel(1)->Text(), "3+4");
  EXPECT_EQ(form_->Panel(2)->Text(), "5*5");
  EXPECT_EQ(form_->MainParser->Text, "5*5");
  form_->ActionStart->trigger();
  ASSERT_TRUE(WaitIdle(*form_));
  EXPECT_EQ(form_->Panel(2)->edtResult->text(), "25");

  // While a run goes on the text stays.
  form_->Panel(2)->SetText("i=0, while(i<1e12; i+=1)");
  form_->ActionStart->trigger();
  ASSERT_TRUE(form_->Running);
  form_->Panel(2)->SetEditorText("9");
  EXPECT_EQ(form_->Panel(2)->Text(), "i=0, while(i<1e12; i+=1)");
}

// The structure would take edits that the page never gets while a run goes on.
TEST_F(VisHookTest, ARunMakesEveryPagesEditorReadOnlyUntilItEnds) {
  form_->NewPanel();
  form_->Panel(2)->SetText("i=0, while(i<1e12; i+=1)");
  log_.clear();
  form_->ActionStart->trigger();
  ASSERT_TRUE(form_->Running);
  EXPECT_EQ(Calls(), TCallList({"0: ReadOnly", "1: ReadOnly", "2: ReadOnly"}));
  EXPECT_TRUE(form_->Panel(1)->MemoEdit->isReadOnly());
  EndRun(*form_);
  EXPECT_EQ(Calls(), TCallList({"0: Editable", "1: Editable", "2: Editable"}));
  EXPECT_FALSE(form_->Panel(1)->MemoEdit->isReadOnly());
}

TEST_F(VisHookTest, ViewActionsSetTheShareOfTheCurrentPage) {
  QSplitter* splitter = form_->Panel(1)->Splitter;
  auto share = [&] {
    QList<int> sizes = splitter->sizes();
    return static_cast<double>(sizes[1]) / (sizes[0] + sizes[1]);
  };
  EXPECT_TRUE(form_->ActViewText->isChecked());
  EXPECT_EQ(share(), 0.0);

  form_->ActViewBoth->trigger();
  EXPECT_TRUE(form_->ActViewBoth->isChecked());
  EXPECT_FALSE(form_->ActViewText->isChecked());
  EXPECT_FLOAT_EQ(form_->Panel(1)->ViewRatio, 2.0f / 3.0f);
  EXPECT_NEAR(share(), 2.0 / 3.0, 0.01);

  form_->ActViewVisual->trigger();
  EXPECT_EQ(splitter->sizes()[0], 0);

  // The share follows the user to a new page; a new document starts with the text alone.
  form_->NewPanel();
  EXPECT_FLOAT_EQ(form_->Panel(2)->ViewRatio, 1.0f);
  form_->ActionNew->trigger();
  EXPECT_TRUE(form_->ActViewText->isChecked());
  EXPECT_EQ(form_->Panel(1)->ViewRatio, 0.0f);
}

}  // namespace
