#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "interpreter/Operands.h"
#include "platform/Convert.h"
#include "platform/Memorybudget.h"
#include "tests/interpreter/ParsedProgram.h"
#include "tests/interpreter/RunDoubles.h"
#include "tests/platform/SmallBudget.h"

using namespace TolvoParser;

TEST(ArrayEntry, GrowsInBlocksOf128AndZeroFills) {
  TArrayEntry a("a");
  ASSERT_TRUE(a.SetAt(0, 1.0));
  EXPECT_EQ(a.Length, 1);
  EXPECT_EQ(a.Capacity, 128);
  ASSERT_TRUE(a.SetAt(127, 2.0));
  EXPECT_EQ(a.Length, 128);
  EXPECT_EQ(a.Capacity, 128);
  ASSERT_TRUE(a.SetAt(128, 3.0));
  EXPECT_EQ(a.Length, 129);
  EXPECT_EQ(a.Capacity, 256);
  for (int i = 1; i < 127; ++i) EXPECT_EQ(a.GetAt(i), 0.0) << i;
  for (int i = 129; i < 256; ++i) EXPECT_EQ(a.Data[i], 0.0) << i;
  EXPECT_EQ(a.GetAt(128), 3.0);
}

TEST(ArrayEntry, RefusesNegativeAndOutOfRange) {
  TArrayEntry a("a");
  a.SetAt(2, 5.0);
  EXPECT_FALSE(a.SetAt(-1, 9.0));
  EXPECT_EQ(a.Length, 3);
  EXPECT_EQ(a.Capacity, 128);
  EXPECT_EQ(a.GetAt(3), 0.0);
  EXPECT_EQ(a.GetAt(-1), 0.0);
}

TEST(ArrayEntry, LimitsNeverOverflowOrCrash) {
  TArrayEntry a("a");
  // Beyond the element limit every store fails and changes nothing; INT_MAX must not overflow i
  // + 1.
  EXPECT_FALSE(a.SetAt(INT_MAX, 1.0));
  EXPECT_FALSE(a.SetAt(kMaxArrayLength, 1.0));
  EXPECT_FALSE(a.SetLength(kMaxArrayLength + 1));
  EXPECT_FALSE(a.Reserve(INT_MAX));
  EXPECT_EQ(a.Length, 0);
  EXPECT_EQ(a.Capacity, 0);
  EXPECT_EQ(a.Data, nullptr);
}

TEST(ArrayEntry, ShorteningKeepsCellsThatRegrowingRevives) {
  TArrayEntry a("a");
  for (int i = 0; i < 10; ++i) a.SetAt(i, i + 1.0);
  ASSERT_TRUE(a.SetLength(5));
  EXPECT_EQ(a.Capacity, 128);
  EXPECT_EQ(a.GetAt(7), 0.0);
  a.SetAt(9, 42.0);
  EXPECT_EQ(a.GetAt(5), 6.0);
  EXPECT_EQ(a.GetAt(8), 9.0);
  ASSERT_TRUE(a.SetLength(0));
  EXPECT_EQ(a.Data, nullptr);
  EXPECT_EQ(a.Capacity, 0);
  a.Reserve(129);
  EXPECT_EQ(a.Capacity, 256);
  a.Reserve(256);
  EXPECT_EQ(a.Capacity, 256);
}

// Filling element by element doubles the block, so a long fill copies each element a few times
// only; the cells a new block adds read as zero and the old ones travel.
TEST(ArrayEntry, FillDoublesTheBlockAndKeepsEveryCell) {
  TArrayEntry a("a");
  int grown = 0;
  int last = 0;
  for (int i = 0; i < 5000; ++i) {
    ASSERT_TRUE(a.SetAt(i, i + 0.5));
    if (a.Capacity != last) {
      ++grown;
      last = a.Capacity;
    }
  }
  EXPECT_EQ(a.Capacity, 8192);
  EXPECT_EQ(grown, 7);  // 128, 256, ..., 8192
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(a.GetAt(i), i + 0.5) << i;
  for (int i = 5000; i < a.Capacity; ++i) ASSERT_EQ(a.Data[i], 0.0) << i;
  // Lengthening within the block keeps it; shortening gives it back as before.
  ASSERT_TRUE(a.SetLength(6000));
  EXPECT_EQ(a.Capacity, 8192);
  EXPECT_EQ(a.GetAt(5500), 0.0);
  ASSERT_TRUE(a.SetLength(130));
  EXPECT_EQ(a.Capacity, 256);
  EXPECT_EQ(a.GetAt(129), 129.5);
  // A far store takes the exact block when that is more than double; the shortened block's cells
  // travel, those beyond it were dropped.
  ASSERT_TRUE(a.SetAt(1000, 1.0));
  EXPECT_EQ(a.Capacity, 1024);
  EXPECT_EQ(a.GetAt(200), 200.5);  // kept in the shortened block, revived
  EXPECT_EQ(a.GetAt(300), 0.0);    // beyond it: gone
  EXPECT_EQ(a.GetAt(1000), 1.0);
}

