/*
 * Tests the nodes of the expression tree without the parser: trees are put together by the helpers
 * Op, Seq, Var, Arr, Num and Str. To test evaluation, a Program runs the tree, after which its
 * Info holds any error and its variables can be looked at. To test writing, Code turns a tree back
 * into source text, where brackets, quotes, comments and line breaks must keep its meaning. The
 * remaining tests cover copying of nodes and comments, the creators that describe built-in
 * functions, and the operator table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/Convert.h"
#include "RunDoubles.h"
#include "TreeBuilder.h"

using namespace kxtest;

namespace {

// An error hides the value. Texts get quotes and numbers do not, so a table can tell the text '5'
// from the number 5.
std::string ResultLine(const TReturnValue& v, const TCalcInfo& info) {
  if (info.Error) return "Error: " + info.ErrorText;
  return v.IsString ? "'" + v.Text.str() + "'" : v.GetString();
}

std::string Eval(TParserAtom* root) {
  Program p(root);
  TReturnValue v = p.Run();
  // Info is filled by the run, so it may be read only after Run has returned.
  return ResultLine(v, p.Info);
}

}  // namespace

TEST(Operators, EvaluateTable) {
  struct Case {
    const char* what;
    TParserAtom* tree;
    const char* expected;
  };
  // For & and | a number is first cut to a 32-bit integer and then taken as true or false: 0.5
  // becomes 0, -1.5 becomes -1 and counts as true, and 4294967296 has 32 zero bits at its end and
  // counts as 0. Storing a[2] makes three elements, so reading a[3] fails, yet a[0] of an array
  // without elements reads as 0. An index is cut toward zero: a[2.9] is a[2] with 7 and a[-0.5] is
  // a[0] with 0.
  Case cases[] = {
      {"texts compare as numbers", Op('e', Str("abc"), Str("xyz")), "1"},
      {"'10' > '9'", Op('>', Str("10"), Str("9")), "1"},
      {"two texts concatenate", Op('+', Str("a"), Str("b")), "'ab'"},
      {"text beside number adds", Op('+', Str("2"), Num(3)), "5"},
      {"'abc' + 1", Op('+', Str("abc"), Num(1)), "1"},
      {"1/0", Op('/', Num(1), Num(0)), "+INF"},
      {"-1/0", Op('/', Num(-1), Num(0)), "-INF"},
      {"0.5 & 1 truncates", Op('&', Num(0.5), Num(1)), "0"},
      {"-0.5 | 0", Op('|', Num(-0.5), Num(0)), "0"},
      {"2 & 3 is logical", Op('&', Num(2), Num(3)), "1"},
      {"2^32 counts as 0", Op('&', Num(4294967296.0), Num(1)), "0"},
      {"-1.5 counts as nonzero", Op('|', Num(-1.5), Num(0)), "1"},
      {"(2^3)^2", Op('^', Op('^', Num(2), Num(3)), Num(2)), "64"},
      {"priorities by tree", Op('+', Num(1), Op('*', Num(2), Num(3))), "7"},
      {"<= and >=", Op('+', Op('l', Num(2), Num(2)), Op('g', Num(1), Num(2))), "1"},
      {"!=", Op('u', Num(1), Num(2)), "1"},
      {"a = 5", Op('=', Var("a"), Num(5)), "5"},
      {"s = 'x'", Op('=', Var("s"), Str("x")), "'x'"},
      {"a += 'x' appends to the number text",
       Seq({Op('=', Var("a"), Num(5)), Op('p', Var("a"), Str("x")), Var("a")}), "'5x'"},
      {"a -= 'x' counts the text as 0",
       Seq({Op('=', Var("a"), Num(5)), Op('m', Var("a"), Str("x")), Var("a")}), "5"},
      {"s += 1 on a text adds",
       Seq({Op('=', Var("s"), Str("12")), Op('p', Var("s"), Num(1)), Var("s")}), "13"},
      {"*= and /=",
       Seq({Op('=', Var("a"), Num(6)), Op('t', Var("a"), Num(2)), Op('d', Var("a"), Num(4))}), "3"},
      {"a = (b = 3) stores both",
       Seq({Op('=', Var("a"), Op('=', Var("b"), Num(3))), Op('+', Var("a"), Var("b"))}), "6"},
      {"negative index store fails", Op('=', Arr("a", Num(-1)), Num(1)),
       "Error: = operator: error setting a value (maybe negative array index)"},
      {"negative index text store fails", Op('=', Arr("a", Num(-1)), Str("x")),
       "Error: = operator: error setting a value (maybe negative array index)"},
      {"store at the element limit fails", Op('=', Arr("a", Num(134217728)), Num(1)),
       "Error: = operator: error setting a value (maybe negative array index)"},
      {"constant left side", Op('=', Num(1), Num(2)), "Error: =: Left expression is constant"},
      {"constant left side of +=", Op('p', Num(1), Num(2)),
       "Error: +=: Left expression is constant"},
      {"unset variable", Op('+', Var("y"), Num(1)), "Error: Variable y has no value"},
      {"array read out of range",
       Seq({Op('=', Arr("a", Num(2)), Num(1)), Arr("a", Num(3))}),
       "Error: Illegal array element access in array a"},
      {"array read below zero",
       Seq({Op('=', Arr("a", Num(2)), Num(1)), Arr("a", Num(-1))}),
       "Error: Illegal array element access in array a"},
      {"element 0 of an empty array", Arr("a", Num(0)), "0"},
      {"index truncates toward zero",
       Seq({Op('=', Arr("a", Num(2)), Num(7)), Op('+', Arr("a", Num(2.9)), Arr("a", Num(-0.5)))}),
       "7"},
      {"text stored into an element",
       Seq({Op('=', Arr("a", Num(1)), Str("12ab")), Arr("a", Num(1))}), "12"},
      {"sequence value is the last", Seq({Num(1), Num(2), Num(3)}), "3"},
      {"negate of a text", Neg(Str("7"), "negate"), "-7"},
      {"nul", Nul(), "0"},
  };
  // The label is printed with a failure, and EXPECT lets the remaining rows run.
  for (auto& c : cases) EXPECT_EQ(Eval(c.tree), c.expected) << c.what;
}

TEST(Operators, NaNComparisons) {
  // Packs two answers into one number: ten times x == x plus x != x. Only 0 and 1 together give 1;
  // were a NaN equal to itself, the sum would be 10 or 11.
  Program p(Seq({Op('=', Var("x"), Op('/', Num(0), Num(0))),
                 Op('+', Op('*', Op('e', Var("x"), Var("x")), Num(10)), Op('u', Var("x"), Var("x")))}));
  EXPECT_EQ(p.Run().Number, 1.0);  // x == x is 0, x != x is 1
}

TEST(Operators, CompoundAssignmentEvaluatesRightSideFirst) {
  // i = 0, a[0] = 10, a[1] = 20, then a[i] += (i = 1): the right side moves i before the left side
  // is read, so a[1] becomes 21 and a[0] stays.
  Program p(Seq({Op('=', Var("i"), Num(0)), Op('=', Arr("a", Num(0)), Num(10)),
                 Op('=', Arr("a", Num(1)), Num(20)),
                 Op('p', Arr("a", Var("i")), Op('=', Var("i"), Num(1)))}));
  TReturnValue v = p.Run();
  ASSERT_FALSE(p.Info.Error) << p.Info.ErrorText;
  EXPECT_EQ(v.Number, 21.0);
  // A left side read too early would have used i = 0 and changed this element to 11.
  EXPECT_EQ(p.Array("a")->GetAt(0), 10.0);
  EXPECT_EQ(p.Array("a")->GetAt(1), 21.0);
}

TEST(Operators, BothSidesOfAndOrAreEvaluated) {
  // Each left side alone decides the result; the right side's assignment must happen anyway.
  struct Case {
    char op;
    double left;
  } cases[] = {{'&', 0}, {'|', 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    // The last element reads y. If the right side were skipped, y would have no value and the run
    // would end in an error instead of 1.
    Program p(Seq({Op(c.op, Op('=', Var("x"), Num(c.left)), Op('=', Var("y"), Num(1))), Var("y")}));
    EXPECT_EQ(p.Run().Number, 1.0);
  }
}

TEST(Operators, BreakInRightSideOrIndexStoresNothing) {
  {
    // The break comes from inside the sum, below the assignment. The operator has to notice it
    // after its right side is evaluated and leave the old 1 in place.
    Program p(Seq({Op('=', Var("$v"), Num(1)), Op('=', Var("$v"), Op('+', new BreakNow, Num(1)))}));
    p.Run();
    EXPECT_EQ(p.Info.ErrorText, "Breaked");
    EXPECT_EQ(p.Scalar("$v")->Number, 1.0);
  }
  {
    // Here the break comes from the index. The element must keep 5, and a length still at 1 shows
    // that the array has not grown either.
    Program p(Seq({Op('=', Arr("a", Num(0)), Num(5)), Op('=', Arr("a", new BreakNow), Num(7))}));
    p.Run();
    EXPECT_EQ(p.Info.ErrorText, "Breaked");
    EXPECT_EQ(p.Array("a")->GetAt(0), 5.0);
    EXPECT_EQ(p.Array("a")->Length, 1);
  }
  {
    // The compound form must look for a break too, before it multiplies: x stays 2.
    Program p(Seq({Op('=', Var("x"), Num(2)), Op('t', Var("x"), new BreakNow)}));
    p.Run();
    EXPECT_EQ(p.Info.ErrorText, "Breaked");
    EXPECT_EQ(p.Scalar("x")->Number, 2.0);
  }
}

TEST(Sequence, BreakAndErrorEndTheSequence) {
  {
    Program p(Seq({new BreakNow, Op('=', Var("b"), Num(1)), Op('=', Var("c"), Num(1))}));
    p.Run();
    EXPECT_EQ(p.Info.ErrorText, "Breaked");
    // The variable's entry exists although its assignment was not reached, so HasValue, not the
    // pointer, tells whether it ran.
    EXPECT_FALSE(p.Scalar("b")->HasValue);
    EXPECT_FALSE(p.Scalar("c")->HasValue);
  }
  {
    // An error ends it with its own message even after a break was requested.
    Program p(Seq({Op('+', new BreakNow, Var("y")), Num(1)}));
    p.Run();
    EXPECT_TRUE(p.Info.Error);
  }
  {
    // An error stops the sequence like a break does, and its message must still be there at the
    // end.
    Program p(Seq({Var("y"), Op('=', Var("b"), Num(1))}));
    p.Run();
    EXPECT_EQ(p.Info.ErrorText, "Variable y has no value");
    EXPECT_FALSE(p.Scalar("b")->HasValue);
  }
}

TEST(CodeText, FewestBracketsThatKeepTheTree) {
  struct Case {
    TParserAtom* tree;
    const char* expected;
  };
  // Brackets follow from priority and side. A left operand of equal priority needs none, while a
  // right one does, since text is read from left to right: a - (b - c) would otherwise come back
  // as (a - b) - c. Because += ranks 5 and == ranks 4, "a == b += 1" needs no brackets but "a +=
  // (b == 1)" does. Hexadecimal and binary writing covers signed 32-bit values, so -16 is
  // 0xfffffff0, while 2147483648 falls back to decimal, as does -0.0, whose sign would be lost. A
  // variable named nul is quoted to tell it from the constant.
  Case cases[] = {
      {Op('-', Var("a"), Op('-', Var("b"), Var("c"))), "a - (b - c)"},
      {Op('-', Op('-', Var("a"), Var("b")), Var("c")), "a - b - c"},
      {Op('/', Var("a"), Op('*', Var("b"), Var("c"))), "a / (b * c)"},
      {Op('=', Var("a"), Op('=', Var("b"), Num(3))), "a = (b = 3)"},
      {Op('*', Op('+', Var("a"), Var("b")), Var("c")), "(a + b) * c"},
      {Op('+', Var("a"), Op('*', Var("b"), Var("c"))), "a + b * c"},
      {Op('+', Op('+', Var("a"), Var("b")), Var("c")), "a + b + c"},
      {Op('+', Var("a"), Op('+', Var("b"), Var("c"))), "a + (b + c)"},
      {Op('e', Var("a"), Op('p', Var("b"), Num(1))), "a == b += 1"},
      {Op('p', Var("a"), Op('e', Var("b"), Num(1))), "a += (b == 1)"},
      {Nul(), "nul"},
      {Neg(Var("x")), "-(x)"},
      {Neg(Var("x"), "negate"), "negate(x)"},
      {Neg(Op('+', Var("a"), Var("b")), "negate"), "negate(a + b)"},
      {Arr("a", Nul()), "a[nul]"},
      {Arr("a", nullptr), "a[]"},
      {Arr("a", Op('+', Var("i"), Num(1))), "a[i + 1]"},
      {Str("it's"), "'it''s'"},
      {Var("my var"), "\"my var\""},
      {Var("say \"hi\""), "\"say \"\"hi\"\"\""},
      {Var("nul"), "\"nul\""},
      {Var("a$b.c_1"), "a$b.c_1"},
      {Num(-16, TConstOperand::kHex), "0xfffffff0"},
      {Num(255.9, TConstOperand::kHex), "0xff"},
      {Num(0, TConstOperand::kBinary), "0b0"},
      {Num(-0.0, TConstOperand::kBinary), "-0"},
      {Num(-0.0, TConstOperand::kHex), "-0"},
      {Num(5, TConstOperand::kBinary), "0b101"},
      {Num(-2, TConstOperand::kBinary), "0b11111111111111111111111111111110"},
      {Num(2147483648.0, TConstOperand::kHex), "2147483648"},
      {Num(1.5e300), "1.5e+300"},
      {Num(0.00001), "1e-05"},
      {Num(1234.5), "1234.5"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(Code(c.tree), c.expected);
    // Code only reads the tree, so it is still the test's to delete.
    delete c.tree;
  }
}

TEST(CodeText, LiteralsReadBackAsTheSameValue) {
  // Values that short decimal text cannot carry: GetText has to write enough digits for the
  // reading to hit the very same double, since the comparison below is exact.
  for (double v : {0.1, 1.0 / 3, 1.23456789012345678e17, 2.0 / 3 * 1e-300, 123456789.123456789,
                   -9.87654321098765e-5}) {
    TConstOperand literal(v, TConstOperand::kDecimal);
    EXPECT_EQ(platform::TextToNumber(literal.GetText()), v) << literal.GetText();
  }
}

TEST(CodeText, CommentsAndIndentation) {
  TParserAtom* a = Var("a");
  Comment(a, {"x"}, {"1", "2"});
  std::string text;
  // Written at level 1, which is four blanks. The comment before stands on a line of its own, and
  // the two comments after share the line below the atom.
  a->CodeText(text, 1, -1);
  EXPECT_EQ(text, "/*x*/\n    a\n    /*1*//*2*/");
  delete a;

  EXPECT_EQ(IndentText(0), "");
  EXPECT_EQ(IndentText(3), std::string(12, ' '));

  TParserAtom* seq = Seq({Var("a"), Var("b"), Var("c")});
  // At the top level a sequence needs no brackets.
  EXPECT_EQ(Code(seq), "a,\nb,\nc");
  Comment(seq, {}, {"end"});
  // With a comment after it, the same sequence gets brackets; without them the comment would read
  // as belonging to c alone.
  EXPECT_EQ(Code(seq), "(\n    a,\n    b,\n    c\n)\n/*end*/");
  delete seq;

  // A sequence as an argument stands on lines of its own one level deeper.
  TParserAtom* call = Neg(Seq({Var("a"), Var("b")}), "negate");
  // The call's own brackets hold the sequence together, so no second pair is written.
  EXPECT_EQ(Code(call), "negate(\n    a,\n    b\n)");
  delete call;

  // A sequence as an operand is bracketed on lines of its own.
  TParserAtom* sum = Op('+', Seq({Var("a"), Var("b")}), Var("c"));
  // The text starts with a line feed because the bracketed block begins on a new line even as the
  // first operand. The operator then follows on the line after the closing bracket.
  EXPECT_EQ(Code(sum), "\n    (\n        a,\n        b\n    )\n + c");
  delete sum;

  // A sequence inside a sequence: no brackets, one level deeper.
  TParserAtom* nested = Seq({Var("a"), Seq({Var("b"), Var("c")})});
  // The blank line comes from two breaks: one after the comma and one that opens the inner
  // sequence.
  EXPECT_EQ(Code(nested), "a,\n\n    b,\n    c\n");
  delete nested;

  // An operator that carries a comment keeps its brackets.
  TParserAtom* op = Op('+', Var("a"), Var("b"));
  Comment(op, {"sum"}, {});
  // Without the comment this tree is written as plain "a + b". The brackets make the comment stand
  // for the whole sum instead of for a.
  EXPECT_EQ(Code(op), "/*sum*/\n(a + b)");
  delete op;
}

