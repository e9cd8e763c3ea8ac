/*
 * Drives a real main window through its actions, methods and events, and checks the pages, the
 * captions, the files on disk and the questions put to the user. The fixture replaces message
 * boxes and file dialogs with hooks: a test sets the answer or path first, then triggers the
 * action, then looks at what was asked. Questions pile up over a test, so one that counts them
 * again clears the list before. Dialogs without a hook run modally and block the trigger, so a
 * timer queued beforehand answers them from inside their own event loop. Files go to a temporary
 * folder that belongs to the one test.
 */
#include "shell/qt/Automain.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <functional>
#include <memory>

#include "shell/qt/About.h"
#include "shell/qt/Editpan.h"
#include "shell/qt/Renamepanel.h"
#include "tests/shell/qt/WaitIdle.h"
#include "usergui/qt/Parmform.h"
#include "usergui/qt/Useredit.h"

namespace {

// The caption the user sees: the platform adds the application's display name to every window
// title when one was set apart from the application name.
QString ShownCaption(const QWidget* window) {
  QString title = window->windowTitle();
  QString name = QGuiApplication::applicationDisplayName();
  // Nothing is added when the display name is just the application name or the title already ends
  // with it. Otherwise a title "Open" with the display name "X" shows as "Open — X", and an empty
  // title as "X" alone.
  if (name == QCoreApplication::applicationName() || title.endsWith(name)) return title;
  return title.isEmpty() ? name : title + QString::fromUtf8(" \u2014 ") + name;
}

// One message box the window wanted to show, as MessageHook received it; icon and buttons are not
// kept.
struct TAsked {
  QString Caption;
  QString Text;
};

// Builds a fresh window and folder for each test. dir_ is declared before form_, so the window is
// destroyed while its files still exist and the folder is removed after it.
class MainWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so no test works with a folder that
    // could not be made.
    ASSERT_TRUE(dir_.isValid());
    form_ = std::make_unique<TMainForm>();
    // The hook reads answer_ when the question comes, not when it is installed, so a test can
    // change the answer between two triggers.
    form_->MessageHook = [this](QMessageBox::Icon, const QString& caption, const QString& text,
                                QMessageBox::StandardButtons) {
      asked_.push_back({caption, text});
      return answer_;
    };
    // An empty path stands for a dialog that the user cancelled, which is also the state a test
    // begins with.
    form_->SaveDialogHook = [this] { return savePath_; };
    form_->OpenDialogHook = [this] { return openPath_; };
    form_->show();
  }

  QString Path(const QString& name) const { return dir_.filePath(name); }
  // The file is closed, and so written out, when f goes out of scope. A failed ASSERT leaves only
  // this helper; the test that called it runs on.
  static void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // A file that cannot be opened reads as "<missing>", so that it differs from one that is there
  // but empty.
  static QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  QStringList Captions() const {
    QStringList list;
    for (int i = 0; i < form_->PageControl->count(); ++i) list << form_->PageControl->tabText(i);
    return list;
  }
  QString PageText(int i) const { return form_->Panel(i)->Text(); }
  bool WaitIdle() { return ::WaitIdle(*form_); }
  // Renames the current page through the rename dialog, answered with OK.
  void Rename(const QString& to) {
    // Must be queued before the trigger, which does not return until the dialog closes. The timer
    // fires inside the dialog's event loop, fills in the name and accepts. The cast gives null
    // when another modal window, or none, is up.
    QTimer::singleShot(0, [to] {
      auto* dialog = qobject_cast<TRenameForm*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialog->edtNewName->setText(to);
      dialog->accept();
    });
    form_->ActRename->trigger();
  }
  // Closes the window as the user does; true when it closed.
  bool TryClose() {
    // A close event starts out accepted, so false means that the window refused it. The event is
    // sent without QWidget::close(), so one test can ask the same window several times.
    QCloseEvent e;
    QApplication::sendEvent(form_.get(), &e);
    return e.isAccepted();
  }

  QTemporaryDir dir_;
  std::unique_ptr<TMainForm> form_;
  // In the order asked. Clear it before counting the questions of a further step.
  std::vector<TAsked> asked_;
  QMessageBox::StandardButton answer_ = QMessageBox::Yes;
  QString savePath_;
  QString openPath_;
};

TEST_F(MainWindowTest, NewDocumentHasGlobalAndFirstCalculatorPage) {
  EXPECT_EQ(Captions(), QStringList({"Global", "Calculator 1"}));
  EXPECT_EQ(form_->PageControl->currentIndex(), 1);
  EXPECT_FALSE(form_->Modified);
  EXPECT_FALSE(form_->Named);
  EXPECT_EQ(form_->windowTitle(), "The Tessivane Calculator");
  // isVisibleTo() asks whether the result panel itself was hidden. isVisible() would be false in
  // any case here, since the Global page is not the current tab.
  EXPECT_FALSE(form_->Panel(0)->ResultPanel->isVisibleTo(form_->Panel(0)));
  EXPECT_TRUE(form_->ActionStart->isEnabled());
  EXPECT_FALSE(form_->ActionSave->isEnabled());
  EXPECT_FALSE(form_->ActionBreak->isEnabled());
  EXPECT_TRUE(form_->ActRename->isEnabled());

  form_->Panel(1)->SetText("1+2");
  EXPECT_TRUE(form_->Modified);
  EXPECT_EQ(form_->StatusPanel0->text(), "Changed");
  EXPECT_TRUE(form_->ActionSave->isEnabled());

  // A short untouched-looking document is dropped without a question.
  form_->ActionNew->trigger();
  // Three characters in an unnamed document are too few for the question; the tests that want it
  // use a text of more than fifty characters.
  EXPECT_TRUE(asked_.empty());
  EXPECT_EQ(PageText(1), "");
  EXPECT_FALSE(form_->Modified);
}

