// Whole programs through the parser beside the same workload in Lua 5.4 and Perl. A peer that is
// not installed is skipped; its figure is the time its own script measures, start-up left out.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <list>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "builtins/Startup.h"
#include "interpreter/Parser.h"

using namespace TolvoParser;

namespace {

struct TReady {
  TReady() { InitInterpreter(); }
} ready;

// The debugger window as a run sees it while it is open and neither steps nor has breakpoints:
// every node then goes the full road and past the stop test, and none stops.
class TOpenDebugger : public TDebugWindowLink {
 public:
  std::vector<TParserAtom*>* GetBreakpoints() override { return nullptr; }
};

// A fresh parser per run, so that arrays and texts start empty every time; the parse is a few
// microseconds beside the run and stays inside the figure. With debugger, the run has the
// debugger window attached. Empty when the run gave expected, else what went wrong.
std::string RunOnce(const char* program, const char* expected, TDebugWindowLink* debugger) {
  std::list<TVarEntryBase*> globals;
  TParser parser(&globals);
  parser.SetText(program);
  if (!parser.ParseText(nullptr, nullptr)) throw std::runtime_error(parser.ErrorText);
  parser.BindVariables();
  TCalcInfo info;
  info.SetDebugForm(debugger);
  TReturnValue value = parser.Calculate(&info);
  if (!info.Error && value.GetString() == expected) return {};
  return info.ErrorText + " / " + value.GetString();
}

void RunFresh(benchmark::State& state, const char* program, const char* expected) {
  for (auto _ : state) {
    const std::string failed = RunOnce(program, expected, nullptr);
    if (!failed.empty()) {
      state.SkipWithError(failed.c_str());
      return;
    }
  }
}

// The same on a thread of its own, as the application runs a program: a text copied anew on every
// pass there also costs what the thread's heap takes to give pages back and fault them in again.
void RunFreshOnWorker(benchmark::State& state, const char* program, const char* expected,
                      TDebugWindowLink* debugger) {
  for (auto _ : state) {
    std::string failed;
    std::thread worker([&] { failed = RunOnce(program, expected, debugger); });
    worker.join();
    if (!failed.empty()) {
      state.SkipWithError(failed.c_str());
      return;
    }
  }
}

// Runs a peer's script, which prints the seconds its workload took on its last line; the figure is
// that time, set as the iteration's manual time.
void RunPeer(benchmark::State& state, const std::string& command) {
  for (auto _ : state) {
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) {
      state.SkipWithError("peer not started");
      return;
    }
    char line[256];
    double seconds = -1;
    while (std::fgets(line, sizeof line, pipe) != nullptr) std::sscanf(line, "%lf", &seconds);
    if (pclose(pipe) != 0 || seconds < 0) {
      state.SkipWithError("peer not installed or failed");
      return;
    }
    state.SetIterationTime(seconds);
  }
}

std::string Lua(const std::string& body) {
  return "lua5.4 -e 'local c = os.clock() " + body + " print(os.clock() - c)'";
}
std::string Perl(const std::string& body) {
  return "perl -MTime::HiRes=clock -e 'my $c = clock(); " + body + " print clock() - $c, \"\\n\";'";
}

// ---- a for loop on globals ----

void BM_ForLoop(benchmark::State& state) {
  RunFresh(state, "s = 0, for(i = 0; i < 1e7; i += 1; s += i), s", "49999995000000");
}
BENCHMARK(BM_ForLoop)->Unit(benchmark::kMillisecond);

void BM_ForLoopLua(benchmark::State& state) {
  RunPeer(state, Lua("s = 0 i = 0 while i < 1e7 do s = s + i i = i + 1 end"));
}
BENCHMARK(BM_ForLoopLua)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ForLoopPerl(benchmark::State& state) {
  RunPeer(state, Perl("my $s = 0; for (my $i = 0; $i < 1e7; $i += 1) { $s += $i }"));
}
BENCHMARK(BM_ForLoopPerl)->Unit(benchmark::kMillisecond)->UseManualTime();

// ---- recursive user function ----

void BM_Fib27(benchmark::State& state) {
  RunFresh(state, "define(fib(n); if(n < 2; n; fib(n - 1) + fib(n - 2))), fib(27)", "196418");
}
BENCHMARK(BM_Fib27)->Unit(benchmark::kMillisecond);