TEST(Comments, CopyKeepsTargetSideWhereSourceHasNone) {
  TParserAtom* source = Var("a");
  TParserAtom* target = Var("b");
  Comment(source, {"s"}, {});
  Comment(target, {"t1"}, {"t2"});
  // The source has a comment before but none after. So "s" takes the place of "t1", while "t2"
  // must survive, as an absent side is not copied as an empty one.
  source->CopyComments(target);
  ASSERT_NE(target->CommentsBefore, nullptr);
  EXPECT_EQ(target->CommentsBefore->at(0), "s");
  ASSERT_NE(target->CommentsAfter, nullptr);
  EXPECT_EQ(target->CommentsAfter->at(0), "t2");
  delete source;
  delete target;
}

// A built-in that keeps the base Evaluate and counts its Calc calls.
class Counting : public TFunction {
 public:
  // Shared by all objects of the class, so a test has to set it to zero before the run it counts.
  static inline int calls = 0;
  double Calc() override {
    ++calls;
    // ArgValues must have been filled by the base Evaluate before Calc is called. The third
    // argument takes no part in the result.
    return NumberOf(ArgValues[0]) + 10 * NumberOf(ArgValues[1]);
  }
  int NumArgs() override { return 3; }
};

TEST(Functions, BaseEvaluateCallsCalcEvenAfterAFailedArgument) {
  // The function keeps a pointer to its creator, so the creator must live longer than the
  // functions made from it.
  TFunctionCreator<Counting> creator("count", "a;b;c", nullptr, nullptr, nullptr, nullptr, nullptr,
                                     "Math");
  TFunction* f = creator.Create();
  // The variable b is given no value, so the middle one of three arguments fails.
  f->SetArgs({Num(1), Var("b"), Num(3)});
  Counting::calls = 0;
  Program p(f);
  p.Run();
  // Exactly one call: a failed argument neither prevents Calc nor makes it run again, so a Calc
  // must cope with arguments that did not evaluate.
  EXPECT_EQ(Counting::calls, 1);
  // The error of the argument must outlast the Calc call that follows it.
  EXPECT_EQ(p.Info.ErrorText, "Variable b has no value");
}