TEST_F(MainWindowTest, ActionsCarryCaptionsShortcutsAndHints) {
  struct Case {
    QAction* action;
    const char* text;
    const char* shortcut;
    const char* tip;
  } cases[] = {
      {form_->ActionNew, "&New", "", "Start with an empty file"},
      {form_->FileOpen, "&Open...", "Ctrl+O", "Öffnen"},
      {form_->ActionSave, "&Save", "Ctrl+S", "Speichern"},
      {form_->FileSaveAs, "Save &as...", "", "Speichern unter"},
      {form_->ActQuit, "&Quit", "", "Beenden"},
      {form_->EditCut1, "&Cut", "Ctrl+X", "Ausschneiden"},
      {form_->EditCopy1, "C&opy", "Ctrl+C", "Kopieren"},
      {form_->EditPaste1, "&Paste", "Ctrl+V", "Einfügen"},
      {form_->EditSelectAll1, "&Select all", "Ctrl+A", "Alles markieren"},
      {form_->ActionStart, "&Start", "F2", "Start the calculation"},
      {form_->ActionBreak, "&Break", "F4", "Interrupt calculation"},
      {form_->ActDebug, "D&ebug", "", "Open Debug Window"},
      {form_->ActNewPanel, "New &panel", "Ctrl+N", "Create a new expression window"},
      {form_->ActDelPanel, "&Delete panel", "Ctrl+D",
       "Delete the current expression window and the expression in it"},
      {form_->ActRename, "&Rename...", "", "Rename the tabsheet label of the current panel"},
      {form_->ActUserManual, "&User Manual...", "", "Display the PDF-Manual"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.action->text(), QString::fromUtf8(c.text));
    // Exactly the given key: a standard key must not bring the platform's further bindings.
    EXPECT_EQ(c.action->shortcut().toString(), c.shortcut);
    // Actions without a key have an empty list, the others one entry. A platform's standard key
    // can bring several, which the first shortcut alone would not show.
    EXPECT_LE(c.action->shortcuts().size(), 1);
    EXPECT_EQ(c.action->toolTip(), QString::fromUtf8(c.tip));
  }
}

// The status bar's panels hold the state; a hint shows as a tool tip and leaves them alone.
TEST_F(MainWindowTest, ToolBarHintsAreToolTipsAndLeaveTheStateTexts) {
  // An expression that does not end by itself, so the state texts stay those of a run while the
  // loop goes over the buttons.
  form_->Panel(1)->SetText("while(1; 0)");
  form_->ActionStart->trigger();
  ASSERT_TRUE(form_->Running);
  auto* tools = form_->findChild<QToolBar*>("ActionToolBar");
  ASSERT_NE(tools, nullptr);
  for (QAction* action : tools->actions()) {
    if (action->isSeparator()) continue;
    SCOPED_TRACE(action->text().toStdString());
    QWidget* button = tools->widgetForAction(action);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), action->toolTip());
    // The pointer comes to rest on the button.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), button->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(button, &enter);
    // A temporary message in a QStatusBar hides the widgets added the normal way. A hint shown
    // there would therefore cover the state, so the message must be empty and both panels visible
    // with their texts.
    EXPECT_EQ(form_->statusBar()->currentMessage().toStdString(), "");
    EXPECT_TRUE(form_->StatusPanel0->isVisible());
    EXPECT_EQ(form_->StatusPanel0->text(), "Changed");
    EXPECT_TRUE(form_->StatusPanel1->isVisible());
    EXPECT_EQ(form_->StatusPanel1->text(), "Running...");
    QEvent leave(QEvent::Leave);
    // Takes the pointer off again, so each button is entered from the same state.
    QApplication::sendEvent(button, &leave);
  }
  EndRun(*form_);
}

TEST_F(MainWindowTest, ActionsStandInTheirMenusAndTheToolBarInOrder) {
  // Separators show as "|".
  auto texts = [](const QList<QAction*>& actions) {
    QStringList list;
    for (QAction* a : actions) list << (a->isSeparator() ? "|" : a->text());
    return list;
  };
  QStringList menus;
  QList<QStringList> items;
  for (QAction* menu : form_->menuBar()->actions()) {
    menus << menu->text();
    items << texts(menu->menu()->actions());
  }
  EXPECT_EQ(menus, QStringList({"&File", "&Edit", "&Calculation", "&Panel", "&View", "&Help"}));
  // The checks below index the list, so a missing menu has to end the test here.
  ASSERT_EQ(items.size(), 6);
  EXPECT_EQ(items[0], QStringList({"&New", "&Open...", "&Save", "Save &as...",
                                   "&Create / Edit GUI...", "|", "&Quit"}));
  EXPECT_EQ(items[1],
            QStringList({"&Cut", "C&opy", "&Paste", "&Select all", "|", "&Insert GUI Code..."}));
  EXPECT_EQ(items[2], QStringList({"&Start", "&Break"}));
  EXPECT_EQ(items[3], QStringList({"New &panel", "&Delete panel", "&Rename..."}));
  EXPECT_EQ(items[4], QStringList({"&View Text", "V&iew Visual", "Vi&ew Both"}));
  EXPECT_EQ(items[5], QStringList({"&User Manual...", "&About..."}));
  auto* tools = form_->findChild<QToolBar*>("ActionToolBar");
  ASSERT_NE(tools, nullptr);
  EXPECT_EQ(texts(tools->actions()),
            QStringList({"&Open...", "&Save", "|", "C&opy", "&Cut", "&Paste", "|", "&Start",
                         "&Break", "D&ebug", "|", "New &panel", "&Delete panel", "|",
                         "&View Text", "V&iew Visual", "Vi&ew Both"}));
}

