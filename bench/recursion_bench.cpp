// Calls of user functions: runaway recursions that pass a number, a 1 MB text or an 8 MB array on,
// or make a new one on every level (held by a saved frame, a global or an operator's temporary),
// a deep recursion that holds 80 MB of text, deep levels beside shallow calls, and many calls with
// a 1 kB text. Everything runs on a worker-sized stack under the default memory budget, as a
// user's program would; each runaway reports the peak of the process's resident memory during the
// run (peak_MiB), and its message as label. A runaway recursion must end within 0.3 s, under
// 1 GiB.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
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
  double CpuMs = 0;  // the worker's processor time, kernel time for its page faults included
};

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}

TRunResult RunOnWorker(const char* program) {
  TRunResult out;
  platform::LargeStackThread worker(kWorkerStack, [&] {
    const double start = ThreadCpuMs();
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
    out.CpuMs = ThreadCpuMs() - start;
  });
  worker.Resume();
  worker.Join();
  return out;
}

// A recursion without end: it must stop at the recursion guard or at the budget, and fast.
void RunRunaway(benchmark::State& state, const char* program) {
  double peak = 0, cpu = 0;
  for (auto _ : state) {
    ResetPeakMemory();
    const TRunResult result = RunOnWorker(program);
    peak = std::max(peak, PeakMemoryMiB());
    cpu += result.CpuMs;
    if (!result.Error || result.Text.rfind("Parse error", 0) == 0) {
      state.SkipWithError(("unexpected end: " + result.Text).c_str());
      break;
    }
    state.SetLabel(result.Text);
  }
  state.counters["peak_MiB"] = peak;
  state.counters["worker_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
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

// Texts that grow as the Fibonacci numbers do, which outgrow any bound within a few levels, and a
// new text of 100 MB on every level: within about 1 GiB, the first also within 2 s.
void BM_RunawayRecursionFastGrowingTexts(benchmark::State& state) {
  RunRunaway(state, "define(f(a; b); f(b; a + b)), f('x'; 'y')");
}
BENCHMARK(BM_RunawayRecursionFastGrowingTexts)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_RunawayRecursion100MBText(benchmark::State& state) {
  RunRunaway(
      state,
      "define(f(a); f(a + '')), s = str(1; 1e7; 0), f(s + s + s + s + s + s + s + s + s + s)");
}
BENCHMARK(BM_RunawayRecursion100MBText)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// Runaway recursions whose texts are shared with another value when a frame saves them: appended
// to, copied to a local or a global, passed twice, or an operator's temporary held over the call.
void BM_RunawayRecursionSharedWhenSaved(benchmark::State& state, const char* program) {
  RunRunaway(state, program);
}
#define RUNAWAY_ROW(name, program)                                               \
  BENCHMARK_CAPTURE(BM_RunawayRecursionSharedWhenSaved, name, program)           \
      ->Unit(benchmark::kMillisecond)                                            \
      ->UseRealTime()                                                            \
      ->Iterations(1)
RUNAWAY_ROW(AppendedText, "define(f(a); a += 'x', f(a)), f(str(1; 1e6; 0))");
RUNAWAY_ROW(LocalCopy, "define(f(a); b = a + 'x', f(b)), f(str(1; 1e6; 0))");
RUNAWAY_ROW(Temporary, "define(f(a); (a + 'x') + f(a)), f(str(1; 1e6; 0))");
RUNAWAY_ROW(PassedTwice, "define(f(a; b); f(a + ''; a)), f(str(1; 1e6; 0); 0)");
RUNAWAY_ROW(GlobalCopy, "define(f(a); $g = a, f(a + '')), f(str(1; 1e6; 0))");

// A legitimate recursion or many calls on the worker: it must end with the expected value.
void RunToEnd(benchmark::State& state, const char* program, const char* expected,
              int64_t callsPerRun) {
  double cpu = 0;
  for (auto _ : state) {
    const TRunResult result = RunOnWorker(program);
    if (result.Error || result.Text != expected) {
      state.SkipWithError(result.Text.c_str());
      break;
    }
    cpu += result.CpuMs;
  }
  state.SetItemsProcessed(state.iterations() * callsPerRun);
  state.counters["worker_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

// 10^4 levels, each with a text a character longer than its caller's: 80 MB of text held at the
// deepest point.
void BM_DeepRecursionGrowingText(benchmark::State& state) {
  RunToEnd(state, "define(g(n; t); if(n == 0; length(t); g(n - 1; t + 'x'))), g(10000; str(1; 3000; 0))",
           "13000", 10000);
}
BENCHMARK(BM_DeepRecursionGrowingText)->Unit(benchmark::kMillisecond)->UseRealTime();

// A deep level beside a shallow call: 10^5 nested calls of a small function, and fib 27's 635,621
// calls never more than 27 deep (items_per_second: calls). The thread is new on every run, as
// the worker is for every calculation: the stack below its kept top comes afresh each time.
void BM_DeepLevels(benchmark::State& state) {
  RunToEnd(state, "define(f(n); if(n > 0; f(n - 1); n)), f(1e5)", "0", 100000);
}
BENCHMARK(BM_DeepLevels)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShallowCallsFib27(benchmark::State& state) {
  RunToEnd(state, "define(fib(n); if(n < 2; n; fib(n - 1) + fib(n - 2))), fib(27)", "196418",
           635621);
}
BENCHMARK(BM_ShallowCallsFib27)->Unit(benchmark::kMillisecond)->UseRealTime();

// 10^5 calls, each passing a text of 1000 characters and taking its length or the text back.
void RunCalls(benchmark::State& state, const char* program, const char* expected) {
  RunToEnd(state, program, expected, 100000);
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
