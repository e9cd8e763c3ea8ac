/*
 * Reuses the label dialog's layout and fields under another caption.
 */
#include "usergui/qt/Editparms.h"

TEditParmForm::TEditParmForm(QWidget* owner) : TLabelParmForm(owner, "Edit Parameters") {}
