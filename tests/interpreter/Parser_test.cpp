/*
 * Parses short programs and checks what comes of them: message and positions for refused texts,
 * records and tree for accepted ones, the text the tree writes back, and the value of a run.
 * TParsedProgram carries the plain cases: Parse sets the text and fills Codes and Atoms, and Run
 * then binds the variables, resets the run information and calculates. The CalculateTest fixture
 * drives two parsers of its own, which share one list of globals and one TCalcInfo that stays as
 * the last run left it until a test resets it. Pointers to nodes belong to the latest parse, so
 * they are fetched again after each new one. Deep texts are parsed or run on threads of a chosen
 * stack size, joined before their results are read.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "interpreter/Operands.h"
#include "interpreter/Operators.h"
#include "interpreter/Sequence.h"
#include "platform/Thread.h"
#include "tests/interpreter/ParsedProgram.h"

using namespace kxtest;

namespace {

// Not -1, because -1 is itself an expected error position, as for "(1" without its closing
// bracket.
constexpr int kAny = -2;

struct ErrorCase {
  std::string text;
  const char* message;
  int errorPos;    // kAny: not checked
  int currentPos;  // kAny: not checked
};

// Positions count from 0. Where a token is missing, ErrorPos can lie past the token found instead
// while CurrentPos stays before it: in "mod(1)" the ')' stands at 5, so the pair is 6 and 5. When
// the text ends before an expected closing bracket, ErrorPos is -1 and CurrentPos is the length,
// as 8 for "mod(1; 2".
TEST(ParseErrors, MessagesAndPositions) {
  // A name of 50 letters is refused as a whole: the error position is past its last letter and the
  // current position still at its start, 0.
  const std::string name50(50, 'n');
  const ErrorCase cases[] = {
      {"- -2", "Expression or identifier expected", 2, 1},  // one sign only
      {"-", "Expression or identifier expected", 1, 1},
      {"()", "Expression or identifier expected", 1, 1},
      {"a = 5,", "Expression or identifier expected", 6, 6},
      {"mod(;1)", "Expression or identifier expected", 4, 4},
      {"mod(1)", "';' expected", 6, 5},
      {"mod(1; 2; 3)", "')' expected", 9, 8},
      {"mod(1; 2", "')' expected", -1, 8},
      {"if(1;2)", "';' expected", 7, 6},
      {"sin /*x*/ (1)", "Unknown operator '('", 11, 10},
      {"5(1)", "Syntax error", 2, 2},
      {"'s'(1)", "Syntax error", 4, 4},
      {"5[1]", "Operator expected", 2, 2},
      {"a b", "Unknown operator 'b'", 3, 2},
      {"1 2", "Unknown operator '2'", 3, 2},
      {"a # b", "Unknown operator '#'", 3, 2},
      {"nul(1)", "Unknown function", 4, 4},
      {"foo(1)", "Unknown function", 4, 4},
      {"DEFINE(f(x); x)", "Unknown function", 9, 9},  // the built-in define, whose f is unknown
      {"1 + (2", "')' expected", -1, 6},
      {"1 +", "Expression or identifier expected", 3, 3},
      {"a * b +", "Unexpected end of expression", 7, 6},
      {"a * b + ", "Expression or identifier expected", 8, 8},
      {"a * b +=", "Expression or identifier expected", 8, 8},
      {"/* c */", "Expression or identifier expected", 7, 7},
      {"a /* b", "Comment not closed", -1, 2},
      {"1 + 2)", "End of expression expected", 5, 5},
      {"1+*2", "Expression or identifier expected", 2, 2},
      {"3+foo(2)", "Unknown function", 6, 6},
      {"a = 1; b = 2", "End of expression expected", 5, 5},
      {"a = b = 3", "Illegal operator", 9, 9},
      {"5 = 3", "Illegal operator", 5, 5},
      {"a[1", "']' expected", -1, 3},
      {"a[ ]", "Expression or identifier expected", 3, 3},
      {"\"abc", "Expression or identifier expected", -1, 0},
      {name50, "Expression or identifier expected", 50, 0},
      {"define(1; 2)", "Function name expected", 8, 7},
      {"define(; 1)", "Function identifier expected", 7, 7},
      {"define(f(1); 1)", "Variable identifier expected", 10, 9},
      {"define(f x)", "'(' expected", 10, 8},
      {"define(f(a[); 1)", "']' expected", 12, 10},
      {"define(f(a) 1)", "';' expected", 13, 10},
      {"define(f(a); a", "')' expected", -1, 14},
      {"define(f(a); a +)", "Expression or identifier expected", 16, 16},
      {"define(f(a[]); 1), f(5)", "Illegal argument", 22, 22},
  };
  // Each case gets a new parser, so no error or position can come from the case before.
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.text);
    TParsedProgram p;
    EXPECT_FALSE(p.Parse(c.text));
    EXPECT_TRUE(p.Parser.Error);
    // A refused text leaves no partial tree behind that could be calculated.
    EXPECT_EQ(p.Parser.RootAtom, nullptr);
    EXPECT_EQ(p.Parser.ErrorText, c.message);
    if (c.errorPos != kAny) {
      EXPECT_EQ(p.Parser.ErrorPos, c.errorPos);
    }
    if (c.currentPos != kAny) {
      EXPECT_EQ(p.Parser.CurrentPos, c.currentPos);
    }
  }
}

