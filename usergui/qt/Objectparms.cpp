/*
 * Builds the parameter dialog that fits an object's type, fills it from the object's fields and
 * later writes the dialog's values back. EditParameters makes and shows the dialog and returns at
 * once; the writing back happens in the dialog's callback, which runs ParamsChanged on a hide and
 * then tells the caller. MakeDialog and ParamsChanged both switch on the same type id, so a change
 * to one type's dialog has to be made in both.
 */
#include "usergui/qt/Objectparms.h"

#include <QLineEdit>

#include "platform/qt/Ansitext.h"
#include "usergui/qt/Buttonparms.h"
#include "usergui/qt/Displayparms.h"
#include "usergui/qt/Editparms.h"
#include "usergui/qt/Labelparms.h"
#include "usergui/qt/Scrollbarparms.h"

namespace usergui {
namespace {

QString Decimal(int64_t v) { return QString::number(v); }

std::string FieldBytes(const QLineEdit* edit) { return ToAnsi(edit->text()); }

// A number field: unchanged when it holds no whole number.
void ReadNumber(const QLineEdit* edit, int32_t& field) {
  if (const auto v = ParseInt32(FieldBytes(edit))) field = *v;
}

void ReadTextAndAlignment(const QLineEdit* edit, const TRadioGroup* group, std::string& text,
                          int32_t& alignment, QString* lost) {
  text = ToAnsi(edit->text(), lost);
  // With no button checked ItemIndex gives -1 and the old alignment stays. This also keeps a value
  // the group has no button for: SetItemIndex finds nothing to check, so reading back leaves the
  // field as it was.
  if (group->ItemIndex() >= 0) alignment = group->ItemIndex();
}

void FillCommon(TParmForm& dialog, const TEditObject& object) {
  dialog.edtId->setText(Decimal(object.Id));
}

// Returns the dialog as its own type, so that the Display case can go on to fill edtFontSize.
template <class TDialog>
TDialog* LabelLike(const std::string& text, int32_t alignment, TDialog* dialog) {
  dialog->edtText->setText(FromAnsi(text));
  dialog->RGAlign->SetItemIndex(alignment);
  return dialog;
}

TParmForm* MakeDialog(TEditObject& object, QWidget* owner) {
  switch (object.GetTypeId()) {
    case TControlType::Label: {
      const auto& o = static_cast<TLabelObject&>(object);
      return LabelLike(o.Caption, o.Alignment, new TLabelParmForm(owner));
    }
    case TControlType::Display: {
      const auto& o = static_cast<TDisplayObject&>(object);
      auto* dialog = LabelLike(o.Caption, o.Alignment, new TDisplayParmForm(owner));
      dialog->edtFontSize->setText(Decimal(o.FontSize));
      return dialog;
    }
    case TControlType::Scrollbar: {
      const auto& o = static_cast<TScrollbarObject&>(object);
      auto* dialog = new TScrollbarParmForm(owner);
      dialog->RGOrient->SetItemIndex(o.Orientation);
      dialog->EdtMin->setText(Decimal(o.Min));
      dialog->EdtMax->setText(Decimal(o.Max));
      dialog->EdtValue->setText(Decimal(o.Position));
      dialog->EdtPageSize->setText(Decimal(o.PageSize));
      dialog->EdtLineSize->setText(Decimal(o.LineSize));
      return dialog;
    }
    case TControlType::Edit: {
      const auto& o = static_cast<TEditControlObject&>(object);
      return LabelLike(o.Text, o.Alignment, new TEditParmForm(owner));
    }
    case TControlType::Button:
    case TControlType::Checkbox: {
      auto* dialog = new TButtonParmForm(owner);
      dialog->edtText->setText(FromAnsi(object.GetCaption()));
      // A checkbox borrows the button's dialog, and ParamsChanged casts to that form for both. The
      // new title makes the form fit its width again through changeEvent.
      if (object.GetTypeId() == TControlType::Checkbox) dialog->setWindowTitle("Checkbox Parameters");
      return dialog;
    }
  }
  return nullptr;
}

}  // namespace

TParmForm* EditParameters(TEditObject& object, QWidget* owner, QPoint at, const TPlaceAt& place,
                          std::function<void(const QString& lost)> changed) {
  TParmForm* dialog = MakeDialog(object, owner);
  FillCommon(*dialog, object);
  // The dialog holds a bare pointer, so the object must still exist at the last hide; TUserForm
  // closes the dialog before it deletes a selection or loads a design.
  dialog->UserData = &object;
  dialog->Callback = [changed = std::move(changed)](TParmForm& d) {
    // Starts empty on each hide, so characters reported for an earlier one are not passed on
    // again.
    QString lost;
    ParamsChanged(*static_cast<TEditObject*>(d.UserData), d, &lost);
    if (changed) changed(lost);
  };
  if (place) {
    place(dialog, at);
  } else {
    dialog->move(at);
  }
  dialog->show();
  return dialog;
}

// The static casts rely on the type id: dialog must be the one that MakeDialog built for this
// object.
void ParamsChanged(TEditObject& object, TParmForm& dialog, QString* lost) {
  const std::optional<uint32_t> id = ParseId(FieldBytes(dialog.edtId));
  if (object.GetTypeId() != TControlType::Scrollbar) object.Id = id.value_or(0);
  switch (object.GetTypeId()) {
    case TControlType::Label: {
      auto& o = static_cast<TLabelObject&>(object);
      auto& d = static_cast<TLabelParmForm&>(dialog);
      ReadTextAndAlignment(d.edtText, d.RGAlign, o.Caption, o.Alignment, lost);
      break;
    }
    case TControlType::Display: {
      auto& o = static_cast<TDisplayObject&>(object);
      auto& d = static_cast<TDisplayParmForm&>(dialog);
      ReadNumber(d.edtFontSize, o.FontSize);
      ReadTextAndAlignment(d.edtText, d.RGAlign, o.Caption, o.Alignment, lost);
      break;
    }
    case TControlType::Scrollbar: {
      auto& o = static_cast<TScrollbarObject&>(object);
      auto& d = static_cast<TScrollbarParmForm&>(dialog);
      if (id) o.Id = *id;
      if (d.RGOrient->ItemIndex() >= 0) o.Orientation = d.RGOrient->ItemIndex();
      // Each number is read by itself: text that is no number in one field leaves that field's old
      // value and does not hold back the others.
      ReadNumber(d.EdtMin, o.Min);
      ReadNumber(d.EdtMax, o.Max);
      ReadNumber(d.EdtValue, o.Position);
      ReadNumber(d.EdtPageSize, o.PageSize);
      ReadNumber(d.EdtLineSize, o.LineSize);
      break;
    }
    case TControlType::Edit: {
      auto& o = static_cast<TEditControlObject&>(object);
      auto& d = static_cast<TEditParmForm&>(dialog);
      ReadTextAndAlignment(d.edtText, d.RGAlign, o.Text, o.Alignment, lost);
      break;
    }
    case TControlType::Button:
      static_cast<TButtonObject&>(object).Caption =
          ToAnsi(static_cast<TButtonParmForm&>(dialog).edtText->text(), lost);
      break;
    case TControlType::Checkbox:
      static_cast<TCheckboxObject&>(object).Caption =
          ToAnsi(static_cast<TButtonParmForm&>(dialog).edtText->text(), lost);
      break;
  }
}

}  // namespace usergui
