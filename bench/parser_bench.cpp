// The parse on every key stroke, a long loop and a recursive user function, through the parser.
#include <benchmark/benchmark.h>

#include <list>
#include <stdexcept>
#include <string>
#include <vector>

#include "builtins/Startup.h"
#include "interpreter/Parser.h"

using namespace TolvoParser;

namespace {

// A page as a user might write it: definitions (one in a hundred lines), calls, arrays, loops,
// texts and comments.
std::string GeneratedProgram(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    const std::string n = std::to_string(i);
    const std::string previous = std::to_string(i - 1);
    if (i % 100 == 0) {
      text += "define(f" + n + "(x; a[]); a[0] = x * 2 + " + n + ", if(x > 0; sqrt(x); -x))";
    } else {
      switch (i % 8) {
        case 0:
          text += "v" + n + " = f" + std::to_string(i - i % 100) + "(" + n + ".5; arr[])";
          break;
        case 1:
          text += "v" + n + " = v" + previous + " * 3 + mod(" + n + "; 7) /* note " + n + " */";
          break;
        case 2:
          text += "s" + n + " = 'text " + n + "' + str(" + n + "; 4; 2)";
          break;
        case 3:
          text += "for(i = 0; i < 10; i += 1; arr[i] = i ^ 2 - arr[i - 1])";
          break;
        case 4:
          text += "   $total += v" + std::to_string(i - 3) + " * 0x1F - 1e-3";
          break;
        case 5:
          text += "if(v" + std::to_string(i - 4) + " >= 3 & s" + std::to_string(i - 3) +
                  " != 0; (1 + 2) * 3; -4)";
          break;
        case 6:
          text += "/* a comment line */ w = (v" + std::to_string(i - 5) + " - 1) / 2";
          break;
        default:
          text += "arr[" + n + "] = length(arr[]) + 0b101";
          break;
      }
    }
    text += i + 1 < lines ? ",\n" : "\n";
  }
  return text;
}

struct TReady {
  TReady() { InitInterpreter(); }
} ready;

// Short statements only: vN = vM * 3 + N.
std::string SimpleProgram(int lines) {
  std::string text = "v0 = 1";
  for (int i = 1; i < lines; ++i) {
    text +=
        ",\nv" + std::to_string(i) + " = v" + std::to_string(i - 1) + " * 3 + " + std::to_string(i);
  }
  return text;
}

// What the main window does on a key stroke: set the text (dropping the old tree) and parse it
// with both record lists.
void ParseOnKeyStroke(benchmark::State& state, const std::string& program) {
  std::list<TVarEntryBase*> globals;
  TParser parser(&globals);
  std::vector<TCodePosInfo> codes;
  std::vector<TAtomPosInfo> atoms;
  for (auto _ : state) {
    parser.SetText(program);
    if (!parser.ParseText(&codes, &atoms)) throw std::runtime_error(parser.ErrorText);
    benchmark::DoNotOptimize(codes.size());
  }
  state.counters["records"] = static_cast<double>(codes.size() + atoms.size());
}

void BM_ParseTenThousandLines(benchmark::State& state) {
  ParseOnKeyStroke(state, GeneratedProgram(10000));
}
BENCHMARK(BM_ParseTenThousandLines)->Unit(benchmark::kMillisecond);

void BM_ParseTenThousandSimpleLines(benchmark::State& state) {
  ParseOnKeyStroke(state, SimpleProgram(10000));
}
BENCHMARK(BM_ParseTenThousandSimpleLines)->Unit(benchmark::kMillisecond);

// Parses and binds once; every iteration is one calculation.
void RunProgram(benchmark::State& state, const char* program, const char* expected) {
  std::list<TVarEntryBase*> globals;
  TParser parser(&globals);
  parser.SetText(program);
  if (!parser.ParseText(nullptr, nullptr)) throw std::runtime_error(parser.ErrorText);
  parser.BindVariables();
  TCalcInfo info;
  for (auto _ : state) {
    info.ResetRun();
    TReturnValue value = parser.Calculate(&info);
    if (info.Error || value.GetString() != expected) throw std::runtime_error(info.ErrorText);
  }
}

void BM_ForLoopTenMillionSteps(benchmark::State& state) {
  RunProgram(state, "s = 0, for(i = 0; i < 1e7; i += 1; s += i), s", "49999995000000");
}
BENCHMARK(BM_ForLoopTenMillionSteps)->Unit(benchmark::kMillisecond);

void BM_RecursiveFib25(benchmark::State& state) {
  RunProgram(state, "define(fib(n); if(n < 2; n; fib(n - 1) + fib(n - 2))), fib(25)", "75025");
}
BENCHMARK(BM_RecursiveFib25)->Unit(benchmark::kMillisecond);

}  // namespace