TEST(ParseErrors, NestingLimit) {
  struct Case {
    std::string open, inner, close;
  };
  // Brackets, call arguments, array indexes and signed brackets must each count one level. The
  // sign adds none of its own, so kMaxNesting repeats of "-(" still parse.
  const Case shapes[] = {{"(", "1", ")"}, {"abs(", "1", ")"}, {"a[", "0", "]"}, {"-(", "1", ")"}};
  for (const Case& shape : shapes) {
    SCOPED_TRACE(shape.open);
    // With "abs(" as the shape, nested(2) gives "abs(abs(1))".
    auto nested = [&](int levels) {
      std::string text;
      for (int i = 0; i < levels; ++i) text += shape.open;
      text += shape.inner;
      for (int i = 0; i < levels; ++i) text += shape.close;
      return text;
    };
    TParsedProgram p;
    // The limit is inclusive: exactly kMaxNesting levels parse and one more is refused, by the
    // same parser object.
    EXPECT_TRUE(p.Parse(nested(kMaxNesting))) << p.Parser.ErrorText;
    EXPECT_FALSE(p.Parse(nested(kMaxNesting + 1)));
    EXPECT_EQ(p.Parser.ErrorText, "Expression too deeply nested");
  }
}

// Reading a definition's body takes about twice the stack of a bracket: it counts two levels.
TEST(ParseErrors, NestedDefinitionsCountTwiceTowardsTheNestingLimit) {
  // nested(2) gives "define(f0(x); define(f1(x); x))". The numbered names keep the definitions
  // distinct, and the innermost body is the parameter x.
  auto nested = [](int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += "define(f" + std::to_string(i) + "(x); ";
    text += "x";
    return text + std::string(levels, ')');
  };
  TParsedProgram p;
  EXPECT_TRUE(p.Parse(nested(kMaxNesting / 2))) << p.Parser.ErrorText;
  // At two levels each, kMaxNesting / 2 + 1 definitions exceed the limit whether it is even or
  // odd: for a limit of 10 they count 12, for 11 also 12. The last count, kMaxNesting, would still
  // be accepted for plain brackets.
  for (int levels : {kMaxNesting / 2 + 1, 744, kMaxNesting}) {
    SCOPED_TRACE(levels);
    EXPECT_FALSE(p.Parse(nested(levels)));
    EXPECT_EQ(p.Parser.ErrorText, "Expression too deeply nested");
  }
}

// Whatever a level costs in this build, a parse on a small stack refuses the text before the
// stack runs out.
TEST(ParseErrors, NestingBeyondTheStackLeftIsRefused) {
  // Exactly the depth that the NestingLimit test accepts on an ordinary stack, so a refusal here
  // comes from the stack and not from the level count.
  const std::string brackets = std::string(kMaxNesting, '(') + "1" + std::string(kMaxNesting, ')');
  // Starts as true so that the check below fails if the thread's function never assigns it.
  bool parsed = true;
  std::string error;
  // The thread has only 32 KiB more than the reserve. The parser is used inside the function
  // because the stack that counts is that of the thread calling Parse.
  platform::LargeStackThread parser(kParseStackReserve + (32u << 10), [&] {
    TParsedProgram p;
    parsed = p.Parse(brackets);
    error = p.Parser.ErrorText;
  });
  parser.Resume();
  // The function writes to locals of this test by reference, so the thread must have ended before
  // they are read or go out of scope.
  parser.Join();
  EXPECT_FALSE(parsed);
  EXPECT_EQ(error, "Expression too deeply nested");
}

TEST(ParseErrors, TreeDepthLimitOfLongChains) {
  // chain(3) gives "1+1+1". Sums group from the left, so each further term puts one more node on
  // top: 3 terms make a tree 3 deep, counting the leaf. There are no brackets, so this reaches the
  // depth limit without nesting the text.
  auto chain = [](int terms) {
    std::string text = "1";
    for (int i = 1; i < terms; ++i) text += "+1";
    return text;
  };
  TParsedProgram p;
  // The refused chain comes first, because the run below needs the accepted tree to be the one the
  // parser holds.
  EXPECT_FALSE(p.Parse(chain(kMaxTreeDepth + 1)));
  EXPECT_EQ(p.Parser.ErrorText, "Expression too deeply nested");
  ASSERT_TRUE(p.Parse(chain(kMaxTreeDepth))) << p.Parser.ErrorText;
  // The deepest accepted tree evaluates on the worker's stack.
  std::string result;
  // Calculating goes down the whole depth of the tree, so it gets 512 MiB of stack here instead of
  // the test's own.
  platform::LargeStackThread worker(size_t{512} << 20, [&] { result = p.Run(); });
  worker.Resume();
  worker.Join();
  // A sum of n ones is n, so the result also shows that no term was lost.
  EXPECT_EQ(result, std::to_string(kMaxTreeDepth));
}

