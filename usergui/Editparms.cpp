/*
 * Gives the label parameter dialog the caption "Edit Parameters", and nothing else.
 */
#include "usergui/Editparms.h"

TEditParmForm::TEditParmForm(QWidget* owner) : TLabelParmForm(owner, "Edit Parameters") {}
