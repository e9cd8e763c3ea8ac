/*
 * Lays out a page's visual editor, with the element palette, the structure panel, its scroll bars
 * and a status line, and keeps the structure in step with the text. Texts come in through
 * SetParsers and RefreshFromText: a shown editor passes them to Source at once, a hidden one keeps
 * the last good text of the page and of the Global program until it is shown, resized or
 * refreshed. SetParsers has to come first, as the palette is built from the creators of Source's
 * page copy. Palette nodes hold plain addresses of records owned by PaletteEntries, so the two
 * must be renewed together.
 */
#include "visual/qt/Visform.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstring>

#include "interpreter/Operators.h"
#include "platform/qt/Ansitext.h"
#include "shell/qt/Editpan.h"
#include "visual/qt/Editbridge.h"
#include "visual/qt/Vispanel.h"

using TolvoParser::TParser;

namespace {

// The built-ins' categories in the order the palette lists them.
constexpr const char* kCategories[] = {"Math",   "Program", "Array",     "String",
                                        "File-IO", "System", "Image",     "Console",
                                        "2D-Plot", "GPIB",   "Serial-IO", "Net-IO",
                                        "GUI"};

// These entries need neither an operator code nor a creator, so a caption and a kind describe them
// fully.
struct TBasicEntry {
  const char* Text;
  visual::TPaletteKind Kind;
};
constexpr TBasicEntry kBasicEntries[] = {
    {"Sequence", visual::pkSequence}, {"Constant", visual::pkConstant},
    {"Variable", visual::pkVariable}, {"Array", visual::pkArray},
    {"Term", visual::pkTerm},         {"Nul", visual::pkNul},
    {"Definition", visual::pkDefinition},
};

QFont FormFont(int pointSize, bool bold = false) {
  QFont font("Tahoma");
  font.setPointSize(pointSize);
  font.setBold(bold);
  return font;
}

// Horizontal and vertical scroll bars take the structure's state; a hidden one keeps its range.
void ApplyScrollBar(QScrollBar* bar, const visual::TScrollBarState& state) {
  if (!state.Visible) {
    bar->hide();
    return;
  }
  // Setting the range or the value can emit valueChanged, which is connected to the panel's
  // scrolling; unblocked, the panel would be scrolled again by the very state it is reporting.
  const QSignalBlocker quiet(bar);
  // The structure's maximum is already the last position (the extent less one page).
  bar->setRange(0, std::max(0, state.Maximum));
  bar->setPageStep(state.PageSize);
  // This comes after the range because setValue clamps to it: with an old maximum of 100, a
  // position of 150 would end at 100.
  bar->setValue(state.Position);
  bar->show();
}

}  // namespace

TFormVisEdit::TFormVisEdit(TEditPanel& page) : QWidget(&page), Page(page) {
  setObjectName("FormVisEdit");
  setWindowTitle("Visual Structure");
  setFont(FormFont(8));
  CreateLayout();
  // Source works on the panel's structure, so the layout has to be made before it.
  Source = std::make_unique<visual::TVisSource>(Panel->Structure);
  // The bridge makes itself a child of this form, which deletes it, so no pointer is kept. Its
  // constructor uses Panel and TreeView at once.
  new visual::TEditBridge(*this);
}

TFormVisEdit::~TFormVisEdit() {
  ClearPalette();
  // The copies go before the panel: their trees' definitions leave the tables first.
  Source.reset();
}