TEST(ParseErrors, FailedParseKeepsRecordsMadeBefore) {
  TParsedProgram p;
  // The parse stops at c, which stands where an operator is due. The records of a at 0, + at 2 and
  // b at 4 remain, and c gets none.
  EXPECT_FALSE(p.Parse("a + b c"));
  ASSERT_EQ(p.Codes.size(), 3u);
  EXPECT_EQ(p.Codes.back().Kind, 0);
  EXPECT_EQ(p.Codes.back().Pos, 4);
}

// The kinds are numbers that the colour table and the variable look-ups rely on.
TEST(Kinds, KeepTheirNumbers) {
  // kCodeKindCount is one past the last kind, so a kind added before it changes this number and
  // fails the test.
  const std::pair<int, int> codeKinds[] = {
      {CodeIdentifier, 0}, {CodeSeparator, 1}, {CodeNumber, 2},  {CodeFunction, 3},
      {CodeOperator, 4},   {CodeString, 5},    {CodeComment, 6}, {kCodeKindCount, 7},
  };
  for (auto [kind, number] : codeKinds) EXPECT_EQ(kind, number);
  const std::pair<int, int> varKinds[] = {{VarScalar, 0}, {VarArray, 1}, {VarOther, 2}};
  for (auto [kind, number] : varKinds) EXPECT_EQ(kind, number);
  // Both entries have the same name, so the kind is what tells a scalar x from an array x.
  TVarEntry scalar("x");
  TArrayEntry array("x");
  EXPECT_EQ(scalar.Kind(), VarScalar);
  EXPECT_EQ(array.Kind(), VarArray);
}

// Reduces the records to pairs of kind and position, so that one comparison of vectors covers
// their number and order as well.
std::vector<std::pair<int, int>> Records(const std::vector<TCodePosInfo>& codes) {
  std::vector<std::pair<int, int>> out;
  for (const TCodePosInfo& r : codes) out.emplace_back(r.Kind, r.Pos);
  return out;
}

TEST(ParseRecords, GoldenAssignmentOfNegatedCall) {
  TParsedProgram p;
  ASSERT_TRUE(p.Parse("a = -mod(2; b)"));
  // The minus at 4 is recorded as a number, kind 2, although a call follows it; the '=' at 2 is an
  // operator, kind 4. Blanks leave no record, so the positions jump from 10 to 12.
  const std::vector<std::pair<int, int>> codes = {{0, 0}, {4, 2},  {2, 4},  {3, 5}, {1, 8},
                                                  {2, 9}, {1, 10}, {0, 12}, {1, 13}};
  EXPECT_EQ(Records(p.Codes), codes);

  auto* assign = dynamic_cast<TOpFunction*>(p.Parser.RootAtom);
  ASSERT_NE(assign, nullptr);
  TParserAtom* a = assign->Args[0];
  auto* neg = dynamic_cast<TFunction*>(assign->Args[1]);
  ASSERT_NE(neg, nullptr);
  EXPECT_STREQ(neg->Name, "-");
  auto* call = dynamic_cast<TFunction*>(neg->Args[0]);
  ASSERT_NE(call, nullptr);
  EXPECT_STREQ(call->Name, "mod");
  // The order is that of parsing, not of position. The call is recorded before its arguments and
  // again after them, while the negation and the assignment come after their operands, at the
  // position of their sign or operator.
  const std::vector<std::pair<int, TParserAtom*>> atoms = {
      {0, a}, {5, call}, {9, call->Args[0]}, {12, call->Args[1]}, {5, call}, {4, neg}, {2, assign}};
  std::vector<std::pair<int, TParserAtom*>> got;
  for (const TAtomPosInfo& r : p.Atoms) got.emplace_back(r.Pos, r.Atom);
  EXPECT_EQ(got, atoms);

  // Looking nodes up by position and positions up by node.
  EXPECT_EQ(p.Parser.AtomAtPosition(-1), nullptr);
  // The node found is the one with the greatest start not beyond the position. Position 1 is a
  // blank, so it gives a from 0; 8 is the bracket of the call that starts at 5; 100 lies past the
  // text and still gives the last start, 12.
  EXPECT_EQ(p.Parser.AtomAtPosition(1), a);
  EXPECT_EQ(p.Parser.AtomAtPosition(2), assign);
  EXPECT_EQ(p.Parser.AtomAtPosition(4), neg);
  EXPECT_EQ(p.Parser.AtomAtPosition(8), call);
  EXPECT_EQ(p.Parser.AtomAtPosition(11), call->Args[0]);
  EXPECT_EQ(p.Parser.AtomAtPosition(100), call->Args[1]);
  int start = 0, end = 0;
  // A span ends at the next greater start among the records, wherever it stands in the list: after
  // 2 that is 4, and after the call's 5 it is 9, the start of its first argument.
  EXPECT_TRUE(p.Parser.AtomSpan(assign, start, end));
  EXPECT_EQ(std::make_pair(start, end), std::make_pair(2, 4));
  EXPECT_TRUE(p.Parser.AtomSpan(call, start, end));
  EXPECT_EQ(std::make_pair(start, end), std::make_pair(5, 9));
  EXPECT_TRUE(p.Parser.AtomSpan(call->Args[1], start, end));  // the greatest start
  EXPECT_EQ(std::make_pair(start, end), std::make_pair(12, 13));
  // This node is in no record. The failed look-up must also overwrite start and end, which still
  // hold 12 and 13, with -1.
  TConstOperand stranger(1.0, TConstOperand::kDecimal);
  EXPECT_FALSE(p.Parser.AtomSpan(&stranger, start, end));
  EXPECT_EQ(std::make_pair(start, end), std::make_pair(-1, -1));
}

