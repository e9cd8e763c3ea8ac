/*
 * Ties each control object to a Qt widget through a wrapper that is handed to the object. Update
 * copies the object's fields to the widget, and the connections made in Hook carry user actions
 * back. CreateControl picks the wrapper by type id and Make builds it; CreateRuntimeControls does
 * this for a whole list, then places and shows the widgets. A wrapper keeps a reference to its
 * object, so the object must outlive it.
 */
#include "usergui/qt/Calcwidgets.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <optional>

#include "platform/qt/Ansitext.h"
#include "usergui/qt/Editctrl.h"

namespace usergui {
namespace {

// Gives only the horizontal flag. QLabel and QLineEdit replace the whole alignment when it is set,
// so callers add the vertical flag themselves.
std::optional<Qt::Alignment> HorizontalAlignment(int32_t alignment) {
  switch (alignment) {
    case AlignLeft: return Qt::AlignLeft;
    case AlignCenter: return Qt::AlignHCenter;
    case AlignRight: return Qt::AlignRight;
    default: return std::nullopt;  // the control keeps its own
  }
}

// The step from the general runtime control to Qt: ControlWidget casts to this type to reach the
// widget.
class TQtControl : public TRuntimeControl {
 public:
  virtual QWidget* Widget() const = 0;
};

// Owns the widget; the hooks go before the widget so that its destruction reports nothing.
template <class TWidget, class TObject>
class TWidgetControl : public TQtControl {
 public:
  TWidgetControl(TObject& object, TWidget* widget) : object_(object), widget_(widget) {}
  ~TWidgetControl() override {
    // A panel destroyed first has already deleted its child widgets; the pointer is then null and
    // nothing is deleted twice.
    if (widget_) {
      widget_->disconnect();
      delete widget_.data();
    }
  }
  QWidget* Widget() const override { return widget_.data(); }

 protected:
  TObject& object_;
  QPointer<TWidget> widget_;  // null once a parent deleted it
};

// A top-aligned label; the display adds its own colours and size.
class TLabelControl final : public TWidgetControl<QLabel, TLabelObject> {
 public:
  TLabelControl(TLabelObject& object, QWidget* parent)
      : TWidgetControl(object, new QLabel(parent)) {
    widget_->setTextFormat(Qt::PlainText);
    widget_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (object.GetTypeId() == TControlType::Display) {
      QPalette palette = widget_->palette();
      // All three groups are set, so the display stays yellow on black in an inactive window or
      // when disabled.
      for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, Qt::black);
        palette.setColor(group, QPalette::WindowText, QColor(255, 255, 0));
      }
      widget_->setPalette(palette);
      // A label does not paint its Window colour by default; without this the black would not
      // show.
      widget_->setAutoFillBackground(true);
    }
  }
  void Update() override {
    if (!widget_) return;
    widget_->setText(FromAnsi(object_.Caption));
    if (const auto a = HorizontalAlignment(object_.Alignment)) widget_->setAlignment(*a | Qt::AlignTop);
    // A size of zero or less leaves the current font, including one set by an earlier Update.
    if (const auto* display = dynamic_cast<const TDisplayObject*>(&object_);
        display && display->FontSize > 0) {
      QFont font = widget_->font();
      font.setPointSize(display->FontSize);
      widget_->setFont(font);
    }
  }
};

class TScrollbarControl final : public TWidgetControl<QSlider, TScrollbarObject> {
 public:
  TScrollbarControl(TScrollbarObject& object, QWidget* parent)
      : TWidgetControl(object, new QSlider(Qt::Vertical, parent)) {
    widget_->setTickPosition(QSlider::NoTicks);
  }
  // The slot captures the object, not this wrapper, and the connection ends with the widget at the
  // latest.
  void Hook() {
    QObject::connect(widget_, &QSlider::valueChanged,
                     [&o = object_](int value) { o.TrackBarChange(value); });
  }
  void Update() override {
    if (!widget_) return;
    // Both bounds at once: one at a time, a new minimum above the old maximum would be refused.
    if (object_.Min <= object_.Max) widget_->setRange(object_.Min, object_.Max);
    widget_->setPageStep(object_.PageSize);
    widget_->setSingleStep(object_.LineSize);
    // Set after the range because QSlider clamps a value to its current bounds: with a new
    // slider's 0 to 99 still in force, a Position of 500 would end as 99.
    widget_->setValue(object_.Position);
    if (object_.Orientation == OrientVertical || object_.Orientation == OrientHorizontal) {
      const bool vertical = object_.Orientation == OrientVertical;
      widget_->setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
      // A vertical bar has its minimum at the top, and the arrow keys follow the thumb.
      widget_->setInvertedAppearance(vertical);
      widget_->setInvertedControls(vertical);
    }
    const int32_t ticks = object_.TickFrequency();
    widget_->setTickInterval(ticks);
    // TicksBelow has the same value as TicksRight, so a vertical bar shows its ticks on the right.
    widget_->setTickPosition(ticks > 0 ? QSlider::TicksBelow : QSlider::NoTicks);
  }
};

