// The control objects of a dialog design: their places on the grid, ids, settings, their cells
// in a .gui row and the properties scripts set and read. The real widgets that show them at run
// time are made by the Qt part (Calcwidgets) behind TRuntimeControl.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "interpreter/Values.h"
#include "usergui/Csvreadwrite.h"

namespace usergui {

using TolvoParser::TReturnValue;

// The type id: the first cell of a .gui row and the index into EditObjectCreators.
enum class TControlType : int32_t {
  Label = 0,
  Display = 1,
  Scrollbar = 2,
  Edit = 3,
  Button = 4,
  Checkbox = 5,
};
constexpr int kControlTypeCount = 6;

// Text alignment of labels, displays and edits; other stored values leave a control's own.
enum TAlignment : int32_t { AlignLeft = 0, AlignCenter = 1, AlignRight = 2 };
// Scroll bar orientation; other stored values leave the control's own.
enum TOrientation : int32_t { OrientVertical = 0, OrientHorizontal = 1 };

// Grid cells; Right and Bottom are the lines of the far edges. Never reordered: a rectangle
// dragged inside out stays so.
struct TGridRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  bool operator==(const TGridRect&) const = default;
};

struct TGridSize {
  int32_t Width;
  int32_t Height;
};

constexpr int32_t kGridPixels = 7;
// The largest offset and size a widget takes.
constexpr int64_t kMaxPixels = (int64_t{1} << 24) - 1;

struct TPixelRect {
  int32_t Left;
  int32_t Top;
  int32_t Width;
  int32_t Height;
  bool operator==(const TPixelRect&) const = default;
};

// Where a control is placed: cells times 7, in 64 bits and saturated to what a widget takes;
// an inside-out rectangle is a control of size 0.
TPixelRect PixelRect(const TGridRect& r);

// A whole number: an optional sign and decimal digits, nothing else, within the given range.
std::optional<int64_t> ParseWholeNumber(std::string_view cell, int64_t min, int64_t max);
std::optional<int32_t> ParseInt32(std::string_view cell);
// An id cell: -2^31 .. 2^32-1, taken modulo 2^32, so a typed -1 is the id 4294967295.
std::optional<uint32_t> ParseId(std::string_view cell);

// The cells of one row from a given one on; past the row's end every cell reads empty.
class TCellReader {
 public:
  TCellReader(const tokenlist& row, size_t first) : row_(row), next_(first) {}
  std::string_view Next() { return next_ < row_.size() ? std::string_view(row_[next_++]) : ""; }

 private:
  const tokenlist& row_;
  size_t next_;
};

// What an object keeps of its real widget: enough to copy the fields into it.
class TRuntimeControl {
 public:
  virtual ~TRuntimeControl() = default;
  virtual void Update() = 0;
};

class TEditObject {
 public:
  TGridRect Rect;
  uint32_t Id = 0;
  bool Hover = false;    // the editor's mouse is within 3 pixels: handles are drawn
  bool Changed = false;  // a user acted on the runtime control since the last look
  // Called by the runtime control's user actions; the owner of the controls sets it.
  std::function<void(TEditObject&)> OnChange;

  TEditObject() = default;
  TEditObject(const TEditObject&) = delete;
  TEditObject& operator=(const TEditObject&) = delete;
  virtual ~TEditObject();

  virtual TControlType GetTypeId() const = 0;
  TRuntimeControl* GetControl() const { return control_.get(); }
  // Takes the runtime control made for this object (the Qt part makes it).
  void SetControl(std::unique_ptr<TRuntimeControl> control);
  void DestroyControl();
  // Copies the fields into the runtime control, when there is one.
  void UpdateControl();

  // The type's own cells of a .gui row, after the six common ones.
  virtual void ReadParams(TCellReader& cells);
  virtual void WriteParams(tokenlist& row) const;
  // False when the type has no such (settable) property id.
  virtual bool SetProperty(int32_t id, const TReturnValue& value);
  virtual bool GetProperty(int32_t id, TReturnValue& value) const;
  // The text shown on the object in the editor.
  virtual std::string GetCaption() const;

 protected:
  void ReportChange();

 private:
  std::unique_ptr<TRuntimeControl> control_;
};

class TLabelObject : public TEditObject {
 public:
  enum TProperty : int32_t { PropCaption = 0, PropAlignment = 1 };
  std::string Caption = "<no text entered>";
  int32_t Alignment = AlignLeft;

