/*
 * Drives TDesignModel, the state machine behind the drawing area, with mouse events and no window.
 * Events carry pixels while object rectangles are in cells of 7 pixels, so most expected numbers
 * are pixels divided by 7 and truncated toward zero. The fixture holds two buttons, A and B, and
 * Send turns each event into one call of the model. The tests then compare modes, rectangles,
 * selection and the returned reaction. The order of events matters, because the mode left by one
 * decides what the next one does.
 */
#include "usergui/Designmodel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace usergui {

// Names in failures.
inline void PrintTo(const TPoint& p, std::ostream* os) { *os << "(" << p.X << ", " << p.Y << ")"; }
// GoogleTest finds PrintTo through the namespace of the argument's type, so both overloads must
// stand in usergui itself and not in the unnamed namespace below.
inline void PrintTo(const TGridRect& r, std::ostream* os) {
  *os << "{" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << "}";
}

namespace {

using TMode = TDesignModel::TMode;

// Keeps every mode the model passes through, as the window's toolbar follows them.
class TRecordingModel : public TDesignModel {
 public:
  // In order of entry. Tests clear it when only the changes from some point on matter.
  std::vector<TMode> Modes;

 protected:
  // Mode already holds the new value when this is called.
  void ModeChanged() override { Modes.push_back(Mode); }
};

// One mouse event on the drawing area.
struct TEvent {
  // Drag is a move with the button held and Hover one without. DownTwice is the press of a double
  // click. Out does not use At.
  enum TKind { Down, DownRight, DownTwice, Drag, Hover, Up, Out } Kind;
  TPoint At;
};
using enum TEvent::TKind;

class EditModel : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  // A new model holding A, the button at cells 10..20 x 10..14 (pixels 70..139 x 70..97), and
  // B to its right.
  void Fresh() {
    // Replaces the whole model, so a table test can call Fresh for each case and carry nothing
    // over from the last one.
    model_ = std::make_unique<TRecordingModel>();
    Add({10, 10, 20, 14}, 1);
    Add({30, 10, 40, 14}, 2);
  }
  // Puts an object into the model directly, with the id the test wants, so neither NewId nor a
  // mouse gesture is involved. The reference is to the object itself and not to its slot in
  // Objects. The default type is what lets callers cast the result to TButtonObject.
  TEditObject& Add(TGridRect rect, uint32_t id, TControlType type = TControlType::Button) {
    model_->Objects.push_back(EditObjectCreators[static_cast<size_t>(type)]->CreateObject());
    model_->Objects.back()->Rect = rect;
    model_->Objects.back()->Id = id;
    return *model_->Objects.back();
  }
  // The checked access throws on a bad index, which fails the test instead of reading past the
  // end.
  TEditObject& At(size_t i) { return *model_->Objects.at(i); }
  TReaction Send(const TEvent& e) {
    switch (e.Kind) {
      case Down:
      case DownRight:
      case DownTwice:
        // A press that is not Left stands for the right button. OnlyButton is true for each press
        // sent here.
        return model_->Press({.At = e.At, .Left = e.Kind != DownRight, .OnlyButton = true,
                              .Double = e.Kind == DownTwice});
      case Drag: return model_->Move(e.At, true);
      case Hover: return model_->Move(e.At, false);
      case Up: return model_->Release(e.At);
      case Out: return model_->Leave();
    }
    return {};
  }
  // Ids make the expected sets readable and comparable, which pointers would not be.
  static std::vector<uint32_t> IdsOf(const std::vector<TEditObject*>& objects) {
    std::vector<uint32_t> ids;
    for (const TEditObject* o : objects) ids.push_back(o->Id);
    return ids;
  }
  std::vector<uint32_t> Ids() const {
    std::vector<uint32_t> ids;
    for (const auto& o : model_->Objects) ids.push_back(o->Id);
    return ids;
  }
  // Band-selects every object.
  void SelectAll() {
    // The second Drag is needed: the first one only starts the band, and objects are collected by
    // moves after that. The band ends at pixel 701, so objects must lie within the first 100 cells
    // each way.
    const TEvent band[] = {
        {Down, {0, 0}}, {Drag, {700, 700}}, {Drag, {701, 701}}, {Up, {701, 701}}};
    for (const TEvent& e : band) Send(e);
    // An ASSERT leaves only this helper and not the calling test, and it needs a function
    // returning void.
    ASSERT_EQ(model_->Selection.size(), model_->Objects.size());
    // The band's own mode changes are forgotten, so the caller sees only what it causes itself.
    model_->Modes.clear();
  }