TEST_F(MainWindowTest, SaveWritesSinglePageFormAndNamesTheDocument) {
  form_->Panel(1)->SetText("a=5,\n7*a");
  savePath_ = Path("one.kxm");
  form_->ActionSave->trigger();
  // Line ends are written as CR LF: the 8 characters become 9 bytes. With Global empty and the
  // only other page under its default caption, the file is the bare text with no page marks.
  EXPECT_EQ(ReadBytes(savePath_), QByteArray("a=5,\r\n7*a"));
  EXPECT_TRUE(form_->Named);
  EXPECT_FALSE(form_->Modified);
  EXPECT_EQ(form_->windowTitle(), "The Tessivane Calculator - one.kxm");
  EXPECT_EQ(form_->FileName, savePath_);

  // Named: Save writes without a dialog.
  savePath_.clear();
  form_->Panel(1)->SetText("8");
  form_->ActionSave->trigger();
  // savePath_ is empty by now, so a save that went through the dialog would count as cancelled and
  // the file would still hold the first text.
  EXPECT_EQ(ReadBytes(Path("one.kxm")), QByteArray("8"));
  EXPECT_FALSE(form_->Modified);
}

TEST_F(MainWindowTest, SaveAndReopenKeepsPagesCaptionsAndCharacters) {
  form_->Panel(0)->SetText(QString::fromUtf8("define(f(x); x*x) /* ä */"));
  form_->Panel(1)->SetText(QString::fromUtf8("f(3) /* 5 € */\n"));
  form_->NewPanel();
  form_->Panel(2)->SetText("'{\\}'");
  savePath_ = Path("paged.kxm");
  form_->FileSaveAs->trigger();
  // With several pages each text follows its own mark. The mark ends in a single LF, while line
  // ends inside a text become CR LF, as after the euro line. No line end is put between a text and
  // the next mark, and ä and € are one byte each, E4 and 80, as in Windows-1252.
  EXPECT_EQ(ReadBytes(savePath_), QByteArray("/*$$panel:Global$$*/\ndefine(f(x); x*x) /* \xE4 */"
                                             "/*$$panel:Calculator 1$$*/\nf(3) /* 5 \x80 */\r\n"
                                             "/*$$panel:Calculator 2$$*/\n'{\\}'"));

  form_->ActionNew->trigger();
  ASSERT_TRUE(form_->OpenFile(savePath_));
  EXPECT_EQ(Captions(), QStringList({"Global", "Calculator 1", "Calculator 2"}));
  EXPECT_EQ(PageText(0), QString::fromUtf8("define(f(x); x*x) /* ä */"));
  EXPECT_EQ(PageText(1), QString::fromUtf8("f(3) /* 5 € */\n"));
  EXPECT_EQ(PageText(2), "'{\\}'");
  // The first calculator page is current after opening, neither Global nor the page added last.
  EXPECT_EQ(form_->PageControl->currentIndex(), 1);
  EXPECT_FALSE(form_->Modified);
  EXPECT_EQ(form_->windowTitle(), "The Tessivane Calculator - paged.kxm");
}

TEST_F(MainWindowTest, OpenPlacesTheFirstFilePageInGlobal) {
  // Text before the first mark is dropped. The first marked page takes the place of Global
  // together with its caption, so three marks give three pages, not four.
  WriteBytes(Path("in.kxm"),
             "ignored/*$$panel:First$$*/\n1/*$$panel:Second$$*/\n2"
             "/*$$panel:Third$$*/\n3");
  ASSERT_TRUE(form_->OpenFile(Path("in.kxm")));
  EXPECT_EQ(Captions(), QStringList({"First", "Second", "Third"}));
  EXPECT_EQ(PageText(0), "1");
  EXPECT_EQ(PageText(2), "3");

  WriteBytes(Path("plain.kxm"), "7*6\r\n");
  ASSERT_TRUE(form_->OpenFile(Path("plain.kxm")));
  EXPECT_EQ(Captions(), QStringList({"Global", "Calculator 1"}));
  // Without marks the whole text goes to the first calculator page under the default captions, and
  // CR LF comes back as a single LF.
  EXPECT_EQ(PageText(1), "7*6\n");

  EXPECT_FALSE(form_->OpenFile(Path("missing.kxm")));
  EXPECT_TRUE(asked_.empty());
  // The failed open also ends the naming by plain.kxm: what is left is a new, unnamed document,
  // and OpenFile() reports the failure by its result alone, without a message.
  EXPECT_FALSE(form_->Named);
  EXPECT_EQ(Captions(), QStringList({"Global", "Calculator 1"}));
}

// What is not a regular file is refused like a missing one, and at once: a FIFO is not waited on.
TEST_F(MainWindowTest, OpenRefusesWhatIsNotARegularFile) {
  ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.kxm"));
  // Opening a FIFO to read normally blocks until some process opens it to write. Nobody does so
  // here, so a window that simply opened the path would hang the test instead of failing it.
  ASSERT_EQ(mkfifo(Path("fifo.kxm").toLocal8Bit().constData(), 0600), 0);
  for (const char* name : {"folder.kxm", "fifo.kxm"}) {
    EXPECT_FALSE(form_->OpenFile(Path(name))) << name;
    EXPECT_TRUE(asked_.empty()) << name;
    EXPECT_FALSE(form_->Named) << name;
    EXPECT_EQ(Captions(), QStringList({"Global", "Calculator 1"})) << name;
  }
}