TEST(ParseRecords, EqualStartsGiveTheFirstRecord) {
  TParsedProgram p;
  ASSERT_TRUE(p.Parse("a,b+c"));
  auto* seq = dynamic_cast<TNewSep*>(p.Parser.RootAtom);
  ASSERT_NE(seq, nullptr);
  auto* plus = dynamic_cast<TFunction*>(seq->Args[1]);
  ASSERT_NE(plus, nullptr);
  // b's own record and the statement's record both start at 2; b was made first.
  EXPECT_EQ(p.Parser.AtomAtPosition(2), plus->Args[0]);
  // The sum is recorded at its operator as well, so position 3 finds it although position 2
  // belongs to b.
  EXPECT_EQ(p.Parser.AtomAtPosition(3), plus);
}

// The lists are refilled in place on every parse; what is left must be exactly this parse's.
TEST(ParseRecords, AReparseLeavesExactlyItsOwnRecords) {
  // The texts differ in their number of records, and one fails and one is empty, so a short list
  // follows a long one, and a failure follows a success, in both orders.
  const char* texts[] = {"a = -mod(2; b)",
                         "define(f(n; a[]); a[0] = n), f(1; v[])",
                         "x",
                         "a + b c",
                         "(1, 2), sin(3) /* c */",
                         ""};
  // Lives through all pairs, while each comparison is made with a new parser that has read only
  // the second text.
  TParsedProgram reused;
  for (const char* first : texts) {
    for (const char* second : texts) {
      SCOPED_TRACE(std::string(first) + " then " + second);
      reused.Parse(first);
      const bool ok = reused.Parse(second);
      TParsedProgram fresh;
      EXPECT_EQ(fresh.Parse(second), ok);
      EXPECT_EQ(Records(reused.Codes), Records(fresh.Codes));
      // Must stop the test on a difference, since the loop below advances r without checking for
      // its end.
      ASSERT_EQ(reused.Atoms.size(), fresh.Atoms.size());
      auto r = reused.Atoms.begin();
      // Only positions are compared: the nodes are separate objects in the two parsers, so their
      // addresses differ.
      for (const TAtomPosInfo& f : fresh.Atoms) EXPECT_EQ(r++->Pos, f.Pos);
    }
  }
}

TEST(ParseRecords, WithoutListsNothingIsFound) {
  TParsedProgram p;
  p.Parser.SetText("a + 1");
  // Both lists are optional. The tree is built without them, but the look-ups work on the records
  // and so find nothing, not even the root.
  ASSERT_TRUE(p.Parser.ParseText(nullptr, nullptr));
  int start = 0, end = 0;
  EXPECT_EQ(p.Parser.AtomAtPosition(0), nullptr);
  EXPECT_FALSE(p.Parser.AtomSpan(p.Parser.RootAtom, start, end));
}

