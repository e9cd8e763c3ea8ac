/*
 * Converts between the rows of a design file and the objects of a dialog, and answers lookups and
 * property calls on them. Objects owns the objects while idMap_ only points into it, so loading
 * empties both, and BuildIdMap has to run again before lookups use the map. Until then
 * FindObjectById walks the list; the calls that take an id go through it.
 */
#include "usergui/Guifile.h"

#include <algorithm>

namespace usergui {

TGuiObjectList::~TGuiObjectList() = default;

std::unique_ptr<TEditObject> TGuiObjectList::ObjectFromRow(const tokenlist& row) {
  if (row.size() < 6) return nullptr;
  const std::optional<int32_t> type = ParseInt32(row[0]);
  std::optional<int32_t> edges[4];
  for (size_t i = 0; i < 4; ++i) edges[i] = ParseInt32(row[1 + i]);
  const std::optional<uint32_t> id = ParseId(row[5]);
  // The type indexes EditObjectCreators below, so both ends of its range are checked first.
  if (!type || *type < 0 || *type >= kControlTypeCount || !id) return nullptr;
  if (std::any_of(std::begin(edges), std::end(edges), [](auto& e) { return !e; })) return nullptr;
  std::unique_ptr<TEditObject> object =
      EditObjectCreators[static_cast<size_t>(*type)]->CreateObject();
  object->Rect = {*edges[0], *edges[1], *edges[2], *edges[3]};
  object->Id = *id;
  // Cells 0 to 5 hold type, left, top, right, bottom and id; the object reads its own parameters
  // from cell 6 on, in the order RowOfObject writes them.
  TCellReader cells(row, 6);
  object->ReadParams(cells);
  return object;
}

tokenlist TGuiObjectList::RowOfObject(const TEditObject& object) {
  const TGridRect& r = object.Rect;
  tokenlist row;
  for (const int32_t v : {static_cast<int32_t>(object.GetTypeId()), r.Left, r.Top, r.Right, r.Bottom}) {
    row.push_back(std::to_string(v));
  }
  row.push_back(std::to_string(object.Id));
  object.WriteParams(row);
  return row;
}

TLoadResult TGuiObjectList::LoadFromFile() {
  Objects.clear();
  idMap_.clear();
  TLoadResult result;
  TCSVReadWrite table;
  if (!table.Read(FileName)) {
    result.Status = table.ReadError == TReadError::TooManyRows ? TLoadStatus::TooManyRows
                                                                : TLoadStatus::ReadFailed;
    result.ReadError = table.ReadError;
    return result;
  }
  Objects.reserve(table.Rows.size());
  for (const tokenlist& row : table.Rows) {
    // A rejected row is only counted; the rows after it still load.
    if (std::unique_ptr<TEditObject> object = ObjectFromRow(row)) {
      Objects.push_back(std::move(object));
    } else {
      ++result.SkippedRows;
    }
  }
  return result;
}

TCSVReadWrite TGuiObjectList::Table() const {
  TCSVReadWrite table;
  table.Rows.reserve(Objects.size());
  for (const auto& object : Objects) table.Rows.push_back(RowOfObject(*object));
  return table;
}

bool TGuiObjectList::SaveToFile() const { return Table().Write(FileName); }

void TGuiObjectList::BuildIdMap() {
  idMap_.clear();
  for (const auto& object : Objects) idMap_[object->Id] = object.get();
}

TEditObject* TGuiObjectList::FindObjectById(uint32_t id) const {
  // A built map is the whole answer: an id missing from it gives null without a walk of the list.
  if (!idMap_.empty()) {
    const auto it = idMap_.find(id);
    return it == idMap_.end() ? nullptr : it->second;
  }
  for (const auto& object : Objects) {
    if (object->Id == id) return object.get();
  }
  return nullptr;
}

bool TGuiObjectList::SetObjectProperty(uint32_t id, int32_t property, const TReturnValue& value) {
  TEditObject* object = FindObjectById(id);
  return object && object->SetProperty(property, value);
}

bool TGuiObjectList::GetObjectProperty(uint32_t id, int32_t property, TReturnValue& value) const {
  const TEditObject* object = FindObjectById(id);
  return object && object->GetProperty(property, value);
}

bool TGuiObjectList::TestAndClearChanged(uint32_t id) {
  TEditObject* object = FindObjectById(id);
  if (!object || !object->Changed) return false;
  object->Changed = false;
  return true;
}

void TGuiObjectList::ControlChanged(TEditObject& object) {
  // The flag is set before the event, so a script woken by the event already finds the change.
  object.Changed = true;
  if (GuiEvent) GuiEvent->Set();
}

}  // namespace usergui
