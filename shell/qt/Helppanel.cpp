/*
 * Builds the help strip's widgets and keeps them in step with help_, which holds the entries, the
 * selection and the history for Back. A pick, a step back or a lookup by name changes help_ first;
 * the Back button is then set from it, and ShowFunctionHelp puts up the page last. The copy
 * buttons take the prototype from the combo box and the example from exampleText_.
 */
#include "shell/qt/Helppanel.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/qt/Ansitext.h"

THelpPanel::THelpPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("HelpPanel");
  // The browser takes 100 of these 129 pixels and the layout adds no spacing, which leaves 29 for
  // the row of controls, its margins included.
  setFixedHeight(129);

  Caption = new QLabel("Function Help:", this);
  csFunctions = new QComboBox(this);
  csFunctions->setObjectName("csFunctions");
  csFunctions->setMaxVisibleItems(20);
  csFunctions->setToolTip("Choose a function to display a short description for");
  // Every pick counts for the history, the same entry again too.
  connect(csFunctions, &QComboBox::activated, this, &THelpPanel::csFunctionsChange);

  btnBack = new QToolButton(this);
  btnBack->setObjectName("btnBack");
  btnBack->setArrowType(Qt::LeftArrow);
  btnBack->setToolTip("Go back to the last displayed function help");
  btnBack->setEnabled(false);
  connect(btnBack, &QToolButton::clicked, this, &THelpPanel::btnBackClick);

  BtnInsFunc = new QPushButton("Copy function", this);
  BtnInsFunc->setObjectName("BtnInsFunc");
  BtnInsFunc->setToolTip("Copy the function prototype to the clipboard");
  connect(BtnInsFunc, &QPushButton::clicked, this, &THelpPanel::BtnInsFuncClick);
  BtnInsExample = new QPushButton("Copy example", this);
  BtnInsExample->setObjectName("BtnInsExample");
  BtnInsExample->setToolTip("Copy a full example of this function to the clipboard");
  connect(BtnInsExample, &QPushButton::clicked, this, &THelpPanel::BtnInsExampleClick);

  edtHelp = new QTextBrowser(this);
  edtHelp->setObjectName("edtHelp");
  edtHelp->setFixedHeight(100);
  edtHelp->setReadOnly(true);
  // A click on a link must not navigate, or the browser would leave the page that ShowFunctionHelp
  // put there.
  edtHelp->setOpenLinks(false);
  edtHelp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edtHelp->setFont(QFont("MS Sans Serif", 8));
  // The colours of a tool tip, as a short help reads best in them.
  QPalette tip = edtHelp->palette();
  tip.setColor(QPalette::Base, tip.color(QPalette::ToolTipBase));
  tip.setColor(QPalette::Text, tip.color(QPalette::ToolTipText));
  edtHelp->setPalette(tip);

  auto* row = new QHBoxLayout;
  row->setContentsMargins(4, 2, 4, 2);
  row->addWidget(Caption);
  row->addWidget(csFunctions, 1);
  row->addWidget(btnBack);
  row->addWidget(BtnInsFunc);
  row->addWidget(BtnInsExample);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addLayout(row);
  layout->addWidget(edtHelp);
}

// The combo box gets the entries in the order of help_, as its index is passed to Pick unchanged.
// Filling it and setting the index emit no activated signal, so nothing enters the history and the
// page has to be shown explicitly.
void THelpPanel::FillFunctionList(const TolvoParser::TCreatorMap& creators) {
  help_.Fill(creators);
  csFunctions->clear();
  for (const std::string& entry : help_.Entries()) csFunctions->addItem(FromAnsi(entry));
  csFunctions->setCurrentIndex(0);
  btnBack->setEnabled(help_.BackEnabled());
  ShowFunctionHelp();
}

void THelpPanel::ShowFunctionHelp() {
  const THelpPage page = help_.Page();
  BtnInsFunc->setEnabled(page.CanCopyFunction);
  if (page.IsHtml) {
    edtHelp->setHtml(FromAnsi(page.Text));
  } else {
    edtHelp->setPlainText(FromAnsi(page.Text));
  }
  exampleText_ = FromAnsi(page.Example);
  BtnInsExample->setEnabled(page.CanCopyExample);
  edtHelp->moveCursor(QTextCursor::Start);
}

void THelpPanel::csFunctionsChange(int index) {
  // Pick comes first, because BackEnabled and Page read the state it leaves.
  help_.Pick(index);
  btnBack->setEnabled(help_.BackEnabled());
  ShowFunctionHelp();
}

void THelpPanel::btnBackClick() {
  if (!help_.Back()) return;
  // Setting the index from code does not emit activated, so going back is not itself recorded as a
  // pick.
  csFunctions->setCurrentIndex(help_.Selected());
  btnBack->setEnabled(help_.BackEnabled());
  ShowFunctionHelp();
}

void THelpPanel::ShowHelpFor(const std::string& name) {
  const int before = help_.Selected();
  // With no match, or with the entry already selected, the page and its scroll position stay
  // untouched.
  if (!help_.ShowHelpFor(name) || help_.Selected() == before) return;
  csFunctions->setCurrentIndex(help_.Selected());
  btnBack->setEnabled(help_.BackEnabled());
  ShowFunctionHelp();
}

void THelpPanel::BtnInsFuncClick() {
  QApplication::clipboard()->setText(csFunctions->currentText());
  // OnFocusPage may be unset, and calling an empty std::function would throw.
  if (OnFocusPage) OnFocusPage();
}

void THelpPanel::BtnInsExampleClick() {
  QApplication::clipboard()->setText(exampleText_);
  if (OnFocusPage) OnFocusPage();
}
