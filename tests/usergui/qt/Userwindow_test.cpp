#include "usergui/qt/Userwindow.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMetaObject>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <chrono>
#include <future>
#include <string>

#include "builtins/Startup.h"
#include "tests/usergui/GuiEnvironment.h"
#include "tests/builtins/RunProgram.h"
#include "tests/usergui/TempFolder.h"
#include "usergui/qt/Useredit.h"

namespace {
using namespace TolvoParser;
using namespace std::chrono_literals;

// Delivers the window port's messages to the window on the user-interface thread, as the main
// window's binding does.
class TQtReceiver : public platform::Receiver {
 public:
  explicit TQtReceiver(TControlForm* form) : form_(form) {
    platform::WindowPort::Instance().Bind(platform::WindowId::UserGui, this);
  }
  ~TQtReceiver() override { platform::WindowPort::Instance().UnbindAll(this); }
  bool OnReceiverThread() const override { return QThread::currentThread() == qApp->thread(); }
  void Schedule(std::function<void()> task) override {
    QMetaObject::invokeMethod(qApp, std::move(task), Qt::QueuedConnection);
  }
  platform::LResult Handle(platform::WindowMessage& m) override { return form_->Dispatch(m); }

 private:
  TControlForm* form_;
};

// Design: label 1 "Hello", button 2 "Go".
constexpr const char* kDesign = "0,1,1,20,3,1,Hello\r\n4,1,5,15,9,2,Go\r\n";

class ControlForm : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    WriteBytes(Path("panel.gui"), kDesign);
    WriteBytes(Path("empty.gui"), "");
    form_ = std::make_unique<TControlForm>(nullptr);
    receiver_ = std::make_unique<TQtReceiver>(form_.get());
  }
  void TearDown() override {
    receiver_.reset();
    form_.reset();
    TempFolderTest::TearDown();
  }

  // Starts a program on a worker thread.
  std::future<std::string> Start(const std::string& program) {
    EXPECT_EQ(runner_.Prepare(program), "");
    return std::async(std::launch::async, [this] { return runner_.CalculateBoth(); });
  }
  // Pumps events until the run ends.
  std::string Finish(std::future<std::string>& run, std::chrono::seconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (run.wait_for(0ms) != std::future_status::ready && std::chrono::steady_clock::now() < deadline) {
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return run.wait_for(0ms) == std::future_status::ready ? run.get() : "still running";
  }
  std::string Run(const std::string& program) {
    auto run = Start(program);
    return Finish(run);
  }
  std::string Quote(const std::string& name) { return "'" + Path(name) + "'"; }
  // Breaks a run that waits for the user when the test leaves before it ended, also at a failed
  // check: the run's thread is waited for when its future goes.
  struct TBreakAtExit {
    ControlForm& test;
    std::future<std::string>& run;
    ~TBreakAtExit() {
      if (!run.valid()) return;
      test.runner_.Info.RequestBreak();
      test.Finish(run);
    }
  };

  std::unique_ptr<TControlForm> form_;
  std::unique_ptr<TQtReceiver> receiver_;
  kxtest::TProgramRunnerOf<TGUIParser> runner_;
};

