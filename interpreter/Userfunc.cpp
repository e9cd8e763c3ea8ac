#include "interpreter/Userfunc.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "interpreter/Operands.h"
#include "interpreter/Operators.h"
#include "interpreter/Parser.h"
#include "platform/Memorybudget.h"
#include "platform/Savestack.h"
#include "platform/Thread.h"

namespace TolvoParser {

namespace {

// The values of one call's arguments: inline for a few, only as many as the call has (most take
// one or two, and each value costs a construction and a destruction).
struct TArgValues {
  static constexpr int kInline = 8;
  alignas(TReturnValue) unsigned char Inline[kInline * sizeof(TReturnValue)];
  TReturnValue* First;
  int Made = 0;

  explicit TArgValues(int count)
      : First(count > kInline
                  ? static_cast<TReturnValue*>(::operator new(count * sizeof(TReturnValue)))
                  : reinterpret_cast<TReturnValue*>(Inline)) {
    for (; Made < count; ++Made) new (First + Made) TReturnValue();
  }
  ~TArgValues() {
    for (int k = 0; k < Made; ++k) First[k].~TReturnValue();
    if (First != reinterpret_cast<TReturnValue*>(Inline)) ::operator delete(First);
  }
  TArgValues(const TArgValues&) = delete;
  TArgValues& operator=(const TArgValues&) = delete;
};

constexpr const char* kTooDeep = "Functioncall: recursion too deep";
constexpr const char* kNoMemory = "Functioncall: not enough memory";

// Saves the caller's values of a frame for a call into records and restores them on every way out
// of it, an exception included. The records lie on the thread's save stack (platform/Savestack),
// not on its call stack, so the bound on calls is the same for a function of a hundred variables
// as for one of one. Always inlined: every call of a user function passes here, and a call of its
// own costs more than the work it does for a frame of numbers.
class TFrameGuard {
 public:
  // records: room that TakeRoom gave for frame; given back to the save stack on the way out.
  [[gnu::always_inline]] TFrameGuard(TVarHandler& frame, void* records)
      : Frame(frame), Records(static_cast<TSavedValue*>(records)) {
    Frame.SaveValues(Records);
  }
  [[gnu::always_inline]] ~TFrameGuard() {
    Frame.RestoreValues(Records);
    platform::GiveSaveRoom(Records);
  }
  TFrameGuard(const TFrameGuard&) = delete;
  TFrameGuard& operator=(const TFrameGuard&) = delete;

  // Room for the records of frame; the outermost call ends the run as too deep when the save
  // stack has none.
  [[gnu::always_inline]] static void* TakeRoom(const TVarHandler& frame) {
    return platform::TakeSaveRoom(frame.Entries.size() * sizeof(TSavedValue));
  }