TEST(ParseRecords, GoldenDefinition) {
  TParsedProgram p;
  ASSERT_TRUE(p.Parse("define(f(n; a[]); a[0] = n)"));
  // Kind 3 marks both the word define at 0 and the new name f at 7. Parameter a is recorded at 11,
  // the blank before its letter, and position 13 holds two separator records. The body's records
  // begin at 18, counted in the whole text.
  const std::vector<std::pair<int, int>> codes = {
      {3, 0},  {1, 6},  {3, 7},  {1, 8},  {0, 9},  {1, 10}, {0, 11}, {1, 13},
      {1, 13}, {0, 18}, {1, 19}, {2, 20}, {1, 21}, {4, 23}, {0, 25}, {1, 26}};
  EXPECT_EQ(Records(p.Codes), codes);
  auto* def = dynamic_cast<TFunctionDef*>(p.Parser.RootAtom);
  ASSERT_NE(def, nullptr);
  // The body's tree hangs under def->Body, apart from the definition node, yet its nodes are
  // recorded in the same list as the definition.
  auto* assign = dynamic_cast<TOpFunction*>(def->Body->RootAtom);
  ASSERT_NE(assign, nullptr);
  auto* element = dynamic_cast<TOpArray*>(assign->Args[0]);
  ASSERT_NE(element, nullptr);
  // The definition encloses the records of its body, and the element a[0] those of its index. The
  // names in the head, f, n and a, get no node records.
  const std::vector<std::pair<int, TParserAtom*>> atoms = {
      {0, def},     {18, element}, {20, element->Index}, {18, element}, {25, assign->Args[1]},
      {23, assign}, {0, def}};
  std::vector<std::pair<int, TParserAtom*>> got;
  for (const TAtomPosInfo& r : p.Atoms) got.emplace_back(r.Pos, r.Atom);
  EXPECT_EQ(got, atoms);
}

TEST(ParseRecords, StringsCommentsAndWhereCommentsGo) {
  TParsedProgram p;
  ASSERT_TRUE(p.Parse("s = 'x' /*d*/"));
  const std::vector<std::pair<int, int>> codes = {{0, 0}, {4, 2}, {5, 4}, {6, 8}};
  EXPECT_EQ(Records(p.Codes), codes);
  auto* assign = dynamic_cast<TFunction*>(p.Parser.RootAtom);
  ASSERT_NE(assign, nullptr);
  // The comment belongs to the operand just before it, the string, and not to the assignment that
  // is the root. It is stored without its marks, and blanks inside them are kept, as " c " below
  // shows.
  ASSERT_NE(assign->Args[1]->CommentsAfter, nullptr);
  EXPECT_EQ(*assign->Args[1]->CommentsAfter, std::vector<std::string>{"d"});

  ASSERT_TRUE(p.Parse("/* c */ a + b"));
  auto* plus = dynamic_cast<TFunction*>(p.Parser.RootAtom);
  ASSERT_NE(plus, nullptr);
  // A comment at the very start goes to the first operand, a, and not to the sum that becomes the
  // root.
  EXPECT_FALSE(plus->HasComments());
  ASSERT_NE(plus->Args[0]->CommentsBefore, nullptr);
  EXPECT_EQ(*plus->Args[0]->CommentsBefore, std::vector<std::string>{" c "});

  ASSERT_TRUE(p.Parse("a /* c */ + b"));
  // The parse above built a new tree, so the pointer to the earlier sum must not be used any more.
  plus = dynamic_cast<TFunction*>(p.Parser.RootAtom);
  ASSERT_NE(plus, nullptr);
  // A node without comments on one side has a null pointer there, not an empty list, so it must be
  // tested before it is followed.
  EXPECT_EQ(plus->Args[0]->CommentsBefore, nullptr);
  ASSERT_NE(plus->Args[0]->CommentsAfter, nullptr);
  EXPECT_EQ(*plus->Args[0]->CommentsAfter, std::vector<std::string>{" c "});

  // Comments before a signed primary go to the negation node.
  ASSERT_TRUE(p.Parse("/*n*/ -x"));
  ASSERT_NE(p.Parser.RootAtom->CommentsBefore, nullptr);
  EXPECT_STREQ(dynamic_cast<TFunction*>(p.Parser.RootAtom)->Name, "-");
}