TEST_F(ControlForm, ProgramsLoadNameAndDrivePanels) {
  EXPECT_EQ(form_->windowTitle(), "JVQ Calculator Controls");
  EXPECT_EQ(form_->size(), QSize(492, 394));
  EXPECT_FALSE(form_->isVisible());
  const std::string p = Quote("panel.gui");
  struct Case {
    std::string program;
    const char* result;
  } cases[] = {
      {"loadgui(0;" + p + ")", "-1"},
      {"loadgui(0;" + p + "),getproperty(0;1;0)", "Hello"},
      {"loadgui(0;" + p + "),setproperty(0;1;0;5),getproperty(0;1;0)", "5"},
      {"loadgui(0;" + p + "),setproperty(0;1;1;7)", "0"},        // alignment 7 is refused
      {"loadgui(0;" + p + "),setproperty(0;99;0;1)", "0"},       // no such control
      {"loadgui(0;" + p + "),setproperty(1;1;0;1)", "0"},        // no such panel
      {"loadgui(0;" + p + "),getproperty(0;2;1)", "0"},          // the button is not pressed
      {"loadgui(0;" + p + "),haschanged(0;2)", "0"},
      {"loadgui(0;" + Quote("missing.gui") + ")", "0"},
      {"loadgui(0;" + Quote("empty.gui") + ")", "-1"},
      {"loadgui(0;" + Quote("panel.gui") + "+chr(0)+'x')", "0"},  // the system would read panel.gui
      {"loadgui(256;" + p + ")", "0"},
      {"loadgui(-1;" + p + ")", "0"},
      {"panelname(1;'Mine'),loadgui(1;" + p + ")+loadgui(1;" + p + ")", "-2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(Run(c.program), c.result);
    EXPECT_FALSE(form_->isVisible());  // every run ends with its panels closed
    EXPECT_EQ(form_->PageControl->count(), 0);
  }
  EXPECT_LE(form_->UserForms.size(), 2u);
}

TEST_F(ControlForm, PagesAndTabsWhileARunWaits) {
  const std::string p = Quote("panel.gui");
  auto run = Start("panelname(1;'Mine'),loadgui(0;" + p + "),loadgui(1;" + p + "),waitguievent(0)");
  TBreakAtExit guard{*this, run};
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (form_->UserForms.size() < 2 || form_->UserForms[1] == nullptr) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  EXPECT_EQ(form_->PageControl->tabText(0), "Panel 1");
  EXPECT_EQ(form_->PageControl->tabText(1), "Mine");
  EXPECT_TRUE(form_->PageControl->isTabVisible(0));
  EXPECT_EQ(form_->PageControl->currentIndex(), 1);
  // The tab hidden while panel 0 was alone shows again, laid out beside the other.
  const QTabBar* tabs = form_->PageControl->tabBar();
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(tabs->tabRect(i).isEmpty()) << i;
    EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(i))) << i;
  }
  form_->close();  // the user closes the window: it only hides, the panels still answer
  QAbstractButton* go = nullptr;
  for (auto* b : form_->UserForms[1]->findChildren<QAbstractButton*>()) {
    if (b->text() == "Go") go = b;
  }
  ASSERT_NE(go, nullptr);
  go->click();
  EXPECT_EQ(Finish(run), "-1");
  EXPECT_EQ(form_->PageControl->count(), 0);
}

TEST_F(ControlForm, AOnlyPanelHidesItsTabAndABareNameIsFoundBesideTheDocument) {
  form_->DocumentFileName = [this] { return QString::fromStdString(Path("doc.kx")); };
  auto run = Start("loadgui(0;'panel.gui'),waitguievent(0)");
  TBreakAtExit guard{*this, run};
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!form_->isVisible()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  EXPECT_FALSE(form_->PageControl->isTabVisible(0));
  EXPECT_EQ(form_->UserForms[0]->FileName, Path("panel.gui"));
  runner_.Info.RequestBreak();
  EXPECT_EQ(Finish(run).rfind("Error", 0), 0u);
}

// Whether some pixel of the window's picture inside the widget differs from the first one:
// a hidden widget leaves only the window's plain background there.
bool DrawnInWindow(QWidget* window, QWidget* widget) {
  const QImage shot = window->grab().toImage();
  const QRect r(widget->mapTo(window, QPoint(0, 0)), widget->size());
  const QRgb first = shot.pixel(r.topLeft());
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      if (shot.pixel(x, y) != first) return true;
    }
  }
  return false;
}

