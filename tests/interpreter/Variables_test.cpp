#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "interpreter/Operands.h"
#include "platform/Memorybudget.h"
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
      {256, 200, 256},            // fits: unchanged
      {128, 1000, 1024},          // exact beats doubled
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