 private:
  TVarHandler& Frame;
  TSavedValue* Records;
};

// The calls of user functions running on the calling thread. Frame is where the outermost one's
// frame lies on the stack (0 while none runs). A call is deep more than the deep stack below it.
// Deep is the frame of the first deep call below the shallow ones, and DeepCharged what the memory
// budget charged when it began, or kNoDeepCall while no deep call runs: deep calls are measured by
// what the run took since then, never by what their callers held. Crossed is the first deep call
// that found the run past its bound on memory (0 while none has), and CrossedTaken what the run
// had taken then. The call that marks either takes the mark back when it returns (an exception
// ends the run, and the outermost call clears both), so a mark is never older than the calls
// below it.
constexpr int64_t kNoDeepCall = std::numeric_limits<int64_t>::min() / 2;
struct TOutermostCall {
  uintptr_t Frame = 0;
  uintptr_t Deep = 0;
  int64_t DeepCharged = kNoDeepCall;
  uintptr_t Crossed = 0;
  int64_t CrossedTaken = 0;
};
constinit thread_local TOutermostCall Outermost;

}  // namespace

// ---- TFunctionDef ----

TFunctionDef::TFunctionDef(std::string name, TParserBase* parser, TGlobalFuncHandler* table)
    : Name(std::move(name)), Body(parser->NewInstance()) {
  Body->SetGlobalFuncHandler(table);
}

TFunctionDef::~TFunctionDef() {
  // The parameters leave the body's table first, or the body parser would delete them as locals.
  RemoveParamsFromBody();
  delete Body;
  DeleteEntries(Params);
  if (Owner != nullptr) Owner->RemoveFunction(this);
  delete Creator;
}

void TFunctionDef::MakeCreator() {
  delete Creator;
  Creator = new TPseudoCreator(this);
}

void TFunctionDef::AddParamsToBody() {
  for (TVarEntryBase* param : Params) Body->Vars.Entries.push_front(param);
}

void TFunctionDef::RemoveParamsFromBody() {
  std::list<TVarEntryBase*>& entries = Body->Vars.Entries;
  for (TVarEntryBase* param : Params) {
    auto found = std::find(entries.begin(), entries.end(), param);
    if (found != entries.end()) entries.erase(found);
  }
}

void TFunctionDef::Evaluate(TCalcInfo*, TReturnValue* result) { result->SetNumber(1); }

int TFunctionDef::Bind(TVarHandler*) {
  RemoveParamsFromBody();
  Body->Vars.ReleaseVariables();
  AddParamsToBody();
  if (Body->RootAtom == nullptr) return 0;
  Body->RootAtom->ValueUnused = false;  // the call's value
  return Body->RootAtom->Bind(&Body->Vars);
}

void TFunctionDef::CodeText(std::string& text, int indent, int) {
  std::string out = "define(" + QuoteName(Name) + "(";
  bool first = true;
  for (TVarEntryBase* param : Params) {
    if (!first) out += ';';
    first = false;
    out += QuoteName(param->Name);
    if (param->Kind() == VarArray) out += "[]";
  }
  out += ");";
  if (Body->RootAtom != nullptr) {
    std::string body;
    Body->RootAtom->WriteCode(body, indent, -1);
    out += body;
  } else {
    out += "nul";  // reads back as a body that yields 0, as an empty one does
  }
  out += ')';
  text = std::move(out);
  WriteComments(text, indent);
}

TAtomHierarchy* TFunctionDef::BuildHierarchy() {
  auto* node = new TAtomHierarchy(this);
  node->Children.push_back(Body->BuildHierarchy());
  return node;
}

TParserAtom* TFunctionDef::Clone(TGlobalFuncHandler* functions) {
  auto* copy = new TFunctionDef(Name, Body, functions);
  copy->StackReserve = StackReserve;
  for (TVarEntryBase* param : Params) copy->Params.push_back(param->Copy());
  copy->MakeCreator();
  // A call of the function in its own body binds to what the table holds under the name while the
  // body is cloned; a table that knows no such name gets the copy first, so that recursion stays
  // within the copied tree.
  if (functions->FindUserFunction(Name) == nullptr) functions->AddFunction(copy);
  if (Body->RootAtom != nullptr) copy->Body->SetRootAtom(Body->RootAtom->Clone(functions));
  functions->AddFunction(copy);
  CopyComments(copy);
  return copy;
}

// ---- TFunctionCall ----

TFunctionCall::TFunctionCall(TFunctionDef* definition)
    : Definition(definition), NameCopy(definition->Name) {
  Name = NameCopy.c_str();
  Creator = definition->Creator;
}

bool TFunctionCall::CheckArgs() {
  int i = 0;
  for (TVarEntryBase* param : Definition->Params) {
    if (param->Kind() == VarArray) {
      if (i >= Count || Args[i] == nullptr || !Args[i]->IsVariable()) return false;
      auto* operand = dynamic_cast<TOperandBase*>(Args[i]);
      if (operand == nullptr || !operand->IsArray()) return false;
    }
    ++i;
  }
  return true;
}

inline bool TFunctionCall::ReadNumberArgs(TCalcInfo* info, double* numbers) {
  if (!LeavesInPlace(info)) return false;
  int n = 0;
  for (TVarEntryBase* param : Definition->Params) {
    if (n == kNumberArgs || param->Kind() != VarScalar || !ReadNumberInPlace(Args[n], numbers[n])) {
      return false;
    }
    ++n;
  }
  return true;
}

void TFunctionCall::Evaluate(TCalcInfo* info, TReturnValue* result) {
  if (info->BreakRequested.load(std::memory_order_relaxed)) return;
  if (Outermost.Frame == 0) {
    EvaluateOutermost(info, result);
    return;
  }
  // Each activation takes stack; stop while the body still has room to run. A runaway recursion
  // ends long before the stack does: at a depth no sensible program needs, or, once deep, when
  // it has taken too much memory since its calls became deep. The outermost call looked up the
  // stack's bounds.
  if (platform::StackBeyond(Definition->StackReserve, info->MaxCallStack)) {
    info->SetError(kTooDeep);
    return;
  }
  // The frame address, not a local's: sanitizers may move locals off the real stack.
  const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (Outermost.Frame - here > info->DeepCallStack) {
    // The first deep call below a shallow one counts as past the bound too: one test on every
    // deep call for both.
    const int64_t charged = platform::ChargedMemory();
    if (charged - Outermost.DeepCharged > info->MaxDeepMemory) [[unlikely]] {
      CallPastBound(info, result, here, charged);
      return;
    }
    // Each level of a recursion also keeps its caller's values; one that copies large ones stops
    // here before the machine runs out of memory.
    if (!platform::ChargeFits(charged)) throw std::bad_alloc();
  }
  Call(info, result);
}

void TFunctionCall::CallPastBound(TCalcInfo* info, TReturnValue* result, uintptr_t here,
                                  int64_t charged) {
  const TDeepCall deep = PastBound(info, here, charged);
  if (deep == TDeepCall::RunsAway) {
    info->SetError(kTooDeep);
    return;
  }
  if (!platform::ChargeFits(charged)) throw std::bad_alloc();
  Call(info, result);
  // What the callers take after this call is no later recursion's. An exception ends the run,
  // and the outermost call then clears every mark.
  if (deep == TDeepCall::Marks) TakeMarkBack(here);
}

inline void TFunctionCall::Call(TCalcInfo* info, TReturnValue* result) {
  // Most calls pass numbers read in place: no value is made for them.
  double numbers[kNumberArgs];
  if (!ReadNumberArgs(info, numbers)) {
    CallWithValues(info, result);
    return;
  }
  TVarHandler& vars = Definition->Body->Vars;
  void* records = TFrameGuard::TakeRoom(vars);
  TFrameGuard frame(vars, records);
  int i = 0;
  for (TVarEntryBase* param : Definition->Params) {
    static_cast<TVarEntry*>(param)->SetNumberOfEmpty(numbers[i++]);
  }
  Definition->Body->EvaluateTreeInto(info, result);
}

void TFunctionCall::EvaluateOutermost(TCalcInfo* info, TReturnValue* result) {
  // Taken back on every way out, an exception included; so is any save room an exception left.
  struct TNoneRunning {
    void* Saves = nullptr;
    ~TNoneRunning() {
      Outermost = {};
      if (Saves != nullptr) platform::GiveSaveRoom(Saves);
    }
  } noneRunning;
  platform::detail::StackLow();
  Outermost = {.Frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0))};
  try {
    noneRunning.Saves = platform::TakeSaveRoom(0);
    Evaluate(info, result);
  } catch (const platform::SaveStackFull&) {
    info->SetError(kTooDeep);
  } catch (const platform::SaveStackUnmapped&) {
    info->SetError(kNoMemory);
  }
}