  std::unique_ptr<TRecordingModel> model_;
};

TEST_F(EditModel, HitPartsNearnessAndCursors) {
  struct Case {
    const char* name;
    TGridRect rect;
    TPoint p;
    // Handles are numbered row by row from the top left, 0 to 7, leaving out the centre; kBody and
    // kMiss cover the rest.
    int part;
    // Not the same as a hit: a point just outside the body can miss every part and still be near,
    // as (140, 90) is for A.
    bool near;
    TCursor cursor;  // while idle
  };
  using enum TCursor;
  constexpr int kBody = TDesignModel::kBody, kMiss = TDesignModel::kMiss;
  // The handles of A lie at 70, 105 and 140 across. A handle reaches from 3 px before its point to
  // 2 px after it: at the corner 67 and 72 hit, while 66 and 73 do not.
  const TGridRect a{10, 10, 20, 14};
  // Left and Top are the larger values here, so handle 0 lies at (140, 98). HitPart still finds
  // it, but the object is never near and the cursor stays an arrow.
  const TGridRect inverted{20, 14, 10, 10};
  const TGridRect plane{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  // The wrap case has a right edge of 400000000 cells, which is 2800000000 pixels and more than an
  // int32_t holds.
  const Case cases[] = {
      {"3 px outside the top-left corner", a, {67, 67}, 0, true, SizeFDiag},
      {"2 px inside the top-left corner", a, {72, 72}, 0, true, SizeFDiag},
      {"past the corner handle's square", a, {73, 72}, kBody, true, Move},
      {"4 px left of the corner", a, {66, 70}, kMiss, false, Arrow},
      {"top-middle", a, {105, 67}, 1, true, SizeVer},
      {"top-right", a, {142, 70}, 2, true, SizeBDiag},
      {"middle-left", a, {70, 84}, 3, true, SizeHor},
      {"middle-right", a, {137, 86}, 4, true, SizeHor},
      {"bottom-left", a, {68, 100}, 5, true, SizeBDiag},
      {"bottom-middle", a, {103, 98}, 6, true, SizeVer},
      {"bottom-right, outside the pixels", a, {142, 100}, 7, true, SizeFDiag},
      {"bottom-right, inside the pixels", a, {137, 95}, 7, true, SizeFDiag},
      {"the body beside the bottom-right handle", a, {136, 97}, kBody, true, Move},
      {"the last body pixel's neighbour across", a, {140, 90}, kMiss, true, Arrow},
      {"just beyond the near margin", a, {143, 97}, kMiss, false, Arrow},
      {"an inside-out object's handle", inverted, {140, 98}, 0, false, Arrow},
      {"an inside-out object has no body", inverted, {100, 90}, kMiss, false, Arrow},
      {"a zero-size object: the first handle", {10, 10, 10, 10}, {70, 70}, 0, true, SizeFDiag},
      {"the whole plane", plane, {0, 0}, kBody, true, Move},
      {"cells times 7 do not wrap", {0, 0, 400000000, 1}, {100, 3}, kBody, true, Move},
      {"far handles are kept within a widget's reach", {INT32_MAX - 1, 0, INT32_MAX, 1},
       {int32_t{kMaxPixels}, 0}, 0, false, Arrow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A model of its own, so that A and B of the fixture cannot affect the cursor.
    TRecordingModel model;
    model.Objects.push_back(EditObjectCreators[0]->CreateObject());
    TEditObject& object = *model.Objects.back();
    object.Rect = c.rect;
    EXPECT_EQ(TDesignModel::HitPart(object, c.p), c.part);
    EXPECT_EQ(TDesignModel::IsNear(object, c.p), c.near);
    // Must come before the check of Hover, since it is this move that sets the flag.
    EXPECT_EQ(model.Move(c.p, false).Cursor, c.cursor);
    EXPECT_EQ(object.Hover, c.near);
  }
}

TEST_F(EditModel, HandlesLieOnTheCornersAndHalves) {
  // In the order of the part numbers: three along the top, two at the sides, three along the
  // bottom.
  const TPoint expected[8] = {{70, 70}, {105, 70}, {140, 70}, {70, 84},
                              {140, 84}, {70, 98}, {105, 98}, {140, 98}};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(TDesignModel::HandlePoint({10, 10, 20, 14}, i), expected[i]);
  }
  // Halves of an odd width are truncated toward zero, also on an inside-out object.
  EXPECT_EQ(TDesignModel::HandlePoint({0, 0, 1, 1}, 1), (TPoint{3, 0}));
  // The height is -7 pixels and its half truncates to -3, so the handle lies at 7 - 3 = 4.
  // Rounding down would give 3.
  EXPECT_EQ(TDesignModel::HandlePoint({1, 1, 0, 0}, 3), (TPoint{7, 4}));
}

TEST_F(EditModel, NewIdsAreTheSmallestFreePositiveOnes) {
  struct Case {
    std::vector<uint32_t> ids;
    uint32_t next;
  };
  // The ids may be unsorted or repeated. Id 0 is never given out, and the largest id does not push
  // the next one past it.
  const Case cases[] = {
      {{}, 1}, {{1, 2, 4}, 3}, {{2, 3}, 1}, {{0, 1}, 2}, {{4, 1, 1, 2}, 3}, {{UINT32_MAX, 1}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.ids));
    model_->Objects.clear();
    // The rectangle plays no part here, so it stays empty.
    for (uint32_t id : c.ids) Add({}, id);
    EXPECT_EQ(model_->NewId(), c.next);
  }
}

