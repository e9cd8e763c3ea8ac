// The main window's document and pages: New, Open, Save, the .kxm file, page add, delete, rename
// and change, the title, and the services the visual editor and dropped files use.
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSaveFile>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include "platform/Regularfile.h"
#include "platform/qt/Ansitext.h"
#include "shell/qt/Automain.h"
#include "shell/Document.h"
#include "shell/qt/Editpan.h"
#include "shell/qt/Renamepanel.h"
#include "shell/qt/Vishook.h"

namespace {
// Keeps the document as a row of tabs, the Global program at index 0 and calculator pages after
// it, and turns it into one byte string for disk and back. Opening first rebuilds the two standard
// pages through NewDocument, then fills them from the decoded bytes; saving gathers the tab texts
// and warns about what would not survive. Switching, deleting and loading pages end in
// PanelChanged, because the main parser holds a single calculator program. The Global page is
// parsed before the calculator page, since its parse clears the main parser. Code that changes
// tabs itself sets pagesLocked_ and then updates shownIndex_ by hand.
const char* const kFileFilter = "KXV macro files (*.kxm);;All files (*.*)";
}  // namespace

// An index outside the tabs gives nullptr, also -1, which shownIndex_ and the current index hold
// while there are no pages; callers test for it.
TEditPanel* TMainForm::Panel(int index) const {
  return qobject_cast<TEditPanel*>(PageControl->widget(index));
}

TEditPanel* TMainForm::CurrentPanel() const { return Panel(PageControl->currentIndex()); }

void TMainForm::UpdateTitle() {
  setWindowTitle(Named ? QString(kProgramTitle) + " - " + ShortName : QString(kProgramTitle));
}

// Modified is set before UpdateActions runs, because the Save action's state is read from it.
void TMainForm::SetModified(bool modified) {
  if (modified == Modified) return;
  Modified = modified;
  UpdateActions();
  StatusPanel0->setText(modified ? "Changed" : "");
}

// FileName must already hold the new path. This also clears the modified mark, so it is called
// only after a successful load or save.
void TMainForm::SetFileName() {
  ShortName = QFileInfo(FileName).fileName();
  Named = true;
  SetModified(false);
  UpdateTitle();
}

// Returns nullptr during a run, so callers that can meet one must test the result. The new page
// becomes the current one but is not parsed here; that is left to the caller.
TEditPanel* TMainForm::AddPanel(const QString& caption, bool isGlobal) {
  if (Running) return nullptr;
  auto* page = new TEditPanel(PageControl);
  page->OnTextChange = [this](TEditPanel* p) { PanelChanged(p); };
  page->OnHelpRequest = [this](TEditPanel*, const std::string& name) { ShowHelpFor(name); };
  page->OnCaretMove = [this](TEditPanel*, int position) { ShowAtomAtCaret(position); };
  page->OnEditorText = [this](TEditPanel* p, const QString& text) { SetPageText(p, text); };
  page->SetReadOnly(Running);
  if (isGlobal) page->ResultPanel->hide();
  // Without the lock, addTab and setCurrentIndex would enter PageControlChange, which would parse
  // the page before its visual editor has its parsers.
  pagesLocked_ = true;
  PageControl->setCurrentIndex(PageControl->addTab(page, caption));
  shownIndex_ = PageControl->currentIndex();
  pagesLocked_ = false;
  if (page->VisualEditor != nullptr) {
    page->VisualEditor->SetParsers(isGlobal ? GlobalParser : MainParser, GlobalParser);
  }
  UpdateActions();
  return page;
}

void TMainForm::NewPanel() {
  if (Running) return;
  if (TEditPanel* current = CurrentPanel()) ViewRatio = current->ViewRatio;
  // The count is taken before the tab is added: with only the Global page present it is 1, which
  // gives "Calculator 1".
  TEditPanel* page = AddPanel("Calculator " + QString::number(PageControl->count()), false);
  if (page == nullptr) return;
  if (page->isVisible()) page->MemoEdit->setFocus();
  page->SetViewRatio(ViewRatio);
  // PanelChanged marks the document modified even when it only parses, so the earlier state is put
  // back afterwards.
  bool modified = Modified;
  PanelChanged(page);
  SetModified(modified);
}