TEST(Functions, CloneIsDeepAndKeepsCreator) {
  TFunctionCreator<Counting> creator("count", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr);
  TFunction* f = creator.Create();
  f->SetArgs({Num(1), Var("b"), Arr("c", Num(2))});
  std::unique_ptr<TFunction> copy(static_cast<TFunction*>(f->Clone(nullptr)));
  // The creator is shared, not copied: both functions point to the one object above.
  EXPECT_EQ(copy->Creator, &creator);
  EXPECT_STREQ(copy->Name, "count");
  ASSERT_EQ(copy->Count, 3);
  for (int i = 0; i < 3; ++i) {
    // Different addresses but equal text below: the arguments were copied as nodes of their own,
    // not passed on as pointers.
    EXPECT_NE(copy->Args[i], f->Args[i]);
    std::string a, b;
    copy->Args[i]->CodeText(a, 0, -1);
    f->Args[i]->CodeText(b, 0, -1);
    EXPECT_EQ(a, b);
  }
  std::unique_ptr<TAtomHierarchy> tree(copy->BuildHierarchy());
  EXPECT_EQ(tree->Children.size(), 3u);
  EXPECT_EQ(tree->Children.back()->Children.size(), 1u);  // the array's index
  // The original goes first, while the copy and its hierarchy are released at the end of the test.
  // An argument shared between the two would be deleted twice.
  delete f;
}