// Each row starts idle with A and B and sends the events in turn.
TEST_F(EditModel, GesturesWalkTheModes) {
  struct Case {
    const char* name;
    std::vector<TEvent> events;
    // Every mode entered from idle on, in order; a gesture that changes nothing has an empty list.
    std::vector<TMode> modes;
    TGridRect a;                     // A afterwards
    std::vector<uint32_t> selection;
    // Zero means that none was opened, which no object here can be mistaken for as their ids are 1
    // and 2.
    uint32_t opened = 0;             // the object whose parameters a double click opens
  };
  using M = TDesignModel;
  const TGridRect a{10, 10, 20, 14};
  // A move shifts by the distance from the press: from (100, 84) to (130, 98) is 30 / 7 = 4 and 14
  // / 7 = 2 cells, so A becomes {14, 12, 24, 16}. A resize instead puts the dragged edges at the
  // mouse's own cell: (60, 63) gives 8 and 9. An edge dragged past its opposite is not swapped, so
  // an object can end up inside out. A finished move or resize leaves nothing selected, while
  // moving a selection keeps it.
  const Case cases[] = {
      {"a click selects", {{Down, {100, 84}}, {Up, {100, 84}}},
       {M::ModePressedObject, M::ModeSelected}, a, {1}},
      {"a 4 px wiggle is still a click", {{Down, {100, 84}}, {Drag, {102, 82}}, {Up, {102, 82}}},
       {M::ModePressedObject, M::ModeSelected}, a, {1}},
      {"a 6 px drag moves nothing", {{Down, {100, 84}}, {Drag, {106, 84}}, {Up, {106, 84}}},
       {M::ModePressedObject, M::ModeMoving, M::ModeIdle}, a, {}},
      {"a 7 px drag moves a cell", {{Down, {100, 84}}, {Drag, {107, 84}}, {Up, {107, 84}}},
       {M::ModePressedObject, M::ModeMoving, M::ModeIdle}, {11, 10, 21, 14}, {}},
      {"-6 px truncate toward zero", {{Down, {100, 84}}, {Drag, {94, 78}}, {Up, {94, 78}}},
       {M::ModePressedObject, M::ModeMoving, M::ModeIdle}, a, {}},
      {"-7 px move a cell back", {{Down, {100, 84}}, {Drag, {93, 77}}, {Up, {93, 77}}},
       {M::ModePressedObject, M::ModeMoving, M::ModeIdle}, {9, 9, 19, 13}, {}},
      {"the release point counts", {{Down, {100, 84}}, {Drag, {120, 84}}, {Up, {130, 98}}},
       {M::ModePressedObject, M::ModeMoving, M::ModeIdle}, {14, 12, 24, 16}, {}},
      {"a corner handle from 3 px outside", {{Down, {67, 70}}, {Drag, {60, 63}}, {Up, {60, 63}}},
       {M::ModeResizing, M::ModeIdle}, {8, 9, 20, 14}, {}},
      {"4 px outside is empty space", {{Down, {66, 70}}, {Up, {66, 70}}},
       {M::ModePressedSpace, M::ModeIdle}, a, {}},
      {"the left handle past the right edge",
       {{Down, {70, 84}}, {Drag, {200, 84}}, {Up, {200, 84}}},
       {M::ModeResizing, M::ModeIdle}, {28, 10, 20, 14}, {}},
      {"a handle left of the origin truncates toward zero",
       {{Down, {70, 70}}, {Drag, {-6, -8}}, {Up, {-6, -8}}}, {M::ModeResizing, M::ModeIdle},
       {0, -1, 20, 14}, {}},
      {"the top-right handle", {{Down, {140, 70}}, {Drag, {154, 56}}, {Up, {154, 56}}},
       {M::ModeResizing, M::ModeIdle}, {10, 8, 22, 14}, {}},
      {"the bottom-left handle", {{Down, {70, 98}}, {Drag, {56, 112}}, {Up, {56, 112}}},
       {M::ModeResizing, M::ModeIdle}, {8, 10, 20, 16}, {}},
      {"the bottom-middle handle", {{Down, {105, 98}}, {Up, {105, 130}}},
       {M::ModeResizing, M::ModeIdle}, {10, 10, 20, 18}, {}},
      {"leaving restores a move", {{Down, {100, 84}}, {Drag, {130, 84}}, {Out, {}}},
       {M::ModePressedObject, M::ModeMoving, M::ModeIdle}, a, {}},
      {"leaving restores a resize", {{Down, {70, 70}}, {Drag, {20, 20}}, {Out, {}}},
       {M::ModeResizing, M::ModeIdle}, a, {}},
      {"a move without the button ends the drag there",
       {{Down, {100, 84}}, {Drag, {114, 84}}, {Hover, {121, 84}}},
       {M::ModePressedObject, M::ModeMoving, M::ModeIdle}, {13, 10, 23, 14}, {}},
      {"a band holding A wholly",
       {{Down, {63, 63}}, {Drag, {67, 64}}, {Drag, {140, 98}}, {Up, {140, 98}}},
       {M::ModePressedSpace, M::ModeBand, M::ModeSelected}, a, {1}},
      {"a band reaching into A's last cells only",
       {{Down, {63, 63}}, {Drag, {139, 130}}, {Drag, {139, 130}}, {Up, {139, 130}}},
       {M::ModePressedSpace, M::ModeBand, M::ModeSelected}, a, {}},
      {"a band drawn from the lower right",
       {{Down, {300, 130}}, {Drag, {63, 63}}, {Drag, {63, 63}}, {Up, {63, 63}}},
       {M::ModePressedSpace, M::ModeBand, M::ModeSelected}, a, {1, 2}},
      {"a band needs a move after it starts",
       {{Down, {63, 63}}, {Drag, {300, 130}}, {Up, {300, 130}}},
       {M::ModePressedSpace, M::ModeBand, M::ModeSelected}, a, {}},
      {"a 4 px wiggle on space is a click", {{Down, {5, 5}}, {Drag, {7, 7}}, {Up, {7, 7}}},
       {M::ModePressedSpace, M::ModeIdle}, a, {}},
      {"the right button does nothing", {{DownRight, {100, 84}}, {Up, {100, 84}}}, {}, a, {}},
      {"the selection follows the mouse by cells",
       {{Down, {100, 84}}, {Up, {100, 84}}, {Down, {100, 84}}, {Hover, {110, 84}}, {Up, {121, 91}}},
       {M::ModePressedObject, M::ModeSelected, M::ModeMovingSelection, M::ModeSelected},
       {13, 11, 23, 15}, {1}},
      {"a handle outside a selected object's cells resizes it",
       {{Down, {100, 84}}, {Up, {100, 84}},
        {Down, {141, 98}}, {Drag, {147, 105}}, {Up, {147, 105}}},
       {M::ModePressedObject, M::ModeSelected, M::ModeIdle, M::ModeResizing, M::ModeIdle},
       {10, 10, 21, 15}, {}},
      {"a press on nothing drops the selection and starts a band",
       {{Down, {100, 84}}, {Up, {100, 84}}, {Down, {400, 300}}},
       {M::ModePressedObject, M::ModeSelected, M::ModeIdle, M::ModePressedSpace}, a, {}},
      {"a double click opens the single selected object's parameters",
       {{Down, {100, 84}}, {Up, {100, 84}}, {DownTwice, {141, 98}}},
       {M::ModePressedObject, M::ModeSelected, M::ModeIdle}, a, {}, 1},
      {"a double click with two selected moves them",
       {{Down, {63, 63}}, {Drag, {300, 130}}, {Drag, {300, 130}}, {Up, {300, 130}},
        {DownTwice, {100, 84}}, {Up, {100, 84}}},
       {M::ModePressedSpace, M::ModeBand, M::ModeSelected, M::ModeMovingSelection, M::ModeSelected},
       a, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    uint32_t opened = 0;
    for (const TEvent& e : c.events) {
      // Most events open nothing, so only a reaction that names an object is remembered.
      if (const TEditObject* o = Send(e).EditParameters) opened = o->Id;
    }
    EXPECT_EQ(model_->Modes, c.modes);
    EXPECT_EQ(At(0).Rect, c.a);
    EXPECT_EQ(At(1).Rect, (TGridRect{30, 10, 40, 14})) << "B stays";
    EXPECT_EQ(IdsOf(model_->Selection), c.selection);
    // The band's set may hold objects only while a band is being drawn; on release it is handed
    // over or dropped.
    EXPECT_TRUE(model_->BandSet.empty() || model_->Mode == TDesignModel::ModeBand);
    EXPECT_EQ(opened, c.opened);
  }
}

TEST_F(EditModel, TheFirstListedObjectTakesAPress) {
  // The press at (120, 90) is in cell (17, 12), which lies inside both A and this object, away
  // from the handles of either.
  Add({15, 12, 25, 16}, 3);  // over A's lower right, listed after it
  Send({Down, {120, 90}});
  Send({Drag, {127, 90}});
  Send({Up, {127, 90}});
  EXPECT_EQ(At(0).Rect, (TGridRect{11, 10, 21, 14}));
  EXPECT_EQ(At(2).Rect, (TGridRect{15, 12, 25, 16}));
}

TEST_F(EditModel, ABandHoldsWhatLiesWhollyInsideWhileItIsDragged) {
  Send({Down, {63, 63}});
  // 3 px across and 2 px down are enough to start a band, while the 2 and 2 of the wiggle cases
  // are not.
  Send({Drag, {66, 65}});
  EXPECT_EQ(model_->Mode, TDesignModel::ModeBand);
  EXPECT_EQ(model_->BandEnd(), (TPoint{66, 65}));
  // B ends at pixel (280, 98), so a band to (290, 100) holds it wholly.
  EXPECT_TRUE(Send({Drag, {290, 100}}).Repaint);
  EXPECT_EQ(IdsOf(model_->BandSet), (std::vector<uint32_t>{1, 2}));
  EXPECT_TRUE(model_->InBand(&At(1)));
  // Drawing the band back drops B again, so the set follows the band both ways and does not just
  // grow.
  Send({Drag, {150, 100}});
  EXPECT_EQ(IdsOf(model_->BandSet), std::vector<uint32_t>{1});
  EXPECT_FALSE(model_->InBand(&At(1)));
  EXPECT_EQ(model_->BandStart(), (TPoint{63, 63}));
  // Nothing is selected until the button is released.
  EXPECT_TRUE(model_->Selection.empty());
}

TEST_F(EditModel, HoveringShowsHandlesAndRepaintsOnlyOnChange) {
  // Its top-left handle lies at pixel (126, 84), inside A's body.
  Add({18, 12, 25, 16}, 3);  // overlaps A's lower right
  TReaction r = Send({Hover, {100, 80}});
  EXPECT_TRUE(r.Repaint);
  EXPECT_EQ(r.Cursor, TCursor::Move);
  EXPECT_TRUE(At(0).Hover);
  EXPECT_FALSE(At(1).Hover);
  r = Send({Hover, {101, 81}});
  EXPECT_FALSE(r.Repaint) << "nothing changed";
  EXPECT_EQ(r.Cursor, TCursor::Move);
  // Near both: the one listed last gives the cursor (its top-left handle).
  r = Send({Hover, {126, 84}});
  // The third object has become near, so its handles must be drawn although A's state is the same.
  EXPECT_TRUE(r.Repaint);
  EXPECT_TRUE(At(0).Hover && At(2).Hover);
  EXPECT_EQ(r.Cursor, TCursor::SizeFDiag);
  r = Send({Hover, {500, 500}});
  EXPECT_TRUE(r.Repaint);
  EXPECT_EQ(r.Cursor, TCursor::Arrow);
  // Moving away clears the flag on both objects, not only on the one that gave the cursor.
  EXPECT_FALSE(At(0).Hover || At(2).Hover);
  // Selecting clears the handles.
  Send({Hover, {100, 80}});
  Send({Down, {100, 80}});
  Send({Up, {100, 80}});
  EXPECT_FALSE(At(0).Hover);
  // While selected the cursor shows where a press moves something.
  EXPECT_EQ(Send({Hover, {220, 80}}).Cursor, TCursor::Move) << "any object's cells";
  // 140 / 7 is cell 20, and Right is the first cell past the object, so A ends at cell 19.
  EXPECT_EQ(Send({Hover, {140, 80}}).Cursor, TCursor::Arrow) << "past the last cell";
}

TEST_F(EditModel, PlacingANewObject) {
  // The point given is where the preview starts, before any mouse event arrives.
  EXPECT_TRUE(model_->BeginAddObject(int(TControlType::Label), {40, 50}));
  EXPECT_EQ(model_->Mode, TDesignModel::ModePlacing);
  EXPECT_EQ(model_->CreatorType(), 0);
  EXPECT_EQ(model_->Creator(), EditObjectCreators[0]);
  EXPECT_EQ(model_->PreviewAt(), (TPoint{40, 50}));
  EXPECT_TRUE(Send({Hover, {15, 20}}).Repaint);
  EXPECT_EQ(model_->PreviewAt(), (TPoint{15, 20})) << "the preview follows, not snapped";
  EXPECT_TRUE(Send({Down, {20, 20}}).Repaint);
  ASSERT_EQ(Ids(), (std::vector<uint32_t>{1, 2, 3}));
  // 20 / 7 is cell 2 both ways, and a new label is 20 by 2 cells.
  EXPECT_EQ(At(2).Rect, (TGridRect{2, 2, 22, 4})) << "the mouse cell and the default size";
  EXPECT_EQ(At(2).GetTypeId(), TControlType::Label);
  EXPECT_EQ(model_->Mode, TDesignModel::ModeIdle);
  EXPECT_EQ(model_->Creator(), nullptr);

  // Left of the origin the cell is truncated toward zero.
  ASSERT_TRUE(model_->BeginAddObject(int(TControlType::Scrollbar), {}));
  Send({Down, {-6, -7}});
  // -6 / 7 gives 0 and -7 / 7 gives -1. The scrollbar is 5 by 25 cells, so its bottom is at 24.
  EXPECT_EQ(At(3).Rect, (TGridRect{0, -1, 5, 24}));
  EXPECT_EQ(At(3).Id, 4u);

  // Another button, or leaving the drawing area, gives up.
  const std::vector<TEvent> giveUps[] = {{{DownRight, {20, 20}}}, {{Out, {}}}};
  for (const auto& events : giveUps) {
    ASSERT_TRUE(model_->BeginAddObject(int(TControlType::Edit), {}));
    // Cleared after placing has begun, so only the return to idle is left to compare.
    model_->Modes.clear();
    for (const TEvent& e : events) EXPECT_TRUE(Send(e).Repaint);
    EXPECT_EQ(model_->Modes, std::vector<TMode>{TDesignModel::ModeIdle});
    EXPECT_EQ(model_->Creator(), nullptr);
    // Still the four from above: giving up adds no object.
    EXPECT_EQ(model_->Objects.size(), 4u);
  }
}

TEST_F(EditModel, NewObjectsStartOnlyWhenIdleOrSelecting) {
  struct Case {
    const char* name;
    int type;
    std::vector<TEvent> before;
    bool begins;
  };
  // Types run from 0 to 5, so -1 and kControlTypeCount are the nearest values outside. The last
  // two cases stop in the middle of a gesture, with the button still down.
  const Case cases[] = {
      {"idle", 5, {}, true},
      {"a selection, which is dropped", 0, {{Down, {100, 84}}, {Up, {100, 84}}}, true},
      {"type -1", -1, {}, false},
      {"type 6", kControlTypeCount, {}, false},
      {"a press on an object", 0, {{Down, {100, 84}}}, false},
      {"a band", 0, {{Down, {300, 300}}, {Drag, {400, 400}}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    for (const TEvent& e : c.before) Send(e);
    // Taken before the call, so a refusal can be shown to leave the mode as it was.
    const TMode mode = model_->Mode;
    EXPECT_EQ(model_->BeginAddObject(c.type, {}), c.begins);
    EXPECT_EQ(model_->Mode, c.begins ? TDesignModel::ModePlacing : mode);
    // Checked only where placing begins; a refused call makes no promise about the selection.
    EXPECT_TRUE(!c.begins || model_->Selection.empty());
  }
  // Test mode is neither idle nor selecting, so even a valid type is refused.
  model_->StartTest();
  EXPECT_FALSE(model_->BeginAddObject(0, {}));
}

TEST_F(EditModel, DeletingFreesTheIdsAndEmptiesTheSelection) {
  Add({10, 20, 20, 24}, 3);
  EXPECT_FALSE(model_->DeleteSelection()) << "nothing selected";
  EXPECT_EQ(model_->Objects.size(), 3u);
  Send({Down, {100, 84}});
  Send({Up, {100, 84}});
  // Drops the modes of the click, so that only the change made by deleting is compared.
  model_->Modes.clear();
  ASSERT_TRUE(model_->DeleteSelection());
  // The remaining objects keep their order and their ids.
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{2, 3}));
  EXPECT_TRUE(model_->Selection.empty());
  EXPECT_EQ(model_->Modes, std::vector<TMode>{TDesignModel::ModeIdle});
  EXPECT_EQ(model_->NewId(), 1u) << "the deleted object's id is free again";
  SelectAll();
  ASSERT_TRUE(model_->DeleteSelection());
  EXPECT_TRUE(model_->Objects.empty());
  EXPECT_TRUE(model_->Selection.empty());
  EXPECT_FALSE(model_->DeleteSelection());
}

TEST_F(EditModel, DuplicatesTakeTheNextIdsAndFollowTheMouse) {
  model_->Objects.clear();
  // The captions differ so that the copies can be shown to carry the contents of their originals
  // and to keep their order.
  static_cast<TButtonObject&>(Add({10, 10, 20, 14}, 3)).Caption = "A";
  static_cast<TButtonObject&>(Add({30, 10, 40, 14}, 7)).Caption = "B";
  EXPECT_FALSE(model_->DuplicateSelection()) << "nothing selected";
  SelectAll();
  ASSERT_TRUE(model_->DuplicateSelection());
  // Copies count on from the largest id in use, 7, and do not fill the gap at 1 as NewId would.
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{3, 7, 8, 9}));
  EXPECT_EQ(IdsOf(model_->Selection), (std::vector<uint32_t>{8, 9}));
  EXPECT_EQ(static_cast<TButtonObject&>(At(3)).Caption, "B");
  EXPECT_EQ(At(3).Rect, At(1).Rect) << "the copies lie over the originals";
  EXPECT_EQ(model_->Modes, std::vector<TMode>{TDesignModel::ModeMovingSelection});
  // Their top-left corner jumps to the mouse cell and follows it.
  EXPECT_TRUE(Send({Hover, {14, 140}}).Repaint);
  // Pixel (14, 140) is cell (2, 20). The copies' common corner was (10, 10), so both shift by -8
  // and +10, and the second goes from 30 to 22.
  EXPECT_EQ(At(2).Rect, (TGridRect{2, 20, 12, 24}));
  EXPECT_EQ(At(3).Rect, (TGridRect{22, 20, 32, 24}));
  // 20 / 7 is still 2 and 146 / 7 still 20, so nothing moves.
  EXPECT_FALSE(Send({Hover, {20, 146}}).Repaint) << "within the same cell";
  EXPECT_EQ(At(0).Rect, (TGridRect{10, 10, 20, 14})) << "the originals stay";
  Send({Down, {21, 147}});
  EXPECT_EQ(Send({Up, {21, 147}}).Cursor, TCursor::Arrow);
  EXPECT_EQ(At(2).Rect, (TGridRect{3, 21, 13, 25}));
  EXPECT_EQ(model_->Mode, TDesignModel::ModeSelected);

  // Past the largest id the copies take free ids instead of wrapping onto used ones.
  Fresh();
  model_->Objects.clear();
  Add({10, 10, 11, 11}, UINT32_MAX);
  Add({12, 10, 13, 11}, 1);
  SelectAll();
  ASSERT_TRUE(model_->DuplicateSelection());
  // Counting on from UINT32_MAX would wrap to 0 and then to 1, which is taken, so the free ids 2
  // and 3 are used.
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{UINT32_MAX, 1, 2, 3}));
}

