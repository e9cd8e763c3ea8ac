// Editing by mouse and menu on real programs: what the page's text and the status line show
// afterwards, and the definitions whose calls go with them. "Simple Terms" is off throughout.
#include <gtest/gtest.h>

#include <functional>

#include "VisFixture.h"

namespace vistest {
namespace {

// The text as the core writes a program back, for comparisons with written texts.
std::string Canonical(const std::string& text) {
  std::list<TVarEntryBase*> globals;
  TParser parser(&globals);
  parser.SetText(text);
  EXPECT_TRUE(parser.ParseText(nullptr, nullptr)) << text;
  std::string out;
  if (parser.RootAtom != nullptr) parser.RootAtom->CodeText(out, 0, -1);
  return out;
}

TDisplayItem& Root(TVisFixture& f) { return *f.Panel.RootItem; }

const std::string kBoth = std::string(kPlaceholderStatus) + " " + kUnconnectedStatus;

TEST(EditScripts, TextAndStatusAfterEachScript) {
  struct Row {
    const char* Name;
    const char* Text;
    std::function<void(TVisFixture&)> Steps;
    const char* After;  // null: unchanged
    std::string Status;
  } rows[] = {
      {"only statement out", "a=1",
       [](TVisFixture& f) {
         Drag(f, Root(f), {600, 400});
         f.FinishAnimation();
       },
       nullptr, kUnconnectedStatus},
      {"argument out", "sqrt(16)",
       [](TVisFixture& f) {
         Drag(f, Root(f).Children[0], {600, 400});
         // The empty slot is spoken of at once, not only after the write-back.
         EXPECT_EQ(f.Host.Status, kBoth);
         f.FinishAnimation();
       },
       nullptr, kBoth},
      {"argument out and back", "sqrt(16)",
       [](TVisFixture& f) {
         Drag(f, Root(f).Children[0], {600, 400});
         f.FinishAnimation();
         Drag(f, *f.Panel.Unconnected.front(), Centre(f, Root(f).Children[0]));
         f.FinishAnimation();
       },
       "sqrt(16)", ""},
      {"shift copy", "a=1",
       [](TVisFixture& f) {
         Drag(f, Root(f).Children[1], {600, 400}, true);
         EXPECT_EQ(f.Panel.Unconnected.size(), 1u);
       },
       nullptr, kUnconnectedStatus},
      {"bin", "a=1",
       [](TVisFixture& f) {
         Drag(f, Root(f).Children[1], {990, 695});
         EXPECT_TRUE(f.Panel.Unconnected.empty());
         f.FinishAnimation();
       },
       nullptr, kPlaceholderStatus},
      {"marker between two inserts a slot", "x, y",
       [](TVisFixture& f) {
         f.Frame();
         const TPointD p = f.Panel.View.Map({Root(f).Markers[1].Left + 1, Root(f).Markers[1].Top + 1});
         f.Panel.MouseDown({TMouseButton::Left, p.X, p.Y});
         EXPECT_EQ(Root(f).ChildCount, 3u);
       },
       nullptr, kPlaceholderStatus},
      {"five at the end, then remove unused", "x, y, z",
       [](TVisFixture& f) {
         f.Panel.ContextItem = &Root(f);
         f.Panel.RunMenuAction(TMenuAction::AddFivePlaceholdersEnd);
         EXPECT_EQ(Root(f).ChildCount, 8u);
         f.Panel.RunMenuAction(TMenuAction::RemoveUnusedPlaceholders);
       },
       "x, y, z", ""},
      {"delete on the root", "a=1",
       [](TVisFixture& f) {
         f.Panel.ShowContextMenu(&Root(f), 0, 0);
         f.Panel.RunMenuAction(TMenuAction::Delete);
         EXPECT_TRUE(Root(f).IsPlaceholder());
       },
       nullptr, ""},
      {"delete in a call, then commit", "sqrt(16)",
       [](TVisFixture& f) {
         f.Panel.ShowContextMenu(&Root(f).Children[0], 0, 0);
         f.Panel.RunMenuAction(TMenuAction::Delete);
         EXPECT_EQ(f.Host.Status, kPlaceholderStatus);
         f.Panel.Commit();
       },
       nullptr, kPlaceholderStatus},
      {"five at the end are spoken of before any write-back", "x, y",
       [](TVisFixture& f) {
         f.Panel.ContextItem = &Root(f);
         f.Panel.RunMenuAction(TMenuAction::AddFivePlaceholdersEnd);
       },
       nullptr, kPlaceholderStatus},
      {"a box dropped back hides the line before the write-back", "sqrt(16)",
       [](TVisFixture& f) {
         Drag(f, Root(f).Children[0], {600, 400});
         f.FinishAnimation();
         Drag(f, *f.Panel.Unconnected.front(), Centre(f, Root(f).Children[0]));
         EXPECT_EQ(f.Host.Status, "");
         EXPECT_EQ(f.Host.TextWrites, 0);
       },
       nullptr, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    TVisFixture f(false);
    ASSERT_TRUE(f.SetPageText(row.Text));
    row.Steps(f);
    const std::string expected = row.After != nullptr ? Canonical(row.After) : row.Text;
    EXPECT_EQ(f.PageText(), expected);
    EXPECT_EQ(f.Host.Status, row.Status);
    // Whatever was written reads back as the same program.
    if (row.After != nullptr) {
      EXPECT_EQ(Canonical(f.PageText()), expected);
    }
  }
}

// The status line describes the structure on screen: a structure rebuilt from a new text sets it
// anew at once instead of keeping what the last commit found.
TEST(EditScripts, ANewTextSetsTheStatusAnew) {
  struct Row {
    const char* Name;
    const char* Global;
    const char* Text;
    std::function<void(TVisFixture&)> Steps;
    std::string Before;  // after the steps
    std::function<void(TVisFixture&)> Typed;
    std::string After;
  } rows[] = {
      {"placeholder, then a whole program typed", "", "sqrt(16)",
       [](TVisFixture& f) {
         f.Panel.ShowContextMenu(&Root(f).Children[0], 0, 0);
         f.Panel.RunMenuAction(TMenuAction::Delete);
         f.Panel.Commit();
       },
       kPlaceholderStatus, [](TVisFixture& f) { EXPECT_TRUE(f.SetPageText("a=1, b=2")); }, ""},
      {"the waiting box is still spoken of", "", "sqrt(16)",
       [](TVisFixture& f) {
         Drag(f, Root(f).Children[0], {600, 400});
         f.FinishAnimation();
       },
       kBoth, [](TVisFixture& f) { EXPECT_TRUE(f.SetPageText("b=2")); }, kUnconnectedStatus},
      {"a syntax error keeps structure and status", "", "sqrt(16)",
       [](TVisFixture& f) {
         f.Panel.ShowContextMenu(&Root(f).Children[0], 0, 0);
         f.Panel.RunMenuAction(TMenuAction::Delete);
         f.Panel.Commit();
       },
       kPlaceholderStatus, [](TVisFixture& f) { EXPECT_FALSE(f.SetPageText("a=1+")); },
       kPlaceholderStatus},
      {"a call the Global program lost leaves a slot", "define(g(); 5)", "a=g()+1",
       [](TVisFixture&) {}, "",
       [](TVisFixture& f) { EXPECT_TRUE(f.SetGlobalText("define(h(); 1)")); }, kPlaceholderStatus},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    TVisFixture f(false);
    ASSERT_TRUE(f.SetTexts(row.Global, row.Text));
    row.Steps(f);
    EXPECT_EQ(f.Host.Status, row.Before);
    row.Typed(f);
    EXPECT_EQ(f.Host.Status, row.After);
  }
}

// Dropping a box onto another with a free first slot puts it above; the target's own slot must
// take the dropped box too, or the text would not parse.
TEST(EditScripts, InsertAboveChecksBothSlots) {
  TVisFixture f(false);
  ASSERT_TRUE(f.SetPageText("a = 1"));
  f.Frame();
  auto* plus = CreateOperator('+');
  plus->AllocateArgs();
  auto* item = new TDisplayItem();
  item->Atom = plus;
  f.Panel.Unconnected.push_back(item);
  f.Panel.BuildItemTree(*item);
  TDisplayItem& a = Root(f).Children[0];
  ASSERT_TRUE(f.Panel.FindInsertTarget(*item, Centre(f, a).X, Centre(f, a).Y));
  EXPECT_NE(f.Panel.InsertTarget, &a);  // '=' wants a variable on its left
  EXPECT_EQ(f.Panel.InsertTarget, &Root(f));

  ASSERT_TRUE(f.SetPageText("y = x"));
  f.Frame();
  auto* mod = TParserBase::Builtins().at("mod")->Create();
  mod->AllocateArgs();
  mod->Args[1] = new TConstOperand(3.0, TConstOperand::kDecimal);
  auto* box = new TDisplayItem();
  box->Atom = mod;
  box->Rect = {700, 760, 500, 560};
  f.Panel.Unconnected.push_back(box);
  f.Panel.BuildItemTree(*box);
  f.Frame();
  Drag(f, *box, Centre(f, Root(f).Children[1]));
  f.FinishAnimation();
  EXPECT_EQ(f.PageText(), Canonical("y = mod(x; 3)"));
  EXPECT_EQ(f.Host.Status, kUnconnectedStatus);  // the '+' box still waits
}

TEST(EditScripts, WholeArrayIntoAnArraySlotGetsTheIndexNul) {
  TVisFixture f(false);
  ASSERT_TRUE(f.SetPageText("clear(b[])"));
  f.Frame();
  TDisplayItem& slot = Root(f).Children[0];
  ASSERT_NE(f.Panel.DetachItem(slot), nullptr);
  f.Panel.DeleteItem(f.Panel.Unconnected.front());
  f.Frame();
  auto* array = new TDisplayItem();
  array->Atom = new TOpArray("a");
  f.Panel.BuildItemTree(*array);
  ASSERT_TRUE(f.Panel.CanPlaceAt(*array, slot));
  f.Panel.DropOnPlaceholder(slot, array);
  EXPECT_EQ(Dump(Root(f)), "Function clear(Array a(Function nul))");
  f.FinishAnimation();
  EXPECT_EQ(f.PageText(), Canonical("clear(a[])"));
}

TEST(EditScripts, ACommitDuringARunKeepsTextAndStructure) {
  TVisFixture f(false);
  ASSERT_TRUE(f.SetPageText("a=1"));
  f.Panel.ShowContextMenu(&Root(f).Children[1], 0, 0);
  f.Panel.RunMenuAction(TMenuAction::Delete);
  TDisplayItem* root = &Root(f);
  f.Host.Running = true;
  f.Panel.Commit();
  EXPECT_EQ(f.PageText(), "a=1");
  EXPECT_EQ(&Root(f), root);
}

// A slot that does not exist is reported and nothing is stored.
TEST(EditScripts, SlotsThatDoNotExistGiveInternalErrors) {
  TVisFixture f(false);
  ASSERT_TRUE(f.SetPageText("sqrt(16)"));
  TDisplayItem& root = Root(f);
  auto* call = static_cast<TFunction*>(root.Atom);
  TParserAtom* arg = call->Args[0];
  call->Count = 0;  // hand-made: the node has fewer slots than its box shows
  EXPECT_EQ(f.Panel.DetachItem(root.Children[0]), nullptr);
  EXPECT_EQ(f.Panel.AttachAtom(root.Children[0]), nullptr);
  call->Count = 1;
  EXPECT_EQ(call->Args[0], arg);
  ASSERT_EQ(f.Host.Errors.size(), 2u);
  EXPECT_EQ(f.Host.Errors[0], "Illegal Atom Array Length");
  EXPECT_EQ(f.Host.Errors[1], "Illegal Parameter Count");
  TDisplayItem leaf;
  TConstOperand constant(1.0, TConstOperand::kDecimal);
  TDisplayItem* child = nullptr;
  root.Atom = &constant;  // a parent node without slots
  child = &root.Children[0];
  EXPECT_EQ(f.Panel.AttachAtom(*child), nullptr);
  root.Atom = call;
  EXPECT_EQ(f.Host.Errors.back(), "Illegal Atom Type");
}

TEST(Definitions, BinningADefineEmptiesTheCallsOfThatDefinitionOnly) {
  TVisFixture f(false);
  ASSERT_TRUE(f.SetPageText("define(f(p); p+1), y = f(2), z = f(f(3))"));
  f.Frame();
  // A copy of the definition, binned: the original's calls stay.
  Drag(f, Root(f).Children[0], {600, 100}, true);
  ASSERT_EQ(f.Panel.Unconnected.size(), 1u);
  Drag(f, *f.Panel.Unconnected.front(), {990, 695});
  EXPECT_TRUE(f.Panel.Unconnected.empty());
  EXPECT_EQ(Dump(Root(f).Children[1]), "Op =(Var y, Call f(Const 2))");
  // The original, binned: every call of it goes, nested ones too.
  Drag(f, Root(f).Children[0], {600, 100});
  Drag(f, *f.Panel.Unconnected.front(), {990, 695});
  EXPECT_TRUE(f.Panel.Unconnected.empty());
  EXPECT_EQ(Dump(Root(f)), "Sequence(Nul, Op =(Var y, Nul), Op =(Var z, Nul))");
  f.FinishAnimation();
  EXPECT_EQ(f.PageText(), "define(f(p); p+1), y = f(2), z = f(f(3))");
}

TEST(Definitions, DeleteUnconnectedAndATextEditWithAnUnconnectedCall) {
  TVisFixture f(false);
  ASSERT_TRUE(f.SetPageText("define(f(p); p+1), y = f(2)"));
  f.Frame();
  Drag(f, Root(f).Children[1].Children[1], {600, 100}, true);  // a copy of the call
  Drag(f, Root(f).Children[0], {600, 300}, true);              // a copy of the definition
  ASSERT_EQ(f.Panel.Unconnected.size(), 2u);
  // The text changes: the page's definition is made anew; the copied call is bound to it.
  ASSERT_TRUE(f.SetPageText("define(f(p; q); p+q), y = f(2; 3)"));
  f.Frame();
  for (TDisplayItem* item : f.Panel.Unconnected) ASSERT_TRUE(item->LaidOut);
  f.Panel.DeleteUnconnected();
  EXPECT_TRUE(f.Panel.Unconnected.empty());
  EXPECT_EQ(f.Host.Status, "");
  EXPECT_EQ(Dump(Root(f).Children[1]), "Op =(Var y, Call f(Const 2, Const 3))");
}

// Destroying the editor with unconnected definitions, their copies and calls frees each once
// (the sanitizer build checks), whichever of panel and parser copies goes first.
TEST(Definitions, DestroyingTheEditorFreesUnconnectedTreesOnce) {
  for (bool panelFirst : {false, true}) {
    SCOPED_TRACE(panelFirst);
    std::list<TVarEntryBase*> globals;
    TParser page(&globals), global(&globals);
    page.SetGlobalFuncHandler(global.FuncHandler);
    page.SetText("define(f(p); p+1), y = f(2)");
    ASSERT_TRUE(page.ParseText(nullptr, nullptr));
    TFixedMeasurer measurer;
    TFakeHost host;
    auto panel = std::make_unique<TVisStructure>(host, measurer);
    auto source = std::make_unique<TVisSource>(*panel);
    panel->SimpleTerms = false;
    source->SetParsers(&page, &global);
    source->RefreshFromText(false);
    TRecordingCanvas canvas;
    panel->Render(canvas);
    TDisplayItem& root = *panel->RootItem;
    for (TDisplayItem* item : {&root.Children[0], &root.Children[1].Children[1]}) {
      auto* copy = new TDisplayItem();
      copy->Atom = item->Atom->Clone(panel->GetFuncHandler());
      panel->Unconnected.push_back(copy);
      panel->BuildItemTree(*copy);
    }
    ASSERT_NE(panel->DetachItem(root.Children[0]), nullptr);  // the original definition too
    EXPECT_EQ(panel->Unconnected.size(), 3u);
    if (panelFirst) {
      panel.reset();
      source.reset();
    } else {
      source.reset();
      panel.reset();
    }
    page.Clear();
  }
}

// A parked (unconnected) call stays while its function is defined anywhere: in the program, on
// Global or in a parked box; it goes with the last definition of its name.
TEST(Definitions, AParkedCallStaysWhileItsFunctionIsDefinedSomewhere) {
  struct Row {
    const char* Name;
    const char* Global;
    const char* Text;
    std::vector<int> Call;  // the path of the call to park a copy of
    std::function<void(TVisFixture&)> Change;
    const char* Parked;  // the parked box afterwards, or null when gone
  } rows[] = {
      {"the program's own function, text edited", "", "define(sq(x);x*x), y=sq(2)", {1, 1},
       [](TVisFixture& f) { EXPECT_TRUE(f.SetPageText("define(sq(x);x*x), y=sq(3)")); },
       "Call sq(Const 2)"},
      {"a Global function, page edited", "define(g(p); p*2)", "y=g(2)", {1},
       [](TVisFixture& f) { EXPECT_TRUE(f.SetPageText("y=g(3)")); }, "Call g(Const 2)"},
      {"a Global function, Global parsed again", "define(g(p); p*2)", "y=g(2)", {1},
       [](TVisFixture& f) { EXPECT_TRUE(f.SetGlobalText("define(g(p); p*3)")); },
       "Call g(Const 2)"},
      {"a parked call inside another parked box", "", "define(sq(x);x*x), y=sq(sq(2))", {1, 1},
       [](TVisFixture& f) { EXPECT_TRUE(f.SetPageText("define(sq(x);x*x), y=1")); },
       "Call sq(Call sq(Const 2))"},
      {"defined nowhere any more", "", "define(sq(x);x*x), y=sq(2)", {1, 1},
       [](TVisFixture& f) { EXPECT_TRUE(f.SetPageText("y=2")); }, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    TVisFixture f(false);
    ASSERT_TRUE(f.SetTexts(row.Global, row.Text));
    f.Frame();
    TDisplayItem* call = &Root(f);
    for (int i : row.Call) call = &call->Children[i];
    Drag(f, *call, {600, 500}, true);
    ASSERT_EQ(f.Panel.Unconnected.size(), 1u);
    row.Change(f);
    f.Frame();
    std::vector<std::string> parked;
    for (TDisplayItem* item : f.Panel.Unconnected) parked.push_back(Dump(*item));
    EXPECT_EQ(parked, row.Parked != nullptr ? std::vector<std::string>{row.Parked}
                                            : std::vector<std::string>{});
    EXPECT_EQ(f.Host.Status, row.Parked != nullptr ? kUnconnectedStatus : "");
  }
}

// Leaving "Global" parses the Global program again, which frees the definitions the page's calls
// use: they are bound anew by name, or leave a placeholder when the name is gone.
TEST(GlobalRefresh, CallsFollowTheGlobalProgram) {
  struct Case {
    const char* Global;
    const char* Items;
  } cases[] = {
      {"define(g(p); p*2)", "Op =(Var y, Call g(Const 2))"},
      {"z = 1", "Op =(Var y, Nul)"},
      {"define(h(p); p*2)", "Op =(Var y, Nul)"},
      {"define(g(p; q); p*q)", "Op =(Var y, Call g(Const 2, Nul))"},
      {"define(g(); 7)", "Op =(Var y, Call g)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Global);
    TVisFixture f(false);
    ASSERT_TRUE(f.SetGlobalText("define(g(p); p*2)"));
    ASSERT_TRUE(f.SetPageText("y = g(2)"));
    f.Frame();
    Drag(f, Root(f).Children[1], {600, 100}, true);  // an unconnected copy of the call as well
    ASSERT_TRUE(f.SetGlobalText(c.Global));
    f.Frame();
    EXPECT_EQ(Dump(Root(f)), c.Items);
    EXPECT_EQ(f.Page.Text, "y = g(2)");
    f.Panel.Commit();
    // What is written reads back (through the page's parser, which knows g) as itself.
    if (IsComplete(f.Panel.RootItem.get())) {
      EXPECT_FALSE(f.Page.Error);
      EXPECT_EQ(f.Written(f.Page.RootAtom), f.PageText());
    }
  }
}

}  // namespace
}  // namespace vistest