TEST_F(MainWindowTest, SaveWarnsAboutWhatTheFileCannotGiveBack) {
  // The first text loses a character, since ∑ has no place in the file's one-byte encoding and
  // becomes a question mark. The second keeps its bytes but would not come back as one page, so
  // its warning names the mark and the page that holds it.
  struct Case {
    const char* text;
    std::vector<const char*> warned;  // what the warning names
    QByteArray saved;
  } cases[] = {
      {"'x∑y'", {"∑"}, "'x?y'"},
      // It would open as two pages.
      {"1 /*$$panel:x$$*/ + 2", {"/*$$panel:", "Calculator 1"}, "1 /*$$panel:x$$*/ + 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    savePath_ = Path("lossy.kxm");
    // Known content on disk, so that the answer No can be seen to leave the file untouched.
    WriteBytes(savePath_, "old");
    form_->FileName = savePath_;
    form_->SetFileName();
    form_->Panel(1)->SetText(QString::fromUtf8(c.text));

    asked_.clear();
    answer_ = QMessageBox::No;
    form_->ActionSave->trigger();
    ASSERT_EQ(asked_.size(), 1u);
    for (const char* part : c.warned) {
      EXPECT_TRUE(asked_[0].Text.contains(QString::fromUtf8(part))) << part;
    }
    EXPECT_EQ(ReadBytes(savePath_), QByteArray("old"));
    // A refused save leaves the document as changed as before, so closing it later can still ask.
    EXPECT_TRUE(form_->Modified);

    answer_ = QMessageBox::Yes;
    form_->ActionSave->trigger();
    EXPECT_EQ(ReadBytes(savePath_), c.saved);
    EXPECT_FALSE(form_->Modified);
  }
}

TEST_F(MainWindowTest, SaveReplacesTheFileInsteadOfOverwritingIt) {
  // A second name of the old file keeps the old content: the new content went to a new file
  // that took the name only when complete.
  savePath_ = Path("doc.kxm");
  WriteBytes(savePath_, "old content");
  ASSERT_EQ(::link(savePath_.toLocal8Bit().constData(), Path("second").toLocal8Bit().constData()),
            0);
  form_->Panel(1)->SetText("new");
  form_->FileSaveAs->trigger();
  EXPECT_EQ(ReadBytes(savePath_), QByteArray("new"));
  EXPECT_EQ(ReadBytes(Path("second")), QByteArray("old content"));

  // A save that cannot be written is reported and changes nothing.
  asked_.clear();
  savePath_ = Path("no/such/folder/x.kxm");
  form_->Panel(1)->SetText("newer");
  form_->FileSaveAs->trigger();
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_TRUE(asked_[0].Text.startsWith("Cannot save file"));
  EXPECT_TRUE(form_->Modified);
  // The dialog had already given the new path, but the document takes a name only once its file is
  // written. Otherwise the next Save would go to a file that does not exist.
  EXPECT_EQ(form_->FileName, Path("doc.kxm"));
}

TEST_F(MainWindowTest, RenameSetsTheCaptionAndMarksTheDocument) {
  QString label;
  // Capturing by reference is sound because the trigger below returns only after the dialog is
  // done. The label is copied out so that it can be checked when the dialog is gone.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<TRenameForm*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Rename Panel");
    label = dialog->lblRename->text();
    EXPECT_EQ(dialog->edtNewName->text(), "Calculator 1");
    dialog->edtNewName->setText("Sums");
    dialog->accept();
  });
  form_->ActRename->trigger();
  EXPECT_EQ(label, "Rename panel Calculator 1 to:");
  EXPECT_EQ(Captions(), QStringList({"Global", "Sums"}));
  EXPECT_TRUE(form_->Modified);

  // The Global page cannot be renamed.
  form_->PageControl->setCurrentIndex(0);
  EXPECT_FALSE(form_->ActRename->isEnabled());
  // Called directly, past the disabled action: the method has to refuse the Global page by itself.
  // If it opened the dialog, nothing would answer it and the test would stand still.
  form_->RenamePanel();
  EXPECT_EQ(Captions(), QStringList({"Global", "Sums"}));
}

