// The view through which the device families check handles, find free slots and close what
// programs left open: an object table that owns its objects, and a descriptor table (as GPIB's)
// with its own free mark and closer.
#include "devices/Handletable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using namespace TolvoParser;

// Records its own deletion and what its slot held at that moment.
struct TDevice {
  TDevice(std::string name, std::vector<std::string>* log, TDevice** slot)
      : Name(std::move(name)), Log(log), Slot(slot) {}
  ~TDevice() { Log->push_back(Name + (*Slot == nullptr ? " freed" : " still held")); }
  std::string Name;
  std::vector<std::string>* Log;
  TDevice** Slot;
};

TEST(HandleTable, HandleNumbersNameTheSlotsOnly) {
  TDevice* slots[4] = {};
  const THandleTable table(slots);
  for (int32_t handle : {-1, 4, 5, INT32_MIN, INT32_MAX}) EXPECT_FALSE(table.Holds(handle)) << handle;
  for (int32_t handle : {0, 3}) EXPECT_TRUE(table.Holds(handle)) << handle;
}

TEST(HandleTable, ObjectTableDeletesWhatItClosesAfterFreeingTheSlot) {
  std::vector<std::string> log;
  TDevice* slots[4] = {};
  const THandleTable table(slots);
  EXPECT_EQ(table.FirstFree(), 0);
  table[0] = new TDevice("a", &log, &slots[0]);
  table[2] = new TDevice("c", &log, &slots[2]);
  EXPECT_EQ(table.FirstFree(), 1);

  table.Close(1);  // empty: nothing to close
  EXPECT_TRUE(log.empty());
  table.Close(2);
  EXPECT_EQ(log, std::vector<std::string>{"c freed"});
  EXPECT_EQ(slots[2], nullptr);

  table[1] = new TDevice("b", &log, &slots[1]);
  table[3] = new TDevice("d", &log, &slots[3]);
  EXPECT_EQ(table.FirstFree(), 2);
  table[2] = new TDevice("c2", &log, &slots[2]);
  EXPECT_EQ(table.FirstFree(), -1);

  log.clear();
  table.CloseAll();
  EXPECT_EQ(log, (std::vector<std::string>{"a freed", "b freed", "c2 freed", "d freed"}));
  for (TDevice* slot : slots) EXPECT_EQ(slot, nullptr);
  table.CloseAll();  // twice is harmless
  EXPECT_EQ(log.size(), 4u);
}

// Descriptors: -1 marks a free slot; any other value, negative ones too, is closed once.
std::vector<int32_t> Closed;
struct TRecordClose {
  void operator()(int32_t descriptor) const { Closed.push_back(descriptor); }
};

TEST(HandleTable, DescriptorTableClosesEveryHeldValueThroughItsCloser) {
  int32_t slots[6] = {-1, 7, -1, 0, -5, 12};
  const THandleTable<int32_t, 6, -1, TRecordClose> table(slots);
  EXPECT_EQ(table.FirstFree(), 0);
  Closed.clear();
  table.Close(1);
  EXPECT_EQ(Closed, std::vector<int32_t>{7});
  EXPECT_EQ(table.FirstFree(), 0);
  table.CloseAll();
  EXPECT_EQ(Closed, (std::vector<int32_t>{7, 0, -5, 12}));
  for (int32_t slot : slots) EXPECT_EQ(slot, -1);
}

}  // namespace