TEST(ArrayEntry, GrownCapacityStopsAtTheLimit) {
  struct Case {
    int capacity, n, expected;
  } cases[] = {
      {0, 1, 128},
      {0, 129, 256},
      {128, 129, 256},
      {256, 257, 512},
      {256, 200, 256},    // fits: unchanged
      {128, 1000, 1024},  // exact beats doubled
      {kMaxArrayLength / 2, kMaxArrayLength / 2 + 1, kMaxArrayLength},
      {kMaxArrayLength / 2 + 128, kMaxArrayLength / 2 + 129, kMaxArrayLength},  // capped
      {kMaxArrayLength - 128, kMaxArrayLength, kMaxArrayLength},
      {kMaxArrayLength, kMaxArrayLength, kMaxArrayLength},
      {kMaxArrayLength, kMaxArrayLength + 1, 0},  // beyond: refused
      {0, INT_MAX, 0},
      {0, -1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GrownCapacity(c.capacity, c.n), c.expected) << c.capacity << " " << c.n;
  }
}

TEST(ArrayEntry, AppendEmptyAndSelf) {
  TArrayEntry a("a"), empty("e");
  for (int i = 0; i < 100; ++i) a.SetAt(i, i);
  EXPECT_EQ(a.Append(&empty), 100);
  EXPECT_EQ(a.Append(&a), 200);
  EXPECT_EQ(a.Capacity, 256);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(a.GetAt(i), i % 100) << i;
}

TEST(ArrayEntry, CopyAssignSaveAndTake) {
  TArrayEntry a("a");
  for (int i = 0; i < 10; ++i) a.SetAt(i, i * 2.0);
  std::unique_ptr<TVarEntryBase> copy(a.Copy());
  EXPECT_EQ(copy->Name, "a");
  EXPECT_EQ(static_cast<TArrayEntry*>(copy.get())->GetAt(9), 18.0);

  TArrayEntry b("b");
  ASSERT_TRUE(b.AssignFrom(&a));
  EXPECT_EQ(b.Length, 10);
  EXPECT_NE(b.Data, a.Data);
  EXPECT_EQ(b.GetAt(3), 6.0);

  TVarEntryBase* saved = a.SaveCopy();
  EXPECT_EQ(a.Length, 0);
  EXPECT_EQ(a.Data, nullptr);
  ASSERT_TRUE(a.TakeFrom(saved));  // deletes saved
  EXPECT_EQ(a.GetAt(9), 18.0);

  TVarEntry scalar("s");
  EXPECT_FALSE(scalar.TakeFrom(&b));
  EXPECT_FALSE(b.AssignFrom(&scalar));
  EXPECT_EQ(b.Length, 10);
}

TEST(VarEntry, TextReadsItsNumberAndSaveRestores) {
  TVarEntry v("v");
  EXPECT_FALSE(v.HasValue);
  v.SetString("12abc");
  EXPECT_TRUE(v.IsString);
  EXPECT_EQ(v.Number, 12.0);
  v.SetString("abc");
  EXPECT_EQ(v.Number, 0.0);
  TVarEntryBase* saved = v.SaveCopy();
  EXPECT_FALSE(v.HasValue);
  EXPECT_FALSE(v.IsString);
  EXPECT_TRUE(v.Text.empty());
  ASSERT_TRUE(v.TakeFrom(saved));
  EXPECT_TRUE(v.HasValue);
  EXPECT_TRUE(v.IsString);
  EXPECT_EQ(v.Text, "abc");
  v.SetNumber(5);
  EXPECT_FALSE(v.IsString);
  EXPECT_TRUE(v.Text.empty());
}