TEST_F(MainWindowTest, PagesAreAddedDeletedAndChangedWithoutMarkingTheDocument) {
  form_->NewPanel();
  form_->NewPanel();
  EXPECT_EQ(Captions(), QStringList({"Global", "Calculator 1", "Calculator 2", "Calculator 3"}));
  EXPECT_FALSE(form_->Modified);
  // A new page becomes the current one: after two additions to pages 0 and 1 that is index 3.
  EXPECT_EQ(form_->PageControl->currentIndex(), 3);

  form_->PageControl->setCurrentIndex(1);
  EXPECT_FALSE(form_->Modified);

  // An empty page goes without a question.
  form_->DeletePanel();
  EXPECT_TRUE(asked_.empty());
  EXPECT_EQ(Captions(), QStringList({"Global", "Calculator 2", "Calculator 3"}));
  // The page that followed the deleted one moves into its place and becomes current.
  EXPECT_EQ(form_->PageControl->currentIndex(), 1);

  form_->PageControl->setCurrentIndex(2);
  form_->Panel(2)->SetText("1");
  // SetText() marked the document. The mark is taken back so that the last check can tell whether
  // the deletion itself sets it.
  form_->SetModified(false);
  answer_ = QMessageBox::No;
  form_->ActDelPanel->trigger();
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].Caption, "Calculator");
  EXPECT_EQ(asked_[0].Text, "Panel is not empty, do you really want to delete it?");
  EXPECT_EQ(form_->PageControl->count(), 3);
  answer_ = QMessageBox::Yes;
  form_->ActDelPanel->trigger();
  EXPECT_EQ(Captions(), QStringList({"Global", "Calculator 2"}));
  // The deleted page was the last, so the page before it becomes current.
  EXPECT_EQ(form_->PageControl->currentIndex(), 1);
  EXPECT_FALSE(form_->Modified);

  // Captions count the pages before adding, so they can repeat.
  form_->NewPanel();
  // Two pages are left, so the new one is number 2 although a Calculator 2 is there already. In
  // the new document above the counts 2 and 3 gave Calculator 2 and Calculator 3.
  EXPECT_EQ(Captions(), QStringList({"Global", "Calculator 2", "Calculator 2"}));

  form_->PageControl->setCurrentIndex(0);
  EXPECT_FALSE(form_->ActDelPanel->isEnabled());
  // The method keeps Global even when called without its action, which is disabled there.
  form_->DeletePanel();
  EXPECT_EQ(form_->PageControl->count(), 3);
}

TEST_F(MainWindowTest, CommandLineOpensOnePathWithBlanks) {
  QString spaced = Path("my doc.kxm");
  WriteBytes(spaced, "/*$$panel:G$$*/\n/*$$panel:Spaced$$*/\n1");
  WriteBytes(Path("abc"), "/*$$panel:G$$*/\n/*$$panel:Abc$$*/\n2");

  // A path with a blank can come quoted as one argument or cut at the blank into several, which
  // are joined again. A missing file or no argument leaves the new document as it is, without a
  // message.
  struct Case {
    QStringList args;
    QString caption;
    bool named;
  } cases[] = {
      {{'"' + spaced + '"'}, "Spaced", true},
      {spaced.split(' '), "Spaced", true},
      {{'"' + Path("abc")}, "Abc", true},  // no closing quote: nothing else goes
      {{Path("missing.kxm")}, "Calculator 1", false},
      {{}, "Calculator 1", false},
  };
  for (const Case& c : cases) {
    // Each case starts from a new document, so a page or name from the case before cannot pass for
    // the result of this one.
    form_->NewDocument();
    form_->OpenCommandLine(c.args);
    EXPECT_EQ(form_->PageControl->tabText(1), c.caption) << c.args.join(' ').toStdString();
    EXPECT_EQ(form_->Named, c.named);
    EXPECT_FALSE(form_->Modified);
    EXPECT_EQ(form_->PageControl->count(), 2);
  }
  EXPECT_TRUE(asked_.empty());
}

TEST_F(MainWindowTest, DroppedFileOpensTheFirstOnly) {
  WriteBytes(Path("a.kxm"), "/*$$panel:G$$*/\n/*$$panel:Dropped$$*/\n1");
  WriteBytes(Path("b.kxm"), "/*$$panel:G$$*/\n/*$$panel:Other$$*/\n2");
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(Path("a.kxm")), QUrl::fromLocalFile(Path("b.kxm"))});
  // The drop goes to the editor's viewport, where Qt delivers it when the user lets go over the
  // text. A text editor would take such data as text to insert, so the window has to catch it
  // first.
  QWidget* target = form_->Panel(1)->MemoEdit->viewport();
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  // Lets work that the drop may have queued run before the pages are looked at.
  QApplication::processEvents();
  EXPECT_EQ(Captions(), QStringList({"G", "Dropped"}));
  EXPECT_EQ(PageText(1), "1");  // the editor took no text from the drop

  // A modified document asks first; Cancel keeps it.
  form_->Panel(1)->SetText("a longer text that is certainly worth a question before it goes");
  answer_ = QMessageBox::Cancel;
  form_->DropFile(Path("b.kxm"));
  // asked_ was empty until here, so dropping onto the freshly opened, unchanged document had asked
  // nothing.
  EXPECT_EQ(asked_.size(), 1u);
  EXPECT_EQ(form_->PageControl->tabText(1), "Dropped");
}

TEST_F(MainWindowTest, CloseAsksOnlyForChanges) {
  EXPECT_TRUE(TryClose());
  EXPECT_TRUE(asked_.empty());

  // Named documents never lose edits silently, however short.
  WriteBytes(Path("n.kxm"), "1");
  ASSERT_TRUE(form_->OpenFile(Path("n.kxm")));
  // One character is enough for the question because the document has a name; in an unnamed one a
  // text this short goes without asking.
  form_->Panel(1)->SetText("2");
  answer_ = QMessageBox::Cancel;
  EXPECT_FALSE(TryClose());
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].Caption, "The Tessivane Calculator");
  EXPECT_EQ(asked_[0].Text, "The current file has been modified, do you want to save it?");

  answer_ = QMessageBox::Yes;
  EXPECT_TRUE(TryClose());
  // Yes saves before the window closes. The later No closes as well but drops the 3, so the file
  // still holds 2.
  EXPECT_EQ(ReadBytes(Path("n.kxm")), QByteArray("2"));

  form_->Panel(1)->SetText("3");
  answer_ = QMessageBox::No;
  EXPECT_TRUE(TryClose());
  EXPECT_EQ(ReadBytes(Path("n.kxm")), QByteArray("2"));
}