TEST_F(EditModel, SelectionMovesSaturateFarOut) {
  model_->Objects.clear();
  Add({INT32_MAX - 2, 0, INT32_MAX, 2}, 1);
  model_->Selection = {&At(0)};  // out of a band's reach
  // Set directly, together with the selection, because no mouse gesture of the fixture reaches
  // cells this far out.
  model_->Mode = TDesignModel::ModeSelected;
  ASSERT_TRUE(model_->DuplicateSelection());
  Send({Hover, {INT32_MAX, 0}});  // cell INT32_MAX / 7, far left of the copy
  // The copy keeps its width of 2 cells on the long way left.
  EXPECT_EQ(At(1).Rect, (TGridRect{INT32_MAX / 7, 0, INT32_MAX / 7 + 2, 2}));
  // After duplicating, the selection holds the copy, so this is the same object as At(1).
  model_->Selection[0]->Rect = {INT32_MIN, 0, INT32_MIN + 1, 1};
  Send({Hover, {INT32_MIN, 0}});  // a move left by more cells than remain
  EXPECT_EQ(At(1).Rect.Left, INT32_MIN);
  // Each edge stops at the limit on its own, so the right edge ends there too and the object is
  // left with no width.
  EXPECT_EQ(At(1).Rect.Right, INT32_MIN);
}