// A text's number after appends is the number the same text reads as when made at once, whatever
// the pieces and whichever road appends them: the text's block keeps it up piece by piece and
// reads again only where a piece can change it, and a text joined from it goes on from what it
// read. The rows run through the places where it stops reading: long runs of blanks, digits and
// zeros, a rounding decided far behind the point, exponents of many digits.
namespace {

bool SameDouble(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// The end of a long text, enough to tell the rows' steps apart.
std::string Tail(const std::string& text) {
  return text.size() <= 40 ? text : "..." + text.substr(text.size() - 40);
}

// A road by which a text grows at its end: a program that appends the text of p (and of q, when
// it names q) to the text of s, run once per piece, or, without a program, the variable's own
// AppendText.
struct TRoad {
  const char* Program;
  bool Debugger;  // run with the debugger window attached (no stops): every node the full road
  bool InPlace;   // appends to s's block while it has room, never copying it
  bool Tails;     // one of the roads every short tail takes, one for each way of appending
};

const TRoad kRoads[] = {
    {nullptr, false, true, true},
    {"s += p", false, true, false},
    {"s += p", true, true, true},
    {"s = s + p", false, true, true},
    {"s = s + p", true, false, true},
    {"s = concat(s; p)", false, true, false},
    {"s = concat(s; p)", true, false, false},
    // The piece in two halves.
    {"s = s + p + q", false, true, false},
    {"s = s + p + q", true, false, false},
    {"s = concat(s; p) + q", false, true, false},
    // Shared with another variable, which keeps the text as it was: a new block every time.
    {"t = s, s = s + p", false, false, false},
    {"t = s, s += p", false, false, true},
    // Joined in a function, from a parameter that shares s.
    {"define(f(a; b); a + b), s = f(s; p)", false, false, false},
};

std::string RoadName(const TRoad& road) {
  if (road.Program == nullptr) return "AppendText";
  return std::string(road.Program) + (road.Debugger ? " (debugger attached)" : "");
}

// One road's program, parsed and bound once and run per piece.
class TRoadRun : private kxtest::TParsedProgram {
 public:
  explicit TRoadRun(const TRoad& road) : Name(RoadName(road)), Own("s") {
    if (road.Program == nullptr) return;
    if (!Parse(road.Program)) throw std::runtime_error("parse error: " + Parser.ErrorText);
    Parser.BindVariables();
    S = Scalar("s");
    P = Scalar("p");
    Q = Scalar("q");
    T = Scalar("t");
    if (road.Debugger) Info.SetDebugForm(&Debugger);
  }

  const std::string Name;

  TVarEntry& Text() { return *S; }
  // The variable that the road shares s with before it appends, if any.
  TVarEntry* Alias() { return T; }

  // Empty when the piece went onto s's end, else the run's error.
  std::string Append(const std::string& piece) {
    if (S == &Own) {
      Own.AppendText(piece);
      return {};
    }
    const size_t half = Q != nullptr ? piece.size() / 2 : piece.size();
    P->SetString(piece.substr(0, half));
    if (Q != nullptr) Q->SetString(piece.substr(half));
    Info.ResetRun();
    Parser.Calculate(&Info);
    return Info.Error ? Info.ErrorText : std::string();
  }

 private:
  TVarEntry Own;
  TVarEntry* S = &Own;
  TVarEntry* P = nullptr;
  TVarEntry* Q = nullptr;
  TVarEntry* T = nullptr;
  kxtest::FakeDebugger Debugger;

  TVarEntry* Scalar(const char* name) {
    return dynamic_cast<TVarEntry*>(Parser.Vars.FindVariable(name, VarScalar));
  }
};

// Appends the pieces on the road to a variable holding start and checks its number after each;
// false after the first wrong one.
bool KeepsTheNumberOfTheWholeText(TRoadRun& run, const std::string& start,
                                  const std::vector<std::string>& pieces) {
  TVarEntry& v = run.Text();
  v.SetString(start);
  TSharedText unread(start);  // asked only at the end: it reads all the pieces at once
  std::string whole = start;
  for (const std::string& piece : pieces) {
    const std::string before = whole;
    const std::string failed = run.Append(piece);
    unread.Append(piece);
    whole += piece;
    const double expected = platform::TextToNumber(whole);
    if (!failed.empty() || v.Text != whole || !SameDouble(v.Number, expected) ||
        !SameDouble(v.Text.ToNumber(), expected) ||
        (run.Alias() != nullptr && run.Alias()->Text != before)) {
      ADD_FAILURE() << run.Name << ": after " << whole.size() << " characters \"" << Tail(whole)
                    << "\": " << v.Number << " (text \"" << Tail(v.Text.str()) << "\" " << failed
                    << "), reads as " << expected;
      return false;
    }
  }
  EXPECT_TRUE(SameDouble(unread.ToNumber(), platform::TextToNumber(whole))) << Tail(whole);
  return true;
}

// The same on every road.
void KeepsTheNumberOnEveryRoad(const std::string& start, const std::vector<std::string>& pieces) {
  for (const TRoad& road : kRoads) {
    TRoadRun run(road);
    KeepsTheNumberOfTheWholeText(run, start, pieces);
  }
}

// The digits of 2^-1075, halfway between zero and the least double, behind the point: a text of
// the most significant digits a rounding can hang on.
std::string HalfTheLeastDouble() {
  std::vector<int> digits{1};  // 5^1075, lowest digit first
  for (int i = 0; i < 1075; ++i) {
    int carry = 0;
    for (int& d : digits) {
      d = d * 5 + carry;
      carry = d / 10;
      d %= 10;
    }
    if (carry != 0) digits.push_back(carry);
  }
  std::string text(1075 - digits.size(), '0');
  for (auto d = digits.rbegin(); d != digits.rend(); ++d) text += static_cast<char>('0' + *d);
  return text;
}

}  // namespace

TEST(VarEntry, ANumberKeptUpThroughAppendsIsTheNumberOfTheWholeText) {
  // A piece and how often it is appended.
  using TParts = std::vector<std::pair<std::string, int>>;
  const std::string k1000Zeros(1000, '0'), k1000Twos(1000, '2');
  const struct {
    const char* what;
    TParts parts;
  } rows[] = {
      {"blanks, then a sign and digits", {{" ", 1000}, {"-", 1}, {"1", 3}, {" ", 1}, {"1", 2}}},
      {"a line of numbers", {{" 1", 2000}}},
      {"digits", {{"1", 2000}}},
      {"a letter first", {{"x", 1}, {"1", 10}}},
      {"a sign and a point before the digits", {{"+", 1}, {".", 1}, {"5", 2}}},
      {"a sign alone, then zero", {{"-", 1}, {"0", 3}, {".", 1}, {"0", 2}}},
      {"two signs", {{"-", 2}, {"5", 1}}},
      {"two points", {{".", 2}, {"5", 1}}},
      {"leading zeros", {{"0", 500}, {".", 1}, {"0", 3}, {"5", 1}, {"x", 1}}},
      {"leading zeros, then digits", {{"-", 1}, {"0", 500}, {"7", 3}}},
      {"an exponent", {{"1", 1}, {"e", 1}, {"5", 1}}},
      {"an exponent with a sign", {{"2.5", 1}, {"E", 1}, {"-", 1}, {"3", 2}}},
      {"a point, then an exponent", {{"1", 1}, {".", 1}, {"e", 1}, {"5", 1}}},
      {"an exponent cut short", {{"1e", 1}, {"+", 1}, {"x", 1}, {"5", 1}}},
      {"two exponent signs", {{"1e+", 1}, {"+", 1}, {"5", 1}}},
      {"a second exponent", {{"1e5", 1}, {"e", 1}, {"5", 1}}},
      {"a number ended by a blank", {{"12", 1}, {" ", 1}, {"3", 1}}},
      {"a number ended by letters", {{"12", 1}, {"abc", 1}, {"3", 1}}},
      {"pieces of several characters", {{"  -1", 1}, {"2.5e", 1}, {"1x", 1}, {"5", 1}}},
      {"a piece that ends the number", {{" ", 1}, {"+.", 1}, {"5e+", 1}, {"2 3", 1}, {"4", 1}}},
      // An integer beyond every double, which an exponent brings back.
      {"beyond every double",
       {{"9", 450}, {".", 1}, {"9", 10}, {"e", 1}, {"-", 1}, {"4", 2}, {"0", 1}}},
      {"zeros behind the point below the least double, then an exponent",
       {{"0.", 1}, {"0", 450}, {"7", 5}, {"e", 1}, {"4", 1}, {"5", 1}, {"0", 1}}},
      // 2^53 + 1 lies halfway between two doubles: a nonzero digit however far behind it rounds up.
      {"a halfway number rounded by a late digit",
       {{"9007199254740993", 1}, {".", 1}, {"0", 900}, {"1", 1}, {"0", 5}, {"3", 1}}},
      {"a halfway number rounded by a digit among the first ones",
       {{"-9007199254740993.", 1}, {"0", 700}, {"1", 1}, {"0", 200}, {"2", 1}}},
      // 1 + 2^-53, halfway between 1 and the next double, has 54 significant digits.
      {"a rounding decided by the 58th digit",
       {{"1.0000000000000001110223024625156540423631668090820312", 1},
        {"5", 1},
        {"0", 3},
        {"1", 1}}},
      {"a fraction of many digits", {{"0.", 1}, {"3", 1000}, {"4", 1}}},
      {"exponent zeros, then its digits", {{"1e", 1}, {"0", 30}, {"3", 1}, {"0", 20}}},
      {"an exponent of many digits", {{"1e-", 1}, {"7", 20}}},
      {"an exponent of many digits after many zeros",
       {{"-0.", 1}, {"0", 600}, {"1", 1}, {"e", 1}, {"6", 17}}},
      // Runs longer than what the counts hold.
      {"a long integer brought back by a long exponent",
       {{"1", 1}, {k1000Twos, 70}, {"e-", 1}, {"70000", 1}}},
      {"long zeros behind the point brought back by a long exponent",
       {{"0.", 1}, {k1000Zeros, 70}, {"5", 1}, {"e", 1}, {"70005", 1}}},
      // The exponent's sixth digit, appended alone, still decides: 10^5 zeros behind the point
      // take an exponent of six digits to make up for, and 1e10000 there is zero, 1e100004 1000.
      {"long zeros behind the point brought back by an exponent digit by digit",
       {{"0.", 1}, {k1000Zeros, 100}, {"1", 1}, {"e", 1}, {"1", 1}, {"0", 4}, {"4", 1}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<std::string> pieces;
    for (const auto& [piece, times] : row.parts) pieces.insert(pieces.end(), times, piece);
    KeepsTheNumberOnEveryRoad("", pieces);
  }
  EXPECT_EQ(platform::TextToNumber("0." + std::string(100000, '0') + "1e100004"), 1000.0);
  // Zero up to the midpoint's last digit and at it (ties go to the even zero), the least double
  // once a digit behind it is nonzero.
  std::vector<std::string> pieces;
  for (const char digit : HalfTheLeastDouble() + "00001") pieces.emplace_back(1, digit);
  KeepsTheNumberOnEveryRoad("0.", pieces);
  EXPECT_EQ(platform::TextToNumber("0." + HalfTheLeastDouble()), 0.0);
  EXPECT_EQ(platform::TextToNumber("0." + HalfTheLeastDouble() + "1"), 4.9406564584124654e-324);
}

// Every text of up to five characters from those a number is made of (and one that is not),
// appended one by one after starts that leave a block in each way of reading, on a road of each
// way of appending: to the variable's block, to a joined copy of a shared one, to a new block
// joined from the text and the piece.
TEST(VarEntry, EveryShortTailKeepsTheNumberOfTheWholeText) {
  const std::string alphabet = " +-.e09x";
  const std::string starts[] = {std::string(16, ' '), std::string(20, '0'),
                                "-" + std::string(20, '1'), "1." + std::string(20, '0'),
                                "1" + std::string(20, '0') + "e"};
  for (const TRoad& road : kRoads) {
    if (!road.Tails) continue;
    TRoadRun run(road);
    for (const std::string& start : starts) {
      SCOPED_TRACE(start);
      for (int code = 0; code < 8 * 8 * 8 * 8 * 8; ++code) {
        std::vector<std::string> pieces;
        for (int rest = code; pieces.size() < 5; rest /= 8)
          pieces.emplace_back(1, alphabet[rest % 8]);
        if (!KeepsTheNumberOfTheWholeText(run, start, pieces)) return;
      }
    }
  }
}

// Every road reads the number only where the text grew: 10^4 digits appended one by one hand
// fewer than 10^5 characters to the text-to-number rule in all (each of the first few hundred
// digits has those before it read again), where reading the whole text anew on every append would
// hand it some 5 * 10^7.
TEST(TextRoads, EachReadsTheNumberOnlyWhereTheTextGrew) {
  const int kDigits = 10000;
  const std::string digits(kDigits, '1');
  for (const TRoad& road : kRoads) {
    TRoadRun run(road);
    SCOPED_TRACE(run.Name);
    run.Text().SetString("");
    const uint64_t before = TTextNumber::CharactersRead();
    for (int i = 0; i < kDigits; ++i) ASSERT_EQ(run.Append("1"), "");
    EXPECT_LT(TTextNumber::CharactersRead() - before, 20u * kDigits);
    EXPECT_EQ(run.Text().Text, digits);
    EXPECT_TRUE(SameDouble(run.Text().Number, platform::TextToNumber(digits)));
  }
}

// The roads that append in place move the text only when its block has no room left, to a block
// of twice the room: 10^4 appends to a text of 100 characters move it a few times, where joining
// it anew would move it on every append.
TEST(TextRoads, AnAssignmentOfAJoinAppendsWhereTheTextLies) {
  for (const TRoad& road : kRoads) {
    if (!road.InPlace) continue;
    TRoadRun run(road);
    SCOPED_TRACE(run.Name);
    run.Text().SetString(std::string(100, 'x'));
    int moves = 0;
    for (int i = 0; i < 10000; ++i) {
      const char* block = run.Text().Text.data();
      ASSERT_EQ(run.Append("ab"), "");
      moves += run.Text().Text.data() != block;
    }
    EXPECT_EQ(run.Text().Text.size(), 20100u);
    EXPECT_LE(moves, 16);
  }
}

// The memory budget counts exactly the heap blocks that entries hold, whichever way a value
// moves between them, and gets every byte back when they go.
TEST(EntryMemory, CountsTheBlocksEntriesHold) {
  const int64_t before = platform::ChargedMemory();
  const std::string text(100000, 't');
  {
    TVarEntry v("v"), w("w");
    TArrayEntry a("a"), b("b");
    std::unique_ptr<TVarEntryBase> copy;
    TVarEntryBase* saved = nullptr;
    // A text block that entries share counts once.
    auto held = [&] {
      std::map<const char*, int64_t> textBlocks;
      auto addText = [&](const TVarEntry& e) {
        if (e.Text.HeapBytes() != 0) textBlocks[e.Text.data()] = e.Text.HeapBytes();
      };
      addText(v);
      addText(w);
      int64_t sum = 8 * int64_t{a.Capacity} + 8 * int64_t{b.Capacity};
      for (TVarEntryBase* other : {copy.get(), saved}) {
        if (auto* scalar = dynamic_cast<TVarEntry*>(other)) addText(*scalar);
        if (auto* array = dynamic_cast<TArrayEntry*>(other)) sum += 8 * int64_t{array->Capacity};
      }
      for (const auto& block : textBlocks) sum += block.second;
      return sum;
    };
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"text set", [&] { v.SetString(text); }},
        {"text assigned", [&] { w.AssignFrom(&v); }},
        {"assigned text appended to", [&] { w.AppendText("x"); }},
        {"text assigned again", [&] { w.AssignFrom(&v); }},
        {"text copied", [&] { copy.reset(v.Copy()); }},
        {"text saved", [&] { saved = v.SaveCopy(); }},
        {"text taken back", [&] { v.TakeFrom(std::exchange(saved, nullptr)); }},
        {"text replaced by a short one", [&] { w.SetString("short"); }},
        {"copy dropped", [&] { copy.reset(); }},
        {"array grown", [&] { a.SetAt(99999, 1.0); }},
        {"array assigned", [&] { b.AssignFrom(&a); }},
        {"array copied", [&] { copy.reset(a.Copy()); }},
        {"array saved", [&] { saved = a.SaveCopy(); }},
        {"array taken back", [&] { a.TakeFrom(std::exchange(saved, nullptr)); }},
        {"array shortened", [&] { a.SetLength(10); }},
        {"array assigned a smaller one", [&] { b.AssignFrom(&a); }},
        {"array emptied", [&] { b.RemoveAll(); }},
    };
    for (const auto& [what, step] : steps) {
      SCOPED_TRACE(what);
      step();
      EXPECT_EQ(platform::ChargedMemory() - before, held());
    }
    EXPECT_GT(held(), 100000);
  }
  EXPECT_EQ(platform::ChargedMemory(), before);
}

TEST(EntryMemory, ArraysBeyondTheBudgetFailAsStoresOrAsFailedAllocations) {
  kxtest::TSmallBudget budget(kxtest::kMiB);
  TArrayEntry a("a"), b("b");
  EXPECT_FALSE(a.SetLength(200000));  // 1.6 MB
  EXPECT_FALSE(a.SetAt(199999, 1.0));
  EXPECT_EQ(a.Data, nullptr);
  EXPECT_EQ(a.Capacity, 0);
  ASSERT_TRUE(a.SetLength(100000));
  // A second block of the same size passes the budget.
  EXPECT_THROW(std::unique_ptr<TVarEntryBase>(a.Copy()), std::bad_alloc);
  b.SetAt(0, 5.0);
  EXPECT_THROW(b.AssignFrom(&a), std::bad_alloc);
  EXPECT_EQ(b.Data, nullptr);  // left empty, not holding a block it does not own
  EXPECT_EQ(b.Length, 0);
  EXPECT_EQ(b.Capacity, 0);
  EXPECT_EQ(a.Append(&a), 100000);  // nothing appended
}

class VarHandlerTest : public ::testing::Test {
 protected:
  std::list<TVarEntryBase*> globals;
};

TEST_F(VarHandlerTest, GlobalNamesAreExactAndShared) {
  TVarHandler page(&globals), global(&globals);
  TOperand a("$a"), A("$A"), a2("$a");
  auto* ea = page.GetVariable(&a);
  auto* eA = page.GetVariable(&A);
  EXPECT_NE(ea, eA);
  EXPECT_EQ(global.GetVariable(&a2), ea);
  EXPECT_EQ(ea->Users.size(), 2u);
  ea->SetNumber(7);

  // Released by one table the entry survives with its value; released by both it is gone.
  page.ReleaseVariables();
  ASSERT_EQ(globals.size(), 1u);
  EXPECT_EQ(globals.front(), ea);
  EXPECT_EQ(ea->Number, 7.0);
  EXPECT_EQ(ea->Users.count(&page), 0u);
  global.ReleaseVariables();
  EXPECT_TRUE(globals.empty());
}

TEST_F(VarHandlerTest, ScalarAndArrayOfOneNameAreTwoVariables) {
  TVarHandler vars(&globals);
  TOperand s("x");
  TOpArray arr("x");
  TVarEntry* scalar = vars.GetVariable(&s);
  TArrayEntry* array = vars.GetArray(&arr);
  EXPECT_NE(static_cast<TVarEntryBase*>(scalar), static_cast<TVarEntryBase*>(array));
  EXPECT_EQ(vars.FindVariable("x", VarScalar), scalar);
  EXPECT_EQ(vars.FindVariable("x", VarArray), array);
  EXPECT_EQ(vars.FindVariable("y", VarScalar), nullptr);
  vars.ReleaseVariables();
}

TEST_F(VarHandlerTest, SaveAndRestoreNestedFrames) {
  TVarHandler vars(&globals);
  vars.SaveValues(nullptr);  // an empty table saves nothing and restores fine
  vars.RestoreValues(nullptr);
  TOperand s("s");
  TOpArray arr("arr");
  TOperand g("$g");
  vars.GetVariable(&s)->SetString("outer");
  vars.GetArray(&arr)->SetAt(4, 1.5);
  vars.GetVariable(&g)->SetNumber(3);
  ASSERT_EQ(vars.Entries.size(), 2u);  // globals are not the table's own
  TSavedValue firstCall[2], nestedCall[2];

  vars.SaveValues(firstCall);
  EXPECT_FALSE(vars.GetVariable(&s)->HasValue);
  EXPECT_EQ(vars.GetArray(&arr)->Length, 0);
  EXPECT_EQ(vars.GetVariable(&g)->Number, 3.0);  // globals are never saved
  vars.GetVariable(&s)->SetNumber(1);
  vars.SaveValues(nestedCall);
  vars.GetVariable(&s)->SetString(std::string(100, 'n'));
  vars.RestoreValues(nestedCall);
  EXPECT_EQ(vars.GetVariable(&s)->Number, 1.0);
  EXPECT_FALSE(vars.GetVariable(&s)->IsString);
  vars.RestoreValues(firstCall);
  EXPECT_EQ(vars.GetVariable(&s)->Text, "outer");
  EXPECT_EQ(vars.GetArray(&arr)->GetAt(4), 1.5);
  vars.ReleaseVariables();
}
