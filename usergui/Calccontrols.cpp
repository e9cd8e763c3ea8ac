/*
 * Keeps the fields of dialog controls in step with three other sides: the text cells of a row, the
 * properties scripts use, and a runtime widget. An object comes from the creator at its type id,
 * takes its cells in ReadParams and gives them back in the same order in WriteParams. A script's
 * accepted SetProperty changes a field first and then pushes the fields to the widget through
 * UpdateControl. User actions run the other way: the field is stored, then ReportChange calls the
 * owner's handler, which therefore sees the new value.
 */
#include "usergui/Calccontrols.h"

#include <algorithm>
#include <utility>

#include "interpreter/Atoms.h"
#include "platform/Convert.h"

namespace usergui {
namespace {

// A value as an integer: its number, or the number at the start of its text, truncated.
int32_t AsInteger(const TReturnValue& value) {
  return platform::DoubleToInt32(TolvoParser::NumberOf(value));
}

// Only the three known alignments are taken from a script; anything else is refused.
bool SetAlignment(int32_t& alignment, const TReturnValue& value) {
  const int32_t a = AsInteger(value);
  // A refused value leaves the old alignment in place and the caller reports failure. The test is
  // on the truncated number, so 1.9 is taken as 1 (centered) while 3 is refused.
  if (a < AlignLeft || a > AlignRight) return false;
  alignment = a;
  return true;
}

// A file's alignment: outside 0..2 (or not a number) it is left.
int32_t ReadAlignment(std::string_view cell) {
  const std::optional<int32_t> a = ParseInt32(cell);
  return a && *a >= AlignLeft && *a <= AlignRight ? *a : AlignLeft;
}

// The fallback covers an empty cell, a cell with other characters in it and a number outside 32
// bits alike.
int32_t ReadInt32Or(std::string_view cell, int32_t fallback) {
  return ParseInt32(cell).value_or(fallback);
}

void Append(tokenlist& row, int32_t number) { row.push_back(std::to_string(number)); }

// Labels, displays and edits share their cells and properties: a text, then an alignment
// (property ids 0 and 1).
void ReadTextAndAlignment(TCellReader& cells, std::string& text, int32_t& alignment) {
  text = cells.Next();
  alignment = ReadAlignment(cells.Next());
}

void WriteTextAndAlignment(tokenlist& row, const std::string& text, int32_t alignment) {
  row.push_back(text);
  Append(row, alignment);
}

// The literal ids have to match PropCaption and PropAlignment of labels and PropText and
// PropAlignment of edits. Callers update the widget only on true.
bool SetTextOrAlignment(int32_t id, const TReturnValue& value, std::string& text,
                        int32_t& alignment) {
  switch (id) {
    case 0:
      text = value.GetString();
      return true;
    case 1:
      return SetAlignment(alignment, value);
    default:
      return false;
  }
}

bool GetTextOrAlignment(int32_t id, TReturnValue& value, const std::string& text,
                        int32_t alignment) {
  switch (id) {
    case 0:
      value.SetString(text);
      return true;
    case 1:
      value.SetNumber(alignment);
      return true;
    default:
      return false;
  }
}

// Width and Height are grid cells, so a 20 by 2 label starts out 140 by 14 pixels.
template <class TObject, int32_t Width, int32_t Height>
class TObjectCreator final : public TEditObjectCreator {
 public:
  TGridSize GetDefaultSize() const override { return {Width, Height}; }
  std::unique_ptr<TEditObject> CreateObject() const override {
    return std::make_unique<TObject>();
  }
};

const TObjectCreator<TLabelObject, 20, 2> TLabelObjectCreator;
const TObjectCreator<TDisplayObject, 20, 5> TDisplayObjectCreator;
const TObjectCreator<TScrollbarObject, 5, 25> TScrollbarObjectCreator;
const TObjectCreator<TEditControlObject, 30, 3> TEditControlObjectCreator;
const TObjectCreator<TButtonObject, 15, 4> TButtonObjectCreator;
const TObjectCreator<TCheckboxObject, 15, 2> TCheckboxObjectCreator;

}  // namespace

// The order must follow TControlType, since a type id is used directly as the index; a new type
// needs its creator at the matching place.
const std::array<const TEditObjectCreator*, kControlTypeCount> EditObjectCreators = {
    &TLabelObjectCreator,       &TDisplayObjectCreator, &TScrollbarObjectCreator,
    &TEditControlObjectCreator, &TButtonObjectCreator,  &TCheckboxObjectCreator,
};

std::optional<int64_t> ParseWholeNumber(std::string_view cell, int64_t min, int64_t max) {
  bool negative = false;
  // At most one sign is taken off: "+-5" then fails on the second sign, and a lone "-" fails as
  // empty.
  if (!cell.empty() && (cell.front() == '+' || cell.front() == '-')) {
    negative = cell.front() == '-';
    cell.remove_prefix(1);
  }
  if (cell.empty()) return std::nullopt;
  int64_t magnitude = 0;
  for (const char c : cell) {
    if (c < '0' || c > '9') return std::nullopt;
    // Far beyond any range asked for; stopping here keeps the sum from overflowing.
    if (magnitude > (int64_t{1} << 40)) return std::nullopt;
    // With the check above, the largest magnitude reached here is about 1.1e13, far inside 64
    // bits. Leading zeros are harmless, because they leave the magnitude at 0.
    magnitude = magnitude * 10 + (c - '0');
  }
  const int64_t value = negative ? -magnitude : magnitude;
  if (value < min || value > max) return std::nullopt;
  return value;
}

std::optional<int32_t> ParseInt32(std::string_view cell) {
  const std::optional<int64_t> v = ParseWholeNumber(cell, INT32_MIN, INT32_MAX);
  if (!v) return std::nullopt;
  return static_cast<int32_t>(*v);
}

std::optional<uint32_t> ParseId(std::string_view cell) {
  // The range spans the signed and the unsigned 32-bit numbers, so two texts can name one id: "-1"
  // and "4294967295" give the same result.
  const std::optional<int64_t> v = ParseWholeNumber(cell, INT32_MIN, UINT32_MAX);
  if (!v) return std::nullopt;
  return static_cast<uint32_t>(*v);
}

// Edges are scaled and clamped one by one, and the size is taken from the clamped edges. Left 2
// and Right 5 give offset 14 and width 35 - 14 = 21; Left 8 and Right 5 give 35 - 56 = -21, which
// becomes 0. The second clamp is also needed at the top, because edges at opposite limits lie
// twice kMaxPixels apart.
TPixelRect PixelRect(const TGridRect& r) {
  auto pixel = [](int32_t cell) {
    return std::clamp(int64_t{cell} * kGridPixels, -kMaxPixels, kMaxPixels);
  };
  auto extent = [](int64_t from, int64_t to) {
    return static_cast<int32_t>(std::clamp(to - from, int64_t{0}, kMaxPixels));
  };
  const int64_t left = pixel(r.Left);
  const int64_t top = pixel(r.Top);
  return {static_cast<int32_t>(left), static_cast<int32_t>(top), extent(left, pixel(r.Right)),
          extent(top, pixel(r.Bottom))};
}

// ---- TEditObject

TEditObject::~TEditObject() = default;

// The object owns the control; one set earlier is destroyed here.
void TEditObject::SetControl(std::unique_ptr<TRuntimeControl> control) {
  control_ = std::move(control);
}

void TEditObject::DestroyControl() { control_.reset(); }

void TEditObject::UpdateControl() {
  if (control_) control_->Update();
}

void TEditObject::ReadParams(TCellReader&) {}
void TEditObject::WriteParams(tokenlist&) const {}
bool TEditObject::SetProperty(int32_t, const TReturnValue&) { return false; }
bool TEditObject::GetProperty(int32_t, TReturnValue&) const { return false; }
std::string TEditObject::GetCaption() const { return {}; }

void TEditObject::ReportChange() {
  // Calling an empty std::function throws, so an object without a handler has to be skipped.
  if (OnChange) OnChange(*this);
}

// ---- label and display

void TLabelObject::ReadParams(TCellReader& cells) {
  ReadTextAndAlignment(cells, Caption, Alignment);
}

void TLabelObject::WriteParams(tokenlist& row) const {
  WriteTextAndAlignment(row, Caption, Alignment);
}

bool TLabelObject::SetProperty(int32_t id, const TReturnValue& value) {
  if (!SetTextOrAlignment(id, value, Caption, Alignment)) return false;
  UpdateControl();
  return true;
}

bool TLabelObject::GetProperty(int32_t id, TReturnValue& value) const {
  return GetTextOrAlignment(id, value, Caption, Alignment);
}

void TDisplayObject::ReadParams(TCellReader& cells) {
  TLabelObject::ReadParams(cells);
  // A row without a readable size gives 16, while an object that never read a row keeps the
  // member's 20.
  FontSize = ReadInt32Or(cells.Next(), 16);
}

void TDisplayObject::WriteParams(tokenlist& row) const {
  TLabelObject::WriteParams(row);
  Append(row, FontSize);
}

// ---- scroll bar

void TScrollbarObject::ReadParams(TCellReader& cells) {
  Min = ReadInt32Or(cells.Next(), 0);
  Max = ReadInt32Or(cells.Next(), 10);
  PageSize = ReadInt32Or(cells.Next(), 5);
  LineSize = ReadInt32Or(cells.Next(), 1);
  // Min must be read before this, as it is the fallback: a row holding only "5" and "20" gives
  // Position 5. The position is not limited to Min..Max here.
  Position = ReadInt32Or(cells.Next(), Min);
  const std::optional<int32_t> orientation = ParseInt32(cells.Next());
  if (orientation && (*orientation == OrientVertical || *orientation == OrientHorizontal)) {
    Orientation = *orientation;
  }
}

void TScrollbarObject::WriteParams(tokenlist& row) const {
  for (const int32_t v : {Min, Max, PageSize, LineSize, Position, Orientation}) Append(row, v);
}

// Orientation has no property id, so scripts cannot change it; it comes from the row alone.
bool TScrollbarObject::SetProperty(int32_t id, const TReturnValue& value) {
  int32_t* field = nullptr;
  switch (id) {
    case PropPosition: field = &Position; break;
    case PropMin: field = &Min; break;
    case PropMax: field = &Max; break;
    case PropPageSize: field = &PageSize; break;
    case PropLineSize: field = &LineSize; break;
    default: return false;
  }
  *field = AsInteger(value);
  UpdateControl();
  return true;
}

bool TScrollbarObject::GetProperty(int32_t id, TReturnValue& value) const {
  switch (id) {
    case PropPosition: value.SetNumber(Position); return true;
    case PropMin: value.SetNumber(Min); return true;
    case PropMax: value.SetNumber(Max); return true;
    case PropPageSize: value.SetNumber(PageSize); return true;
    case PropLineSize: value.SetNumber(LineSize); return true;
    default: return false;
  }
}

void TScrollbarObject::TrackBarChange(int32_t position) {
  Position = position;
  ReportChange();
}

int32_t TScrollbarObject::TickFrequency() const {
  // In 64 bits: Max - Min overflows 32 bits for far-apart bounds.
  const int64_t f = (int64_t{Max} - int64_t{Min}) / 10;
  // Bounds 0 and 100 give 10. A span under 10 divides to 0 and reversed bounds go to zero or
  // below, so both mean no ticks. The widest span gives 429496729, which fits 32 bits.
  return f >= 1 ? static_cast<int32_t>(f) : 0;
}

// ---- edit

void TEditControlObject::ReadParams(TCellReader& cells) {
  ReadTextAndAlignment(cells, Text, Alignment);
}

void TEditControlObject::WriteParams(tokenlist& row) const {
  WriteTextAndAlignment(row, Text, Alignment);
}

bool TEditControlObject::SetProperty(int32_t id, const TReturnValue& value) {
  if (!SetTextOrAlignment(id, value, Text, Alignment)) return false;
  // A text set by a script replaces what the user entered, so the pending mark goes too; setting
  // the alignment leaves it.
  if (id == PropText) Changed = false;
  UpdateControl();
  return true;
}

bool TEditControlObject::GetProperty(int32_t id, TReturnValue& value) const {
  return GetTextOrAlignment(id, value, Text, Alignment);
}

void TEditControlObject::EditConfirmed(std::string text) {
  Text = std::move(text);
  ReportChange();
}

// ---- button

void TButtonObject::ReadParams(TCellReader& cells) { Caption = cells.Next(); }

void TButtonObject::WriteParams(tokenlist& row) const { row.push_back(Caption); }

bool TButtonObject::SetProperty(int32_t id, const TReturnValue& value) {
  if (id != PropCaption) return false;  // Pressed is the user's alone
  Caption = value.GetString();
  UpdateControl();
  return true;
}

bool TButtonObject::GetProperty(int32_t id, TReturnValue& value) const {
  switch (id) {
    case PropCaption:
      value.SetString(Caption);
      return true;
    case PropPressed:
      value.SetNumber(Pressed ? 1 : 0);
      return true;
    default:
      return false;
  }
}

// ---- check box

void TCheckboxObject::ReadParams(TCellReader& cells) {
  Caption = cells.Next();
  // The match is exact: a missing cell or "Checked" with a capital reads as unchecked.
  Checked = cells.Next() == "checked";
}

void TCheckboxObject::WriteParams(tokenlist& row) const {
  row.push_back(Caption);
  row.push_back(Checked ? "checked" : "unchecked");
}

bool TCheckboxObject::SetProperty(int32_t id, const TReturnValue& value) {
  switch (id) {
    case PropCaption:
      Caption = value.GetString();
      break;
    case PropChecked:
      Checked = AsInteger(value) != 0;
      break;
    default:
      return false;
  }
  UpdateControl();
  return true;
}

bool TCheckboxObject::GetProperty(int32_t id, TReturnValue& value) const {
  switch (id) {
    case PropCaption:
      value.SetString(Caption);
      return true;
    case PropChecked:
      // A checked box reads as -1, unlike a pressed button, which reads as 1. Setting takes any
      // number that is not 0 after truncation.
      value.SetNumber(Checked ? -1 : 0);
      return true;
    default:
      return false;
  }
}

void TCheckboxObject::CheckBoxClick(bool checked) {
  Checked = checked;
  ReportChange();
}

// The type's own settings travel as text, so a field is copied only if WriteParams and ReadParams
// both handle it, in the same order. The widget, the OnChange handler and states such as Changed
// and Pressed are not carried over.
std::unique_ptr<TEditObject> CopyObject(const TEditObject& source, uint32_t id) {
  std::unique_ptr<TEditObject> copy =
      EditObjectCreators[static_cast<size_t>(source.GetTypeId())]->CreateObject();
  copy->Rect = source.Rect;
  copy->Id = id;
  tokenlist cells;
  source.WriteParams(cells);
  // Starts at cell 0 because this row holds only the type's own cells, without the common ones.
  // The reader refers to the row, so the row must outlive it.
  TCellReader reader(cells, 0);
  copy->ReadParams(reader);
  return copy;
}

}  // namespace usergui
