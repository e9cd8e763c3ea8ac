/*
 * Edits a function's name and parameters through the state object Edit, which takes the decisions
 * while the widgets only show them. The buttons that change the definition call Edit first and
 * ShowState after it, which rewrites the parameter widgets and the enabled states. Execute loads
 * the caller's draft, runs the dialog and copies the result back only if Edit.Finish() agrees.
 */
#include "visual/qt/Funcparms.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "platform/qt/Ansitext.h"
#include "visual/qt/Dialogforms.h"

namespace {

QPushButton* AddButton(QWidget* parent, const QString& caption, const QRect& place,
                       const QString& hint = QString()) {
  auto* button = new QPushButton(caption, parent);
  button->setGeometry(place);
  button->setToolTip(hint);
  // Return in a name box presses that box's own "OK"; no button takes it as the dialog's default.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

TFormFuncParms::TFormFuncParms(QWidget* parent) : QDialog(parent, Qt::Tool) {
  setObjectName("FormFuncParms");
  setWindowTitle("Function Definition");
  visual::SetUpDialog(this, 300, 148);

  Label1 = new QLabel("Function Name:", this);
  Label1->move(1, 2);
  EdtFuncName = new QLineEdit(this);
  EdtFuncName->setGeometry(1, 17, 94, 23);
  BtnFuncOk = AddButton(this, "OK", {97, 17, 34, 23});
  Bevel1 = new QFrame(this);
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel1->setGeometry(8, 46, 124, 2);
  Label2 = new QLabel("Parameter Name:", this);
  Label2->move(1, 57);
  EdtParamName = new QLineEdit(this);
  EdtParamName->setGeometry(1, 74, 94, 23);
  BtnParamOk = AddButton(this, "OK", {97, 73, 34, 23});
  BtnOk = AddButton(this, "Close", {3, 101, 128, 45});

  Parameters = new QGroupBox("Edit Parameters", this);
  // The group starts at 135 and so ends flush with the 300 wide dialog, clear of the left column,
  // which ends at 131.
  Parameters->setGeometry(300 - 165, 0, 165, 148);
  LBParams = new QListWidget(Parameters);
  LBParams->setGeometry(5, 18, 155, 95);
  BtnPlusVar = AddButton(Parameters, "+ Var", {5, 118, 52, 25}, "Add Numeric Parameter");
  BtnPlusArr = AddButton(Parameters, "+ Arr", {62, 118, 52, 25}, "Add Array Parameter");
  BtnMinus = AddButton(Parameters, "-", {120, 118, 36, 25}, "Delete Parameter");

  // textEdited, unlike textChanged, leaves out what the form writes itself.
  connect(EdtFuncName, &QLineEdit::textEdited, this, [this] {
    // Typing only tells Edit that the name was touched; the text itself is handed over by the OK
    // button next to the box.
    Edit.FuncNameEdited();
    BtnFuncOk->setEnabled(Edit.FuncOkEnabled);
  });
  connect(EdtParamName, &QLineEdit::textEdited, this, [this] {
    Edit.ParamNameEdited();
    BtnParamOk->setEnabled(Edit.ParamOkEnabled);
  });
  // click() does nothing on a disabled button, so Return obeys the same enabled state as the
  // mouse.
  connect(EdtFuncName, &QLineEdit::returnPressed, BtnFuncOk, &QPushButton::click);
  connect(EdtParamName, &QLineEdit::returnPressed, BtnParamOk, &QPushButton::click);
  connect(BtnFuncOk, &QPushButton::clicked, this, [this] {
    Edit.FuncOk(ToAnsi(EdtFuncName->text()));
    ShowState();
  });
  connect(BtnParamOk, &QPushButton::clicked, this, [this] {
    Edit.ParamOk(ToAnsi(EdtParamName->text()));
    ShowState();
  });
  connect(LBParams, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // The row has to be read before ShowState, which clears the list and deletes the clicked item.
    // Setting the current row there emits no itemClicked, so this handler does not call itself.
    Edit.Select(LBParams->row(item));
    ShowState();
    FocusParamName();
  });
  connect(BtnPlusVar, &QPushButton::clicked, this, [this] {
    Edit.AddNumeric();
    ShowState();
    FocusParamName();
  });
  connect(BtnPlusArr, &QPushButton::clicked, this, [this] {
    Edit.AddArray();
    ShowState();
    FocusParamName();
  });
  connect(BtnMinus, &QPushButton::clicked, this, [this] {
    Edit.RemoveSelected();
    ShowState();
  });
  connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
}

bool TFormFuncParms::Execute(visual::TDefinitionDraft& draft) {
  Edit.Start(draft);
  // ShowState leaves the function's name alone, so it is filled in here once and a name still
  // being typed survives a change to the parameters.
  EdtFuncName->setText(FromAnsi(draft.Name));
  ShowState();
  // The result is not read: Close and Escape come to the same, and Finish alone decides whether
  // the draft goes back.
  exec();
  if (!Edit.Finish()) return false;
  draft = Edit.Draft;
  return true;
}

void TFormFuncParms::ShowState() {
  LBParams->clear();
  // Row numbers equal the indexes in Edit.Lines; the click handler relies on this when it passes a
  // row to Edit.Select.
  for (const std::string& line : Edit.Lines) LBParams->addItem(FromAnsi(line));
  LBParams->setCurrentRow(Edit.Selected);
  // This replaces whatever stands in the box, so a parameter name typed but not confirmed with OK
  // is lost at the next step.
  EdtParamName->setText(FromAnsi(Edit.ParamName));
  EdtParamName->setEnabled(Edit.ParamEnabled);
  BtnFuncOk->setEnabled(Edit.FuncOkEnabled);
  BtnParamOk->setEnabled(Edit.ParamOkEnabled);
}

// Called after ShowState, which may just have enabled the box: a disabled one cannot take the
// focus.
void TFormFuncParms::FocusParamName() {
  EdtParamName->setFocus();
  EdtParamName->selectAll();
}
