// Variables (scalars and arrays of doubles) and the variable table of a parser.
#pragma once

#include <list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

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

// One entry's value while a call of its function runs. A table keeps these records from call to
// call, so saving a frame takes no allocation once the deepest recursion has been reached.
struct TSavedValue {
  std::string Text;
  double Number = 0.0;
  double* Data = nullptr;
  int Length = 0;
  int Capacity = 0;
  bool HasValue = false;
  bool IsString = false;
  TVarEntryBase* Other = nullptr;  // an entry of another class, saved by SaveCopy
};

class TVarEntryBase {
 public:
  explicit TVarEntryBase(std::string name) : Name(std::move(name)) {}
  TVarEntryBase(const TVarEntryBase&) = delete;
  TVarEntryBase& operator=(const TVarEntryBase&) = delete;

  std::string Name;
  std::set<TVarHandler*> Users;

  virtual TVarKind Kind() { return VarOther; }
  virtual TVarEntryBase* SaveCopy() = 0;
  // Moves the value into saved and leaves the entry empty; RestoreFrom moves it back.
  virtual void SaveInto(TSavedValue& saved) { saved.Other = SaveCopy(); }
  virtual void RestoreFrom(TSavedValue& saved);
  virtual TVarEntryBase* Copy() = 0;
  virtual void Clear() = 0;
  virtual bool TakeFrom(TVarEntryBase* other) = 0;
  virtual bool AssignFrom(TVarEntryBase* other) = 0;
  virtual ~TVarEntryBase() = default;
};

class TVarEntry : public TVarEntryBase {
 public:
  explicit TVarEntry(std::string name);

  double Number = 0.0;
  std::string Text;
  bool HasValue = false;
  bool IsString = false;

  TVarKind Kind() override { return VarScalar; }
  TVarEntryBase* SaveCopy() override;
  void SaveInto(TSavedValue& saved) override;
  void RestoreFrom(TSavedValue& saved) override;
  TVarEntryBase* Copy() override;
  void Clear() override;
  bool TakeFrom(TVarEntryBase* other) override;
  bool AssignFrom(TVarEntryBase* other) override;

  void SetString(std::string text);
  // Appends to the text in place (the entry holds a text); more may be a view of Text itself.
  void AppendText(std::string_view more);
  void SetNumber(double x) {
    Number = x;
    HasValue = true;
    IsString = false;
    Text.clear();
  }
};

// The capacity an array of capacity cells takes to hold n: at least doubled, in steps of 128, at
// most kMaxArrayLength; capacity itself when n fits, 0 when n is beyond the limit. Doubling keeps a
// fill element by element linear.
int GrownCapacity(int capacity, int n);

class TArrayEntry : public TVarEntryBase {
 public:
  explicit TArrayEntry(std::string name) : TVarEntryBase(std::move(name)) {}
  ~TArrayEntry() override;

  double* Data = nullptr;
  int Length = 0;
  int Capacity = 0;

  TVarKind Kind() override { return VarArray; }
  TVarEntryBase* SaveCopy() override;
  void SaveInto(TSavedValue& saved) override;
  void RestoreFrom(TSavedValue& saved) override;
  TVarEntryBase* Copy() override;
  void Clear() override { RemoveAll(); }
  bool TakeFrom(TVarEntryBase* other) override;
  bool AssignFrom(TVarEntryBase* other) override;

  // Capacity becomes n rounded up to a multiple of 128. False (nothing changed) when n is beyond
  // kMaxArrayLength or the block cannot be allocated.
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
  std::vector<TSavedValue> Saved;  // the saved frames, innermost last; only ever as long as needed

  TVarEntryBase* FindVariable(const std::string& name, TVarKind kind);
  class TVarEntry* GetVariable(TOperand* operand);
  class TArrayEntry* GetArray(TOpArray* operand);
  void PushValues();
  bool PopValues();
  void ReleaseVariables();
};

}  // namespace TolvoParser
