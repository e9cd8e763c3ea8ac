// Variables (scalars and arrays of doubles) and the variable table of a parser.
#pragma once

#include <cstddef>
#include <list>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter/Sharedtext.h"

namespace TolvoParser {

class TVarHandler;
class TVarEntryBase;
class TOperand;
class TOpArray;

// The most elements an array may hold; a store beyond fails like any failed store.
constexpr int kMaxArrayLength = 1 << 27;

// What a variable entry holds; FindVariable looks an entry up by name and kind. The numbers are
// kept as they are.
enum TVarKind : int {
  VarScalar = 0,  // a number or text (TVarEntry)
  VarArray = 1,   // an array of numbers (TArrayEntry)
  VarOther = 2,   // an entry of another class
};

// One entry's value while a call of its function runs. The records of a call lie on its thread's
// save stack (platform/Savestack), beside the call stack: a deep recursion then takes nothing from
// the heap, and the bound on the call stack is the same however many entries a function has.
// Nothing is constructed: saving an entry sets what restoring it reads, and a text lies in TextRoom
// only while IsString says so.
struct TSavedValue {
  double Number;
  double* Data;
  int Length;
  int Capacity;
  bool HasValue;
  bool IsString;
  TVarEntryBase* Other;  // an entry of another class, saved by SaveCopy
  alignas(TSharedText) unsigned char TextRoom[sizeof(TSharedText)];

  TSharedText& Text() { return *std::launder(reinterpret_cast<TSharedText*>(TextRoom)); }
};

class TVarEntryBase {
 public:
  explicit TVarEntryBase(std::string name, TVarKind kind = VarOther)
      : Name(std::move(name)), OwnKind(kind) {}
  TVarEntryBase(const TVarEntryBase&) = delete;
  TVarEntryBase& operator=(const TVarEntryBase&) = delete;

  std::string Name;
  std::set<TVarHandler*> Users;

  // A field, not a virtual: every call of a user function asks it of each parameter.
  TVarKind Kind() const { return OwnKind; }
  virtual TVarEntryBase* SaveCopy() = 0;
  // Moves the value into saved and leaves the entry empty; RestoreFrom moves it back.
  virtual void SaveInto(TSavedValue& saved) { saved.Other = SaveCopy(); }
  virtual void RestoreFrom(TSavedValue& saved);
  virtual TVarEntryBase* Copy() = 0;
  virtual void Clear() = 0;
  virtual bool TakeFrom(TVarEntryBase* other) = 0;
  virtual bool AssignFrom(TVarEntryBase* other) = 0;
  virtual ~TVarEntryBase() = default;

 private:
  TVarKind OwnKind;
};

// The heap blocks of texts and arrays held by entries (saved copies of a recursion's frames
// among them) are counted against the memory budget; a text block once, however many values
// share it. As in a value, a number holds no text (Text is empty while IsString is false): saving
// and restoring a number, on every call of a user function, touches no text.
class TVarEntry : public TVarEntryBase {
 public:
  explicit TVarEntry(std::string name);

  // The number and its flags first, together: most variables hold numbers.
  double Number = 0.0;
  bool HasValue = false;
  bool IsString = false;
  TSharedText Text;

  TVarEntryBase* SaveCopy() override;
  // Inline, as every call of a user function saves and restores its variables; only a text takes
  // a call.
  void SaveInto(TSavedValue& saved) override {
    saved.HasValue = HasValue;
    saved.Number = Number;
    saved.IsString = IsString;
    HasValue = false;
    Number = 0.0;
    if (!IsString) return;
    IsString = false;
    // Moved out: the entry is left without a text.
    new (saved.TextRoom) TSharedText(std::move(Text));
  }
  void RestoreFrom(TSavedValue& saved) override {
    HasValue = saved.HasValue;
    Number = saved.Number;
    // Numbers on both sides, as on nearly every call: no text to move.
    if (!(IsString | saved.IsString)) return;
    // The activation's text is let go, the saved one comes back; the record holds none after.
    if (IsString) Text.clear();
    IsString = saved.IsString;
    if (!IsString) return;
    Text.swap(saved.Text());
    saved.Text().~TSharedText();
  }
  TVarEntryBase* Copy() override;
  void Clear() override;
  bool TakeFrom(TVarEntryBase* other) override;
  bool AssignFrom(TVarEntryBase* other) override;

