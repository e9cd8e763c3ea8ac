// The interpreter's short cuts (variables updated in place, leaves read without a call, calls
// without the heap) must give what the full road gives: the same values and messages, every
// debugger stop, and a break honoured wherever it lands.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "ParsedProgram.h"
#include "RunDoubles.h"
#include "platform/Convert.h"
#include "platform/WindowPort.h"

using namespace kxtest;
using platform::WindowId;
using platform::WindowPort;

namespace {

// breaknow() among the built-ins while it lives, so that bodies of definitions know it too.
struct TBreakNowBuiltin {
  std::unique_ptr<TFunctionCreatorBase> creator{
      MakeCreator<BreakNow>({.Name = "breaknow", .Description = ""})};
  TBreakNowBuiltin() { TParserBase::Builtins()[creator->Name] = creator.get(); }
  ~TBreakNowBuiltin() { TParserBase::Builtins().erase(creator->Name); }
};
struct TBreakingProgram : TBreakNowBuiltin, TParsedProgram {};

// The debugger's address bound to a receiver that notes each stop (the node's text and value) and
// lets the run go on at once.
struct StopRecorder {
  platform::RecordingReceiver receiver;
  std::vector<std::string> stops;
  StopRecorder() {
    receiver.SetReply([this](platform::WindowMessage& m) -> platform::LResult {
      if (m.message == UM_DEBUG_STOPPED) {
        auto* stop = reinterpret_cast<TDebugStopInfo*>(m.lParam);
        std::string text;
        stop->Atom->CodeText(text, 0, -1);
        stops.push_back(text + " -> " + stop->Value->GetString());
      }
      return 0;
    });
    WindowPort::Instance().Bind(WindowId::Debugger, &receiver);
  }
  ~StopRecorder() { WindowPort::Instance().Unbind(WindowId::Debugger, &receiver); }
};

enum class Watch { None, Attached, SingleStep, Breakpoint };

struct Outcome {
  std::string result;
  std::string variables;  // the named variables after the run
  std::vector<std::string> stops;
};

// Runs text once as asked; breakpoint (for Watch::Breakpoint) names the statement index of the
// root sequence whose right operand gets the breakpoint.
Outcome RunWatched(const std::string& text, const std::vector<std::string>& names, Watch watch) {
  TParsedProgram p;
  EXPECT_TRUE(p.Parse(text)) << p.Parser.ErrorText;
  StopRecorder recorder;
  FakeDebugger debugger;
  if (watch == Watch::Breakpoint) {
    // Every leaf of the program that reads the variable named first.
    for (const auto& record : p.Atoms) {
      auto* operand = dynamic_cast<TOperand*>(record.Atom);
      if (operand != nullptr && operand->Name == names.front()) {
        debugger.breakpoints.push_back(record.Atom);
      }
    }
    EXPECT_FALSE(debugger.breakpoints.empty());
  }
  if (watch != Watch::None) p.Info.SetDebugForm(&debugger);
  p.Info.SingleStep = watch == Watch::SingleStep;
  Outcome out;
  out.result = p.Run();
  for (const auto& name : names) {
    auto* entry = dynamic_cast<TVarEntry*>(p.Parser.Vars.FindVariable(name, VarScalar));
    out.variables += name + "=" + (entry != nullptr && entry->HasValue
                                       ? (entry->IsString ? "'" + entry->Text.str() + "'"
                                                          : platform::NumberToText(entry->Number))
                                       : "?") +
                     " ";
  }
  p.Info.SetDebugForm(nullptr);
  out.stops = recorder.stops;
  return out;
}

struct ProgramResult {
  const char* text;
  const char* result;
};

// Runs each program the given number of times on one parser; every run gives the result.
void ExpectResults(std::initializer_list<ProgramResult> cases, int runs) {
  for (const ProgramResult& c : cases) {
    SCOPED_TRACE(c.text);
    TParsedProgram p;
    ASSERT_TRUE(p.Parse(c.text)) << p.Parser.ErrorText;
    for (int run = 0; run < runs; ++run) EXPECT_EQ(p.Run(), c.result) << "run " << run;
  }
}

}  // namespace

