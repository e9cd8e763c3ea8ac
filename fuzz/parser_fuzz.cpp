// Parses a program, writes it back, and parses what was written: the written text must parse to
// the same program (sequences standing in sequences merged, see MergeSequences), that text must
// write back unchanged, a copy of the tree must write the same text, and a program that only
// calculates must give the same value from both texts.
#include <sanitizer/allocator_interface.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "builtins/Basefuncs.h"
#include "builtins/Startup.h"
#include "interpreter/Parser.h"
#include "interpreter/Sequence.h"
#include "platform/Thread.h"

using namespace TolvoParser;

namespace {

// A run is broken off after this long or once the allocations have grown this much: a fuzzed
// loop may never end, and doubling a text takes all memory in a few dozen steps. A broken run's
// value is not compared.
constexpr std::chrono::milliseconds kRunTime{40};
constexpr size_t kRunBytes = size_t{256} << 20;
// The worker's own stack is far larger; a small one reaches the recursion guard sooner.
constexpr size_t kRunStack = size_t{32} << 20;

[[noreturn]] void Fail(const char* what, std::string_view text, std::string_view written) {
  std::fprintf(stderr, "%s\n--- program\n%.*s\n--- written\n%.*s\n", what,
               static_cast<int>(text.size()), text.data(), static_cast<int>(written.size()),
               written.data());
  std::abort();
}

std::string Written(const TParserBase& parser) {
  std::string text;
  if (parser.RootAtom != nullptr) parser.RootAtom->CodeText(text, 0, -1);
  return text;
}

// One rule for every place a sequence can stand (the program, an argument, a loop body, a branch,
// an index, a definition's body): a sequence that is a statement of another sequence and has no
// comments of its own is written without brackets, so its statements read back as statements of
// the outer sequence. The visual editor relies on that merge (a sequence dropped onto a statement
// becomes part of its parent when the page is rewritten), and the written layout is what stored
// files hold, so the merge is the expected reading: the tree is compared with its text once every
// such sequence has been merged into its parent, innermost first.
void MergeSequences(TAtomHierarchy* node) {
  for (TAtomHierarchy* child : node->Children) {
    if (child != nullptr) MergeSequences(child);
  }
  auto* sequence = dynamic_cast<TNewSep*>(node->Atom);
  if (sequence == nullptr) return;
  std::vector<TParserAtom*> statements;
  std::vector<TNewSep*> merged;
  for (int i = 0; i < sequence->Count; ++i) {
    auto* inner = dynamic_cast<TNewSep*>(sequence->Args[i]);
    if (inner == nullptr || inner->HasComments()) {
      statements.push_back(sequence->Args[i]);
      continue;
    }
    statements.insert(statements.end(), inner->Args.begin(), inner->Args.begin() + inner->Count);
    merged.push_back(inner);
  }
  if (merged.empty()) return;
  sequence->SetArgs(std::span<TParserAtom* const>(statements));
  for (TNewSep* inner : merged) {
    inner->SetArgs(std::span<TParserAtom* const>());  // its statements now belong to sequence
    delete inner;
  }
}

// The text the written program must read back as: the tree's with its sequences merged.
std::string MergedText(TParserAtom* root) {
  std::list<TVarEntryBase*> globals;
  TParser copy(&globals);
  copy.SetRootAtom(root->Clone(copy.FuncHandler));
  std::unique_ptr<TAtomHierarchy> tree(copy.BuildHierarchy());
  MergeSequences(tree.get());
  return Written(copy);
}

// Whether every built-in the tree calls only calculates: no files, processes, windows, clock,
// chance or waiting, so that two runs must agree.
bool OnlyCalculates(TAtomHierarchy* node) {
  if (auto* function = dynamic_cast<TFunction*>(node->Atom)) {
    const TFunctionCreatorBase* creator = function->Creator;
    if (creator != nullptr && creator->Category != nullptr) {
      const char* c = creator->Category;
      const std::string_view name = creator->Name;
      if (c != CategoryMath && c != CategoryProgram && c != CategoryArray && c != CategoryString) {
        return false;
      }
      if (name == "random" || name == "sleep") return false;
    }
  }
  for (TAtomHierarchy* child : node->Children) {
    if (child != nullptr && !OnlyCalculates(child)) return false;
  }
  return true;
}

// The run's value as text ("Error: ..." after an error), or nothing when the run was broken off.
std::optional<std::string> RunBounded(TParser& parser) {
  TCalcInfo info;
  std::string result;
  const size_t start = __sanitizer_get_current_allocated_bytes();
  platform::LargeStackThread worker(kRunStack, [&] {
    parser.BindVariables();
    info.ResetRun();
    TReturnValue value = parser.Calculate(&info);
    result = info.Error ? "Error: " + info.ErrorText : value.GetString();
  });
  worker.Resume();
  bool broken = false;
  const auto deadline = std::chrono::steady_clock::now() + kRunTime;
  while (!worker.WaitFor(1)) {
    if (!broken && (std::chrono::steady_clock::now() > deadline ||
                    __sanitizer_get_current_allocated_bytes() > start + kRunBytes)) {
      info.RequestBreak();
      broken = true;
    }
  }
  worker.Join();
  if (broken) return std::nullopt;
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitInterpreter();
  std::atexit(FreeInterpreter);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::list<TVarEntryBase*> globals;
  TParser first(&globals);
  first.SetText(text);
  if (!first.ParseText(nullptr, nullptr)) return 0;
  const std::string written = Written(first);

  std::list<TVarEntryBase*> againGlobals;
  TParser again(&againGlobals);
  again.SetText(written);
  if (!again.ParseText(nullptr, nullptr)) Fail(again.ErrorText.c_str(), text, written);
  const std::string rewritten = Written(again);
  if (rewritten != written) {
    if (rewritten != MergedText(first.RootAtom)) {
      Fail("written text writes back otherwise", text, rewritten);
    }
    std::list<TVarEntryBase*> thirdGlobals;
    TParser third(&thirdGlobals);
    third.SetText(rewritten);
    if (!third.ParseText(nullptr, nullptr)) Fail(third.ErrorText.c_str(), text, rewritten);
    if (Written(third) != rewritten) {
      Fail("merged text writes back otherwise", text, Written(third));
    }
  }

  {
    std::list<TVarEntryBase*> copyGlobals;
    TParser copy(&copyGlobals);
    if (first.RootAtom != nullptr) {
      copy.SetRootAtom(first.RootAtom->Clone(copy.FuncHandler));
    }
    if (Written(copy) != written) Fail("copy writes otherwise", text, Written(copy));
  }

  std::unique_ptr<TAtomHierarchy> tree(first.BuildHierarchy());
  if (tree == nullptr || !OnlyCalculates(tree.get())) return 0;
  const std::optional<std::string> value = RunBounded(first);
  if (!value) return 0;
  const std::optional<std::string> valueAgain = RunBounded(again);
  if (valueAgain && *valueAgain != *value) {
    Fail(("value " + *value + " became " + *valueAgain).c_str(), text, written);
  }
  return 0;
}