  void SetString(std::string text) { SetString(TSharedText(std::move(text))); }
  // Shares the text's block.
  void SetString(TSharedText text);
  // Appends to the text in place (the entry holds a text); more may be a view of Text itself.
  void AppendText(std::string_view more);
  void SetNumber(double x) {
    Number = x;
    HasValue = true;
    if (IsString) {
      IsString = false;
      Text.clear();
    }
  }
  // The same for an entry that holds no text, such as a parameter whose value was just saved.
  void SetNumberOfEmpty(double x) {
    Number = x;
    HasValue = true;
  }
};

// The capacity an array of capacity cells takes to hold n: at least doubled, in steps of 128, at
// most kMaxArrayLength; capacity itself when n fits, 0 when n is beyond the limit. Doubling keeps a
// fill element by element linear.
int GrownCapacity(int capacity, int n);

class TArrayEntry : public TVarEntryBase {
 public:
  explicit TArrayEntry(std::string name) : TVarEntryBase(std::move(name), VarArray) {}
  ~TArrayEntry() override;

  double* Data = nullptr;
  int Length = 0;
  int Capacity = 0;

  TVarEntryBase* SaveCopy() override;
  void SaveInto(TSavedValue& saved) override;
  void RestoreFrom(TSavedValue& saved) override;
  TVarEntryBase* Copy() override;
  void Clear() override { RemoveAll(); }
  bool TakeFrom(TVarEntryBase* other) override;
  bool AssignFrom(TVarEntryBase* other) override;

  // Capacity becomes n rounded up to a multiple of 128. False (nothing changed) when n is beyond
  // kMaxArrayLength or the block cannot be allocated or does not fit the memory budget.
  bool Reserve(int n);
  // Lengthening keeps the block when it has room, else at least doubles it; shortening sizes it
  // down as Reserve does.
  bool SetLength(int n);
  bool SetAt(int i, double x) {
    if (i < 0) return false;
    if (i < Length) {
      Data[i] = x;
      return true;
    }
    return Grow(i, x);
  }
  int Append(TArrayEntry* other);
  void RemoveAll();
  double GetAt(int i) const { return (i >= 0 && i < Length) ? Data[i] : 0.0; }

 private:
  bool Grow(int i, double x);
  // Room for n cells: the block grows (to a multiple of 128, at least doubled) only when short.
  bool MakeRoom(int n);
  // A block of exactly c cells (c a multiple of 128), the old cells kept as far as they fit.
  bool Resize(int c);
};

// Deletes every entry of the list, front first, and empties it.
void DeleteEntries(std::list<TVarEntryBase*>& list);

class TVarHandler {
 public:
  explicit TVarHandler(std::list<TVarEntryBase*>* globals) : Globals(globals) {}
  ~TVarHandler() = default;
  TVarHandler(const TVarHandler&) = delete;
  TVarHandler& operator=(const TVarHandler&) = delete;

  std::list<TVarEntryBase*>* Globals;
  std::list<TVarEntryBase*> Entries;

  TVarEntryBase* FindVariable(const std::string& name, TVarKind kind);
  class TVarEntry* GetVariable(TOperand* operand);
  class TArrayEntry* GetArray(TOpArray* operand);
  // Moves the values of the entries into records (one for each entry, in their order) and leaves
  // the entries empty; RestoreValues moves them back and leaves the records holding nothing.
  // Always inline, as every call of a user function saves and restores its frame; scalars, nearly
  // every entry of a function, without a virtual call.
  [[gnu::always_inline]] void SaveValues(TSavedValue* records) {
    for (auto* entry : Entries) {
      if (entry->Kind() == VarScalar) {
        static_cast<TVarEntry*>(entry)->TVarEntry::SaveInto(*records++);
      } else {
        entry->SaveInto(*records++);
      }
    }
  }
  [[gnu::always_inline]] void RestoreValues(TSavedValue* records) {
    for (auto* entry : Entries) {
      if (entry->Kind() == VarScalar) {
        static_cast<TVarEntry*>(entry)->TVarEntry::RestoreFrom(*records++);
      } else {
        entry->RestoreFrom(*records++);
      }
    }
  }
  void ReleaseVariables();
};

}  // namespace TolvoParser
