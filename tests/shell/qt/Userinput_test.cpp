// The script input dialog, answered as a user would, while a program waits in userinput.
#include "shell/qt/Userinput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <future>
#include <vector>

#include "shell/qt/Qtport.h"
#include "tests/devices/DeviceRunner.h"
#include "tests/shell/qt/Pump.h"

namespace {

// The dialog runs its own event loop inside the message's handler: the test answers from a timer
// that waits for it to show.
class ScriptInput : public testing::Test {
 protected:
  TUserInputForm form_;
  kxtest::TDeviceRunner runner_;

  // Runs the program on a thread of its own; answer() acts on the dialog once it shows. The
  // program's result line.
  std::string Ask(const std::string& program, const std::function<void()>& answer) {
    bool answered = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (answered || !form_.isVisible()) return;
      answered = true;
      answer();
    });
    watch.start(10);
    auto run = std::async(std::launch::async, [this, program] { return runner_.Run(program); });
    EXPECT_TRUE(Pump([&] { return run.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000));
    EXPECT_TRUE(answered);
    return run.get();
  }
};

TEST_F(ScriptInput, AnswersAsTyped) {
  struct Case {
    const char* typed;
    char how;  // 'o' OK, 'r' Return, 'c' Cancel, 'e' Escape
    const char* result;
  } cases[] = {
      {"12abc", 'o', "1 12"}, {"abc", 'o', "1 0"}, {"1e3", 'r', "1 1000"},
      {" -2.5", 'o', "1 -2.5"}, {"5", 'c', "0 7"}, {"5", 'e', "0 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed + std::string(1, c.how));
    const std::string result = Ask("f=7, r=userinput('Factor?';f), string(r)+' '+string(f)", [&] {
      EXPECT_EQ(form_.windowTitle(), "Script  Input");
      EXPECT_EQ(form_.Lbl->text(), "Factor?");
      EXPECT_EQ(form_.Edt->text(), "");  // the previous answer is not offered again
      QTest::keyClicks(form_.Edt, c.typed);
      switch (c.how) {
        case 'o': form_.BitBtn1->click(); break;
        case 'c': form_.BitBtn2->click(); break;
        case 'r': QTest::keyClick(form_.Edt, Qt::Key_Return); break;
        case 'e': QTest::keyClick(form_.Edt, Qt::Key_Escape); break;
      }
    });
    EXPECT_EQ(result, c.result);
  }
}

TEST_F(ScriptInput, ShowsTheFirst255CharactersOfAPromptAndNothingForANumber) {
  QString shown;
  auto cancel = [&] {
    shown = form_.Lbl->text();
    form_.BitBtn2->click();
  };
  EXPECT_EQ(Ask("userinput('" + std::string(300, 'w') + "';f)", cancel), "0");
  EXPECT_EQ(shown, QString(255, 'w'));
  EXPECT_EQ(Ask("userinput(42;f)", cancel), "0");
  EXPECT_EQ(shown, "");
}

// Each request opens the dialog where the last one was, also after the user moved it.
TEST_F(ScriptInput, OpensWhereTheLastOneWas) {
  const QPoint moved(60, 70);
  std::vector<QPoint> shownAt;
  for (int i = 0; i < 3; ++i) {
    Ask("f=7, userinput('?';f)", [&] {
      shownAt.push_back(form_.pos());
      if (i == 0) {
        form_.windowHandle()->setFramePosition(moved);  // as the user would move it
        EXPECT_TRUE(Pump([&] { return form_.pos() == moved; }));
      }
      form_.BitBtn1->click();
    });
  }
  ASSERT_EQ(shownAt.size(), 3u);
  EXPECT_EQ(shownAt[1], moved);
  EXPECT_EQ(shownAt[2], moved);
}

TEST_F(ScriptInput, ABreakOrTheClosingOfTheWindowsAnswersCancel) {
  const std::string broken = Ask("f=7, userinput('?';f), f", [&] {
    QTest::keyClicks(form_.Edt, "3");
    runner_.Info.RequestBreak();
  });
  EXPECT_EQ(broken.rfind("Error: ", 0), 0u) << broken;
  EXPECT_FALSE(form_.isVisible());
  const std::string closed = Ask("f=7, userinput('?';f)*10 + f", [&] {
    QTest::keyClicks(form_.Edt, "3");
    TWindowReceiver::CloseAll();
  });
  EXPECT_EQ(closed, "7");
  EXPECT_FALSE(form_.isVisible());
}

}  // namespace