TEST(Creators, FormatParamsAndArgNames) {
  struct Case {
    const char* prototype;
    std::vector<std::string> names;
    const char* params;
  };
  // Names are taken from the prototype between semicolons, and an " or " ends the part used: "a or
  // arr[]" names only a, and the two places left are empty. A prototype that begins with a
  // semicolon gets the letters a, b and c, as a missing one does. The parameter text repeats a
  // given prototype unchanged, so names and text may differ.
  Case cases[] = {
      {"a or arr[]", {"a", "", ""}, "(a or arr[])"},
      {"x;;y", {"x", "", "y"}, "(x;;y)"},
      {"file;data[];cols", {"file", "data[]", "cols"}, "(file;data[];cols)"},
      {"p", {"p", "", ""}, "(p)"},
      {";b or a;x;c", {"a", "b", "c"}, "(;b or a;x;c)"},
      {nullptr, {"a", "b", "c"}, "(a;b;c)"},
  };
  for (auto& c : cases) {
    TFunctionCreator<Counting> creator("f", c.prototype, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr);
    if (c.prototype == nullptr) {
      // Without a prototype the parameter text is built from the names, so the order of calls
      // matters: "()" before PrepareArgNames and "(a;b;c)" after it.
      EXPECT_EQ(creator.FormatParams(), "()");  // names not prepared yet
    }
    creator.PrepareArgNames();
    char** first = creator.ArgNames;
    creator.PrepareArgNames();  // a second time changes nothing
    // The same address shows that the second call kept the array instead of making a new one, so
    // pointers taken earlier stay good.
    EXPECT_EQ(creator.ArgNames, first);
    // Three places come from NumArgs of Counting, even where the prototype names a single
    // argument.
    ASSERT_EQ(creator.ArgCount, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(creator.ArgNames[i], c.names[i]) << c.params << " " << i;
    EXPECT_EQ(creator.FormatParams(), c.params);
  }
}

TEST(Operators, DescriptionsKindsAndPriorities) {
  struct Case {
    char code;
    const char* name;
    const char* description;
    int priority;
    bool assigns;
  };
  // A higher number binds tighter. Assignments rank 5, above the comparisons with 4 and below the
  // arithmetic operators, so a == b += 1 takes b += 1 as its right side.
  Case cases[] = {
      {'+', "+", "Add", 6, false},           {'-', "-", "Subtract", 6, false},
      {'*', "*", "Multiply", 7, false},      {'/', "/", "Divide", 7, false},
      {'^', "^", "Raise To Power", 8, false}, {'e', "==", "Is Equal To", 4, false},
      {'u', "!=", "Not Equal", 4, false},    {'<', "<", "Less Than", 4, false},
      {'>', ">", "Greater Than", 4, false},  {'l', "<=", "Less Or Equal", 4, false},
      {'g', ">=", "Greater Or Equal", 4, false}, {'&', "&", "And", 3, false},
      {'|', "|", "Or", 2, false},            {'=', "=", "Assignment", 5, true},
      {'p', "+=", "Add and Assign", 5, true}, {'m', "-=", "Subtract and Assign", 5, true},
      {'t', "*=", "Multiply and Assign", 5, true}, {'d', "/=", "Divide and Assign", 5, true},
  };
  for (auto& c : cases) {
    std::unique_ptr<TOpFunction> op(CreateOperator(c.code));
    ASSERT_NE(op, nullptr) << c.code;
    EXPECT_STREQ(op->Name, c.name);
    EXPECT_STREQ(op->GetDescription(), c.description);
    EXPECT_EQ(op->Priority, c.priority);
    // Only operators that store have argument kinds, so a null here marks an operator that just
    // computes.
    EXPECT_EQ(op->GetArgKinds() != nullptr, c.assigns);
  }
  // The comma has a priority but no operator node, so callers must be ready for null although
  // OperatorPriority knows the code. An unknown letter gives null as well, with priority -1.
  EXPECT_EQ(CreateOperator(','), nullptr);
  EXPECT_EQ(CreateOperator('x'), nullptr);
  EXPECT_EQ(OperatorPriority(','), 1);
  EXPECT_EQ(OperatorPriority('x'), -1);

  // Assignment accepts only a variable or element on the left, and marks it as a target.
  std::unique_ptr<TParserAtom> good(Op('=', Var("a"), Num(1)));
  std::unique_ptr<TParserAtom> bad(Op('=', Num(1), Num(1)));
  auto* g = static_cast<TFunction*>(good.get());
  // CheckArgs does more than answer: it also marks the left operand as a target, so it has to run
  // before the line below.
  EXPECT_TRUE(g->CheckArgs());
  EXPECT_TRUE(static_cast<TOperandBase*>(g->Args[0])->Target);
  // A constant on the left is refused here already, before any run. Evaluating such a tree without
  // this check ends in the error "Left expression is constant" of the first table.
  EXPECT_FALSE(static_cast<TFunction*>(bad.get())->CheckArgs());
}