  TControlType GetTypeId() const override { return TControlType::Label; }
  void ReadParams(TCellReader& cells) override;
  void WriteParams(tokenlist& row) const override;
  bool SetProperty(int32_t id, const TReturnValue& value) override;
  bool GetProperty(int32_t id, TReturnValue& value) const override;
  std::string GetCaption() const override { return Caption; }
};

// A label in large yellow letters on black.
class TDisplayObject : public TLabelObject {
 public:
  int32_t FontSize = 20;

  TControlType GetTypeId() const override { return TControlType::Display; }
  void ReadParams(TCellReader& cells) override;
  void WriteParams(tokenlist& row) const override;
};

class TScrollbarObject : public TEditObject {
 public:
  enum TProperty : int32_t {
    PropPosition = 0,
    PropMin = 1,
    PropMax = 2,
    PropPageSize = 3,
    PropLineSize = 4,
  };
  int32_t Min = 0;
  int32_t Max = 100;
  int32_t PageSize = 10;
  int32_t LineSize = 1;
  int32_t Position = 50;
  int32_t Orientation = OrientVertical;

  TControlType GetTypeId() const override { return TControlType::Scrollbar; }
  void ReadParams(TCellReader& cells) override;
  void WriteParams(tokenlist& row) const override;
  bool SetProperty(int32_t id, const TReturnValue& value) override;
  bool GetProperty(int32_t id, TReturnValue& value) const override;
  std::string GetCaption() const override { return "Bar"; }
  // The control's position changed, by the user or by applying the fields.
  void TrackBarChange(int32_t position);
  // Ticks every (Max - Min) / 10; 0 means none.
  int32_t TickFrequency() const;
};

class TEditControlObject : public TEditObject {
 public:
  enum TProperty : int32_t { PropText = 0, PropAlignment = 1 };
  std::string Text = "<no text>";
  int32_t Alignment = AlignLeft;

  TControlType GetTypeId() const override { return TControlType::Edit; }
  void ReadParams(TCellReader& cells) override;
  void WriteParams(tokenlist& row) const override;
  bool SetProperty(int32_t id, const TReturnValue& value) override;
  bool GetProperty(int32_t id, TReturnValue& value) const override;
  std::string GetCaption() const override { return Text; }
  // The user confirmed a text (Ok or Enter); typing alone changes nothing.
  void EditConfirmed(std::string text);
};

class TButtonObject : public TEditObject {
 public:
  enum TProperty : int32_t { PropCaption = 0, PropPressed = 1 };
  bool Pressed = false;  // from mouse down to mouse up on the runtime button
  std::string Caption = "Button";

  TControlType GetTypeId() const override { return TControlType::Button; }
  void ReadParams(TCellReader& cells) override;
  void WriteParams(tokenlist& row) const override;
  bool SetProperty(int32_t id, const TReturnValue& value) override;
  bool GetProperty(int32_t id, TReturnValue& value) const override;
  std::string GetCaption() const override { return Caption; }
  void ButtonClick() { ReportChange(); }
  void ButtonMouseDown() { Pressed = true; }
  void ButtonMouseUp() { Pressed = false; }
};

class TCheckboxObject : public TEditObject {
 public:
  enum TProperty : int32_t { PropCaption = 0, PropChecked = 1 };
  std::string Caption = "CheckBox";
  bool Checked = false;

  TControlType GetTypeId() const override { return TControlType::Checkbox; }
  void ReadParams(TCellReader& cells) override;
  void WriteParams(tokenlist& row) const override;
  bool SetProperty(int32_t id, const TReturnValue& value) override;
  bool GetProperty(int32_t id, TReturnValue& value) const override;
  std::string GetCaption() const override { return Caption; }
  // The control's checked state changed, by the user or by applying the fields.
  void CheckBoxClick(bool checked);
};

// Makes objects of one type with their defaults (rectangle zero, id unset).
class TEditObjectCreator {
 public:
  virtual ~TEditObjectCreator() = default;
  virtual TGridSize GetDefaultSize() const = 0;
  virtual std::unique_ptr<TEditObject> CreateObject() const = 0;
};

// Indexed by type id.
extern const std::array<const TEditObjectCreator*, kControlTypeCount> EditObjectCreators;

// A new object of the same type, rectangle and type cells (copied through a row) with the
// given id; for the editor's Duplicate.
std::unique_ptr<TEditObject> CopyObject(const TEditObject& source, uint32_t id);

}  // namespace usergui