TEST_F(EditModel, TestModeAndRuntimePanelsIgnoreTheMouse) {
  Send({Down, {63, 63}});
  Send({Drag, {300, 130}});
  Send({Drag, {300, 130}});
  // Called in the middle of a band that already holds objects, so there is a set for it to drop.
  model_->StartTest();
  EXPECT_TRUE(model_->Selection.empty());
  EXPECT_TRUE(model_->BandSet.empty());
  for (TMode mode : {TDesignModel::ModeTest, TDesignModel::ModeRuntime}) {
    SCOPED_TRACE(mode);
    // The first pass is already in test mode; only the second has to switch.
    if (mode == TDesignModel::ModeRuntime) model_->StartRuntime();
    EXPECT_EQ(model_->Mode, mode);
    EXPECT_FALSE(model_->TakesMouse());
    // While editing, these events would hover over A, press it and drag it by 100 px.
    for (const TEvent& e : {TEvent{Hover, {100, 84}}, TEvent{Down, {100, 84}},
                            TEvent{Drag, {200, 84}}, TEvent{Up, {200, 84}}, TEvent{Out, {}}}) {
      const TReaction r = Send(e);
      EXPECT_FALSE(r.Repaint);
      // No cursor at all is returned, which is different from asking for the arrow.
      EXPECT_FALSE(r.Cursor);
    }
    EXPECT_EQ(At(0).Rect, (TGridRect{10, 10, 20, 14}));
    EXPECT_FALSE(At(0).Hover);
    EXPECT_EQ(model_->Mode, mode);
  }
}

TEST_F(EditModel, LeavingAModeDropsEverySet) {
  ASSERT_TRUE(model_->BeginAddObject(1, {}));
  // With the creator gone, the press that follows starts a band instead of placing an object.
  model_->LeaveMode();
  EXPECT_EQ(model_->Creator(), nullptr);
  Send({Down, {63, 63}});
  Send({Drag, {300, 130}});
  Send({Drag, {300, 130}});
  // Makes sure there is a set to drop; otherwise the check after LeaveMode would prove nothing.
  ASSERT_FALSE(model_->BandSet.empty());
  model_->LeaveMode();
  EXPECT_TRUE(model_->BandSet.empty());
  EXPECT_TRUE(model_->Selection.empty());
  EXPECT_EQ(model_->Mode, TDesignModel::ModeIdle);
  // Idle takes the mouse again, unlike the test and runtime modes.
  EXPECT_TRUE(model_->TakesMouse());
}

}  // namespace
}  // namespace usergui