TEST_F(MainWindowTest, CloseDuringARunAsksAndStopsTheRun) {
  form_->Panel(1)->SetText("while(1; 0)");
  form_->ActionStart->trigger();
  ASSERT_TRUE(form_->Running);
  answer_ = QMessageBox::No;
  EXPECT_FALSE(TryClose());
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].Text, "Calculation running, do you want to kill it?");
  EXPECT_EQ(asked_[0].Caption, "The Tessivane Calculator");
  // Gives a break that was sent in spite of the answer No the chance to take effect before Running
  // is checked.
  QApplication::processEvents();
  EXPECT_TRUE(form_->Running);

  answer_ = QMessageBox::Yes;
  EXPECT_TRUE(TryClose());
  // The worker stops at the break and is waited for, not left behind.
  form_.reset();
  // A static member, so it can still be read when the window is gone. It would be true if the
  // window had given up waiting for its worker.
  EXPECT_FALSE(TMainForm::WorkerAbandoned);
}

TEST_F(MainWindowTest, SaveQuestionAnsweredYesButCancelledKeepsTheDocument) {
  form_->Panel(1)->SetText("a text of more than fifty characters so that the question comes");
  answer_ = QMessageBox::Yes;
  savePath_.clear();  // the save dialog is cancelled
  // False tells the caller not to go on. The unnamed document needs the save dialog, and
  // cancelling that counts as cancelling the whole question, although the answer was Yes.
  EXPECT_FALSE(form_->QuerySave());
  EXPECT_TRUE(form_->Modified);
}

TEST_F(MainWindowTest, AWorkerThatEndsUnexpectedlyIsReported) {
  // Ends the worker's message loop from outside, as if the thread had stopped by itself while the
  // window still counts on it.
  form_->Worker->Queue().Post(platform::WM_QUIT);
  ASSERT_TRUE(form_->Worker->WaitFor(5000));
  EXPECT_TRUE(form_->WorkerDead);
  // The flag is set as soon as the thread has ended, but the message is shown by the window's own
  // thread, which needs its event loop for that.
  QApplication::processEvents();
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].Text,
            "Macro thread terminated unexpectedly, maybe the connection to the KXV program is "
            "lost. Please restart the program.");
  // A start then fails at the post and leaves the window idle.
  form_->StartCalculation();
  EXPECT_FALSE(form_->Running);
  EXPECT_TRUE(form_->ActionStart->isEnabled());
}

TEST_F(MainWindowTest, InsertGuiCodeReplacesTheSelection) {
  // Takes the place of the file dialog; the path it returns ends up inside the quotes of
  // loadgui().
  form_->GuiDialogHook = [] { return QString("/data/panel.gui"); };
  form_->Panel(1)->SetText("x");
  form_->Panel(1)->MemoEdit->selectAll();
  form_->ActInsertGuiCode->trigger();
  EXPECT_EQ(PageText(1),
            "loadgui(0;'/data/panel.gui'),\nwhile(waitguievent(0);\n println('GUI Event...')\n)\n");
  // The insertion is one undoable edit.
  form_->Panel(1)->MemoEdit->undo();
  // One undo brings the x back only if removing the selection and inserting the code are a single
  // edit.
  EXPECT_EQ(PageText(1), "x");
}

TEST_F(MainWindowTest, EditActionsWorkOnTheFocusedEditor) {
  form_->Panel(1)->SetText("abc");
  // Keyboard focus reaches a widget only in the active window, and the edit actions go by the
  // focus.
  QApplication::setActiveWindow(form_.get());
  form_->Panel(1)->MemoEdit->setFocus();
  form_->EditSelectAll1->trigger();
  form_->EditCut1->trigger();
  EXPECT_EQ(PageText(1), "");
  form_->EditPaste1->trigger();
  form_->EditPaste1->trigger();
  // The cut text went to the clipboard and stays there after a paste, so pasting twice gives it
  // twice.
  EXPECT_EQ(PageText(1), "abcabc");
}

TEST_F(MainWindowTest, AboutShowsTheBuildsVersion) {
  QString caption, version;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<TAboutForm*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    caption = dialog->windowTitle();
    version = dialog->lblVersion->text();
    dialog->accept();
  });
  form_->ActAbout->trigger();
  EXPECT_EQ(caption, "About JVQ Calculator");
  EXPECT_EQ(version, VersionLabelText(ReadVersion()));
  // Builds the expected label from the build's macros, apart from ReadVersion(), so a fault shared
  // by the two functions compared above would still show.
  EXPECT_EQ(version,
            QString("Version ") + TESSIVANE_VERSION + (TESSIVANE_PRERELEASE ? " PreRelease" : ""));
  // With an empty second part nothing follows the version, not even a blank.
  EXPECT_EQ(VersionLabelText({"?", ""}), "Version ?");
}