// Each program runs four ways: alone, with a debugger attached but idle, single-stepped and with
// breakpoints on every read of its first variable. All four give the same value and variables;
// the single-stepped run stops after every node the full road evaluates, in order.
TEST(FastPaths, DebuggerSeesEveryNodeAndChangesNoResult) {
  struct Case {
    const char* text;
    std::vector<std::string> names;
    const char* result;
    int stepStops;       // nodes the full road evaluates, counted by hand: one stop each
    int breakpointHits;  // reads of the first variable
    // The single-stepped run's last stop when the run ends with an error: where it happened.
    const char* lastStop = nullptr;
  } cases[] = {
      {"x = 1, x += 2, x", {"x"}, "3", 7, 2},
      {"t = 'a', t += 'b', t += t, t", {"t"}, "abab", 10, 4},
      {"s = 0, for(i = 0; i < 3; i += 1; s += i), s", {"s", "i"}, "3", 37, 4},
      {"n = 4, n *= 2 + n, n -= 1, n /= 2, n", {"n"}, "11.5", 15, 5},
      {"a = 3, b = a * a - a / 2 + 1, b", {"a", "b"}, "8.5", 14, 3},
      {"define(f(n); if(n < 2; n; f(n - 1) + f(n - 2))), f(4)", {"n"}, "3", 81, 22},
      {"t = 5, t += 'x', t += 1, t", {"t"}, "6", 10, 3},
      {"u = '12', u += '3', u * 2", {"u"}, "246", 9, 2},
      // Calls: a parameter named like a variable of the caller, recursion, an array parameter,
      // calls inside arguments, and an error deep in a recursion (the caller's n comes back).
      {"n = 7, define(f(n); if(n < 2; n; f(n - 1) + f(n - 2))), f(3) + n", {"n"}, "9", 49, 13},
      {"a[0] = 5, define(g(x[]; k); x[0] += k, x[0]), g(a[]; 2) + a[0]", {"k"}, "14", 18, 1},
      {"define(f(n); n * 2), f(f(3) + 1)", {"n"}, "14", 13, 2},
      {"n = 7, define(f(n); if(n < 2; n + m; f(n - 1))), f(2) + n", {"n"},
       "Error: Variable m has no value", 14, 4, "n -> 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Outcome plain = RunWatched(c.text, c.names, Watch::None);
    EXPECT_EQ(plain.result, c.result);
    EXPECT_TRUE(plain.stops.empty());
    for (Watch watch : {Watch::Attached, Watch::SingleStep, Watch::Breakpoint}) {
      SCOPED_TRACE(static_cast<int>(watch));
      const Outcome watched = RunWatched(c.text, c.names, watch);
      EXPECT_EQ(watched.result, plain.result);
      EXPECT_EQ(watched.variables, plain.variables);
      const size_t expected = watch == Watch::Attached     ? 0
                              : watch == Watch::SingleStep ? c.stepStops
                                                           : c.breakpointHits;
      EXPECT_EQ(watched.stops.size(), expected);
      if (watch == Watch::SingleStep && !watched.stops.empty()) {
        if (c.lastStop != nullptr) {
          EXPECT_EQ(watched.stops.back(), c.lastStop);
        } else {
          // The root is evaluated last.
          EXPECT_EQ(watched.stops.back().substr(watched.stops.back().rfind(" -> ") + 4),
                    plain.result);
        }
      }
    }
  }
}

// A break that lands while the right side of an update is evaluated stores nothing, and the run
// ends as broken, in loops and calls as on their own.
TEST(FastPaths, BreakLandingInsideAnUpdateStoresNothing) {
  struct Case {
    const char* text;
    const char* name;
    const char* value;  // of name after the run
    const char* error;
  } cases[] = {
      {"x = 1, x += breaknow(), x += 5", "x", "1", "Breaked"},
      {"x = 1, x *= breaknow()", "x", "1", "Breaked"},
      {"t = 'a', t += breaknow() + 'b', t += 'c'", "t", "'a'", "Breaked"},
      {"x = 1, x = breaknow()", "x", "1", "Breaked"},
      {"s = 0, for(i = 0; i < 10; i += 1; s += if(i == 3; breaknow(); i))", "s", "3", "Stopped"},
      {"s = 0, for(i = 0; i < 10; i += if(i == 2; breaknow(); 1); s += i)", "i", "2", "Stopped"},
      {"define(f(n); n + breaknow()), y = 1, y += f(2)", "y", "1", "Breaked"},
      {"define(f(n); n), y = 1, y += f(breaknow())", "y", "1", "Breaked"},
      // Deep in a recursion whose calls all read their arguments in place; every frame comes
      // back, so the caller's n is its own again.
      {"define(f(n); if(n < 1; breaknow(); f(n - 1) + 1)), y = 1, y = f(5)", "y", "1", "Breaked"},
      {"n = 3, define(f(n); if(n < 1; breaknow(); f(n - 1))), y = f(n)", "n", "3", "Breaked"},
      // The break comes with the first argument; the second is no longer read.
      {"define(g(a; b); a + b), y = 1, y += g(breaknow(); y)", "y", "1", "Breaked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TBreakingProgram p;
    ASSERT_TRUE(p.Parse(c.text)) << p.Parser.ErrorText;
    EXPECT_EQ(p.Run(), std::string("Error: ") + c.error);
    auto* entry = dynamic_cast<TVarEntry*>(p.Parser.Vars.FindVariable(c.name, VarScalar));
    ASSERT_NE(entry, nullptr);
    const std::string value = entry->IsString ? "'" + entry->Text.str() + "'"
                                              : platform::NumberToText(entry->Number);
    EXPECT_EQ(value, c.value);
  }
}

// Appending in place reads the text on the right before it grows, keeps the number a text reads
// as, and gives the new text as its value wherever that is used.
TEST(FastPaths, TextAppendedInPlace) {
  // Twice: the second run starts from what the first left.
  ExpectResults({
      {"t = 'ab', t += t, t += t, t", "abababab"},
      {"t = 'ab', t += t", "abab"},
      {"t = 'ab', u = (t += t) + '!', u", "abab!"},
      {"t = '', for(i = 0; i < 3; i += 1; t += 'xy')", "xyxyxy"},
      {"t = '', for(i = 0; i < 3; i += 1; t += 'xy'), t", "xyxyxy"},
      {"t = '1', t += '2', t += '.5', t * 2", "25"},
      {"t = ' 1', t += 'e', t += '2', t + 0", "100"},
      {"t = 'x1', t += '5', t + 0", "0"},
      {"t = '-', t += '4', t + 0", "-4"},
      {"n = 2, n += 'b', n += n, n", "2b2b"},
      {"t = 'q', if(1; t += 'r'; 0)", "qr"},
      {"t = 'q', while(length(t) < 4; t += 'r')", "qrrr"},
  }, 2);
}

// Calls keep their argument values apart from the callee's frame, also past the inline count, and
// every activation gets its own locals back.
TEST(FastPaths, CallsPassAndRestoreValues) {
  ExpectResults({
      {"define(f(a; b; c; d; e; g; h; k; m); a + m * 10 + e), f(1; 2; 3; 4; 5; 6; 7; 8; 9)", "96"},
      {"a[0] = 1, define(g(x[]; n); x[0] += n, n), g(a[]; 5), a[0]", "6"},
      {"define(h(s); s += 'x', s), t = 'ab', h(t) + t", "abxab"},
      {"define(r(n); if(n > 0; r(n - 1) + n; 0)), r(10)", "55"},
      {"define(q(n); v = n, if(n > 0; q(n - 1); 0), v), q(3)", "3"},
      {"define(p(n); n), x = 2, p(x += 3) + x", "10"},
  }, 1);
}

// Conditions, operands and arguments computed in place give what the operator nodes give, for
// every operator that may be computed so, and leave to the full road what it alone may do: texts,
// variables without a value, assignments.
TEST(FastPaths, OperatorsOfLeavesReadInPlace) {
  ExpectResults({
      {"a = 6, b = 4, if(a > b; 1; 2) + if(a < b; 10; 20) + if(a >= 6; 100; 200)", "121"},
      {"a = 6, b = 4, if(a <= b; 1; 2) + if(a == 6; 10; 20) + if(a != b; 100; 200)", "112"},
      {"a = 6, b = 0, if(a & b; 1; 2) + if(a | b; 10; 20)", "12"},
      {"a = 6, b = 4, (a + b) * (a - b) + (a / b) ^ (b - 2)", "22.25"},
      {"define(f(x); x), a = 2, f(a ^ 3) + f(a * 5) + f(a / 4) + f(a - 7)", "13.5"},
      // Conditions are whole numbers of 32 bits: a half, 2^32 and NaN are all false.
      {"if(0.5; 1; 2) + if(2 ^ 32; 10; 20) + if(0 / 0; 100; 200)", "222"},
      {"t = '4', define(f(x); x), if(t < 5; 1; 2) + f(t + 1) + f(t)", "10"},
      {"define(f(s); s), t = 'ab', f(t)", "ab"},
      {"x = 1, if(x = 5; x; -1) + x", "10"},
      {"define(f(n); n), f(zz)", "Error: Variable zz has no value"},
      {"define(f(n); n), f(zz + 1)", "Error: Variable zz has no value"},
      {"if(zz < 1; 1; 2)", "Error: Variable zz has no value"},
      {"n = 7, define(f(n); n * 2), f(3) + n", "13"},
      // Loop conditions are compared with 0 as they are: a half goes on.
      {"i = 0, while(0.5 - i; i += 0.5), i", "0.5"},
      {"n = 0, while(n < 5 & n != 3; n += 1), n", "3"},
      {"s = 0, for(i = 0; i - 4; i += 1; s += i), s", "6"},
      {"for(i = 0; i < zz; i += 1; 0)", "Error: Variable zz has no value"},
  }, 2);
}