// The tree's shape, through the text it writes back (brackets only where the tree needs them).
TEST(ParseShape, WrittenBack) {
  // "2^3^2" comes back without brackets because powers group from the left, and "-a^2" as "-(a) ^
  // 2" because the sign binds tighter than the power. The letter operators e, g and p are written
  // as their symbols. "-0x10" is negated in 32 bits: 0x100000000 - 0x10 is 0xfffffff0.
  const std::pair<const char*, const char*> cases[] = {
      {"1 + 2 * 3", "1 + 2 * 3"},
      {"(1 + 2) * 3", "(1 + 2) * 3"},
      {"a - b - c", "a - b - c"},
      {"a-(b-c)", "a - (b - c)"},
      {"2^3^2", "2 ^ 3 ^ 2"},
      {"x = a < b", "x = a < b"},  // assignments bind tighter than comparisons
      {"x = (a < b)", "x = (a < b)"},
      {"a < b & c < d", "a < b & c < d"},
      {"a < b < c", "a < b < c"},
      {"a = (b = 3)", "a = (b = 3)"},
      {"-2^2", "-2 ^ 2"},
      {"-(2)^2", "-2 ^ 2"},  // the brackets hold the literal itself
      {"-a^2", "-(a) ^ 2"},
      {"+a", "a"},
      {"a e b", "a == b"},
      {"a g b", "a >= b"},
      {"x > = 1", "Unknown"},  // split operator: '>' then a primary that cannot start with '='
      {"a += 1", "a += 1"},
      {"a p 1", "a += 1"},
      {"a[]", "a[nul]"},
      {"a [2]", "a[2]"},
      {"sin (1)", "sin(1)"},
      {"SIN(1)", "sin(1)"},  // a built-in keeps its registered name
      {"nul", "nul"},
      {"NUL", "NUL"},
      {"\"my var\" = 1", "\"my var\" = 1"},
      {"pi", "pi"},
      {"pi()", "pi()"},
      {"0x1F + 0b101", "0x1f + 0b101"},
      {"-0x10", "0xfffffff0"},
      {"'it''s'", "'it''s'"},
  };
  for (const auto& [text, written] : cases) {
    SCOPED_TRACE(text);
    TParsedProgram p;
    // "Unknown" marks a text that must not parse. The conversion to std::string makes this compare
    // characters, since two plain C strings would be compared by address.
    if (std::string(written) == "Unknown") {
      EXPECT_FALSE(p.Parse(text));
      continue;
    }
    ASSERT_TRUE(p.Parse(text)) << p.Parser.ErrorText;
    EXPECT_EQ(p.Written(), written);
  }
}

TEST(ParseShape, SequencesAreFlat) {
  // Commas on one level share one node, so "a, b, c" has three arguments. A bracketed sequence
  // stays a node of its own and counts as one argument, so "(a, b), c" has two.
  const std::pair<const char*, int> cases[] = {
      {"a, b, c", 3}, {"(a, b), c", 2}, {"a, (b, c)", 2}, {"a = 5, 7*a", 2}};
  for (const auto& [text, count] : cases) {
    SCOPED_TRACE(text);
    TParsedProgram p;
    ASSERT_TRUE(p.Parse(text));
    auto* seq = dynamic_cast<TNewSep*>(p.Parser.RootAtom);
    ASSERT_NE(seq, nullptr);
    EXPECT_EQ(seq->NumArgs(), count);
  }
}

TEST(ParseEvaluate, PrecedenceAndSigns) {
  // "2^3^2" is 8^2, and "-2^2" is (-2)^2, so -9 needs the brackets of "-(a^2)". "x = 5 < 2"
  // assigns first and then compares 5 < 2, giving 0. "3 < 2 < 1" becomes 0 < 1, giving 1. An empty
  // index means element 0, so a[0] + a[] is 4 + 4.
  const std::pair<const char*, const char*> cases[] = {
      {"1 + 2 * 3", "7"},
      {"(1 + 2) * 3", "9"},
      {"10 - 4 - 3", "3"},
      {"2^3^2", "64"},
      {"-2^2", "4"},
      {"-(2)^2", "4"},
      {"a = 3, -a^2", "9"},
      {"a = 3, -(a^2)", "-9"},
      {"x = 1 < 2, x", "1"},
      {"x = 5 < 2", "0"},
      {"1 < 2 & 3 < 4", "1"},
      {"3 < 2 < 1", "1"},
      {"1 e 1", "1"},
      {"a = 5, a p 2, a", "7"},
      {"+5", "5"},
      {"-'3'", "-3"},
      {"a = 5, 7*a", "35"},
      {"1, 2, 3", "3"},
      {"a[] = 4, a[0] + a[]", "8"},
  };
  for (const auto& [text, result] : cases) {
    SCOPED_TRACE(text);
    TParsedProgram p;
    ASSERT_TRUE(p.Parse(text)) << p.Parser.ErrorText;
    EXPECT_EQ(p.Run(), result);
  }
}

TEST(ParserObject, TextAndEmptyPrograms) {
  TParsedProgram p;
  EXPECT_TRUE(p.Parser.Error);  // a new parser holds no program
  p.Parser.SetText("a = 1,\r\nb = 2\r\n");
  // SetText shortens each "\r\n" to "\n", so Text can be shorter than what was passed in.
  EXPECT_EQ(p.Parser.Text, "a = 1,\nb = 2\n");
  EXPECT_FALSE(p.Parser.Error);
  // A blank text is a valid program without a tree: parsing succeeds, RootAtom is null and a run
  // gives 0.
  for (const char* blank : {"", "  \n\t "}) {
    SCOPED_TRACE(blank);
    EXPECT_TRUE(p.Parse(blank));
    EXPECT_EQ(p.Parser.RootAtom, nullptr);
    EXPECT_FALSE(p.Parser.Error);
    EXPECT_EQ(p.Run(), "0");
  }
  EXPECT_TRUE(p.Parse("1 + 2 /* done */"));
  p.Parser.Clear();
  EXPECT_EQ(p.Parser.RootAtom, nullptr);
  EXPECT_EQ(p.Parser.Text, "");
  EXPECT_EQ(p.Parser.BuildHierarchy(), nullptr);
}