void TMainForm::DeleteAllPages() {
  pagesLocked_ = true;
  // A pending Highlight would otherwise reach a page freed below through PendingPanel.
  HighlightTimer->stop();
  PendingPanel = nullptr;
  while (PageControl->count() > 0) {
    QWidget* page = PageControl->widget(PageControl->count() - 1);
    PageControl->removeTab(PageControl->count() - 1);
    // removeTab only takes the widget out of the tabs; the page itself has to be deleted
    // separately.
    delete page;
  }
  shownIndex_ = -1;
  pagesLocked_ = false;
}

void TMainForm::DeletePanel() {
  int index = PageControl->currentIndex();
  TEditPanel* page = CurrentPanel();
  // The Global page is never deleted: the rest of the code relies on index 0 being that page.
  if (Running || page == nullptr || index == 0) return;
  if (!page->Text().isEmpty() && Ask(QMessageBox::Question, "Calculator",
                                     "Panel is not empty, do you really want to delete it?",
                                     QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
    return;
  }
  pagesLocked_ = true;
  // The highlight timer may still be running; with no pending page Highlight returns at once.
  if (PendingPanel == page) PendingPanel = nullptr;
  PageControl->removeTab(index);
  delete page;
  // The page that moves into the gap is shown, or the last one if there is none. With three tabs,
  // deleting index 1 shows index 1 again, while deleting index 2 leaves two tabs and shows min(2,
  // 1) = 1.
  PageControl->setCurrentIndex(std::min(index, PageControl->count() - 1));
  shownIndex_ = PageControl->currentIndex();
  pagesLocked_ = false;
  bool modified = Modified;
  // The main parser still holds the deleted page's program; parsing the page now shown replaces
  // it.
  PanelChanged(CurrentPanel());
  SetModified(modified);
  UpdateActions();
}

void TMainForm::RenamePanel() {
  int index = PageControl->currentIndex();
  if (CurrentPanel() == nullptr || index == 0) return;
  TRenameForm dialog(this);
  QString caption = PageControl->tabText(index);
  dialog.lblRename->setText("Rename panel " + caption + " to:");
  dialog.edtNewName->setText(caption);
  if (dialog.exec() != QDialog::Accepted) return;
  QString renamed = dialog.edtNewName->text();
  // The caption is checked in its stored form, before the tab changes, so a refused name leaves
  // both the tab and the modified mark untouched.
  if (!kxm::IsStorableCaption(ToAnsiPositional(renamed))) {
    Ask(QMessageBox::Warning, "Rename Panel",
        "A panel name cannot hold \"$$*/\" or a line break: the saved file would not give it "
        "back. The panel keeps its name.",
        QMessageBox::Ok);
    return;
  }
  PageControl->setTabText(index, renamed);
  SetModified(true);
}

// Runs after the tab has changed, so the page being left is known only from shownIndex_. Its view
// ratio is carried over to the page entered, which keeps the split the same from page to page.
void TMainForm::PageControlChange(int index) {
  if (pagesLocked_) return;
  if (TEditPanel* leaving = Panel(shownIndex_)) ViewRatio = leaving->ViewRatio;
  const bool leftGlobal = shownIndex_ == 0 && index != 0;
  shownIndex_ = index;
  if (Running) return;
  // The Global program may define new user functions: each calculator page's editor takes it.
  if (leftGlobal) RefreshEditors();
  bool modified = Modified;
  TEditPanel* page = CurrentPanel();
  // Gives the parser the program of the page entered, so that Start and the debugger work on what
  // is shown.
  PanelChanged(page);
  if (page != nullptr) page->SetViewRatio(ViewRatio);
  SetModified(modified);
  UpdateActions();
}

// Discards the pages without asking, so callers settle unsaved changes first. It must not be
// called during a run: AddPanel would refuse and the window would be left without pages.
void TMainForm::NewDocument() {
  Named = false;
  FileName.clear();
  ViewRatio = 0.0f;
  ActViewText->setChecked(true);
  DeleteAllPages();
  AddPanel(FromAnsi(kxm::kGlobalCaption), true);
  NewPanel();
  PanelChanged(Panel(0));
  // The calculator page's program was dropped with the Global parse; parse it again so that the
  // first start needs no edit.
  PanelChanged(Panel(1));
  UpdateTitle();
  // Comes last because the parses above set the modified mark.
  SetModified(false);
}

bool TMainForm::OpenFile(const QString& path) {
  if (Running) return false;
  // The old document is dropped before the file is read, so a path that cannot be read leaves a
  // new, unnamed document.
  NewDocument();
  // Only a regular file is read: a FIFO would block the window for ever. What cannot be opened
  // (a folder among it) is passed over in silence; a file that fails while it is read is named.
  std::string bytes;
  switch (platform::ReadRegularFile(QFile::encodeName(path).toStdString(), kxm::kMaxDocumentBytes,
                                    bytes)) {
    case platform::FileRead::Ok:
      break;
    case platform::FileRead::Missing:
    case platform::FileRead::OpenFailed:
    case platform::FileRead::NotRegular:
      return false;
    case platform::FileRead::TooLarge:
    case platform::FileRead::ReadFailed:
      Ask(QMessageBox::Warning, kProgramTitle, "Error opening file " + path, QMessageBox::Ok);
      return false;
  }
  FileName = path;
  kxm::TDecodedDocument doc = kxm::DecodeDocument(bytes);
  if (!doc.Paged) {
    // A file without page marks is a single program; it goes to the calculator page and the Global
    // page stays empty.
    Panel(1)->SetText(FromAnsi(doc.Pages[0].Text));
    Highlight();
  } else {
    for (size_t k = 0; k < doc.Pages.size(); ++k) {
      QString caption = FromAnsi(doc.Pages[k].Caption);
      // The first two pages reuse those NewDocument made, and later ones are added. A file of
      // three pages fills indexes 0 and 1 and adds index 2.
      TEditPanel* page = k < 2 ? Panel(static_cast<int>(k)) : AddPanel(caption, false);
      PageControl->setTabText(PageControl->indexOf(page), caption);
      page->SetText(FromAnsi(doc.Pages[k].Text));
      if (k > 0 && page->VisualEditor != nullptr) page->VisualEditor->RefreshFromText(true);
      // CodePosList holds only the latest parse, so each page is coloured now, before the next
      // page's parse overwrites the list.
      Highlight();
    }
  }
  pagesLocked_ = true;
  PageControl->setCurrentIndex(1);
  shownIndex_ = 1;
  pagesLocked_ = false;
  SetFileName();
  UpdateActions();
  if (TEditPanel* page = CurrentPanel()) {
    page->MemoEdit->setFocus();
    // Global goes first: its parse clears the main parser, which the second call fills again with
    // the shown page's program.
    PanelChanged(Panel(0));
    PanelChanged(page);
    Highlight();
  }
  SetModified(false);
  return true;
}

bool TMainForm::SaveFile() { return SaveTo(FileName); }

// Writes the file but leaves FileName and Modified alone; the callers update them on success, so a
// failed Save As keeps the old name.
bool TMainForm::SaveTo(const QString& path) {
  if (PageControl->count() == 0) return false;
  std::vector<kxm::TDocumentPage> pages;
  QString lost;
  for (int i = 0; i < PageControl->count(); ++i) {
    // Tab order is file order, and OpenFile gives the first page back to Global. Both conversions
    // add to the same list of lost characters, so one question covers captions and texts.
    pages.push_back({ToAnsi(PageControl->tabText(i), &lost), ToAnsi(Panel(i)->Text(), &lost)});
  }
  if (!lost.isEmpty() &&
      Ask(QMessageBox::Warning, kProgramTitle,
          "These characters cannot be stored in a macro file and would be saved as '?': " + lost +
              "\nSave anyway?",
          QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
    return false;
  }
  QStringList split;
  for (size_t i = 0; i < pages.size(); ++i) {
    if (!kxm::IsStorableText(pages[i].Text)) split << PageControl->tabText(static_cast<int>(i));
  }
  if (!split.isEmpty() &&
      Ask(QMessageBox::Warning, kProgramTitle,
          "The text \"/*$$panel:\" starts a new panel when the file is opened again, so these "
          "panels would come back split: " +
              split.join(", ") + "\nSave anyway?",
          QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
    return false;
  }
  std::string bytes = kxm::EncodeDocument(pages);
  // The old file stays until the new content is complete on disk.
  QSaveFile file(path);
  // A short write counts as a failure too. Without a successful commit QSaveFile discards its
  // temporary file and the target keeps its old content.
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
          static_cast<qint64>(bytes.size()) ||
      !file.commit()) {
    Ask(QMessageBox::Critical, kProgramTitle,
        "Cannot save file \"" + path + "\". " + file.errorString(), QMessageBox::Ok);
    return false;
  }
  return true;
}

void TMainForm::ActionSaveExecute() {
  if (!Named) {
    // Save As clears the modified mark itself, through SetFileName.
    FileSaveAsExecute();
  } else if (SaveFile()) {
    SetModified(false);
  }
}

bool TMainForm::FileSaveAsExecute() {
  QString path = AskFileName(SaveDialogHook, "Save As", kFileFilter, "kxm", true);
  if (path.isEmpty() || !SaveTo(path)) return false;
  FileName = path;
  SetFileName();
  return true;
}

void TMainForm::FileOpenExecute() {
  QString path = AskFileName(OpenDialogHook, "Open", kFileFilter, "kxm", false);
  if (path.isEmpty()) return;
  // The question about unsaved changes comes after a file is chosen, so cancelling the file dialog
  // changes nothing.
  if (!Modified || QuerySave()) OpenFile(path);
}

// True means the caller may discard the document, false that it must stay.
bool TMainForm::QuerySave() {
  // A short untouched-looking calculation in a new document may be dropped without a question;
  // edits to a document that has a file are never dropped silently.
  if (!Named && PageControl->count() == 2 && PageControl->currentIndex() == 1 &&
      Panel(0)->Text().size() + Panel(1)->Text().size() < 50) {
    return true;
  }
  raise();
  activateWindow();
  switch (Ask(QMessageBox::Question, kProgramTitle,
              "The current file has been modified, do you want to save it?",
              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
      ActionSaveExecute();
      return !Modified;  // a save that failed or was cancelled keeps the document
    case QMessageBox::No:
      return true;
    default:
      return false;
  }
}

void TMainForm::InsertGuiCode() {
  TEditPanel* page = CurrentPanel();
  if (page == nullptr || Running) return;
  QString path = AskFileName(GuiDialogHook, "Select GUI File to Insert",
                             "GUI Files (*.gui);;All Files (*.*)", "gui", false);
  if (path.isEmpty()) return;
  page->ReplaceSelection("loadgui(0;'" + path +
                         "'),\nwhile(waitguievent(0);\n println('GUI Event...')\n)\n");
}

void TMainForm::SetCaretPos(int textPosition) {
  if (TEditPanel* page = CurrentPanel()) page->SetCaretPos(textPosition);
}

void TMainForm::SetPanelText(const QString& text) { SetPageText(CurrentPanel(), text); }

void TMainForm::SetPageText(TEditPanel* page, const QString& text) {
  if (Running || page == nullptr) return;
  page->ReplaceText(text);
  // The main parser holds one calculator page's program, the shown one's, for Start: a page
  // written while another is shown gives it back to the shown page.
  TEditPanel* shown = CurrentPanel();
  // With the Global page shown nothing is handed back: Start is disabled there, and moving to a
  // calculator page parses that page anyway.
  if (page != shown && page != Panel(0) && shown != nullptr && shown != Panel(0)) {
    PanelChanged(shown);
  }
}

void TMainForm::SetViewRatio(float ratio) {
  if (TEditPanel* page = CurrentPanel()) page->SetViewRatio(ratio);
}

void TMainForm::RefreshEditors() {
  for (int i = 1; i < PageControl->count(); ++i) {
    if (TVisualEditorLink* editor = Panel(i)->VisualEditor) editor->RefreshFromText(true);
  }
}

void TMainForm::OpenCommandLine(const QStringList& arguments) {
  // A path with blanks that arrived as several arguments is put together again: my and sums.kxm
  // become "my sums.kxm".
  QString path = arguments.join(' ');
  if (path.startsWith('"')) {
    path.remove(0, 1);
    // Only a closing quote goes: "abc without one keeps its last character.
    if (path.endsWith('"')) path.chop(1);
  }
  // A lone quote is reduced to an empty path here, and nothing is opened.
  if (!path.isEmpty()) OpenFile(path);
  SetModified(false);
}

void TMainForm::DropFile(const QString& path) {
  if (!Modified || QuerySave()) OpenFile(path);
}

bool TMainForm::HandleDrag(QEvent* event) {
  // The cast holds for drag enter, drag move and drop events, which all derive from QDropEvent; a
  // drag leave event must not be passed in.
  auto* drop = static_cast<QDropEvent*>(event);
  const QMimeData* mime = drop->mimeData();
  if (mime == nullptr || !mime->hasUrls() || mime->urls().isEmpty() ||
      !mime->urls().first().isLocalFile()) {
    return false;
  }
  drop->acceptProposedAction();
  // Only the first of several files opens; the dialogs it may show must not run inside the drop.
  if (event->type() == QEvent::Drop) {
    // The path is copied out now, because the mime data need not outlive the drop event while the
    // timer's call runs after it.
    QString path = mime->urls().first().toLocalFile();
    QTimer::singleShot(0, this, [this, path] { DropFile(path); });
  }
  return true;
}