// The manual is looked for in the current folder. Whatever stops it from showing is said in a
// message naming the file and the folder; one that opens says nothing.
TEST_F(MainWindowTest, UserManualSaysWhyItDoesNotShow) {
  // Restores the current folder however the test ends, also when an ASSERT returns early. Later
  // tests would otherwise run in a temporary folder that has been removed.
  struct TBackHome {
    QString Home = QDir::currentPath();
    ~TBackHome() { QDir::setCurrent(Home); }
  } backHome;
  ASSERT_TRUE(QDir::setCurrent(dir_.path()));
  const QString manual = Path("numbrix.pdf");
  QList<QUrl> opened;
  bool opens = true;
  // Replaces the desktop's viewer. The result is read from opens at each call, so a case can make
  // the opening fail.
  form_->OpenDocumentHook = [&](const QUrl& url) {
    opened << url;
    return opens;
  };
  struct Case {
    const char* name;
    bool present;  // the manual in the current folder
    bool opens;    // a program opens it
    QStringList said;
  } cases[] = {
      {"missing", false, true,
       {"\"numbrix.pdf\"", QDir::toNativeSeparators(dir_.path()), "not included"}},
      {"no viewer", true, false, {QDir::toNativeSeparators(manual), "No program"}},
      {"shown", true, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    asked_.clear();
    opened.clear();
    opens = c.opens;
    // Nothing removes the manual again, so the case without it has to stay first in the table.
    if (c.present) WriteBytes(manual, "%PDF-1.4\n");
    form_->ActUserManual->trigger();
    // Without the file the viewer is not even tried. With it the hook gets the full path as a URL,
    // whether or not the opening then succeeds.
    EXPECT_EQ(opened, c.present ? QList<QUrl>{QUrl::fromLocalFile(manual)} : QList<QUrl>{});
    ASSERT_EQ(asked_.size(), c.said.isEmpty() ? 0u : 1u);
    for (const QString& part : c.said) {
      EXPECT_TRUE(asked_[0].Text.contains(part)) << asked_[0].Text.toStdString();
    }
  }
}

TEST_F(MainWindowTest, RegistersTheDocumentTypeWithTheDesktop) {
  QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  QByteArray entry = ReadBytes(data + "/applications/tessivane-calc.desktop");
  EXPECT_TRUE(entry.contains("MimeType=application/x-tessivane-kxm;"));
  // The entry has to name the running program; %f is where the desktop puts the one file to open.
  EXPECT_TRUE(entry.contains("Exec=" + QCoreApplication::applicationFilePath().toUtf8() + " %f"));
  EXPECT_TRUE(ReadBytes(data + "/mime/packages/tessivane-kxm.xml").contains("*.kxm"));
}

TEST_F(MainWindowTest, WindowsAndDialogsShowExactlyTheirCaptions) {
  // Checks the title together with what the platform may add to it, so a display name set apart
  // from the application name would fail here.
  EXPECT_EQ(ShownCaption(form_.get()), "The Tessivane Calculator");
  savePath_ = Path("one.kxm");
  form_->FileSaveAs->trigger();
  EXPECT_EQ(ShownCaption(form_.get()), "The Tessivane Calculator - one.kxm");

  // The real dialogs, each closed as soon as it shows.
  form_->MessageHook = nullptr;
  form_->SaveDialogHook = nullptr;
  form_->OpenDialogHook = nullptr;
  struct Case {
    const char* what;
    std::function<void()> open;
    const char* caption;
  } cases[] = {
      {"delete question", [&] { form_->ActDelPanel->trigger(); }, "Calculator"},
      {"rename", [&] { form_->ActRename->trigger(); }, "Rename Panel"},
      {"save as", [&] { form_->FileSaveAs->trigger(); }, "Save As"},
      {"open", [&] { form_->FileOpen->trigger(); }, "Open"},
      {"insert GUI code", [&] { form_->ActInsertGuiCode->trigger(); }, "Select GUI File to Insert"},
      {"about", [&] { form_->ActAbout->trigger(); }, "About JVQ Calculator"},
      {"save question", [&] { form_->QuerySave(); }, "The Tessivane Calculator"},
  };
  form_->Panel(1)->SetText("a text of more than fifty characters so that the question comes");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Stays when no dialog comes up, which makes the comparison fail with a readable text.
    QString shown = "<no dialog>";
    QTimer poll;
    // Polling rather than a single shot, since it is not known when the dialog becomes the active
    // modal window. The timer runs in the dialog's own event loop, reads the caption and rejects
    // the dialog, which lets open() return.
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        poll.stop();
        shown = ShownCaption(dialog);
        dialog->reject();
      }
    });
    poll.start(10);
    c.open();
    // Needed when no dialog appeared: the timer would otherwise still be running.
    poll.stop();
    EXPECT_EQ(shown, c.caption);
  }
  // Each dialog was rejected, so nothing was deleted, renamed or opened.
  EXPECT_EQ(Captions(), QStringList({"Global", "Calculator 1"}));
}

TEST_F(MainWindowTest, RenameRefusesCaptionsTheFileCannotKeep) {
  for (const char* caption : {"a$$*/b", "two\nlines", "cr\r"}) {
    SCOPED_TRACE(caption);
    asked_.clear();
    Rename(caption);
    EXPECT_EQ(Captions(), QStringList({"Global", "Calculator 1"}));
    EXPECT_FALSE(form_->Modified);
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0].Caption, "Rename Panel");
  }
  // What only looks like a mark is kept.
  asked_.clear();
  Rename("$$ */ /*$$panel:");
  EXPECT_TRUE(asked_.empty());
  EXPECT_EQ(Captions(), QStringList({"Global", "$$ */ /*$$panel:"}));
}