inline TFunctionCall::TDeepCall TFunctionCall::PastBound(const TCalcInfo* info, uintptr_t here,
                                                         int64_t charged) {
  if (Outermost.DeepCharged == kNoDeepCall) {
    // The first deep call below the shallow ones: what the run takes from now on is the
    // recursion's.
    Outermost.Deep = here;
    Outermost.DeepCharged = charged;
    Outermost.Crossed = 0;
    return TDeepCall::Marks;
  }
  const int64_t taken = charged - Outermost.DeepCharged;
  if (Outermost.Crossed == 0) {
    // The first deep call past the bound: measure from here.
    Outermost.Crossed = here;
    Outermost.CrossedTaken = taken;
    return TDeepCall::Marks;
  }
  // Past the bound, a recursion that holds much and calls on a few levels runs on; one that still
  // takes more as it goes deeper ends: an eighth of the bound more some levels further down, or a
  // whole bound more at any depth, which a recursion whose texts grow fast reaches within a level
  // or two.
  const int64_t more = taken - Outermost.CrossedTaken;
  return more > info->MaxDeepMemory ||
                 (Outermost.Crossed - here > info->DeepCallStack && more > info->MaxDeepMemory / 8)
             ? TDeepCall::RunsAway
             : TDeepCall::RunsOn;
}

