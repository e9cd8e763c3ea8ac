// Cost of the interpreter's inner evaluation path.
#include <benchmark/benchmark.h>

#include "../tests/interpreter/TreeBuilder.h"

using namespace kxtest;

// What every node of every run pays: two flag tests and a null test with no debugger attached.
static void BM_EvaluateAtomTrivial(benchmark::State& state) {
  TConstOperand one(1.0, TConstOperand::kDecimal);
  TCalcInfo info;
  TReturnValue value;
  for (auto _ : state) {
    EvaluateAtom(&one, &info, &value);
    benchmark::DoNotOptimize(value.Number);
  }
}
BENCHMARK(BM_EvaluateAtomTrivial);

static void BM_EvaluateAPlusBTimesC(benchmark::State& state) {
  Program p(Seq({Op('=', Var("a"), Num(1)), Op('=', Var("b"), Num(2)), Op('=', Var("c"), Num(3)),
                 Op('+', Var("a"), Op('*', Var("b"), Var("c")))}));
  p.Run();
  TParserAtom* expression = static_cast<TFunction*>(p.Root)->Args[3];
  TReturnValue value;
  for (auto _ : state) {
    EvaluateAtom(expression, &p.Info, &value);
    benchmark::DoNotOptimize(value.Number);
  }
}
BENCHMARK(BM_EvaluateAPlusBTimesC);

// A loop of 10^6 steps whose condition and body are nodes: i < 1e6, then s += i, i += 1.
static void BM_LoopBodyMillionSteps(benchmark::State& state) {
  Program p(Seq({Op('=', Var("s"), Num(0)), Op('=', Var("i"), Num(0)),
                 Op('<', Var("i"), Num(1e6)),
                 Seq({Op('p', Var("s"), Var("i")), Op('p', Var("i"), Num(1))})}));
  auto* root = static_cast<TFunction*>(p.Root);
  TParserAtom* condition = root->Args[2];
  TParserAtom* body = root->Args[3];
  TReturnValue value;
  for (auto _ : state) {
    p.Run();
    for (;;) {
      EvaluateAtom(condition, &p.Info, &value);
      if (value.Number == 0) break;
      EvaluateAtom(body, &p.Info, &value);
    }
    benchmark::DoNotOptimize(p.Scalar("s")->Number);
  }
}
BENCHMARK(BM_LoopBodyMillionSteps)->Unit(benchmark::kMillisecond);