void TFormVisEdit::CreateLayout() {
  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFixedWidth(241);
  PaletteCaption = new QLabel("Available Elements...", Panel1);
  PaletteCaption->setObjectName("Panel2");
  PaletteCaption->setFixedHeight(25);
  PaletteCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  TreeView = new QTreeWidget(Panel1);
  TreeView->setObjectName("TreeView");
  QFont treeFont("Tahoma");
  treeFont.setPixelSize(16);
  TreeView->setFont(treeFont);
  TreeView->setIndentation(19);
  TreeView->setHeaderHidden(true);
  TreeView->setColumnCount(1);
  // The palette's column is as wide as its widest open entry, so that a long operator's name is
  // never cut: wider than the palette, the tree scrolls sideways.
  TreeView->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  // Stretching would override the resize mode set above, since the only column is also the last
  // one.
  TreeView->header()->setStretchLastSection(false);
  // Narrower entries still fill the palette's width, so a selected row is marked across it.
  TreeView->viewport()->installEventFilter(this);
  // The entries stay in the order they are added.
  TreeView->setSortingEnabled(false);
  TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Without mouse tracking itemEntered would come only while a button is held, and hovering would
  // show no help.
  TreeView->setMouseTracking(true);
  connect(TreeView, &QTreeWidget::itemEntered, this,
          [this](QTreeWidgetItem* node, int) { TreeViewHover(node); });
  auto* left = new QVBoxLayout(Panel1);
  left->setContentsMargins(0, 0, 0, 0);
  left->setSpacing(0);
  left->addWidget(PaletteCaption);
  left->addWidget(TreeView, 1);

  BackPanel = new QWidget(this);
  BackPanel->setObjectName("BackPanel");
  TopPanel = new QWidget(BackPanel);
  TopPanel->setObjectName("TopPanel");
  TopPanel->setFixedHeight(25);
  BtnDeleteUnconn = new QPushButton("Delete Unconnected", TopPanel);
  BtnDeleteUnconn->setObjectName("BtnDeleteUnconn");
  BtnDeleteUnconn->setMinimumWidth(122);
  BtnDeleteUnconn->setFixedHeight(21);
  CBSimpleTerms = new QCheckBox("Simple Terms", TopPanel);
  CBSimpleTerms->setObjectName("CBSimpleTerms");
  // Checked before toggled is connected further down, so this first setting does not call
  // SetSimpleTerms.
  CBSimpleTerms->setChecked(true);
  BtnHardware = new QPushButton("BtnHardware", TopPanel);
  BtnHardware->setObjectName("BtnHardware");
  BtnHardware->hide();
  auto* top = new QHBoxLayout(TopPanel);
  top->setContentsMargins(2, 1, 2, 1);
  top->setSpacing(13);
  top->addWidget(BtnDeleteUnconn);
  top->addWidget(CBSimpleTerms);
  top->addStretch(1);
  top->addWidget(BtnHardware);

  Panel = new TVisPanel(BackPanel, this);
  StatusLabel = new QLabel(BackPanel);
  StatusLabel->setObjectName("StatusLabel");
  StatusLabel->setMinimumHeight(18);
  StatusLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  StatusLabel->setFont(FormFont(8, true));
  StatusLabel->setStyleSheet("QLabel { color: red; }");
  // A long line wraps: its width never widens the editor, which would narrow the page's text.
  StatusLabel->setWordWrap(true);
  QSizePolicy statusPolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
  // The wrapped text's height depends on the width the label gets; this flag makes the layout ask
  // for it, so that a line broken in two gets room for two.
  statusPolicy.setHeightForWidth(true);
  StatusLabel->setSizePolicy(statusPolicy);
  StatusLabel->hide();
  auto* back = new QVBoxLayout(BackPanel);
  back->setContentsMargins(0, 0, 0, 0);
  back->setSpacing(0);
  back->addWidget(TopPanel);
  back->addWidget(Panel, 1);
  back->addWidget(StatusLabel);

  SBVert = new QScrollBar(Qt::Vertical, this);
  SBVert->setObjectName("SBVert");
  SBVert->setFixedWidth(30);
  SBVert->setSingleStep(10);
  SBHoriz = new QScrollBar(Qt::Horizontal, this);
  SBHoriz->setObjectName("SBHoriz");
  SBHoriz->setFixedHeight(30);
  SBHoriz->setSingleStep(10);
  // The bars drive the panel only when their value changes by hand or by key; positions coming
  // from the structure are set with signals blocked.
  connect(SBHoriz, &QScrollBar::valueChanged, this,
          [this](int position) { Panel->SetScrollX(static_cast<float>(position)); });
  connect(SBVert, &QScrollBar::valueChanged, this,
          [this](int position) { Panel->SetScrollY(static_cast<float>(position)); });

  connect(BtnDeleteUnconn, &QPushButton::clicked, this, [this] { Panel->DeleteUnconnected(); });
  connect(CBSimpleTerms, &QCheckBox::toggled, this, [this](bool on) { Panel->SetSimpleTerms(on); });

  auto* right = new QGridLayout;
  right->setContentsMargins(0, 0, 0, 0);
  right->setSpacing(0);
  right->addWidget(BackPanel, 0, 0);
  right->addWidget(SBVert, 0, 1);
  right->addWidget(SBHoriz, 1, 0);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Panel1);
  layout->addLayout(right, 1);
}

// A widget can be visible and still have no area, for instance when squeezed to nothing by a
// layout, and counts as hidden then.
bool TFormVisEdit::Shown() const { return isVisible() && width() > 0 && height() > 0; }

void TFormVisEdit::SetParsers(TParser* page, TParser* global) {
  // The order matters: BuildPalette reads the creators of Source->PageCopy without checking that
  // there is a copy.
  Source->SetParsers(page, global);
  BuildPalette();
  // A page made after the Global program was written calls its functions from the start.
  if (!Source->IsGlobalPage && !global->Error && global->RootAtom != nullptr) {
    // The text is queued even when the editor is shown, so both cases go through TakePendingTexts
    // and a hidden editor does the work later.
    pendingGlobal_ = {true, global->Text};
    if (Shown()) TakePendingTexts();
  }
}