inline void TFunctionCall::TakeMarkBack(uintptr_t here) {
  if (Outermost.Deep == here) {
    Outermost.DeepCharged = kNoDeepCall;
  } else {
    Outermost.Crossed = 0;
  }
}

void TFunctionCall::CallWithValues(TCalcInfo* info, TReturnValue* result) {
  const int n = TFunctionCall::NumArgs();
  // Scalar arguments wait in values on this activation's stack, array arguments in copies made for
  // the call; a call of scalars only then takes nothing from the heap.
  TArgValues made(n);
  TReturnValue* values = made.First;
  std::vector<std::unique_ptr<TArrayEntry>> arrays;  // by parameter, when any is an array
  std::vector<TArrayEntry*> handOver;  // by parameter: an array to move in instead of copying

  // Arguments are evaluated in the caller's activation, before anything of the callee is saved.
  int i = 0;
  for (TVarEntryBase* param : Definition->Params) {
    if (param->Kind() == VarArray) {
      if (arrays.empty()) arrays.resize(n);
      auto* operand = dynamic_cast<TOperandBase*>(Args[i]);
      if (!Args[i]->IsVariable()) {
        info->SetError("Functioncall: Parameter mismatch.");
      } else if (operand == nullptr || !operand->IsArray()) {
        info->SetError("Functioncall: Parameter should be an array");
      } else if (static_cast<TOpArray*>(operand)->Entry == nullptr) {
        info->SetError("Functioncall: Array not found.");
      } else if (TArrayEntry* source = static_cast<TOpArray*>(operand)->Entry;
                 PassedOnWhole(source, i)) {
        if (handOver.empty()) handOver.resize(n);
        handOver[i] = source;
      } else {
        // A copy cut short would run the body on a part of the array.
        arrays[i] = std::make_unique<TArrayEntry>(param->Name);
        if (arrays[i]->Append(source) != source->Length) throw std::bad_alloc();
      }
    } else if (!LeavesInPlace(info) || !ReadNumberInPlace(Args[i], values[i].Number)) {
      EvaluateAtom(Args[i], info, &values[i]);
    }
    if (info->Error) return;
    ++i;
  }
  TVarHandler& vars = Definition->Body->Vars;
  void* records = TFrameGuard::TakeRoom(vars);
  // Only now that no argument can fail: a failed call leaves the arrays it would have passed.
  for (i = 0; i < static_cast<int>(handOver.size()); ++i) {
    if (handOver[i] != nullptr) arrays[i].reset(static_cast<TArrayEntry*>(handOver[i]->SaveCopy()));
  }

  {
    TFrameGuard frame(vars, records);
    i = 0;
    for (TVarEntryBase* param : Definition->Params) {
      if (param->Kind() == VarArray) {
        // TakeFrom deletes what it takes.
        if (param->TakeFrom(arrays[i].get())) arrays[i].release();
      } else if (param->Kind() == VarScalar) {
        auto* scalar = static_cast<TVarEntry*>(param);
        if (values[i].IsString) {
          scalar->SetString(std::move(values[i].Text));
        } else {
          scalar->SetNumber(values[i].Number);
        }
      }
      ++i;
    }
    Definition->Body->EvaluateTreeInto(info, result);
    // Array parameters leave with their final content before the caller's values come back.
    i = 0;
    for (TVarEntryBase* param : Definition->Params) {
      if (param->Kind() == VarArray) arrays[i].reset(static_cast<TArrayEntry*>(param->SaveCopy()));
      ++i;
    }
  }
  // The arrays' final content goes back to the caller's arrays now that the caller's own values
  // are restored; the last one given the same array wins.
  for (i = 0; i < static_cast<int>(arrays.size()); ++i) {
    if (arrays[i] == nullptr) continue;
    TArrayEntry* target = static_cast<TOpArray*>(Args[i])->Entry;
    if (target->TakeFrom(arrays[i].get())) arrays[i].release();
  }
}