TEST_F(MainWindowTest, ARenamedOnlyPageKeepsItsName) {
  Rename("Sums");
  form_->Panel(1)->SetText("1+2");
  savePath_ = Path("sums.kxm");
  form_->FileSaveAs->trigger();
  form_->ActionNew->trigger();
  ASSERT_TRUE(form_->OpenFile(savePath_));
  // A renamed page is written with its mark even when it is the only one; the bare text would come
  // back as Calculator 1.
  EXPECT_EQ(Captions(), QStringList({"Global", "Sums"}));
  EXPECT_EQ(PageText(1), "1+2");

  // An unrenamed one is still written as its text alone.
  form_->ActionNew->trigger();
  form_->Panel(1)->SetText("3");
  form_->FileSaveAs->trigger();
  // savePath_ is still the file saved above, so its marks are gone with the old content.
  EXPECT_EQ(ReadBytes(savePath_), QByteArray("3"));
}

// "Create / Edit GUI..." shows an editor only for a file it could take; quitting asks every
// open editor first, and one that stays open keeps the program open.
TEST_F(MainWindowTest, GuiEditorsOpenForTheirFilesAndAskBeforeQuitting) {
  std::vector<QString> editorAsked;
  QString guiFile;
  QString saveAs;
  QMessageBox::StandardButton editorAnswer = QMessageBox::Cancel;
  // Runs for each new editor before it asks for its file, as the file comes from the hook set
  // here. The variables are captured by reference, so later changes to guiFile, saveAs or
  // editorAnswer reach editors that are already open.
  form_->NewGuiEditorHook = [&](TUserForm* editor) {
    editor->OpenDialogHook = [&] { return guiFile; };
    editor->SaveDialogHook = [&](const QString&) { return saveAs; };
    editor->MessageHook = [&](QMessageBox::Icon, const QString&, const QString& text,
                              QMessageBox::StandardButtons) {
      editorAsked.push_back(text);
      return editorAnswer;
    };
  };
  auto editors = [this] {
    return form_->findChildren<TUserForm*>(Qt::FindDirectChildrenOnly);
  };
  guiFile = "";  // the dialog cancelled
  form_->ActEditGui->trigger();
  EXPECT_TRUE(editors().isEmpty());
  guiFile = dir_.path();  // a folder is refused
  form_->ActEditGui->trigger();
  EXPECT_TRUE(editors().isEmpty());
  // The message is the refusal of the folder; the cancelled dialog before it said nothing.
  ASSERT_EQ(editorAsked.size(), 1u);

  WriteBytes(Path("d.gui"), "4,0,0,15,4,1,Go\r\n");
  guiFile = Path("d.gui");
  form_->ActEditGui->trigger();
  ASSERT_EQ(editors().size(), 1);
  TUserForm* editor = editors()[0];
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->parentWidget(), form_.get());
  EXPECT_EQ(editor->windowTitle(), "GUI Editor - " + Path("d.gui"));

  // A change that cannot be saved, the user cancels twice: both stay open.
  editor->Objects[0]->Id = 2;
  // The folder does not exist, so the editor cannot save its change. The save dialog then offered
  // returns the empty saveAs, and the question that follows is answered with Cancel.
  editor->FileName = Path("no/such/d.gui").toStdString();
  editorAsked.clear();
  EXPECT_FALSE(TryClose());
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(editorAsked, std::vector<QString>{"Cannot save file, close anyway?"});
  EXPECT_TRUE(asked_.empty()) << "the document is asked about only after the editors";
  // Saved under another name, the editor closes and then the program.
  saveAs = Path("e.gui");
  EXPECT_TRUE(TryClose());
  // The changed Id is the sixth value of the line, 1 before and 2 now. It went only to the new
  // file; d.gui below still has the 1.
  EXPECT_EQ(ReadBytes(Path("e.gui")), QByteArray("4,0,0,15,4,2,Go\r\n"));
  EXPECT_EQ(ReadBytes(Path("d.gui")), QByteArray("4,0,0,15,4,1,Go\r\n"));
}

// The GUI editor's parameter dialog opens at the mouse, but like the program's other windows it
// stays on the screen where the mouse is in a corner.
TEST_F(MainWindowTest, TheGuiEditorsParameterDialogStaysOnTheScreen) {
  WriteBytes(Path("d.gui"), "4,0,0,15,4,1,Go\r\n");
  form_->NewGuiEditorHook = [this](TUserForm* editor) {
    editor->OpenDialogHook = [this] { return Path("d.gui"); };
  };
  form_->ActEditGui->trigger();
  const QList<TUserForm*> editors = form_->findChildren<TUserForm*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(editors.size(), 1);
  TUserForm* editor = editors[0];
  const usergui::TPixelRect button = usergui::PixelRect(editor->Objects[0]->Rect);
  const QPointF on(button.Left + button.Width / 2.0, button.Top + button.Height / 2.0);
  const QRect screen = editor->screen()->availableGeometry();
  auto mouse = [&](QEvent::Type type, Qt::MouseButtons held) {
    // The two positions do not belong together on purpose: the local one hits the middle of the
    // button, while the global one claims the screen's bottom right corner, where a dialog opened
    // at the mouse would reach beyond the screen.
    QMouseEvent e(type, on, QPointF(screen.bottomRight()), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(editor->PaintBox, &e);
  };
  // The order in which Qt reports a double click: the second press arrives as the double click
  // itself, followed by its own release.
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                            QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    // On a release the button let go no longer counts among those held.
    mouse(type, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton);
  }
  ASSERT_NE(editor->ParamDialog, nullptr);
  // The geometry with the window's frame, since the caption and borders have to stay on the screen
  // too.
  const QRect dialog = editor->ParamDialog->frameGeometry();
  EXPECT_TRUE(screen.contains(dialog))
      << dialog.x() << "," << dialog.y() << " " << dialog.width() << "x" << dialog.height();
}

}  // namespace