TEST(ParserObject, NewInstanceSharesGlobalsNotFunctions) {
  TParsedProgram p;
  // The new instance belongs to the caller. Declared after p, it is destroyed first, while the
  // list of globals it points to still exists.
  std::unique_ptr<TParserBase> other(p.Parser.NewInstance());
  auto* copy = dynamic_cast<TParser*>(other.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Creators.size(), p.Parser.Creators.size());
  EXPECT_NE(copy->FuncHandler, p.Parser.FuncHandler);
  EXPECT_TRUE(copy->OwnsFuncHandler);
  EXPECT_EQ(copy->Vars.Globals, &p.Globals);

  ASSERT_TRUE(p.Parse("define(sq(x); x*x), $v = 7"));
  copy->SetText("$v + 1");
  ASSERT_TRUE(copy->ParseText(nullptr, nullptr));
  // Bound before p has run: $v gets its 7 only in the run below, so the 8 shows that both parsers
  // use the same entry and not a value taken at binding.
  copy->BindVariables();
  EXPECT_EQ(p.Run(), "7");
  TCalcInfo info;
  EXPECT_EQ(copy->Calculate(&info).GetString(), "8");
  // Its own table does not know the other's functions.
  copy->SetText("sq(2)");
  EXPECT_FALSE(copy->ParseText(nullptr, nullptr));
  EXPECT_EQ(copy->ErrorText, "Unknown function");
  // A shared table does.
  copy->SetGlobalFuncHandler(p.Parser.FuncHandler);
  EXPECT_FALSE(copy->OwnsFuncHandler);
  // Functions are looked up while parsing, so the text refused above must be parsed again for the
  // shared table to count.
  copy->SetText("sq(2)");
  EXPECT_TRUE(copy->ParseText(nullptr, nullptr));
  copy->SetText("");
  // Null ends the sharing: the copy gets a table of its own again and owns it.
  copy->SetGlobalFuncHandler(nullptr);
  EXPECT_TRUE(copy->OwnsFuncHandler);
  EXPECT_NE(copy->FuncHandler, p.Parser.FuncHandler);
}

// Built-ins that exist only for these tests.
class TThrowNode : public TFunction {
 public:
  int NumArgs() override { return 0; }
  double Calc() override { throw std::runtime_error("out of memory, say"); }
};
// Asks for a break but still delivers a number, so an operator around it goes on calculating as if
// nothing had happened.
class TBreakNode : public TFunction {
 public:
  int NumArgs() override { return 0; }
  void Evaluate(TCalcInfo* info, TReturnValue* result) override {
    info->RequestBreak();
    result->SetNumber(1);
  }
};
class TStepProbe : public TFunction {
 public:
  // Static because the parser creates the node itself and the test has no pointer to it.
  static inline bool SawSingleStep = true;
  int NumArgs() override { return 0; }
  void Evaluate(TCalcInfo* info, TReturnValue* result) override {
    SawSingleStep = info->SingleStep;
    result->SetNumber(1);
  }
};

// Counts the calls of the hook that follows a calculation, to show that it also runs when the run
// ends in an error. The count is never reset, so it covers all runs of one parser object.
class TCountingParser : public TParser {
 public:
  using TParser::TParser;
  int After = 0;
  void AfterCalculate() override { ++After; }
};

// The private base is constructed before the members, so the built-ins exist when the two parsers
// are made. GoogleTest builds a new fixture for each test, so globals, counters and run
// information start afresh.
class CalculateTest : public ::testing::Test, private TInterpreterReady {
 protected:
  // The members are complete when this body runs, so their addresses can be entered. Both parsers
  // get the three names, each in its own Creators.
  CalculateTest() {
    for (TParser* parser : {static_cast<TParser*>(&page), static_cast<TParser*>(&global)}) {
      parser->Creators["throwing"] = &throwing;
      parser->Creators["breaknow"] = &breaknow;
      parser->Creators["stepprobe"] = &stepprobe;
    }
  }
  // The creators and the list of globals are declared before the parsers, which keep their
  // addresses, and so are destroyed after them.
  TFunctionCreator<TThrowNode> throwing{"throwing", nullptr, "",      nullptr,
                                        nullptr,    nullptr, nullptr, nullptr};
  TFunctionCreator<TBreakNode> breaknow{"breaknow", nullptr, "",      nullptr,
                                        nullptr,    nullptr, nullptr, nullptr};
  TFunctionCreator<TStepProbe> stepprobe{"stepprobe", nullptr, "",      nullptr,
                                         nullptr,     nullptr, nullptr, nullptr};
  std::list<TVarEntryBase*> globals;
  TCountingParser page{&globals};
  TCountingParser global{&globals};
  TCalcInfo info;