namespace {

// Whether evaluating the node can change no variable: literals, variables, element reads and
// operators on numbers of those.
bool WritesNothing(TParserAtom* atom) {
  if (atom == nullptr || atom->Leaf == TParserAtom::kNumberLeaf ||
      atom->Leaf == TParserAtom::kScalarLeaf || dynamic_cast<TConstOperand*>(atom) != nullptr) {
    return true;
  }
  if (auto* element = dynamic_cast<TOpArray*>(atom)) return WritesNothing(element->Index);
  if (atom->Leaf != TParserAtom::kNumericOperator) return false;
  auto* op = static_cast<TOpFunction*>(atom);
  return WritesNothing(op->Args[0]) && WritesNothing(op->Args[1]);
}

}  // namespace

bool TFunctionCall::PassedOnWhole(const TArrayEntry* source, int param) const {
  // An array of the callee's own frame is one that a recursive call passes on: saving the frame
  // would put it aside only for the copy back to replace it when the call returns, so its cells
  // can go to the callee as they are. The move waits until every argument is read, so no other
  // parameter may take the same array and no later argument may write to it.
  const std::list<TVarEntryBase*>& own = Definition->Body->Vars.Entries;
  if (std::find(own.begin(), own.end(), source) == own.end()) return false;
  int k = 0;
  for (TVarEntryBase* other : Definition->Params) {
    if (k != param && other->Kind() == VarArray) {
      auto* operand = dynamic_cast<TOpArray*>(Args[k]);
      if (operand == nullptr || operand->Entry == source) return false;
    } else if (k > param && !WritesNothing(Args[k])) {
      return false;
    }
    ++k;
  }
  return true;
}

void TFunctionCall::CodeText(std::string& text, int indent, int) {
  // A quoted function name is written quoted, so the call reads back as the same call.
  WriteCall(text, indent, QuoteName(NameCopy));
}

TParserAtom* TFunctionCall::Clone(TGlobalFuncHandler* functions) {
  TFunctionDef* target = functions->FindUserFunction(Definition->Name);
  // A table without a matching definition leaves the copy calling the same definition.
  if (target == nullptr || static_cast<int>(target->Params.size()) != Count) target = Definition;
  auto* copy = new TFunctionCall(target);
  copy->AllocateArgs();
  const int n = std::min(Count, copy->Count);
  for (int i = 0; i < n; ++i) {
    if (Args[i] != nullptr) copy->Args[i] = Args[i]->Clone(functions);
  }
  CopyComments(copy);
  return copy;
}

// ---- TGlobalFuncHandler ----

TGlobalFuncHandler::~TGlobalFuncHandler() {
  for (TFunctionDef* def : Functions) def->Owner = nullptr;
}

void TGlobalFuncHandler::AddFunction(TFunctionDef* def) {
  if (def->Owner == this) return;
  if (def->Owner != nullptr) def->Owner->RemoveFunction(def);
  Functions.push_back(def);
  def->Owner = this;
  ByName[def->Name] = def;
}

void TGlobalFuncHandler::RemoveFunction(TFunctionDef* def) {
  auto found = std::find(Functions.begin(), Functions.end(), def);
  if (found == Functions.end()) return;
  Functions.erase(found);
  ReleaseName(def);
}

void TGlobalFuncHandler::RenameFunction(TFunctionDef* def, const std::string& name) {
  if (std::find(Functions.begin(), Functions.end(), def) == Functions.end()) {
    def->Name = name;
    return;
  }
  ReleaseName(def);
  def->Name = name;
  ByName[name] = def;
}

void TGlobalFuncHandler::ReleaseName(const TFunctionDef* def) {
  auto entry = ByName.find(def->Name);
  if (entry == ByName.end() || entry->second != def) return;
  // Another registered definition of the name (one of the Global program, say) takes it back.
  auto latest = std::find_if(
      Functions.rbegin(), Functions.rend(),
      [def](const TFunctionDef* other) { return other != def && other->Name == def->Name; });
  if (latest != Functions.rend()) {
    entry->second = *latest;
  } else {
    ByName.erase(entry);
  }
}

TFunctionDef* TGlobalFuncHandler::FindUserFunction(const std::string& name) const {
  auto entry = ByName.find(name);
  return entry != ByName.end() ? entry->second : nullptr;
}

}  // namespace TolvoParser
