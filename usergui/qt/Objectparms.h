// The objects' side of the parameter dialogs: each type opens its dialog filled from its
// fields and takes the values back every time the dialog is hidden.
#pragma once

#include <QPoint>
#include <QString>
#include <functional>

#include "usergui/Calccontrols.h"

class QWidget;
class TParmForm;

namespace usergui {

// Moves a window that has not been shown yet so that it opens at a point of the screen, as far as
// the screen lets it.
using TPlaceAt = std::function<void(QWidget* window, const QPoint& at)>;

// Opens the type's dialog non-modally at the screen position, owned by owner; place, where given,
// puts it there. Each time it is hidden its values go into the object and changed runs with the
// characters that Windows-1252 could not hold (written as '?'), if any.
TParmForm* EditParameters(TEditObject& object, QWidget* owner, QPoint at, const TPlaceAt& place,
                          std::function<void(const QString& lost)> changed);

// The dialog's values into the object: texts as they are, numbers that are not whole numbers
// give the id 0 (the scroll bar keeps its own) and leave the other numbers unchanged.
void ParamsChanged(TEditObject& object, TParmForm& dialog, QString* lost);

}  // namespace usergui