void TFormVisEdit::RefreshFromText(bool useOther) {
  if (Source->PageParser == nullptr) return;
  // useOther asks for the Global program's text. On the Global page itself there is no other
  // program, so a text that arrives while hidden is kept as the page's own.
  const bool global = useOther && !Source->IsGlobalPage;
  if (Shown()) {
    // Texts kept while hidden are older than this one: taken first, so they never come after it.
    TakePendingTexts();
    Source->RefreshFromText(useOther);
    UpdateUserFunctions();
    return;
  }
  // Hidden: only the last text that parsed is kept; a faulty one leaves the structure as it was.
  TParser* source = global ? Source->GlobalParser : Source->PageParser;
  if (!source->Error && source->RootAtom != nullptr) {
    // Each program has one slot that newer texts overwrite: after three good page texts while
    // hidden, only the third is ever read into the structure.
    TPendingText& pending = global ? pendingGlobal_ : pendingPage_;
    pending.Due = true;
    pending.Text = source->Text;
  }
  // Set even when the text was faulty, so the list of user functions is made anew at the next
  // showing in any case.
  userFunctionsDue_ = true;
}

void TFormVisEdit::TakePendingTexts() {
  // The Global text goes first because the page's text may call functions defined there.
  if (pendingGlobal_.Due) {
    // Cleared before the refresh, so a nested call finds nothing due and cannot take the same text
    // twice.
    pendingGlobal_.Due = false;
    Source->RefreshFromText(true, pendingGlobal_.Text);
  }
  if (pendingPage_.Due) {
    pendingPage_.Due = false;
    Source->RefreshFromText(false, pendingPage_.Text);
  }
  pendingGlobal_.Text.clear();
  pendingPage_.Text.clear();
  if (userFunctionsDue_) {
    userFunctionsDue_ = false;
    UpdateUserFunctions();
  }
}

void TFormVisEdit::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // At this point the editor may still have no size; the texts then wait for resizeEvent, which
  // makes the same check.
  if (Shown()) TakePendingTexts();
}

bool TFormVisEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == TreeView->viewport() && event->type() == QEvent::Resize) {
    // The viewport's width is a lower bound for the column: in a viewport of 220 pixels a 150 wide
    // entry gets a column of 220, while a 300 wide one gets 300 and the tree scrolls.
    TreeView->header()->setMinimumSectionSize(TreeView->viewport()->width());
  }
  return QWidget::eventFilter(watched, event);
}

void TFormVisEdit::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (Shown()) TakePendingTexts();
}

void TFormVisEdit::ScrollToTextPos(int position) {
  // A hidden editor's positions belong to an older text.
  if (Shown()) Source->ScrollToTextPos(position);
}

void TFormVisEdit::SetReadOnly(bool readOnly) {
  Panel->Structure.ReadOnly = readOnly;
  BtnDeleteUnconn->setEnabled(!readOnly);
}

void TFormVisEdit::ClearPalette() {
  // From here on the addresses stored in palette nodes are stale, so no old node may be asked for
  // its record. The user functions' node is only forgotten, not deleted, because the tree owns it.
  PaletteEntries.clear();
  UserFunctionsNode = nullptr;
}

