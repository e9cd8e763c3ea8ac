#include "interpreter/Variables.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "interpreter/Operands.h"
#include "platform/Memorybudget.h"

namespace TolvoParser {

namespace {
constexpr int kBlock = 128;

int64_t CellBytes(int n) { return static_cast<int64_t>(sizeof(double)) * n; }

// A zero-filled block of n cells counted against the memory budget, or null when it does not
// fit the budget or cannot be had.
double* NewCells(int n) {
  if (!platform::MemoryFits(static_cast<uint64_t>(CellBytes(n)))) return nullptr;
  auto* cells = new (std::nothrow) double[n];
  if (cells == nullptr) return nullptr;
  platform::ChargeMemory(CellBytes(n));
  std::fill(cells, cells + n, 0.0);
  return cells;
}

// The same where a failure ends the run like any exhausted allocation.
double* NewCellsOrThrow(int n) {
  double* cells = NewCells(n);
  if (cells == nullptr) throw std::bad_alloc();
  return cells;
}

// Frees a block of capacity cells made by NewCells and gives its charge back.
void FreeCells(double* cells, int capacity) {
  if (cells == nullptr) return;
  delete[] cells;
  platform::ChargeMemory(-CellBytes(capacity));
}
}  // namespace

// ---- TVarEntry ----

TVarEntry::TVarEntry(std::string name) : TVarEntryBase(std::move(name), VarScalar) {}

TVarEntryBase* TVarEntry::SaveCopy() {
  auto* copy = new TVarEntry(Name);
  copy->HasValue = HasValue;
  copy->Number = Number;
  copy->Text = std::move(Text);
  copy->IsString = IsString;
  Clear();
  return copy;
}

TVarEntryBase* TVarEntry::Copy() {
  auto* copy = new TVarEntry(Name);
  copy->AssignFrom(this);
  return copy;
}

void TVarEntry::Clear() {
  HasValue = false;
  Number = 0.0;
  Text.clear();
  IsString = false;
}

bool TVarEntry::TakeFrom(TVarEntryBase* other) {
  if (other->Kind() != VarScalar) return false;
  auto* o = static_cast<TVarEntry*>(other);
  HasValue = o->HasValue;
  Number = o->Number;
  Text = std::move(o->Text);
  IsString = o->IsString;
  delete other;
  return true;
}

bool TVarEntry::AssignFrom(TVarEntryBase* other) {
  if (other->Kind() != VarScalar) return false;
  auto* o = static_cast<TVarEntry*>(other);
  HasValue = o->HasValue;
  Number = o->Number;
  Text = o->Text;
  IsString = o->IsString;
  return true;
}

void TVarEntry::SetString(TSharedText text) {
  IsString = true;
  Number = text.ToNumber();
  Text = std::move(text);
  HasValue = true;
}

void TVarEntry::AppendText(std::string_view more) {
  Text.Append(more);
  // The text's block reads only what was appended, and only while that can change its number.
  Number = Text.ToNumber();
}

// ---- TArrayEntry ----

TArrayEntry::~TArrayEntry() { FreeCells(Data, Capacity); }

TVarEntryBase* TArrayEntry::SaveCopy() {
  auto* copy = new TArrayEntry(Name);
  copy->Data = Data;
  copy->Length = Length;
  copy->Capacity = Capacity;
  Data = nullptr;
  Length = 0;
  Capacity = 0;
  return copy;
}

void TArrayEntry::SaveInto(TSavedValue& saved) {
  saved.Data = Data;
  saved.Length = Length;
  saved.Capacity = Capacity;
  Data = nullptr;
  Length = 0;
  Capacity = 0;
}

void TArrayEntry::RestoreFrom(TSavedValue& saved) {
  FreeCells(Data, Capacity);
  Data = saved.Data;
  Length = saved.Length;
  Capacity = saved.Capacity;
  saved.Data = nullptr;
}

TVarEntryBase* TArrayEntry::Copy() {
  auto copy = std::make_unique<TArrayEntry>(Name);
  if (Data != nullptr) {
    copy->Data = NewCellsOrThrow(Capacity);
    std::copy(Data, Data + Length, copy->Data);
  }
  copy->Length = Length;
  copy->Capacity = Capacity;
  return copy.release();
}

bool TArrayEntry::TakeFrom(TVarEntryBase* other) {
  if (other->Kind() != VarArray) return false;
  auto* o = static_cast<TArrayEntry*>(other);
  FreeCells(Data, Capacity);
  Data = o->Data;
  Length = o->Length;
  Capacity = o->Capacity;
  o->Data = nullptr;
  o->Length = 0;
  o->Capacity = 0;
  delete other;
  return true;
}

bool TArrayEntry::AssignFrom(TVarEntryBase* other) {
  if (other->Kind() != VarArray) return false;
  auto* o = static_cast<TArrayEntry*>(other);
  if (o == this) return true;
  if ((Data != nullptr && o->Data == nullptr) || o->Capacity != Capacity) {
    FreeCells(Data, Capacity);
    Data = nullptr;
    Length = 0;
    Capacity = 0;
  }
  if (o->Data != nullptr && Data == nullptr) Data = NewCellsOrThrow(o->Capacity);
  Length = o->Length;
  Capacity = o->Capacity;
  if (o->Data != nullptr) std::copy(o->Data, o->Data + o->Length, Data);
  return true;
}

bool TArrayEntry::Reserve(int n) {
  if (n < 0 || n > kMaxArrayLength) return false;
  return Resize((n + kBlock - 1) / kBlock * kBlock);
}

bool TArrayEntry::Resize(int c) {
  if (c == Capacity) return true;
  if (c == 0) {
    FreeCells(Data, Capacity);
    Data = nullptr;
    Capacity = 0;
    return true;
  }
  double* cells = NewCells(c);
  if (cells == nullptr) return false;
  if (Data != nullptr) {
    // All old cells travel, also those beyond the length: regrowing shows them again.
    std::copy(Data, Data + std::min(Capacity, c), cells);
    FreeCells(Data, Capacity);
  }
  Data = cells;
  Capacity = c;
  return true;
}

int GrownCapacity(int capacity, int n) {
  if (n < 0 || n > kMaxArrayLength) return 0;
  if (n <= capacity) return capacity;
  const int exact = (n + kBlock - 1) / kBlock * kBlock;
  const int doubled = capacity > kMaxArrayLength / 2 ? kMaxArrayLength : capacity * 2;
  return std::max(exact, doubled);
}

bool TArrayEntry::MakeRoom(int n) {
  if (n <= Capacity) return true;
  const int grown = GrownCapacity(Capacity, n);
  if (grown == 0) return false;
  // Cells beyond the old block are zero, as a block of the exact size would have shown them; when
  // the doubled block cannot be had, the exact one is tried before the store fails.
  return Resize(grown) || Resize((n + kBlock - 1) / kBlock * kBlock);
}

bool TArrayEntry::SetLength(int n) {
  // Shortening gives the block back down to the new length, as before; lengthening only grows it.
  if (n >= Length ? !MakeRoom(n) : !Reserve(n)) return false;
  Length = n;
  return true;
}

bool TArrayEntry::Grow(int i, double x) {
  // i >= Length here; the limit check comes first so that i + 1 cannot overflow.
  if (i >= kMaxArrayLength || !MakeRoom(i + 1)) return false;
  Length = i + 1;
  Data[i] = x;
  return true;
}

int TArrayEntry::Append(TArrayEntry* other) {
  const int add = other->Length;
  if (add <= 0) return Length;
  const long long total = static_cast<long long>(Length) + add;
  if (total > kMaxArrayLength || !MakeRoom(static_cast<int>(total))) return Length;
  // After MakeRoom, other->Data is valid even when other is this array.
  std::memmove(Data + Length, other->Data, sizeof(double) * add);
  Length = static_cast<int>(total);
  return Length;
}

void TArrayEntry::RemoveAll() {
  Reserve(0);
  Length = 0;
}

// ---- TVarHandler ----

void DeleteEntries(std::list<TVarEntryBase*>& list) {
  for (auto* entry : list) delete entry;
  list.clear();
}

TVarEntryBase* TVarHandler::FindVariable(const std::string& name, TVarKind kind) {
  if (!name.empty() && name[0] == '$') {
    for (auto* entry : *Globals) {
      if (entry->Name == name && entry->Kind() == kind) {
        entry->Users.insert(this);
        return entry;
      }
    }
    return nullptr;
  }
  for (auto* entry : Entries) {
    if (entry->Name == name && entry->Kind() == kind) return entry;
  }
  return nullptr;
}

template <class Entry>
static Entry* FindOrMake(TVarHandler* table, const std::string& name, TVarKind kind) {
  if (auto* found = table->FindVariable(name, kind)) return static_cast<Entry*>(found);
  auto* entry = new Entry(name);
  if (!name.empty() && name[0] == '$') {
    table->Globals->push_back(entry);
    entry->Users.insert(table);
  } else {
    table->Entries.push_back(entry);
  }
  return entry;
}

TVarEntry* TVarHandler::GetVariable(TOperand* operand) {
  return FindOrMake<TVarEntry>(this, operand->Name, VarScalar);
}

TArrayEntry* TVarHandler::GetArray(TOpArray* operand) {
  return FindOrMake<TArrayEntry>(this, operand->Name, VarArray);
}

void TVarEntryBase::RestoreFrom(TSavedValue& saved) {
  if (saved.Other != nullptr && !TakeFrom(saved.Other)) delete saved.Other;
  saved.Other = nullptr;
}

void TVarHandler::ReleaseVariables() {
  DeleteEntries(Entries);
  for (auto it = Globals->begin(); it != Globals->end();) {
    TVarEntryBase* entry = *it;
    if (entry->Users.erase(this) != 0 && entry->Users.empty()) {
      it = Globals->erase(it);
      delete entry;
    } else {
      ++it;
    }
  }
}

}  // namespace TolvoParser