TEST_F(ControlForm, ALonePanelShowsItsControlsAndTakesTheirClicks) {
  struct Case {
    const char* name;
    std::string program;
  } cases[] = {
      {"fresh start", "loadgui(0;" + Quote("panel.gui") + "),waitguievent(0)"},
      // Its tab hidden while another page's tab shows.
      {"named page beside it", "panelname(1;'Other'),loadgui(0;" + Quote("panel.gui") + "),waitguievent(0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = Start(c.program);
    TBreakAtExit guard{*this, run};
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!form_->isVisible()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline);
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    ASSERT_EQ(form_->UserForms.size(), 1u);
    EXPECT_FALSE(form_->PageControl->isTabVisible(0));
    EXPECT_EQ(form_->PageControl->currentIndex(), 0);
    TUserForm* panel = form_->UserForms[0];
    QAbstractButton* go = nullptr;
    for (auto* b : panel->findChildren<QAbstractButton*>()) {
      if (b->text() == "Go") go = b;
    }
    ASSERT_NE(go, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(go->isVisible());
    EXPECT_TRUE(DrawnInWindow(form_.get(), go));
    // Clicked where the user sees it: through the window, not handed to the button.
    const QPoint at = go->mapTo(form_.get(), go->rect().center());
    QTest::mouseClick(form_->windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(Finish(run, 2s), "-1");
  }
}

// Records the captions of the tabs a tab bar draws.
class TTabTextRecorder : public QProxyStyle {
 public:
  TTabTextRecorder() : QProxyStyle(QStyleFactory::create("Fusion")) {}
  mutable QStringList Drawn;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) {
      if (element == CE_TabBarTabLabel && !tab->text.isEmpty()) Drawn << tab->text;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }
};

// The lone panel's hidden tab, current as its page shows, leaves no letters in the tab bar.
TEST_F(ControlForm, AHiddenTabDrawsNothing) {
  auto run = Start("panelname(1;'x'),loadgui(0;" + Quote("panel.gui") + "),waitguievent(0)");
  TBreakAtExit guard{*this, run};
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!form_->isVisible()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  QTabBar* tabs = form_->PageControl->tabBar();
  ASSERT_FALSE(tabs->isTabVisible(0));
  ASSERT_EQ(tabs->currentIndex(), 0);
  // What shows is what a plain tab widget shows for the same tabs with no caption on the hidden.
  QTabWidget plain;
  plain.addTab(new QWidget, "");
  plain.addTab(new QWidget, "x");
  plain.setTabVisible(0, false);
  plain.setCurrentIndex(0);
  plain.resize(form_->PageControl->size());
  plain.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
  EXPECT_TRUE(tabs->grab().toImage() == plain.tabBar()->grab().toImage());
  TTabTextRecorder recorder;
  tabs->setStyle(&recorder);
  tabs->grab();
  tabs->setStyle(nullptr);
  EXPECT_EQ(recorder.Drawn.join("|").toStdString(), "x");
}

// The language's texts are Windows-1252 bytes: a page name shows its letters, and a file name
// finds the file the system names in UTF-8.
TEST_F(ControlForm, NamesBeyondAsciiArriveAsWritten) {
  WriteBytes(Path("Gr\xC3\xBC\xC3\x9F" "e.gui"), kDesign);
  auto run = Start("panelname(0;'Gr\xFC\xDF" "e \xB5 \x80'),panelname(1;'\xC4'),loadgui(0;'" + Folder() +
                   "/Gr\xFC\xDF" "e.gui'),waitguievent(0)");
  TBreakAtExit guard{*this, run};
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!form_->isVisible()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  EXPECT_EQ(form_->PageControl->tabText(0), QString::fromUtf8("Grüße µ €"));
  EXPECT_EQ(form_->PageControl->tabText(1), QString::fromUtf8("Ä"));
  ASSERT_NE(form_->UserForms.at(0), nullptr);
  EXPECT_EQ(form_->UserForms[0]->FileName, Path("Grüße.gui"));
  EXPECT_EQ(form_->UserForms[0]->Objects.size(), 2u);
  runner_.Info.RequestBreak();
  EXPECT_EQ(Finish(run).rfind("Error", 0), 0u);
}

TEST_F(ControlForm, ALateClickDoesNotReleaseTheNextRun) {
  const std::string p = Quote("panel.gui");
  runner_.Info.GuiEvent.Set();  // left from an earlier run's panel
  EXPECT_EQ(Run("loadgui(0;" + p + ")"), "-1");
  EXPECT_FALSE(runner_.Info.GuiEvent.IsSet());
}

}  // namespace
