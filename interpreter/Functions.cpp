#include "interpreter/Functions.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/Convert.h"

namespace TolvoParser {

// ---- TFunction ----

namespace {

// Argument blocks of deleted nodes, by size, for the nodes made next: the main window parses the
// page again on every key stroke, freeing a tree as large as the one it then makes.
constexpr std::size_t kKeptSlots = 8;          // blocks of up to this many slots are kept
constexpr std::size_t kKeptPerSize = 1 << 16;  // per size and thread

struct TKeptBlocks {
  std::vector<std::vector<TParserAtom*>> Args[kKeptSlots + 1];
  std::vector<std::vector<TReturnValue>> Values[kKeptSlots + 1];
  // The largest block of a long sequence (the statements of a whole page, say): making and
  // freeing it would make the general allocator tidy all its small free blocks each time.
  std::vector<TParserAtom*> LongArgs;
};

// A thread's kept blocks: made when first needed, freed when the thread ends. Nodes deleted after
// that (while the program exits) free their blocks at once.
struct TThreadKeptBlocks {
  TKeptBlocks* Blocks = nullptr;
  bool Gone = false;
};
constinit thread_local TThreadKeptBlocks ThreadKept;

struct TKeptBlocksOwner {
  TKeptBlocksOwner() { ThreadKept.Blocks = new TKeptBlocks(); }
  ~TKeptBlocksOwner() {
    delete ThreadKept.Blocks;
    ThreadKept.Blocks = nullptr;
    ThreadKept.Gone = true;
  }
  TKeptBlocksOwner(const TKeptBlocksOwner&) = delete;
  TKeptBlocksOwner& operator=(const TKeptBlocksOwner&) = delete;
};

TKeptBlocks* KeptBlocks() {
  if (ThreadKept.Blocks == nullptr && !ThreadKept.Gone) {
    thread_local TKeptBlocksOwner owner;
  }
  return ThreadKept.Blocks;
}

template <class T>
void KeepBlock(std::vector<std::vector<T>>* kept, std::vector<T>& block) noexcept {
  const std::size_t size = block.capacity();
  if (size == 0 || size > kKeptSlots || kept[size].size() >= kKeptPerSize) return;
  block.clear();
  try {
    kept[size].push_back(std::move(block));
  } catch (...) {
    // Not kept then; the node frees it.
  }
}

// Gives block room for size elements from the kept blocks when one of that size is there.
template <class T>
void TakeBlock(std::vector<std::vector<T>>* kept, std::vector<T>& block, int size) {
  if (size <= 0 || static_cast<std::size_t>(size) > kKeptSlots ||
      block.capacity() >= static_cast<std::size_t>(size) || kept[size].empty()) {
    return;
  }
  block = std::move(kept[size].back());
  kept[size].pop_back();
}

// Only a block at least half used is taken, so that a short sequence does not hold a long block.
void TakeLongBlock(std::vector<TParserAtom*>& kept, std::vector<TParserAtom*>& block, int size) {
  if (static_cast<std::size_t>(size) <= kKeptSlots || block.capacity() >= kept.capacity() ||
      kept.capacity() / 2 > static_cast<std::size_t>(size) ||
      kept.capacity() < static_cast<std::size_t>(size)) {
    return;
  }
  block.swap(kept);
  kept = std::vector<TParserAtom*>();
}

void KeepLongBlock(std::vector<TParserAtom*>& kept, std::vector<TParserAtom*>& block) {
  if (block.capacity() <= kKeptSlots || block.capacity() <= kept.capacity()) return;
  block.clear();
  block.swap(kept);
}

}  // namespace

TFunction::~TFunction() {
  for (auto* arg : Args) delete arg;
  if (TKeptBlocks* kept = KeptBlocks()) {
    KeepLongBlock(kept->LongArgs, Args);
    KeepBlock(kept->Args, Args);
    KeepBlock(kept->Values, ArgValues);
  }
}

void TFunction::ReuseBlocks(bool longToo) {
  const int values = KeepsArgValues ? Count : 0;
  if (TKeptBlocks* kept = KeptBlocks()) {
    if (longToo) TakeLongBlock(kept->LongArgs, Args, Count);
    TakeBlock(kept->Args, Args, Count);
    TakeBlock(kept->Values, ArgValues, values);
  }
  ArgValues.assign(values, TReturnValue());
}

void TFunction::AllocateArgs() {
  Count = NumArgs();
  ReuseBlocks(false);
  Args.assign(Count, nullptr);
}

template <class Iterator>
int TFunction::AssignArgs(Iterator first, Iterator last, int count) {
  Count = count;
  ReuseBlocks(true);
  Args.assign(first, last);
  return Count;
}

int TFunction::SetArgs(const std::list<TParserAtom*>& args) {
  return AssignArgs(args.begin(), args.end(), static_cast<int>(args.size()));
}

int TFunction::SetArgs(std::span<TParserAtom* const> args) {
  return AssignArgs(args.begin(), args.end(), static_cast<int>(args.size()));
}

void TFunction::EvaluateArgs(TCalcInfo* info) {
  const int n = std::min({NumArgs(), Count, static_cast<int>(ArgValues.size())});
  if (n <= 0) return;
  // Values of this call live here until all are evaluated; a recursive evaluation of this same
  // node (a user function calling itself) then cannot overwrite the caller's arguments.
  TValueRoom<8> room(n);
  TReturnValue* values = room.Values();
  int done = 0;
  for (; done < n && !info->Error && !info->BreakRequested.load(std::memory_order_relaxed); ++done) {
    EvaluateAtom(Args[done], info, &values[done]);
  }
  for (int i = 0; i < done; ++i) std::swap(ArgValues[i], values[i]);
}

void TFunction::Evaluate(TCalcInfo* info, TReturnValue* result) {
  EvaluateArgs(info);
  result->SetNumber(Calc());
}

int TFunction::Bind(TVarHandler* vars) {
  const int n = std::min(NumArgs(), Count);
  for (int i = 0; i < n; ++i) BindArg(Args[i], vars, DropsArgValue(i));
  return 0;
}

void TFunction::CodeText(std::string& text, int indent, int) {
  WriteCall(text, indent, Spelling != nullptr ? *Spelling : Name != nullptr ? Name : "");
}

void TFunction::WriteCall(std::string& text, int indent, const std::string& name) {
  std::string out = name;
  out += '(';
  const int n = std::min(NumArgs(), Count);
  std::string arg;
  for (int i = 0; i < n; ++i) {
    if (i > 0) out += ';';
    if (Args[i] != nullptr) {
      Args[i]->WriteCode(arg, indent, -1);
      out += arg;
    }
  }
  out += ')';
  text = std::move(out);
  WriteComments(text, indent);
}

TAtomHierarchy* TFunction::BuildHierarchy() {
  auto* node = new TAtomHierarchy(this);
  const int n = std::min(NumArgs(), Count);
  for (int i = 0; i < n; ++i) {
    if (Args[i] != nullptr) node->Children.push_back(Args[i]->BuildHierarchy());
  }
  return node;
}

TParserAtom* TFunction::CloneArgsInto(TFunction* copy, TGlobalFuncHandler* functions) {
  copy->AllocateArgs();
  const int n = std::min({NumArgs(), Count, copy->Count});
  for (int i = 0; i < n; ++i) {
    if (Args[i] != nullptr) copy->Args[i] = Args[i]->Clone(functions);
  }
  CopyComments(copy);
  return copy;
}

TParserAtom* TFunction::Clone(TGlobalFuncHandler* functions) {
  TFunction* copy = Creator->Create();
  copy->Creator = Creator;
  // The parser may have named the node otherwise than its creator (negation is "-").
  copy->Name = Name;
  if (Spelling != nullptr) copy->Spelling = std::make_unique<std::string>(*Spelling);
  return CloneArgsInto(copy, functions);
}

// ---- TFunctionCreatorBase ----

void MakeCreators(std::span<const TFunctionRow> rows,
                  std::vector<TFunctionCreatorBase*>& creators) {
  creators.reserve(creators.size() + rows.size());
  for (const TFunctionRow& row : rows) creators.push_back(row.Make(row));
}

bool ltstr::operator()(const char* a, const char* b) const {
  for (;; ++a, ++b) {
    const int ca = platform::ToLower(static_cast<unsigned char>(*a));
    const int cb = platform::ToLower(static_cast<unsigned char>(*b));
    if (ca != cb || ca == 0) return ca < cb;
  }
}

std::string TFunctionCreatorBase::FormatParams() const {
  if (Prototype != nullptr) return std::string("(") + Prototype + ")";
  std::string out = "(";
  for (int i = 0; i < ArgCount; ++i) {
    if (i > 0) out += ';';
    out += static_cast<char>('a' + i);
  }
  return out + ")";
}

static char* CopyText(const char* text, size_t length) {
  char* copy = new char[length + 1];
  std::memcpy(copy, text, length);
  copy[length] = 0;
  return copy;
}

void SplitArgNames(const char* text, char** names, int length, int count) {
  int piece = 0;
  int start = 0;
  for (int i = 0; i <= length && piece < count; ++i) {
    const bool end = i == length;
    if (!end && text[i] != ';') continue;
    const int size = i - start;
    // The piece after the last ';' counts only when it is not empty.
    if (!(end && size == 0 && piece > 0)) {
      if (names[piece] == nullptr || names[piece][0] == 0) {
        delete[] names[piece];
        names[piece] = CopyText(text + start, size);
      }
      ++piece;
    }
    start = i + 1;
  }
}

void TFunctionCreatorBase::PrepareArgNames() {
  if (ArgNames != nullptr) return;
  {
    std::unique_ptr<TFunction> probe(Create());
    ArgCount = probe ? probe->NumArgs() : 0;
  }
  ArgNames = new char*[ArgCount > 0 ? ArgCount : 1]();
  if (Prototype != nullptr) {
    const char* split = std::strstr(Prototype, " or ");
    if (split != nullptr) {
      SplitArgNames(Prototype, ArgNames, static_cast<int>(split - Prototype), ArgCount);
      const char* second = split + 4;
      SplitArgNames(second, ArgNames, static_cast<int>(std::strlen(second)), ArgCount);
    } else {
      SplitArgNames(Prototype, ArgNames, static_cast<int>(std::strlen(Prototype)), ArgCount);
    }
  } else {
    for (int i = 0; i < ArgCount; ++i) {
      const char letter = static_cast<char>('a' + i);
      ArgNames[i] = CopyText(&letter, 1);
    }
  }
  // Entries no form names stay empty texts, never null.
  for (int i = 0; i < ArgCount; ++i) {
    if (ArgNames[i] == nullptr) ArgNames[i] = CopyText("", 0);
  }
}

void TFunctionCreatorBase::FreeArgNames() {
  if (ArgNames == nullptr) return;
  for (int i = 0; i < ArgCount; ++i) delete[] ArgNames[i];
  delete[] ArgNames;
  ArgNames = nullptr;
}

}  // namespace TolvoParser

#include "interpreter/Userfunc.h"

namespace TolvoParser {

TPseudoCreator::TPseudoCreator(TFunctionDef* def) : TFunctionCreatorBase(TFunctionRow{}) {
  ArgCount = static_cast<int>(def->Params.size());
  ArgNames = new char*[ArgCount > 0 ? ArgCount : 1]();
  int i = 0;
  for (auto* param : def->Params) {
    const bool array = param->Kind() == VarArray;
    const std::string name = array ? param->Name + "[]" : param->Name;
    ArgNames[i++] = CopyText(name.data(), name.size());
    OwnKinds += array ? 'a' : 'n';
  }
  ArgKinds = OwnKinds.c_str();
}

TPseudoCreator::~TPseudoCreator() = default;

}  // namespace TolvoParser