  // Leaves info as it is: an error from an earlier run stays visible unless the test calls
  // ResetRun first.
  TReturnValue Run(TCountingParser& parser, const std::string& text) {
    parser.SetText(text);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(parser.ParseText(nullptr, nullptr)) << parser.ErrorText;
    parser.BindVariables();
    return parser.Calculate(&info);
  }
};

TEST_F(CalculateTest, ExceptionEndsTheRunAsAnError) {
  TReturnValue v = Run(page, "1 + throwing()");
  EXPECT_TRUE(info.Error);
  EXPECT_EQ(info.ErrorText, "Exception in parser thread, stopped");
  // The returned value carries the bare message; the prefix "Error: " is added only by
  // TParsedProgram::Run.
  EXPECT_EQ(v.GetString(), "Exception in parser thread, stopped");
  EXPECT_EQ(page.After, 1);
  EXPECT_EQ(info.Parser, &page);
}

TEST_F(CalculateTest, ExceptionInGlobalIsAnErrorOfTheRun) {
  info.ResetRun();
  Run(global, "$ran = 0, throwing()");
  EXPECT_TRUE(info.Error);
  EXPECT_EQ(global.After, 1);
}

TEST_F(CalculateTest, UnreportedBreakIsAnError) {
  // Neither a sequence nor a loop sees this break: the sum would look like a finished result.
  TReturnValue v = Run(page, "1 + breaknow()");
  EXPECT_TRUE(info.Error);
  EXPECT_EQ(info.ErrorText, "Breaked");
  EXPECT_EQ(page.After, 1);
  // Without this reset the next check could pass on the "Breaked" left by the run above.
  info.ResetRun();
  Run(page, "breaknow(), 5");  // reported by the sequence
  EXPECT_EQ(info.ErrorText, "Breaked");
  info.ResetRun();
  Run(page, "x = 1 + 1");
  EXPECT_FALSE(info.Error);
}

TEST_F(CalculateTest, DisableSingleStepSuspendsItDuringTheRun) {
  info.SingleStep = true;
  Run(page, "stepprobe()");
  EXPECT_TRUE(TStepProbe::SawSingleStep);
  // The setting belongs to the parser, not to info: Calculate turns the shared flag off for this
  // run and puts it back afterwards, as the last check shows.
  global.DisableSingleStep();
  Run(global, "stepprobe()");
  EXPECT_FALSE(TStepProbe::SawSingleStep);
  EXPECT_TRUE(info.SingleStep);
}

TEST(ParserLookup, BuiltinsIgnoreCaseUserFunctionsDoNot) {
  TParsedProgram p;
  // A user function is found by its exact spelling and goes before the built-in, while other
  // spellings fall through to the built-in. So sqrt(4) + SQRT(4) is 0 + 2, and Sin(1) + sin(0) +
  // SIN(0) is 42 + 0 + 0. For sq there is no built-in to fall back on, so that text is refused.
  const std::pair<const char*, const char*> cases[] = {
      {"SIN(0) + Sqrt(4)", "2"},
      {"define(Sin(x); 42), Sin(1) + sin(0) + SIN(0)", "42"},
      {"define(sqrt(x); 0), sqrt(4) + SQRT(4)", "2"},
      {"define(Sq(x); x * x), Sq(3)", "9"},
      {"define(Sq(x); x * x), sq(3)", "Parse error"},
  };
  for (const auto& [text, result] : cases) {
    SCOPED_TRACE(text);
    if (!p.Parse(text)) {
      // A refused text is right only in the case marked so; in the others this check reports it.
      EXPECT_STREQ(result, "Parse error");
      EXPECT_EQ(p.Parser.ErrorText, "Unknown function");
      continue;
    }
    EXPECT_EQ(p.Run(), result);
  }
}

TEST(ParserLookup, ArgNamesArePreparedOnce) {
  TParsedProgram p;
  ASSERT_TRUE(p.Parse("1"));
  TFunctionCreatorBase* first = p.Parser.Creators.begin()->second;
  ASSERT_NE(first->ArgNames, nullptr);
  char** names = first->ArgNames;
  ASSERT_TRUE(p.Parse("2"));
  // The creators outlive a single parse, so the second parse must find the names ready and keep
  // the same array instead of building another.
  EXPECT_EQ(first->ArgNames, names);
  ASSERT_NE(NegateCreator->ArgNames, nullptr);
  EXPECT_STREQ(NegateCreator->ArgNames[0], "a");
}

}  // namespace
