// Calls of user functions: runaway recursions that pass a number, a 1 MB text or an 8 MB array on,
// or make a new one on every level, and many calls with a 1 kB text. The recursions run on a
// worker-sized stack under the default memory budget, as a slip in a user's program would; each
// reports the peak of the process's resident memory during the run (peak_MiB), and its message as
// label. A runaway recursion must end within a second, under 1 GiB.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <list>
#include <algorithm>
#include <string>

#include "builtins/Startup.h"
#include "interpreter/Parser.h"
#include "platform/Memorybudget.h"
#include "platform/Thread.h"

using namespace TolvoParser;

namespace {

struct TReady {
  TReady() { InitInterpreter(); }
} ready;

constexpr size_t kWorkerStack = size_t{512} << 20;

// The peak resident memory is counted again from now on.
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

double PeakMemoryMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

struct TRunResult {
  std::string Text;
  bool Error = false;
};

TRunResult RunOnWorker(const char* program) {
  TRunResult out;
  platform::LargeStackThread worker(kWorkerStack, [&] {
    std::list<TVarEntryBase*> globals;
    TParser parser(&globals);
    parser.SetText(program);
    if (!parser.ParseText(nullptr, nullptr)) {
      out = {"Parse error: " + parser.ErrorText, true};
      return;
    }
    parser.BindVariables();
    TCalcInfo info;
    TReturnValue value = parser.Calculate(&info);
    out.Error = info.Error;
    out.Text = info.Error ? info.ErrorText : value.GetString();
  });
  worker.Resume();
  worker.Join();
  return out;
}

// A recursion without end: it must stop at the recursion guard or at the budget, and fast.
void RunRunaway(benchmark::State& state, const char* program) {
  double peak = 0;
  for (auto _ : state) {
    ResetPeakMemory();
    const TRunResult result = RunOnWorker(program);
    peak = std::max(peak, PeakMemoryMiB());
    if (!result.Error || result.Text.rfind("Parse error", 0) == 0) {
      state.SkipWithError(("unexpected end: " + result.Text).c_str());
      break;
    }
    state.SetLabel(result.Text);
  }
  state.counters["peak_MiB"] = peak;
}

void BM_RunawayRecursionNumber(benchmark::State& state) {
  RunRunaway(state, "define(f(a); f(a)), f(1)");
}
BENCHMARK(BM_RunawayRecursionNumber)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_RunawayRecursionText(benchmark::State& state) {
  RunRunaway(state, "define(f(a); f(a)), f(str(1; 1e6; 0))");
}
BENCHMARK(BM_RunawayRecursionText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_RunawayRecursionArray(benchmark::State& state) {
  RunRunaway(state, "define(f(v[]); f(v[])), a[999999] = 1, f(a[])");
}
BENCHMARK(BM_RunawayRecursionArray)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A copy of a global array, or a new text, on every level: each level keeps 8 MB or 1 MB aside.
void BM_RunawayRecursionCopiedArray(benchmark::State& state) {
  RunRunaway(state, "define(f(v[]); f($a[])), $a[999999] = 1, f($a[])");
}
BENCHMARK(BM_RunawayRecursionCopiedArray)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_RunawayRecursionNewText(benchmark::State& state) {
  RunRunaway(state, "define(f(a); f(a + '')), f(str(1; 1e6; 0))");
}
BENCHMARK(BM_RunawayRecursionNewText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// 10^5 calls, each passing a text of 1000 characters and taking its length or the text back.
void RunCalls(benchmark::State& state, const char* program, const char* expected) {
  for (auto _ : state) {
    const TRunResult result = RunOnWorker(program);
    if (result.Error || result.Text != expected) {
      state.SkipWithError(result.Text.c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}

void BM_CallsWithTextArgument(benchmark::State& state) {
  RunCalls(state,
           "t = str(1; 1000; 0), define(f(a); length(a)), s = 0, "
           "for(i = 0; i < 1e5; i += 1; s += f(t)), s",
           "100000000");
}
BENCHMARK(BM_CallsWithTextArgument)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CallsReturningTheirTextArgument(benchmark::State& state) {
  RunCalls(state,
           "t = str(1; 1000; 0), define(f(a); a), s = 0, "
           "for(i = 0; i < 1e5; i += 1; u = f(t)), length(u)",
           "1000");
}
BENCHMARK(BM_CallsReturningTheirTextArgument)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