void TFormVisEdit::BuildPalette() {
  // Repainting is held back while the nodes are added one by one.
  TreeView->setUpdatesEnabled(false);
  TreeView->clear();
  ClearPalette();
  // The groups are made before their entries, so their order is fixed here and Basic stands first
  // although it is filled last.
  auto* basic = new QTreeWidgetItem(TreeView, {"Basic"});
  auto* operators = new QTreeWidgetItem(TreeView, {"Operators"});
  auto* functions = new QTreeWidgetItem(TreeView, {"Functions"});
  auto add = [this](QTreeWidgetItem* group, const QString& text, visual::TVisCreator entry) {
    // Each record has its own allocation, so its address stays valid when the vector grows; the
    // node stores that address as an integer.
    PaletteEntries.push_back(std::make_unique<visual::TVisCreator>(entry));
    auto* node = new QTreeWidgetItem(group, {text});
    node->setData(0, Qt::UserRole, QVariant::fromValue(
                                       reinterpret_cast<quintptr>(PaletteEntries.back().get())));
  };

  for (const TolvoParser::TOperatorRow& row : TolvoParser::kOperatorTable) {
    if (row.Make == nullptr) continue;  // ',' is the sequence among the basic entries
    QString text = FromAnsi(row.Text) + " (" + FromAnsi(row.Description) + ")";
    add(operators, text, {.Kind = visual::pkOperator, .Code = row.Code});
  }

  // Built-ins by category, each category in the map's (case-blind alphabetical) order; a
  // category this list does not know comes last rather than being lost.
  std::vector<std::pair<std::string, QTreeWidgetItem*>> groups;
  auto groupOf = [&](const char* category) {
    for (auto& [name, node] : groups) {
      if (name == category) return node;
    }
    // The cast gives both returns of the lambda the same type, which its deduced return type
    // requires.
    return static_cast<QTreeWidgetItem*>(nullptr);
  };
  const TolvoParser::TCreatorMap& creators = Source->PageCopy->Creators;
  // Tells whether a built-in belongs to the category, so that the palette shows no empty heading.
  auto used = [&](const char* category) {
    for (const auto& [name, creator] : creators) {
      if (creator->Category != nullptr && std::strcmp(creator->Category, category) == 0) {
        return true;
      }
    }
    return false;
  };
  // The first pass makes only the headings, in the list's order; the second one below files each
  // built-in under its heading.
  for (const char* category : kCategories) {
    if (used(category)) groups.emplace_back(category, new QTreeWidgetItem(functions, {category}));
  }
  for (const auto& [name, creator] : creators) {
    // A built-in without a category is left out of the palette.
    if (creator->Category == nullptr) continue;
    QTreeWidgetItem* group = groupOf(creator->Category);
    if (group == nullptr) {
      group = new QTreeWidgetItem(functions, {FromAnsi(creator->Category)});
      groups.emplace_back(creator->Category, group);
    }
    add(group, FromAnsi(creator->Name), {.Kind = visual::pkFunction, .Creator = creator});
  }

  for (const TBasicEntry& entry : kBasicEntries) add(basic, entry.Text, {.Kind = entry.Kind});
  TreeView->setUpdatesEnabled(true);
  // Clearing the tree deleted the user functions' group too; added again now, it comes after the
  // three fixed groups.
  UpdateUserFunctions();
}

void TFormVisEdit::UpdateUserFunctions() {
  // Deleting the node takes it out of the tree together with its children, and a null pointer is
  // harmless here. The group is always rebuilt as a whole, never patched.
  delete UserFunctionsNode;
  UserFunctionsNode = nullptr;
  if (Source->PageCopy == nullptr) return;
  UserFunctionsNode = new QTreeWidgetItem(TreeView, {"User-Functions"});
  for (const std::string& name : Source->UserFunctionNames()) {
    new QTreeWidgetItem(UserFunctionsNode, {FromAnsi(name)});
  }
}

const visual::TVisCreator* TFormVisEdit::EntryOf(const QTreeWidgetItem* node) const {
  if (node == nullptr) return nullptr;
  // A node without stored data yields 0 and thus a null pointer, which is how group headings and
  // user functions answer that they have no record.
  return reinterpret_cast<const visual::TVisCreator*>(
      node->data(0, Qt::UserRole).value<quintptr>());
}

QTreeWidgetItem* TFormVisEdit::PaletteNode(const QString& text) const {
  // The search covers headings as well as entries: "Array" can be both a basic entry and a
  // category, and the first match is returned.
  const QList<QTreeWidgetItem*> found =
      TreeView->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.first();
}

void TFormVisEdit::TreeViewHover(QTreeWidgetItem* node) {
  if (node == nullptr) return;
  // The current row follows the mouse without a click; help is then asked for only if the row is a
  // built-in function.
  TreeView->setCurrentItem(node);
  const visual::TVisCreator* entry = EntryOf(node);
  if (entry != nullptr && entry->Kind == visual::pkFunction && entry->Creator != nullptr) {
    ShowHelpFor(entry->Creator->Name);
  }
}

void TFormVisEdit::SetPageText(const QString& text) { Page.SetEditorText(text); }

void TFormVisEdit::SetCaretPos(int position) { Page.SetCaretPos(position); }

void TFormVisEdit::ShowHelpFor(const std::string& name) {
  // Nothing happens while no handler is set on the page.
  if (Page.OnHelpRequest) Page.OnHelpRequest(&Page, name);
}

void TFormVisEdit::SetStatusText(const QString& text) {
  StatusLabel->setText(text);
  // An empty text hides the label, which gives its height back to the structure panel.
  StatusLabel->setVisible(!text.isEmpty());
}

void TFormVisEdit::SetScrollBars(const visual::TScrollBarState& horizontal,
                                 const visual::TScrollBarState& vertical) {
  ApplyScrollBar(SBHoriz, horizontal);
  ApplyScrollBar(SBVert, vertical);
}

void InstallVisualEditor() {
  // The form passes the page to QWidget as its parent, so each editor made here is deleted along
  // with its page.
  SetVisualEditorFactory([](TEditPanel& page) { return new TFormVisEdit(page); });
}