class TEditControl final : public TWidgetControl<TEditCtrlForm, TEditControlObject> {
 public:
  TEditControl(TEditControlObject& object, QWidget* parent)
      : TWidgetControl(object, new TEditCtrlForm(parent)) {}
  // OnConfirm is a plain function object that the base destructor's disconnect() does not reach,
  // so it is cleared here, before the base deletes the widget.
  ~TEditControl() override {
    if (widget_) widget_->OnConfirm = nullptr;
  }
  void Hook() {
    widget_->OnConfirm = [&o = object_](TEditCtrlForm& form) {
      o.EditConfirmed(ToAnsi(form.Edit->text()));
    };
  }
  void Update() override {
    if (!widget_) return;
    // Goes through the form's SetText, which leaves Ok disabled; the object's own text therefore
    // never waits for a confirmation.
    widget_->SetText(FromAnsi(object_.Text));
    if (const auto a = HorizontalAlignment(object_.Alignment)) {
      widget_->Edit->setAlignment(*a | Qt::AlignVCenter);
    }
  }
};

class TButtonControl final : public TWidgetControl<QPushButton, TButtonObject> {
 public:
  TButtonControl(TButtonObject& object, QWidget* parent)
      : TWidgetControl(object, new QPushButton(parent)) {
    // A new button starts unpressed, so a state left over from an earlier control is dropped.
    object.Pressed = false;
  }
  // For a completed click Qt emits pressed, released and clicked in this order, so ButtonMouseUp
  // runs before ButtonClick. Letting go outside the button gives no click.
  void Hook() {
    TButtonObject& o = object_;
    QObject::connect(widget_, &QPushButton::pressed, [&o] { o.ButtonMouseDown(); });
    QObject::connect(widget_, &QPushButton::released, [&o] { o.ButtonMouseUp(); });
    QObject::connect(widget_, &QPushButton::clicked, [&o] { o.ButtonClick(); });
  }
  void Update() override {
    if (widget_) widget_->setText(FromAnsi(object_.Caption));
  }
};

// A check box that takes a click anywhere in its rectangle, as a dialog's check box does; Qt's
// own takes only its box and text, so a click beside a short caption would be lost.
class TCheckBoxWidget final : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

class TCheckboxControl final : public TWidgetControl<QCheckBox, TCheckboxObject> {
 public:
  TCheckboxControl(TCheckboxObject& object, QWidget* parent)
      : TWidgetControl(object, new TCheckBoxWidget(parent)) {}
  // Every change of state reports, also one that Update makes.
  void Hook() {
    QObject::connect(widget_, &QCheckBox::toggled,
                     [&o = object_](bool checked) { o.CheckBoxClick(checked); });
  }
  void Update() override {
    if (!widget_) return;
    widget_->setText(FromAnsi(object_.Caption));
    widget_->setChecked(object_.Checked);
  }
};

// Made hidden, filled, then hooked: applying the first fields reports nothing.
template <class TControl, class TObject>
void Make(TEditObject& object, QWidget* parent) {
  // The cast is unchecked: the caller must have matched TObject to the object's type id.
  auto control = std::make_unique<TControl>(static_cast<TObject&>(object), parent);
  // A child hidden explicitly stays hidden when its parent is shown later, so it appears only when
  // show() is called on it.
  control->Widget()->hide();
  control->Update();
  // TLabelControl has no Hook; the requires test leaves the call out for it at compile time.
  if constexpr (requires { control->Hook(); }) control->Hook();
  object.SetControl(std::move(control));
}

}  // namespace

// An object that already has a control keeps its widget and that widget's parent, whatever parent
// is passed now.
void CreateControl(TEditObject& object, QWidget* parent) {
  if (object.GetControl()) {
    object.UpdateControl();
    return;
  }
  // A type id not listed here gets no control, and ControlWidget then returns null for the object.
  switch (object.GetTypeId()) {
    case TControlType::Label:
    case TControlType::Display: Make<TLabelControl, TLabelObject>(object, parent); break;
    case TControlType::Scrollbar: Make<TScrollbarControl, TScrollbarObject>(object, parent); break;
    case TControlType::Edit: Make<TEditControl, TEditControlObject>(object, parent); break;
    case TControlType::Button: Make<TButtonControl, TButtonObject>(object, parent); break;
    case TControlType::Checkbox: Make<TCheckboxControl, TCheckboxObject>(object, parent); break;
  }
}

// The cast also gives null for an object without a control, and Widget() does so once a parent has
// deleted the widget.
QWidget* ControlWidget(const TEditObject& object) {
  const auto* control = dynamic_cast<const TQtControl*>(object.GetControl());
  return control ? control->Widget() : nullptr;
}

void CreateRuntimeControls(TGuiObjectList& list, QWidget* panel) {
  for (const auto& object : list.Objects) {
    // The handler refers to the list, so the list must live as long as its objects can report.
    object->OnChange = [&list](TEditObject& o) { list.ControlChanged(o); };
    CreateControl(*object, panel);
    if (QWidget* widget = ControlWidget(*object)) {
      const TPixelRect r = PixelRect(object->Rect);
      widget->setGeometry(r.Left, r.Top, r.Width, r.Height);
      widget->show();
    }
    // Cleared last, so a mark set while the control was made or updated does not pass for a user
    // action.
    object->Changed = false;
  }
}

// Only the controls go; the objects and their OnChange handlers stay, and CreateRuntimeControls
// can build new widgets for them.
void DestroyRuntimeControls(TGuiObjectList& list) {
  for (const auto& object : list.Objects) object->DestroyControl();
}

}  // namespace usergui
