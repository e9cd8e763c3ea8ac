/*
 * Exercises GUI design lists from file to object and back: rows of text go from a temporary .gui
 * file through the loader into typed control objects, and from there through the writer into a
 * second file. The load and save tests share one list through a fixture and compare bytes, status
 * and skipped-row counts. The other tests build objects directly, from the creator table or from a
 * row of cells, and check defaults, copies, properties, tick spacing, pixel placement and change
 * reporting. Many cases sit in tables, so a further case is usually one more table row.
 */
#include "usergui/Guifile.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/usergui/TempFolder.h"
#include "tests/usergui/TestValues.h"

namespace usergui {
namespace {

// GoogleTest builds a fresh fixture for each test, so list_ starts empty there. Within a test, the
// objects and the file name carry over from one call to the next.
class GuiFiles : public TempFolderTest {
 protected:
  // Loads the bytes as a .gui file into list_.
  TLoadResult Load(const std::string& bytes) {
    list_.FileName = Path("design.gui");
    WriteBytes(list_.FileName, bytes);
    return list_.LoadFromFile();
  }
  // Writes list_ to a second file and returns its bytes, so a comparison sees new output and not
  // the input file. FileName stays at saved.gui afterwards; a test that must save over the file it
  // loaded calls SaveToFile itself.
  std::string Saved() {
    list_.FileName = Path("saved.gui");
    EXPECT_TRUE(list_.SaveToFile());
    return ReadBytes(list_.FileName);
  }
  template <class T>
  T& Object(size_t i) {
    // A missing index throws from at and a wrong type throws std::bad_cast from the reference
    // cast, so either one fails the test at once.
    return dynamic_cast<T&>(*list_.Objects.at(i));
  }
  TGuiObjectList list_;
};

// Files in the writer's own form come back byte for byte.
TEST_F(GuiFiles, WritesBackWhatItReadByteForByte) {
  // The bytes are std::string because one case holds a NUL, which is added as a one-character
  // string since a plain literal would end there. The button literal is split after \xDF because a
  // hex escape would otherwise take the following e as another digit.
  const std::pair<const char*, std::string> files[] = {
      {"label", "0,2,1,22,3,3,Voltage,1\r\n"},
      {"display", "1,0,0,20,5,7,\"12,5 \"\"V\"\"\",2,48\r\n"},
      {"scroll bar", "2,-3,1,2,26,4,-20,100,10,1,50,1\r\n"},
      {"edit", "3,1,1,31,4,5,\"two\r\nlines\",0\r\n"},
      {"button", "4,0,0,15,4,4294967295,\"Gr\xFC\xDF"
                 "e \x80\"\r\n"},
      {"check box", "5,1,2,16,4,9,\" lead\",checked\r\n5,1,4,16,6,10,Off,unchecked\r\n"},
      {"empty texts", "0,0,0,1,1,1,,0\r\n4,0,0,1,1,2,\r\n"},
      {"inverted rectangle", "4,10,10,2,3,1,B\r\n"},
      {"NUL and control bytes", "0,0,0,1,1,1,a" + std::string(1, '\0') + "\x01\x81,0\r\n"},
      {"all six in list order",
       "0,0,0,20,2,1,\"<no text entered>\",0\r\n1,0,2,20,7,2,\"<no text entered>\",0,20\r\n"
       "2,0,7,5,32,3,0,100,10,1,50,0\r\n3,5,7,35,10,4,\"<no text>\",0\r\n"
       "4,5,10,20,14,5,Button\r\n5,5,14,20,16,6,CheckBox,unchecked\r\n"},
  };
  for (const auto& [name, bytes] : files) {
    const TLoadResult r = Load(bytes);
    EXPECT_EQ(r.Status, TLoadStatus::Loaded) << name;
    // Status alone would not show a lost row, since a load that skips rows still reports Loaded.
    EXPECT_EQ(r.SkippedRows, 0) << name;
    EXPECT_EQ(Saved(), bytes) << name;
  }
}

TEST_F(GuiFiles, NormalisesWhatItTakesWithDefaults) {
  // Each pair is a row as read and the same row as written back. Ids wrap modulo 2^32, so -1
  // becomes 4294967295. A scroll bar without type cells gets 0,10,5,1,0,0; with only a minimum of
  // 20 its position also becomes 20, while the maximum stays 10. An alignment or orientation
  // outside its range falls back to 0, and surplus cells are dropped.
  const std::pair<std::string, std::string> rows[] = {
      {"0,1,1,5,5,-1,x,0", "0,1,1,5,5,4294967295,x,0"},
      {"0,1,1,5,5,-2147483648,x,0", "0,1,1,5,5,2147483648,x,0"},
      {"0,+1,01,5,5,+7,x,0", "0,1,1,5,5,7,x,0"},
      {"2,1,1,6,26,4,,,,,,,", "2,1,1,6,26,4,0,10,5,1,0,0"},
      {"2,1,1,6,26,4,20", "2,1,1,6,26,4,20,10,5,1,20,0"},
      {"2,1,1,6,26,4,1,2,3,4,5,7", "2,1,1,6,26,4,1,2,3,4,5,0"},
      {"1,0,0,20,5,7,Hello,1,x", "1,0,0,20,5,7,Hello,1,16"},
      {"0,0,0,1,1,1,x,5", "0,0,0,1,1,1,x,0"},
      {"3,0,0,1,1,1,x,-1", "3,0,0,1,1,1,x,0"},
      {"0,0,0,1,1,1,x, 2", "0,0,0,1,1,1,x,2"},  // blanks before a cell are the reader's
      {"0,0,0,1,1,1,x,2 ", "0,0,0,1,1,1,x,0"},
      {"5,0,0,1,1,1,x,Checked", "5,0,0,1,1,1,x,unchecked"},
      {"5,0,0,1,1,1,x,checked,more", "5,0,0,1,1,1,x,checked"},
      // Missing type cells read as empty, never past the row.
      {"5,0,0,1,1,1", "5,0,0,1,1,1,,unchecked"},
      {"1,0,0,1,1,1", "1,0,0,1,1,1,,0,16"},
  };
  for (const auto& [in, out] : rows) {
    EXPECT_EQ(Load(in + "\r\n").Status, TLoadStatus::Loaded) << in;
    EXPECT_EQ(Saved(), out + "\r\n") << in;
  }
}

TEST_F(GuiFiles, ReadsEachTypesCells) {
  // The rows are deliberately not in type order, so the indexes used below show that the list
  // keeps the order of the file.
  ASSERT_EQ(Load("2,1,1,6,26,4,,,,,,,\r\n1,0,0,20,5,7,Hello,1,x\r\n0,2,1,22,3,3,Voltage,1\r\n"
                 "5,0,0,1,1,8,a,checked\r\n3,0,0,1,1,9,t,2")
                .SkippedRows,
            0);
  ASSERT_EQ(list_.Objects.size(), 5u);
  const TScrollbarObject& bar = Object<TScrollbarObject>(0);
  EXPECT_EQ(bar.Rect, (TGridRect{1, 1, 6, 26}));
  EXPECT_EQ(bar.Id, 4u);
  EXPECT_EQ((std::array{bar.Min, bar.Max, bar.PageSize, bar.LineSize, bar.Position, bar.Orientation}),
            (std::array{0, 10, 5, 1, 0, 0}));
  const TDisplayObject& display = Object<TDisplayObject>(1);
  EXPECT_EQ(display.Caption, "Hello");
  EXPECT_EQ(display.Alignment, AlignCenter);
  EXPECT_EQ(display.FontSize, 16);
  EXPECT_EQ(Object<TLabelObject>(2).Caption, "Voltage");
  EXPECT_EQ(Object<TLabelObject>(2).GetTypeId(), TControlType::Label);
  EXPECT_TRUE(Object<TCheckboxObject>(3).Checked);
  // The last line lacks its line break and still keeps its alignment.
  EXPECT_EQ(Object<TEditControlObject>(4).Alignment, AlignRight);
}

TEST_F(GuiFiles, SkipsRowsThatAreNoControlsAndCountsThem) {
  // Ten bad rows come before one good row, so the test also shows that a bad row does not stop the
  // load. An id may run from -2147483648 to 4294967295, and the two id rows here lie just one step
  // outside those ends.
  const TLoadResult r = Load(
      "7,1,1,5,5,9,x\r\n"       // unknown type
      "0,a,1,5,5,9,x\r\n"       // Left not a number
      "0,1,1,5,5\r\n"           // five cells
      "-1,1,1,5,5,9,x\r\n"      // negative type
      "0,1,1,5,5,4294967296,x\r\n"  // id beyond 32 bits
      "0,1,1,5,5,-2147483649,x\r\n"
      "0,2147483648,1,5,5,9,x\r\n"  // Left beyond int32
      "0,1 ,1,5,5,9,x\r\n"      // a blank after the number
      "0,0x1,1,5,5,9,x\r\n"
      "0,,1,5,5,9,x\r\n"
      "0,1,1,5,5,9,kept,0\r\n");
  EXPECT_EQ(r.Status, TLoadStatus::Loaded);
  EXPECT_EQ(r.SkippedRows, 10);
  ASSERT_EQ(list_.Objects.size(), 1u);
  EXPECT_EQ(list_.Objects[0]->GetCaption(), "kept");
}

TEST_F(GuiFiles, AcceptsAtMost4096Rows) {
  auto rows = [](int n) {
    std::string bytes;
    // Each row is followed by a blank line. The fitting file therefore has 8192 lines but 4096
    // rows, which shows that blank lines count neither towards the limit nor as controls.
    for (int i = 0; i < n; ++i) bytes += "4,0,0,1,1," + std::to_string(i) + ",b\r\n\r\n";
    return bytes;
  };
  const TLoadResult fits = Load(rows(4096));
  EXPECT_EQ(fits.Status, TLoadStatus::Loaded);
  EXPECT_EQ(list_.Objects.size(), 4096u);
  // The list still holds 4096 objects from the load before, so finding it empty proves that an
  // oversized file leaves neither old nor partial content.
  const TLoadResult over = Load(rows(4097));
  EXPECT_EQ(over.Status, TLoadStatus::TooManyRows);
  EXPECT_FALSE(over.Succeeded());
  EXPECT_TRUE(list_.Objects.empty());
}

// Other programs may add empty cells to a row; a row wider than any design is refused whole.
TEST_F(GuiFiles, RefusesARowOfMoreCellsThanADesignHolds) {
  const std::string scrollBar = "2,1,1,6,26,4,,,,,,,";  // 13 cells
  // Each added comma opens one more cell: 13 + 51 = 64 is still accepted, and 13 + 52 = 65 below
  // is refused. The good first row is lost with it, because the whole file fails.
  TLoadResult r = Load(scrollBar + "\r\n" + scrollBar + std::string(51, ',') + "\r\n");  // 64
  EXPECT_EQ(r.Status, TLoadStatus::Loaded);
  EXPECT_EQ(list_.Objects.size(), 2u);
  r = Load(scrollBar + "\r\n" + scrollBar + std::string(52, ',') + "\r\n");
  EXPECT_EQ(r.Status, TLoadStatus::ReadFailed);
  EXPECT_EQ(r.ReadError, TReadError::TooManyCells);
  EXPECT_TRUE(list_.Objects.empty());
}

TEST_F(GuiFiles, AFileThatCannotBeReadLoadsEmptyAndSaysWhy) {
  // Puts one object in the list first; without it, the check for an empty list after the failed
  // load would prove nothing.
  ASSERT_EQ(Load("4,0,0,1,1,1,b\r\n").SkippedRows, 0);
  list_.FileName = Path("missing.gui");
  TLoadResult r = list_.LoadFromFile();
  EXPECT_FALSE(r.Succeeded());
  EXPECT_EQ(r.Status, TLoadStatus::ReadFailed);
  EXPECT_EQ(r.ReadError, TReadError::Missing);
  EXPECT_TRUE(list_.Objects.empty());
  list_.FileName = Folder();
  EXPECT_EQ(list_.LoadFromFile().ReadError, TReadError::NotRegular);
}

TEST_F(GuiFiles, AFailedSaveKeepsTheOldFile) {
  const std::string old = "4,0,0,15,4,1,Old\r\n";
  Load(old);
  // Load leaves FileName on design.gui, so the save below targets the old file. That file has 18
  // bytes and fits the limit of 64, but fifty more labels cannot, so the write must fail part way.
  for (int i = 0; i < 50; ++i) list_.Objects.push_back(EditObjectCreators[0]->CreateObject());
  EXPECT_FALSE(WithFileSizeLimit(64, [&] { return list_.SaveToFile(); }));
  EXPECT_EQ(ReadBytes(list_.FileName), old);
}

TEST(GuiObjects, NewObjectsHaveTheirDefaults) {
  struct Expected {
    TControlType type;
    TGridSize size;
    std::string caption;
    std::string cells;
  };
  const Expected expected[] = {
      {TControlType::Label, {20, 2}, "<no text entered>", "<no text entered>|0"},
      {TControlType::Display, {20, 5}, "<no text entered>", "<no text entered>|0|20"},
      {TControlType::Scrollbar, {5, 25}, "Bar", "0|100|10|1|50|0"},
      {TControlType::Edit, {30, 3}, "<no text>", "<no text>|0"},
      {TControlType::Button, {15, 4}, "Button", "Button"},
      {TControlType::Checkbox, {15, 2}, "CheckBox", "CheckBox|unchecked"},
  };
  // The type number indexes both the creators and the expected rows, so the GetTypeId check also
  // pins the order of EditObjectCreators to the enum values.
  for (int type = 0; type < kControlTypeCount; ++type) {
    const Expected& e = expected[type];
    const auto object = EditObjectCreators[type]->CreateObject();
    EXPECT_EQ(object->GetTypeId(), e.type);
    EXPECT_EQ(EditObjectCreators[type]->GetDefaultSize().Width, e.size.Width);
    EXPECT_EQ(EditObjectCreators[type]->GetDefaultSize().Height, e.size.Height);
    EXPECT_EQ(object->GetCaption(), e.caption);
    EXPECT_EQ(object->Rect, TGridRect{});
    tokenlist cells;
    // WriteParams gives only the cells that belong to the type; type number, rectangle and id are
    // not among them.
    object->WriteParams(cells);
    std::string joined;
    for (const std::string& c : cells) joined += (joined.empty() ? "" : "|") + c;
    EXPECT_EQ(joined, e.cells) << type;
  }
}

TEST(GuiObjects, CopiesKeepTypeRectangleAndCells) {
  TGuiObjectList list;
  list.Objects.push_back(TGuiObjectList::ObjectFromRow({"2", "1", "2", "3", "4", "5", "-5", "5", "2", "3", "1", "1"}));
  // The second argument becomes the id of the copy: the sixth cell changes from 5 to 9 and the
  // other cells stay as they were.
  const auto copy = CopyObject(*list.Objects[0], 9);
  EXPECT_EQ(TGuiObjectList::RowOfObject(*copy),
            (tokenlist{"2", "1", "2", "3", "4", "9", "-5", "5", "2", "3", "1", "1"}));
}

using testing_values::Number;
using testing_values::Text;
// Quotes text so that the string '2' and the number 2 cannot pass for each other in the table.
std::string Shown(const TolvoParser::TReturnValue& v) {
  return v.IsString ? "'" + v.Text.str() + "'" : v.GetString();
}

TEST(GuiObjects, PropertiesAsATable) {
  struct Case {
    TControlType type;
    int32_t property;
    TolvoParser::TReturnValue value;
    bool accepted;
    std::string readBack;  // "" when the get is refused
  };
  using enum TControlType;
  // Numbers are cut towards zero, so 2.9 gives 2 and -7.9 gives -7, and text counts by its leading
  // number. 1e12 leaves 3567587328 in its low 32 bits, which reads as -727379968 when signed. A
  // check box reads back -1 for ticked, and 0.9 is cut to 0 before the test for non-zero. A
  // refused set leaves the default, hence "0" after an alignment of 3.
  const Case cases[] = {
      {Label, 0, Text("Volt\xE9"), true, "'Volt\xE9'"},
      {Label, 0, Number(1.0 / 3), true, "'0.333333333333333'"},
      {Label, 1, Number(2), true, "2"},
      {Label, 1, Number(3), false, "0"},
      {Label, 1, Number(-1), false, "0"},
      {Label, 1, Text("1abc"), true, "1"},
      {Label, 2, Number(0), false, ""},
      {Display, 1, Number(2.9), true, "2"},
      {Display, 0, Text("x"), true, "'x'"},
      {Scrollbar, 0, Number(20), true, "20"},
      {Scrollbar, 1, Number(-7.9), true, "-7"},
      {Scrollbar, 2, Number(1e12), true, "-727379968"},  // the low 32 bits
      {Scrollbar, 3, Number(std::nan("")), true, "0"},
      {Scrollbar, 4, Text(" 12xyz"), true, "12"},
      {Scrollbar, 5, Number(0), false, ""},
      {Edit, 0, Number(-0.0), true, "'-0'"},
      {Edit, 1, Number(1), true, "1"},
      {Edit, 1, Number(7), false, "0"},
      {Button, 0, Text("Go"), true, "'Go'"},
      {Button, 1, Number(1), false, "0"},
      {Checkbox, 1, Number(0.9), true, "0"},
      {Checkbox, 1, Number(-3), true, "-1"},
      {Checkbox, 1, Text("1"), true, "-1"},
      {Checkbox, 0, Text("a,b"), true, "'a,b'"},
      {Checkbox, -1, Number(0), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.type) << " id " << c.property << " := "
                                    << Shown(c.value));
    // A new object for each case keeps a refused set from reading back the value of an earlier
    // case.
    const auto object = EditObjectCreators[static_cast<size_t>(c.type)]->CreateObject();
    EXPECT_EQ(object->SetProperty(c.property, c.value), c.accepted);
    TolvoParser::TReturnValue back;
    const bool got = object->GetProperty(c.property, back);
    EXPECT_EQ(got, !c.readBack.empty());
    if (got) {
      EXPECT_EQ(Shown(back), c.readBack);
    }
  }
}

TEST(GuiObjects, SettingAnEditsTextClearsChanged) {
  TEditControlObject edit;
  // Set by hand so that the clearing by SetProperty can be seen.
  edit.Changed = true;
  edit.SetProperty(TEditControlObject::PropText, Text("t"));
  EXPECT_FALSE(edit.Changed);
  // Only a confirmation reports.
  int reports = 0;
  edit.OnChange = [&](TEditObject& o) {
    EXPECT_EQ(&o, &edit);
    ++reports;
  };
  edit.EditConfirmed("typed");
  EXPECT_EQ(edit.Text, "typed");
  EXPECT_EQ(reports, 1);
}

TEST(GuiObjects, TicksEveryTenthOfTheRange) {
  // The result is the range divided by 10 and rounded down: 20..100 gives 8 and 0..9 gives 0. A
  // reversed range gives 0, not a negative number. The last case spans 4294967295, so the
  // difference must not be taken in 32 bits.
  const std::tuple<int32_t, int32_t, int32_t> cases[] = {
      {0, 100, 10}, {0, 5, 0}, {20, 100, 8}, {0, 10, 1}, {0, 9, 0}, {100, 0, 0},
      {INT32_MIN, INT32_MAX, 429496729},
  };
  for (const auto& [min, max, ticks] : cases) {
    TScrollbarObject bar;
    bar.Min = min;
    bar.Max = max;
    EXPECT_EQ(bar.TickFrequency(), ticks) << min << ".." << max;
  }
}

TEST(GuiObjects, PlacesControlsInPixelsSaturated) {
  // A grid unit is 7 pixels, and the pixel side holds left, top, width and height: columns 2 to 22
  // give left 14 and width 140. Values are held within 16777215 either way, so a width of 2396746
  // units, which would be 16777222, is cut to the limit.
  const std::pair<TGridRect, TPixelRect> cases[] = {
      {{2, 1, 22, 3}, {14, 7, 140, 14}},
      {{10, 10, 2, 3}, {70, 70, 0, 0}},  // inside out: size 0
      {{-3, -1, 0, 0}, {-21, -7, 21, 7}},
      {{INT32_MAX, 0, INT32_MAX, 1}, {16777215, 0, 0, 7}},
      {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {-16777215, -16777215, 16777215, 16777215}},
      {{0, 0, 2396745, 1}, {0, 0, 16777215, 7}},  // 7 * 2396745 = 16777215
      {{0, 0, 2396746, 1}, {0, 0, 16777215, 7}},
  };
  for (const auto& [grid, pixels] : cases) {
    EXPECT_EQ(PixelRect(grid), pixels) << grid.Left << "," << grid.Top << "," << grid.Right;
  }
}

TEST(GuiObjects, ListFindsObjectsAndReportsChanges) {
  TGuiObjectList list;
  for (uint32_t id : {5u, 7u, 5u}) {
    list.Objects.push_back(EditObjectCreators[4]->CreateObject());
    list.Objects.back()->Id = id;
  }
  // Without the map the earlier object wins, with it the later one.
  EXPECT_EQ(list.FindObjectById(5), list.Objects[0].get());
  list.BuildIdMap();
  EXPECT_EQ(list.FindObjectById(5), list.Objects[2].get());
  EXPECT_EQ(list.FindObjectById(6), nullptr);

  TolvoParser::TReturnValue v;
  EXPECT_TRUE(list.SetObjectProperty(7, 0, Text("Seven")));
  EXPECT_TRUE(list.GetObjectProperty(7, 0, v));
  EXPECT_EQ(v.Text, "Seven");
  EXPECT_FALSE(list.SetObjectProperty(6, 0, Text("x")));
  EXPECT_FALSE(list.GetObjectProperty(6, 0, v));

  platform::Event event(platform::Event::Mode::Auto);
  list.GuiEvent = &event;
  EXPECT_FALSE(list.TestAndClearChanged(7));
  list.ControlChanged(*list.Objects[1]);
  // A wait of 0 does not block, so ControlChanged must have signalled the event before it
  // returned.
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(list.TestAndClearChanged(7));
  // The first query used up the mark, so one change is reported once. An unknown id, as in the
  // next line, simply counts as unchanged.
  EXPECT_FALSE(list.TestAndClearChanged(7));
  EXPECT_FALSE(list.TestAndClearChanged(6));
}

}  // namespace
}  // namespace usergui