void BM_Fib27Lua(benchmark::State& state) {
  RunPeer(state, Lua("local function fib(n) if n < 2 then return n end "
                     "return fib(n - 1) + fib(n - 2) end fib(27)"));
}
BENCHMARK(BM_Fib27Lua)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_Fib27Perl(benchmark::State& state) {
  RunPeer(state, Perl("sub fib { my $n = shift; $n < 2 ? $n : fib($n - 1) + fib($n - 2) } fib(27);"));
}
BENCHMARK(BM_Fib27Perl)->Unit(benchmark::kMillisecond)->UseManualTime();

// ---- fill then sum an array of 10^6 elements ----

void BM_ArrayFillSum(benchmark::State& state) {
  RunFresh(state,
           "for(i = 0; i < 1e6; i += 1; a[i] = i), s = 0, for(i = 0; i < 1e6; i += 1; s += a[i]), s",
           "499999500000");
}
BENCHMARK(BM_ArrayFillSum)->Unit(benchmark::kMillisecond);

void BM_ArrayFillSumLua(benchmark::State& state) {
  // Lua's own form: a local table indexed from 1, so the elements lie in its array part.
  RunPeer(state, Lua("local a = {} for i = 1, 1e6 do a[i] = i - 1 end "
                     "local s = 0 for i = 1, 1e6 do s = s + a[i] end"));
}
BENCHMARK(BM_ArrayFillSumLua)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ArrayFillSumPerl(benchmark::State& state) {
  RunPeer(state, Perl("my @a; for (my $i = 0; $i < 1e6; $i++) { $a[$i] = $i } "
                      "my $s = 0; for (my $i = 0; $i < 1e6; $i++) { $s += $a[$i] }"));
}
BENCHMARK(BM_ArrayFillSumPerl)->Unit(benchmark::kMillisecond)->UseManualTime();

// ---- appending to a text ----

void BM_TextAppend(benchmark::State& state) {
  RunFresh(state, "t = '', for(i = 0; i < 1e5; i += 1; t += 'ab'), length(t)", "200000");
}
BENCHMARK(BM_TextAppend)->Unit(benchmark::kMillisecond);

// 10^6 appends of a piece that leaves the text's number to be read on (a digit, a blank and a
// digit) beside one that settles it at once: all linear, within a small factor of each other.
void BM_TextAppendPiece(benchmark::State& state, const char* piece, const char* length) {
  const std::string program =
      std::string("t = '', for(i = 0; i < 1e6; i += 1; t += '") + piece + "'), length(t)";
  RunFresh(state, program.c_str(), length);
}
BENCHMARK_CAPTURE(BM_TextAppendPiece, letter, "x", "1000000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TextAppendPiece, digit, "1", "1000000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TextAppendPiece, blank_digit, " 1", "2000000")->Unit(benchmark::kMillisecond);

// The other roads by which a text grows at its end, 10^5 appends each (3 * 10^4 numbers of a
// line): an assignment of the text and a digit, joined by + or by concat, a line of numbers as a
// logging program builds it, and += and the assignment with the debugger window attached. Each
// keeps the text's number up as += does; on a worker thread, wall time.
void BM_TextAppendRoad(benchmark::State& state, const char* program, const char* length,
                       bool debugger) {
  TOpenDebugger open;
  RunFreshOnWorker(state, program, length, debugger ? &open : nullptr);
}
BENCHMARK_CAPTURE(BM_TextAppendRoad, assign_plus,
                  "t = '', for(i = 0; i < 1e5; i += 1; t = t + '1'), length(t)", "100000", false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_TextAppendRoad, assign_concat,
                  "t = '', for(i = 0; i < 1e5; i += 1; t = concat(t; '1')), length(t)", "100000",
                  false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_TextAppendRoad, line_of_numbers,
                  "t = '', for(i = 0; i < 3e4; i += 1; t = t + str(i; 1; 0) + ' '), length(t)",
                  "179960", false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_TextAppendRoad, plus_eq_debugger,
                  "t = '', for(i = 0; i < 1e5; i += 1; t += '1'), length(t)", "100000", true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_TextAppendRoad, assign_plus_debugger,
                  "t = '', for(i = 0; i < 1e5; i += 1; t = t + '1'), length(t)", "100000", true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_TextAppendLua(benchmark::State& state) {
  RunPeer(state, Lua("local t = \"\" for i = 1, 1e5 do t = t .. \"ab\" end"));
}
BENCHMARK(BM_TextAppendLua)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_TextAppendPerl(benchmark::State& state) {
  RunPeer(state, Perl("my $t = \"\"; for (my $i = 0; $i < 1e5; $i++) { $t .= \"ab\" }"));
}
BENCHMARK(BM_TextAppendPerl)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
