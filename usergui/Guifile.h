// The object list of a dialog design as the editor and the runtime panels share it: reading
// and writing .gui files, finding objects by id and the properties scripts reach through it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Events.h"
#include "usergui/Calccontrols.h"

namespace usergui {

enum class TLoadStatus {
  Loaded,       // the file's objects are in the list
  ReadFailed,   // the file could not be read: the list stays empty (the editor starts a new
                // design for a missing file and refuses an existing one, a FIFO say)
  TooManyRows,  // refused: the list stays empty
};

struct TLoadResult {
  TLoadStatus Status = TLoadStatus::Loaded;
  TReadError ReadError = TReadError::None;  // why, for ReadFailed
  int SkippedRows = 0;                      // rows that were not controls
  // Whether the file's objects are in the list; loadgui refuses everything else.
  bool Succeeded() const { return Status == TLoadStatus::Loaded; }
};

class TGuiObjectList {
 public:
  static constexpr size_t kMaxRows = TCSVReadWrite::kMaxRows;

  // In creation order: loaded ones first, in file order.
  std::vector<std::unique_ptr<TEditObject>> Objects;
  std::string FileName;
  // Signalled on each user action on a runtime control; none in the editor.
  platform::Event* GuiEvent = nullptr;

  virtual ~TGuiObjectList();

  // Replaces the list by the objects of FileName's rows.
  TLoadResult LoadFromFile();
  // Writes one row per object, in list order, to FileName.
  bool SaveToFile() const;
  // The rows SaveToFile writes.
  TCSVReadWrite Table() const;

  // The object of a row, or null when the row is no control: fewer than six cells, a common
  // cell that is no whole number in range, or an unknown type.
  static std::unique_ptr<TEditObject> ObjectFromRow(const tokenlist& row);
  static tokenlist RowOfObject(const TEditObject& object);

  // Runtime panels address objects by id; of two equal ids the later row wins.
  void BuildIdMap();
  // The id map's object when the map is built, else the first listed object with the id.
  TEditObject* FindObjectById(uint32_t id) const;
  bool SetObjectProperty(uint32_t id, int32_t property, const TReturnValue& value);
  bool GetObjectProperty(uint32_t id, int32_t property, TReturnValue& value) const;
  // True, and the flag cleared, when the object exists and a user acted on it.
  bool TestAndClearChanged(uint32_t id);
  // The runtime controls' OnChange.
  void ControlChanged(TEditObject& object);

 private:
  std::unordered_map<uint32_t, TEditObject*> idMap_;
};

}  // namespace usergui
