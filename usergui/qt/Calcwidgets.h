// The real widgets of the control objects, for runtime panels and the editor's test mode: made
// hidden, filled from the object's fields, then hooked so that user actions reach the object.
#pragma once

#include "usergui/Calccontrols.h"
#include "usergui/Guifile.h"

class QWidget;

namespace usergui {

// Makes the object's widget on parent (or only updates it when it exists); it stays hidden.
void CreateControl(TEditObject& object, QWidget* parent);
// The object's widget, or null.
QWidget* ControlWidget(const TEditObject& object);

// Every object's widget on panel, in list order, placed on the grid and shown; their user
// actions mark the objects changed and signal the list's GUI event.
void CreateRuntimeControls(TGuiObjectList& list, QWidget* panel);
void DestroyRuntimeControls(TGuiObjectList& list);

}  // namespace usergui
