// The function help below the pages: the list of built-ins, the help of the one picked, "Back"
// through the last picks and the buttons that copy the prototype or the example.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "shell/qt/Funchelp.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTextBrowser;
class QToolButton;

class THelpPanel : public QWidget {
  Q_OBJECT
 public:
  explicit THelpPanel(QWidget* parent = nullptr);

  QLabel* Caption;
  QComboBox* csFunctions;
  QToolButton* btnBack;
  QPushButton* BtnInsFunc;
  QPushButton* BtnInsExample;
  QTextBrowser* edtHelp;

  // After a copy: gives the focus back to the page being edited.
  std::function<void()> OnFocusPage;

  // The list from a parser's built-ins (entry 0 the welcome text), entry 0 shown.
  void FillFunctionList(const TolvoParser::TCreatorMap& creators);
  void ShowFunctionHelp();
  // Selects the first entry that begins with name (case-sensitive), as F1 does.
  void ShowHelpFor(const std::string& name);

  const TFunctionHelp& Help() const { return help_; }
  // What "Copy example" copies (with '\n' line ends).
  QString ExampleText() const { return exampleText_; }

 private:
  void csFunctionsChange(int index);
  void btnBackClick();
  void BtnInsFuncClick();
  void BtnInsExampleClick();

  TFunctionHelp help_;
  QString exampleText_;
};
