// Edits through the dialogs and boxes from the palette, on real parses, with the dialogs answered
// by the test.
#include "visual/Editmodel.h"

#include <functional>
#include <iterator>

#include "VisFixture.h"
#include "visual/Visnodes.h"
#include "tests/interpreter/ParsedProgram.h"

namespace vistest {
namespace {

// The dialogs, answered by functions the test sets; each call is recorded with the panel's
// DialogOpen flag as the dialog saw it.
class TAnsweringDialogs : public TVisDialogs {
 public:
  explicit TAnsweringDialogs(TVisStructure& panel) : Panel(panel) {}
  // Held only so that Record can read DialogOpen at the moment a dialog is asked; the answers
  // themselves don't touch the panel.
  TVisStructure& Panel;
  // One string per call in the order asked, made of the dialog's kind and the text it was opened
  // with, such as "name a" or "constant 12". Tests compare these strings exactly or count them.
  std::vector<std::string> Asked;
  // These functions may be left unset. Without one the comment dialog hands its text back
  // unchanged, and the name, constant and term dialogs return false, which is a cancel.
  std::function<std::string(const std::string&)> Comment;
  std::function<bool(std::string&)> Name;
  std::function<bool(TConstFields&)> Constant;
  std::function<bool(std::string&)> Term;
  // Takes the edit object rather than a draft, so an answer is a series of calls such as
  // Select(1), RemoveSelected(), AddArray(), and Finish then decides whether they are accepted.
  std::function<void(TDefinitionEdit&)> Definition;

  // This dialog has no separate way to cancel: the returned string is the whole answer. An empty
  // string stands for a cleared comment.
  std::string AskComment(TDialogPlace, const std::string& text) override {
    Record("comment " + text);
    return Comment ? Comment(text) : text;
  }
  // The name is recorded before the answer runs, because the answer writes over the same string.
  // The test of the function object first keeps an unset one from being called, which would throw.
  bool AskName(TDialogPlace, std::string& name) override {
    Record("name " + name);
    return Name && Name(name);
  }
  bool AskConstValue(TDialogPlace, TConstFields& fields) override {
    Record("constant " + ShowValue(fields));
    return Constant && Constant(fields);
  }
  bool AskTerm(TDialogPlace, TParser& page, std::string& text) override {
    Record("term " + text);
    // The dialog stays open on a text it refuses: that ends here as a cancel.
    return Term && Term(text) && !CheckTerm(page, text);
  }
  // The answer works on the edit's own draft, and the caller's draft is replaced only after Finish
  // succeeds, so a refused edit leaves it as it was. With no Definition function set the draft
  // still goes through Start and Finish unchanged, so this is not a cancel as it is for the name
  // or constant dialog.
  bool AskDefinition(TDialogPlace, TDefinitionDraft& draft) override {
    Record("definition " + draft.Name);
    TDefinitionEdit edit;
    edit.Start(draft);
    if (Definition) Definition(edit);
    if (!edit.Finish()) return false;
    draft = edit.Draft;
    return true;
  }

 private:
  // DialogOpen must already be set when the dialog is called. If it isn't, the suffix makes the
  // table test's search and the exact comparisons of Asked fail.
  void Record(const std::string& what) {
    Asked.push_back(what + (Panel.DialogOpen ? "" : " (not modal)"));
  }
};

class TEditFixture : public TVisFixture {
 public:
  explicit TEditFixture(bool simpleTerms = false) : TVisFixture(simpleTerms) {}
  // Dialogs has to stay declared before Editor: members are constructed in declaration order, and
  // Editor is built from a reference to Dialogs. Panel belongs to the base class and so exists
  // before both.
  TAnsweringDialogs Dialogs{Panel};
  TEditModel Editor{Panel, Dialogs};

  // The item at a path of child indexes below the root.
  TDisplayItem& At(std::initializer_list<int> path) {
    // An empty path gives the root. In "a = 1, b = 2" the root is the sequence, {1} is "b = 2" and
    // {1, 1} is the constant 2. The indexes are not checked here, so a path must fit the structure
    // as it stands at the call.
    TDisplayItem* item = Panel.RootItem.get();
    for (int i : path) item = &item->Children[i];
    return *item;
  }
  // Sets the hit part and line by hand in place of a mouse hit test, so no frame has to be drawn
  // first. The line picks one comment of a list when the part is a comment part; the fixed point
  // is just where the click is said to be.
  void DoubleClick(TDisplayItem& item, int part = hpBody, int line = 0) {
    Panel.HitPart = part;
    Panel.HitLine = line;
    Panel.HandleDoubleClick(&item, {300, 200});
  }
  // The panel point (DIPs) of the middle of an item drawn in the last frame.
  TPointD PointOn(const TDisplayItem& item) const {
    // Item rectangles are in the structure's own coordinates, so the middle goes through View to
    // become a panel point. Call Frame after a change and before this, or the rectangle is that of
    // an earlier layout.
    return Panel.View.Map({(item.Rect.Left + item.Rect.Right) / 2, (item.Rect.Top + item.Rect.Bottom) / 2});
  }
};

// A written text parses again to the same text.
void ExpectReadsBack(const std::string& text) {
  // Parses with a fresh program, so nothing defined or bound in the fixture can help the text
  // through. A failed ASSERT leaves only this helper, and the calling test carries on.
  kxtest::TParsedProgram again;
  ASSERT_TRUE(again.Parse(text)) << again.Parser.ErrorText << "\n" << text;
  EXPECT_EQ(again.Written(), text);
}

TEST(Edits, ChangeThePageText) {
  struct Case {
    const char* what;
    const char* program;
    // Does the whole edit, including setting the answers it needs, on a fixture whose page is
    // already parsed and drawn.
    std::function<void(TEditFixture&)> edit;
    const char* page;
    const char* status;
  };
  const Case cases[] = {
      {"variable renamed", "a = 1",
       [](TEditFixture& f) {
         // The comma expression changes the string in place and then returns true, which is OK in
         // the dialog. The space in "my var" can't stand in a name and comes out as an underscore.
         f.Dialogs.Name = [](std::string& name) { return name = "my var", true; };
         f.DoubleClick(f.At({0}));
       },
       "my_var = 1", ""},
      {"an empty name changes nothing", "a = 1",
       [](TEditFixture& f) {
         // OK is pressed, not Cancel: it is the empty name itself that leaves the variable as it
         // was.
         f.Dialogs.Name = [](std::string& name) { return name.clear(), true; };
         f.DoubleClick(f.At({0}));
       },
       "a = 1", ""},
      {"array renamed", "x[2] = 1",
       [](TEditFixture& f) {
         // A name can't begin with a digit, so the 2 is replaced and "2nd" becomes "_nd". The
         // index in brackets is untouched by the rename.
         f.Dialogs.Name = [](std::string& name) { return name = "2nd", true; };
         f.DoubleClick(f.At({0}));
       },
       "_nd[2] = 1", ""},
      {"constant to a string", "a = 1",
       [](TEditFixture& f) {
         // ConfirmConstValue reports a refusal with a value that tests true, so its negation is
         // the dialog's OK. The type has to be changed first, since it decides how "it is" is
         // read.
         f.Dialogs.Constant = [](TConstFields& c) {
           ChangeConstType(c, "1", ctString);
           return !ConfirmConstValue(c, "it is");
         };
         f.DoubleClick(f.At({1}));
       },
       "a = 'it is'", ""},
      {"constant to hex", "a = 12",
       [](TEditFixture& f) {
         // Changing the type also converts the text shown: 12 becomes C. The text 1F is then read
         // as hex and written with its prefix in lower case, 0x1f.
         f.Dialogs.Constant = [](TConstFields& c) {
           EXPECT_EQ(ChangeConstType(c, ShowValue(c), ctHex), "C");
           return !ConfirmConstValue(c, "1F");
         };
         f.DoubleClick(f.At({1}));
       },
       "a = 0x1f", ""},
      {"constant dialog cancelled", "a = 12",
       [](TEditFixture& f) {
         // Changes the fields and then cancels, so the 5 must not leak from the dialog's copy into
         // the constant.
         f.Dialogs.Constant = [](TConstFields& c) { return c.Value = 5, false; };
         f.DoubleClick(f.At({1}));
       },
       "a = 12", ""},
      {"term", "x = 1 + 2",
       [](TEditFixture& f) {
         // Simple terms turn the whole of "x = 1 + 2" into one term box instead of a tree of
         // operators. The switch rebuilds the items, so the root is looked up after it.
         f.Panel.SetSimpleTerms(true);
         ASSERT_EQ(f.Panel.RootItem->Kind, dkTerm);
         f.Dialogs.Term = [](std::string& text) { return text = "y = 3*4", true; };
         f.DoubleClick(*f.Panel.RootItem);
       },
       "y = 3 * 4", ""},
      {"term calling a user function", "define(f(a); a), x = 1 + 2",
       [](TEditFixture& f) {
         f.Panel.SetSimpleTerms(true);
         // CheckTerm refuses the call of f, so AskTerm returns false. The page keeps its original
         // spacing in "define(f(a); a)", where a write would have given "define(f(a);a)".
         f.Dialogs.Term = [](std::string& text) { return text = "x = f(2)", true; };
         f.DoubleClick(f.At({1}));
       },
       "define(f(a); a), x = 1 + 2", ""},
      {"a third parameter leaves placeholders in every call",
       "define(f(a; b); a + b), f(1; 2) + f(3; 4)",
       [](TEditFixture& f) {
         // Each of the two calls gains an empty third argument. The text can't be written with
         // empty places in it, so the page keeps the old program and the status line says why.
         f.Dialogs.Definition = [](TDefinitionEdit& d) { d.AddNumeric(); };
         f.DoubleClick(f.At({0}));
         EXPECT_EQ(Dump(f.At({1})),
                   "Op +(Call f(Const 1, Const 2, Nul), Call f(Const 3, Const 4, Nul))");
       },
       "define(f(a; b); a + b), f(1; 2) + f(3; 4)",
       "Structure will not be saved, there are unused place holders!"},
      {"a parameter without calls is written at once", "define(f(a); a), 1",
       [](TEditFixture& f) {
         // No call exists to receive an empty argument, so nothing blocks the write. The new
         // parameter appears under its default name, ArrayName[].
         f.Dialogs.Definition = [](TDefinitionEdit& d) { d.AddArray(); };
         f.DoubleClick(f.At({0}));
       },
       "define(f(a;ArrayName[]);a),\n1", ""},
      {"numeric to array drops only that argument", "define(f(a; b); a), f(1; 2)",
       [](TEditFixture& f) {
         // Parameters are counted from 0, so Select(1) is b. The argument 2 belonged to the
         // removed b and is not handed on to the array that takes its position, while the 1 given
         // for a stays.
         f.Dialogs.Definition = [](TDefinitionEdit& d) {
           d.Select(1);
           d.RemoveSelected();
           d.AddArray();
         };
         f.DoubleClick(f.At({0}));
         EXPECT_EQ(Dump(f.At({1})), "Call f(Const 1, Nul)");
       },
       "define(f(a; b); a), f(1; 2)",
       "Structure will not be saved, there are unused place holders!"},
      {"a parameter removed takes its arguments", "define(f(a; b); a), f(1; 2*3)",
       [](TEditFixture& f) {
         // The argument goes as a whole, however large: f(1; 2*3) becomes f(1). No empty place is
         // left, so the text is written.
         f.Dialogs.Definition = [](TDefinitionEdit& d) {
           d.Select(1);
           d.RemoveSelected();
         };
         f.DoubleClick(f.At({0}));
       },
       "define(f(a);a),\nf(1)", ""},
      {"comment added before", "1",
       [](TEditFixture& f) { f.Editor.AddComment(*f.Panel.RootItem, false); },
       "/*New Comment*/\n1", ""},
      {"comment of two lines added after", "1",
       [](TEditFixture& f) {
         // The line break stays inside one comment; the answer is not split into two.
         f.Dialogs.Comment = [](const std::string&) { return std::string("one\ntwo"); };
         f.Editor.AddComment(*f.Panel.RootItem, true);
       },
       "1\n/*one\ntwo*/", ""},
      {"comment cleared adds nothing", "1",
       [](TEditFixture& f) {
         // Clearing the text of a comment that is just being added leaves nothing to change, so
         // not even an identical text is written to the host.
         f.Dialogs.Comment = [](const std::string&) { return std::string(); };
         f.Editor.AddComment(*f.Panel.RootItem, true);
         EXPECT_EQ(f.Host.TextWrites, 0);
       },
       "1", ""},
      {"a comment that would not read back is dropped", "1",
       [](TEditFixture& f) {
         f.Dialogs.Comment = [](const std::string&) { return std::string("a */ b"); };
         f.Editor.AddComment(*f.Panel.RootItem, true);
       },
       "1", ""},
      {"comment line changed", "/*old*/ /*keep*/ 1",
       [](TEditFixture& f) {
         f.Dialogs.Comment = [](const std::string&) { return std::string("new"); };
         f.DoubleClick(*f.Panel.RootItem, hpCommentBefore, 0);
       },
       "/*new*/\n/*keep*/\n1", ""},
      {"the last comment line cleared drops the list", "a = 1 /*gone*/",
       [](TEditFixture& f) {
         f.Dialogs.Comment = [](const std::string&) { return std::string(); };
         TDisplayItem& one = f.At({1});
         // Makes sure the comment was attached to the constant 1 and not to the assignment;
         // otherwise the double click below would aim at a list that isn't there.
         ASSERT_NE(one.Atom->CommentsAfter, nullptr);
         f.DoubleClick(one, hpCommentAfter, 0);
       },
       "a = 1", ""},
      {"double click on a sequence writes without a dialog", "a=1,b=2",
       [](TEditFixture& f) { f.DoubleClick(*f.Panel.RootItem); }, "a = 1,\nb = 2", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TEditFixture f;
    ASSERT_TRUE(f.SetPageText(c.program));
    f.Frame();
    c.edit(f);
    EXPECT_EQ(f.PageText(), c.page);
    EXPECT_EQ(f.Host.Status, c.status);
    // The flag is up while a dialog is asked and down again after each edit, cancelled or not.
    // Left up, it would hold back later write-backs.
    EXPECT_FALSE(f.Panel.DialogOpen);
    for (const std::string& asked : f.Dialogs.Asked) {
      EXPECT_EQ(asked.find("not modal"), std::string::npos) << asked;
    }
    // Read back only when something was written. An untouched page may be spelled differently from
    // the writer's form, such as "define(f(a; b); ...", and would fail the comparison without any
    // fault in the edit.
    if (f.Host.TextWrites > 0) ExpectReadsBack(f.PageText());
  }
}

// The value needs all 17 digits: shortened to 0.3 it would be a different double. Confirming the
// dialog without a change must therefore keep the literal digit for digit.
TEST(Edits, ConstantDialogShowsTheLiteralsOwnText) {
  TEditFixture f;
  ASSERT_TRUE(f.SetPageText("a = 0.30000000000000004"));
  f.Dialogs.Constant = [](TConstFields& c) { return !ConfirmConstValue(c, ShowValue(c)); };
  f.DoubleClick(f.At({1}));
  EXPECT_EQ(f.Dialogs.Asked, std::vector<std::string>{"constant 0.30000000000000004"});
  EXPECT_EQ(f.PageText(), "a = 0.30000000000000004");
}

TEST(Edits, RenamingADefinitionReachesUnconnectedCallsAndKeepsTheirComments) {
  TEditFixture f;
  ASSERT_TRUE(f.SetPageText("define(f(a); a), /*mine*/ f(1 /*arg*/), f(2)"));
  f.Frame();
  // The last call waits unconnected; its empty place keeps the text from being written.
  ASSERT_NE(f.Panel.DetachItem(f.At({2})), nullptr);
  // Only the name changes, so each call keeps its arguments and gets no empty places.
  f.Dialogs.Definition = [](TDefinitionEdit& d) { d.FuncOk("g"); };
  f.DoubleClick(f.At({0}));
  EXPECT_EQ(f.Host.TextWrites, 0);
  // The detached call is out of the root's tree, so the rename has to look through the unconnected
  // items as well.
  ASSERT_EQ(f.Panel.Unconnected.size(), 1u);
  TDisplayItem* waiting = f.Panel.Unconnected.front();
  EXPECT_EQ(Dump(*waiting), "Call g(Const 2)");
  // Dump leaves comments out, so this checks the structure alone. The comments are checked in the
  // page text further down.
  EXPECT_EQ(Dump(*f.Panel.RootItem), "Sequence(Define g(Var a), Call g(Const 1), Nul)");
  EXPECT_EQ(f.Host.Status,
            "Structure will not be saved, there are unused place holders! Unconnected items will "
            "not be saved!");
  // Back in its place, the whole program is written with the new name and every comment.
  f.Panel.Unconnected.remove(waiting);
  f.Panel.DropOnPlaceholder(f.At({2}), waiting);
  // The write-back follows the drop's animation, so the page text is current only after this.
  f.FinishAnimation();
  EXPECT_EQ(f.PageText(), "define(g(a);a),\n/*mine*/\ng(1\n/*arg*/),\ng(2)");
  ExpectReadsBack(f.PageText());
  EXPECT_EQ(f.Host.Status, "");
}

// The rename reaches the parked copy of a call; the text written back defines the new name, so the
// parked call stays with it.
TEST(Edits, RenamingADefinitionKeepsItsParkedCalls) {
  TEditFixture f;
  ASSERT_TRUE(f.SetPageText("define(sq(x);x*x), y=sq(2)"));
  // The last argument makes this a copy, as with Shift held: the call stays in the program and its
  // twin is parked. With no empty place left behind, the rename can be written straight away.
  Drag(f, f.At({1, 1}), {600, 500}, true);
  ASSERT_EQ(f.Panel.Unconnected.size(), 1u);
  f.Dialogs.Definition = [](TDefinitionEdit& d) { d.FuncOk("sq2"); };
  f.DoubleClick(f.At({0}));
  EXPECT_EQ(f.PageText(), "define(sq2(x);x * x),\ny = sq2(2)");
  ASSERT_EQ(f.Panel.Unconnected.size(), 1u);
  EXPECT_EQ(Dump(*f.Panel.Unconnected.front()), "Call sq2(Const 2)");
  EXPECT_EQ(f.Host.Status, kUnconnectedStatus);
}

// Three calls have to change: the recursive one in the body, the outer f(...) and the f(2) that is
// its argument. Replacing the outer call must not lose the renamed inner one.
TEST(Edits, ACallInsideTheBodyAndInsideArgumentsIsMadeAnew) {
  TEditFixture f;
  ASSERT_TRUE(f.SetPageText("define(f(n); if(n < 1; 0; f(n - 1))), f(f(2))"));
  f.Dialogs.Definition = [](TDefinitionEdit& d) { d.FuncOk("down"); };
  f.DoubleClick(f.At({0}));
  EXPECT_EQ(f.PageText(), "define(down(n);if(n < 1;0;down(n - 1))),\ndown(down(2))");
  // One dialog for the definition is enough, however many calls follow the new name.
  EXPECT_EQ(f.Dialogs.Asked, std::vector<std::string>{"definition f"});
}

TEST(Edits, AMenuEditOfAnItemOfAnotherKindOpensNoDialog) {
  TEditFixture f;
  ASSERT_TRUE(f.SetPageText("a = 1"));
  // The menu action is run directly on an item that its own menu would not fit: a name edit on a
  // constant must end before any dialog is asked.
  f.Panel.ContextItem = &f.At({1});  // a constant
  f.Panel.RunMenuAction(TMenuAction::EditName);
  EXPECT_TRUE(f.Dialogs.Asked.empty());
}

// ---- Palette ----

TPaletteEntry Basic(TPaletteKind kind, char code = 0) {
  // The code is the operator's sign and stays 0 for the other kinds. Entries for built-in
  // functions need a creator pointer and user functions a name, so those are filled in by hand
  // where they are used.
  TPaletteEntry entry;
  entry.Entry = TVisCreator{kind, nullptr, code};
  return entry;
}

TEST(Palette, NewItemsOfEachEntry) {
  TEditFixture f;
  ASSERT_TRUE(f.SetGlobalText("define(g(x; y[]); x)"));
  ASSERT_TRUE(f.SetPageText("1"));
  TPaletteEntry sqrt;
  // The creator comes from the table of the page under test, so the entry makes the same kind of
  // node as parsing the name would.
  sqrt.Entry = TVisCreator{pkFunction, f.Page.Creators.at("sqrt"), 0};
  TPaletteEntry user;
  // A user function's entry carries just its name. The parameters are found when the item is made:
  // g(x; y[]) has two, so its call starts with two empty places.
  user.UserFunction = "g";
  struct Case {
    TPaletteEntry entry;
    const char* items;
  };
  const Case cases[] = {
      {Basic(pkSequence), "Sequence(Nul, Nul)"},
      {Basic(pkConstant), "Const 0"},
      {Basic(pkDefinition), "Define NewFunc(Nul)"},
      {Basic(pkNul), "Function nul"},
      {Basic(pkTerm), "Term nul"},
      {Basic(pkOperator, '+'), "Op +(Nul, Nul)"},
      {sqrt, "Function sqrt(Nul)"},
      {user, "Call g(Nul, Nul)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    std::unique_ptr<TDisplayItem> item = f.Editor.CreateItemFromPalette(c.entry, true);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Dump(*item), c.items);
    // A new item arrives with its size known and its corner at the origin, ready to be moved to
    // the mouse without waiting for a frame.
    EXPECT_TRUE(item->LaidOut);
    EXPECT_EQ(item->Rect.Left, 0.0f);
    EXPECT_EQ(item->Rect.Top, 0.0f);
    EXPECT_GT(item->Rect.Width(), 0.0f);
    // The unique_ptr owns the item but not its node. An item that was not put into the structure
    // needs its node freed separately, as here.
    delete item->Atom;
  }
  // The definition belongs to no table until the text is parsed again.
  std::unique_ptr<TDisplayItem> def = f.Editor.CreateItemFromPalette(Basic(pkDefinition), false);
  EXPECT_EQ(f.Panel.GetFuncHandler()->FindUserFunction("NewFunc"), nullptr);
  delete def->Atom;
}

TEST(Palette, VariablesTakeTheLettersInTurn) {
  TEditFixture f;
  ASSERT_TRUE(f.SetPageText(""));
  f.Frame();
  const TPaletteEntry variable = Basic(pkVariable);
  // Entering the panel makes the preview item and fixes its name. The drop below must use that
  // same name and not draw the next letter.
  ASSERT_TRUE(f.Editor.PanelDragOver(variable, 500, 500, TDragState::Enter));
  const std::string first = static_cast<TOperand*>(f.Panel.PaletteItem->Atom)->Name;
  // The drop on the root placeholder: the box has the preview's name and its dialog follows.
  f.Frame();
  const TPointD at = f.PointOn(*f.Panel.RootItem);
  ASSERT_TRUE(f.Editor.PanelDragOver(variable, at.X, at.Y, TDragState::Move));
  EXPECT_EQ(f.Panel.DropTarget, f.Panel.RootItem.get());
  EXPECT_TRUE(f.Panel.DropAllowed);
  TDisplayItem* edited = f.Editor.PanelDragDrop(variable, at.X, at.Y);
  ASSERT_EQ(edited, f.Panel.RootItem.get());
  EXPECT_EQ(f.Panel.PaletteItem, nullptr);
  // The flag goes up with the drop itself, before any dialog is asked, and comes down in
  // EditDropped. A caller given an item here has to pass it on, or the panel stays as if a dialog
  // were open.
  EXPECT_TRUE(f.Panel.DialogOpen);
  f.FinishAnimation();  // the drop's commit waits for the dialog
  EXPECT_EQ(f.Host.TextWrites, 0);
  // OK without touching the name, so the letter the box was dropped with is the one that is
  // written.
  f.Dialogs.Name = [](std::string&) { return true; };
  f.Editor.EditDropped(edited, at);
  EXPECT_EQ(f.Dialogs.Asked, std::vector<std::string>{"name " + first});
  EXPECT_EQ(f.PageText(), first);
  EXPECT_FALSE(f.Panel.DialogOpen);

  // One letter per drag, a after z.
  std::string previous = first;
  // Each Enter uses up a letter even though the drag leaves again without a drop. After 26 drags
  // the sequence has gone once round, so the last name equals the first.
  for (int i = 0; i < 26; ++i) {
    ASSERT_TRUE(f.Editor.PanelDragOver(variable, 500, 500, TDragState::Enter));
    const std::string name = static_cast<TOperand*>(f.Panel.PaletteItem->Atom)->Name;
    EXPECT_EQ(name[0], previous[0] == 'z' ? 'a' : previous[0] + 1);
    previous = name;
    f.Editor.PanelDragOver(variable, 500, 500, TDragState::Leave);
  }
  EXPECT_EQ(previous, first);
}

TEST(Palette, DropsIntoPlaceholdersAboveBoxesOrUnconnected) {
  TEditFixture f;
  ASSERT_TRUE(f.SetPageText("a"));
  f.Frame();
  // An operator dropped on a box goes above it, the box becoming its first operand.
  const TPaletteEntry plus = Basic(pkOperator, '+');
  const TPointD onA = f.PointOn(*f.Panel.RootItem);
  ASSERT_TRUE(f.Editor.PanelDragOver(plus, onA.X, onA.Y, TDragState::Enter));
  // Over a filled box the panel marks an insert target; over an empty place, as with the variable
  // above, it marks a drop target.
  ASSERT_TRUE(f.Editor.PanelDragOver(plus, onA.X, onA.Y, TDragState::Move));
  EXPECT_EQ(f.Panel.InsertTarget, f.Panel.RootItem.get());
  // The insertion gives no item back, so there is no dialog to follow and EditDropped is not
  // called.
  EXPECT_EQ(f.Editor.PanelDragDrop(plus, onA.X, onA.Y), nullptr);
  EXPECT_EQ(Dump(*f.Panel.RootItem), "Op +(Var a, Nul)");
  f.FinishAnimation();
  EXPECT_EQ(f.Host.Status, "Structure will not be saved, there are unused place holders!");

  // A constant into the empty operand: its dialog; Cancel keeps 0 and writes at the next commit.
  f.Frame();
  const TPaletteEntry constant = Basic(pkConstant);
  const TPointD slot = f.PointOn(f.At({1}));
  // The drop works without any drag-over before it: it makes its own item and finds the place from
  // the point alone.
  TDisplayItem* edited = f.Editor.PanelDragDrop(constant, slot.X, slot.Y);
  ASSERT_EQ(edited, &f.At({1}));
  f.Dialogs.Constant = [](TConstFields&) { return false; };
  f.Editor.EditDropped(edited, slot);
  // Cancelling writes nothing by itself. The constant 0 is in the structure already, but the page
  // still reads "a" until the commit below.
  EXPECT_EQ(f.PageText(), "a");
  f.FinishAnimation();
  f.Panel.Commit();
  EXPECT_EQ(f.PageText(), "a + 0");

  // Anywhere else: unconnected, its lower right corner at the mouse.
  f.Frame();
  EXPECT_EQ(f.Editor.PanelDragDrop(Basic(pkNul), 900, 600), nullptr);
  ASSERT_EQ(f.Panel.Unconnected.size(), 1u);
  // The mouse point is in panel coordinates and the item's rectangle in the structure's, so the
  // point is converted before the two are compared.
  const TPointD corner = f.Panel.WorldPoint(900, 600);
  EXPECT_EQ(f.Panel.Unconnected.front()->Rect.Right, corner.X);
  EXPECT_EQ(f.Panel.Unconnected.front()->Rect.Bottom, corner.Y);
  EXPECT_EQ(f.Host.Status, "Unconnected items will not be saved!");
}

TEST(Palette, AVanishedUserFunctionIsRefusedAndLeavingFreesThePreview) {
  TEditFixture f;
  ASSERT_TRUE(f.SetGlobalText("define(g(x); x)"));
  ASSERT_TRUE(f.SetPageText("1"));
  TPaletteEntry user;
  user.UserFunction = "g";
  ASSERT_TRUE(f.Editor.PanelDragOver(user, 400, 300, TDragState::Enter));
  ASSERT_NE(f.Panel.PaletteItem, nullptr);
  f.Editor.PanelDragOver(user, 400, 300, TDragState::Leave);
  EXPECT_EQ(f.Panel.PaletteItem, nullptr);  // node and item freed (the sanitizer build checks)

  // The new Global program no longer defines g, while the palette entry still names it.
  ASSERT_TRUE(f.SetGlobalText("1"));
  EXPECT_FALSE(f.Editor.PanelDragOver(user, 400, 300, TDragState::Enter));
  // A refused Enter left no preview, so the later Move and drop have to cope without one and must
  // not park an empty box.
  EXPECT_FALSE(f.Editor.PanelDragOver(user, 410, 300, TDragState::Move));
  EXPECT_EQ(f.Editor.PanelDragDrop(user, 410, 300), nullptr);
  EXPECT_TRUE(f.Panel.Unconnected.empty());
  EXPECT_EQ(f.PageText(), "1");
}

// The status line tells of the structure on screen after a drop and its dialog, whatever the last
// write-back found: an empty program was never an unused placeholder.
TEST(Palette, TheStatusAfterADropAndItsDialogDescribesTheStructure) {
  // When both apply, the placeholder message comes first and a single space joins them.
  const std::string both = std::string(kPlaceholderStatus) + " " + kUnconnectedStatus;
  struct Row {
    const char* Name;
    TPaletteEntry Entry;
    std::function<void(TEditFixture&)> After;  // after the dialog
    std::string Status;
  } rows[] = {
      {"variable, cancelled", Basic(pkVariable), nullptr, ""},
      {"constant, cancelled", Basic(pkConstant), nullptr, ""},
      {"a second box left unconnected", Basic(pkVariable),
       [](TEditFixture& f) { f.Editor.PanelDragDrop(Basic(pkNul), 900, 600); },
       kUnconnectedStatus},
      {"then Delete Unconnected", Basic(pkVariable),
       [](TEditFixture& f) {
         // Deleting the parked box must also take its message away, which brings the status back
         // to empty.
         f.Editor.PanelDragDrop(Basic(pkNul), 900, 600);
         f.Panel.DeleteUnconnected();
       },
       ""},
      {"a definition keeps its empty body", Basic(pkDefinition), nullptr, kPlaceholderStatus},
      {"an operator's empty operands", Basic(pkOperator, '+'),
       [](TEditFixture& f) { f.Editor.PanelDragDrop(Basic(pkNul), 900, 600); }, both},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    TEditFixture f;
    ASSERT_TRUE(f.SetPageText(""));
    // The empty page is rebuilt when it takes the Global program.
    ASSERT_TRUE(f.SetGlobalText("$g = 1"));
    EXPECT_EQ(f.Host.Status, "");
    f.Frame();
    const TPointD at = f.PointOn(*f.Panel.RootItem);
    // A drop on an empty place returns the new box for each entry of the table, the operator
    // included, unlike an insertion above a box.
    TDisplayItem* edited = f.Editor.PanelDragDrop(row.Entry, at.X, at.Y);
    ASSERT_EQ(edited, f.Panel.RootItem.get());
    f.FinishAnimation();  // its write-back falls inside the dialog and is skipped
    f.Editor.EditDropped(edited, at);  // every dialog cancelled
    // Nothing is written in any row, so the status checked below can't be left over from a
    // write-back.
    EXPECT_EQ(f.Host.TextWrites, 0);
    if (row.After) row.After(f);
    EXPECT_EQ(f.Host.Status, row.Status);
  }
}

// While a run goes on the page's text is not written back: the structure takes no edit that the
// text would never get, and still zooms, pans and shows where a box's text is.
TEST(Edits, WhileARunGoesOnTheStructureTakesNoEdit) {
  struct Row {
    const char* Name;
    std::function<void(TEditFixture&)> Edit;
  } rows[] = {
      {"drag out", [](TEditFixture& f) { Drag(f, f.At({0}), {600, 500}); }},
      {"shift copy", [](TEditFixture& f) { Drag(f, f.At({0}), {600, 500}, true); }},
      {"drag a parked box into its place",
       [](TEditFixture& f) { Drag(f, *f.Panel.Unconnected.front(), Centre(f, f.At({2}))); }},
      {"bin a parked box",
       [](TEditFixture& f) { Drag(f, *f.Panel.Unconnected.front(), {990, 695}); }},
      {"minus marker",
       [](TEditFixture& f) {
         // Aims one unit inside the marker's upper left corner, then maps the point to the panel
         // as for a real click.
         const TRectF& marker = f.Panel.RootItem->Markers[3];
         const TPointD p = f.Panel.View.Map({marker.Left + 1, marker.Top + 1});
         f.Panel.MouseDown({TMouseButton::Left, p.X, p.Y});
       }},
      {"double click", [](TEditFixture& f) {
         // Sent as a mouse event and not through the fixture's DoubleClick, so the panel's own
         // mouse handling takes part.
         const TPointD p = BodyPoint(f, f.At({0, 1}));
         f.Dialogs.Constant = [](TConstFields& c) { return c.Value = 9, true; };
         f.Panel.MouseDown({TMouseButton::Left, p.X, p.Y, false, true, false, false, true});
       }},
      {"menu: delete", [](TEditFixture& f) {
         f.Panel.ContextItem = &f.At({0});
         f.Panel.RunMenuAction(TMenuAction::Delete);
       }},
      {"menu: comment", [](TEditFixture& f) {
         // The comment answer is unset, so the default text is accepted. Dump shows no comments
         // and the empty place holds back the text, so in the run without ReadOnly this edit shows
         // up only in the number of dialogs asked.
         f.Panel.ContextItem = &f.At({0});
         f.Panel.RunMenuAction(TMenuAction::AddCommentBefore);
       }},
      {"menu: placeholders at the end", [](TEditFixture& f) {
         f.Panel.ContextItem = f.Panel.RootItem.get();
         f.Panel.RunMenuAction(TMenuAction::AddFivePlaceholdersEnd);
       }},
      {"Delete Unconnected", [](TEditFixture& f) { f.Panel.DeleteUnconnected(); }},
      {"palette drop", [](TEditFixture& f) {
         const TPointD at = f.PointOn(f.At({2}));
         // The same row serves both passes, so the expected result follows ReadOnly: refused with
         // no preview during a run, accepted otherwise.
         EXPECT_EQ(f.Editor.PanelDragOver(Basic(pkVariable), at.X, at.Y, TDragState::Enter),
                   !f.Panel.ReadOnly);
         EXPECT_EQ(f.Panel.PaletteItem != nullptr, !f.Panel.ReadOnly);
         f.Editor.PanelDragOver(Basic(pkVariable), at.X, at.Y, TDragState::Move);
         // During a run the drop gives nullptr, and there is nothing to edit.
         if (TDisplayItem* edited = f.Editor.PanelDragDrop(Basic(pkVariable), at.X, at.Y)) {
           f.Editor.EditDropped(edited, at);
         }
       }},
  };
  // What an edit would change: boxes, parked boxes, text, dialogs.
  auto state = [](TEditFixture& f) {
    std::string text = Dump(*f.Panel.RootItem) + " |";
    for (TDisplayItem* item : f.Panel.Unconnected) text += " " + Dump(*item);
    return text + " | " + f.PageText() + " | " + std::to_string(f.Dialogs.Asked.size());
  };
  for (const Row& row : rows) {
    // Each edit is done twice on fresh fixtures. The pass without a run proves that the edit would
    // change the state, so the unchanged state in the other pass means something.
    for (bool running : {true, false}) {
      SCOPED_TRACE(std::string(row.Name) + (running ? " while running" : " (the same edit, no run)"));
      TEditFixture f;
      ASSERT_TRUE(f.SetPageText("a = 1, b = 2, c = 3"));
      f.Frame();
      // This leaves an empty place at {2} and a parked box, which the rows for dragging back,
      // binning and the palette drop rely on.
      Drag(f, f.At({2}), {600, 300});  // one box parked beforehand, away from its place
      f.FinishAnimation();
      ASSERT_EQ(f.Panel.Unconnected.size(), 1u);
      const std::string before = state(f);
      // Set only after the preparation, whose own drag needs an editable panel. The panel's flag
      // and the host's are switched together, as both describe the same run.
      f.Panel.ReadOnly = running;
      f.Host.Running = running;
      row.Edit(f);
      f.FinishAnimation();
      if (running) {
        EXPECT_EQ(state(f), before);
      } else {
        EXPECT_NE(state(f), before);  // the edit is a real one
      }
    }
  }
}

// A press made before a run began tears nothing out once the run goes on, moved or copied; the
// same press without a run does.
TEST(Edits, APressMadeBeforeARunStartsNoDragDuringIt) {
  for (bool copy : {false, true}) {
    for (bool running : {true, false}) {
      SCOPED_TRACE(std::string(copy ? "Shift copy" : "move") + (running ? ", run began" : ", no run"));
      TEditFixture f;
      ASSERT_TRUE(f.SetPageText("a = 1, b = 2"));
      f.Frame();
      auto state = [&f] {
        std::string text = Dump(*f.Panel.RootItem) + " |";
        for (TDisplayItem* item : f.Panel.Unconnected) text += " " + Dump(*item);
        return text;
      };
      const std::string before = state();
      const TPointD from = BodyPoint(f, f.At({0}));
      f.Panel.MouseDown({TMouseButton::Left, from.X, from.Y});
      ASSERT_EQ(f.Panel.MouseMode, mmPressed);
      // The run starts between the press and the first move, so a check made only when the button
      // goes down would come too early.
      f.Panel.ReadOnly = running;
      f.Host.Running = running;
      // A move of 51 is enough to turn the press into a drag when no run goes on. Shift is held on
      // this first move only.
      f.Panel.MouseMove({TMouseButton::None, from.X + 51, from.Y, copy, true});
      f.Frame();
      f.Panel.MouseMove({TMouseButton::None, 600, 500, false, true});
      f.Frame();
      f.Panel.MouseUp({TMouseButton::Left, 600, 500});
      f.FinishAnimation();
      // The release must end the gesture in both passes, even when no drag came of the press.
      EXPECT_EQ(f.Panel.MouseMode, mmIdle);
      if (running) {
        EXPECT_EQ(state(), before);
      } else {
        EXPECT_NE(state(), before);
      }
    }
  }
}

// A run can begin while an edit's dialog is open: the answer given afterwards reaches neither the
// structure nor the text, which the run holds as it was; a box dropped into a slot before the
// dialog leaves it again.
TEST(Edits, AnAnswerGivenAfterARunBeganChangesNothing) {
  struct Row {
    const char* Name;
    const char* Program;
    bool SimpleTerms;
    // The edit; begin() starts the run from inside the dialog's answer.
    std::function<void(TEditFixture&, const std::function<void()>& begin)> Edit;
  } rows[] = {
      {"variable name", "a = 1, b = 2", false,
       [](TEditFixture& f, const std::function<void()>& begin) {
         // Calls begin first, so the panel is already read-only when the dialog returns OK with a
         // new name. Capturing by value copies begin, so the stored answer doesn't hold a
         // reference to this call's parameter.
         f.Dialogs.Name = [=](std::string& name) { return begin(), name = "z", true; };
         f.DoubleClick(f.At({0, 0}));
       }},
      {"constant", "a = 1, b = 2", false,
       [](TEditFixture& f, const std::function<void()>& begin) {
         f.Dialogs.Constant = [=](TConstFields& c) { return begin(), c.Value = 9, true; };
         f.DoubleClick(f.At({0, 1}));
       }},
      {"term", "x = 1 + 2", true,
       [](TEditFixture& f, const std::function<void()>& begin) {
         f.Dialogs.Term = [=](std::string& text) { return begin(), text = "y = 3*4", true; };
         f.DoubleClick(*f.Panel.RootItem);
       }},
      {"comment added", "a = 1, b = 2", false,
       [](TEditFixture& f, const std::function<void()>& begin) {
         f.Dialogs.Comment = [=](const std::string&) { return begin(), std::string("note"); };
         f.Editor.AddComment(f.At({0}), false);
       }},
      {"comment line changed", "/*old*/ /*keep*/ 1", false,
       [](TEditFixture& f, const std::function<void()>& begin) {
         f.Dialogs.Comment = [=](const std::string&) { return begin(), std::string("new"); };
         f.DoubleClick(*f.Panel.RootItem, hpCommentBefore, 0);
       }},
      {"comment line cleared", "/*old*/ /*keep*/ 1", false,
       [](TEditFixture& f, const std::function<void()>& begin) {
         // Clearing a line would take a comment out of the list, so here the risk is a removal and
         // not a changed text.
         f.Dialogs.Comment = [=](const std::string&) { return begin(), std::string(); };
         f.DoubleClick(*f.Panel.RootItem, hpCommentBefore, 0);
       }},
      {"definition: a numeric parameter added", "define(f(a; b); a + b), f(1; 2)", false,
       [](TEditFixture& f, const std::function<void()>& begin) {
         // Without a run the call f(1; 2) gets an empty third argument and nothing is written, so
         // that pass sees the change in Dump and not in the page text.
         f.Dialogs.Definition = [=](TDefinitionEdit& d) { begin(), d.AddNumeric(); };
         f.DoubleClick(f.At({0}));
       }},
      {"definition renamed", "define(f(a); a), f(1)", false,
       [](TEditFixture& f, const std::function<void()>& begin) {
         f.Dialogs.Definition = [=](TDefinitionEdit& d) { begin(), d.FuncOk("g"); };
         f.DoubleClick(f.At({0}));
       }},
      {"variable dropped into a slot", "a = 1, b = 2", false,
       [](TEditFixture& f, const std::function<void()>& begin) {
         f.Dialogs.Name = [=](std::string& name) { return begin(), name = "z", true; };
         const TPointD at = f.PointOn(f.At({1, 1}));
         // The variable is in the slot before its dialog opens. Once the run has begun, ignoring
         // the answer is not enough: the box has to come out again.
         TDisplayItem* edited = f.Editor.PanelDragDrop(Basic(pkVariable), at.X, at.Y);
         ASSERT_EQ(edited, &f.At({1, 1}));
         f.FinishAnimation();
         f.Editor.EditDropped(edited, at);
       }},
  };
  // The structure (with its comments) and the page's text.
  auto state = [](TEditFixture& f) {
    // ProgramText is added because Dump leaves out comments; without it the comment rows would
    // depend on the page text alone.
    std::string text = Dump(*f.Panel.RootItem) + " |";
    for (TDisplayItem* item : f.Panel.Unconnected) text += " " + Dump(*item);
    return text + " | " + ProgramText(f.Panel.RootItem->Atom) + " | " + f.PageText();
  };
  for (const Row& row : rows) {
    for (bool running : {true, false}) {
      SCOPED_TRACE(std::string(row.Name) + (running ? ", a run began" : ", no run"));
      TEditFixture f(row.SimpleTerms);
      ASSERT_TRUE(f.SetPageText(row.Program));
      f.Frame();
      // Matches the row by its text, so the two strings must be changed together. Without this
      // step {1, 1} still holds the constant 2 and there is no slot to drop into.
      if (std::string(row.Name) == "variable dropped into a slot") {
        Drag(f, f.At({1, 1}), {600, 300});  // the slot to drop into, its box parked
        f.FinishAnimation();
        f.Frame();
      }
      // Taken after the slot is prepared, so an unchanged state means an empty slot with its
      // former box still parked.
      const std::string before = state(f);
      row.Edit(f, [&f, running] {
        f.Panel.ReadOnly = running;
        f.Host.Running = running;
      });
      f.FinishAnimation();
      // A count of 0 would mean the edit was refused before its dialog, and then the answer given
      // during a run would not have been tried at all.
      EXPECT_EQ(f.Dialogs.Asked.size(), 1u);  // the run began inside the dialog
      EXPECT_FALSE(f.Panel.DialogOpen);
      if (running) {
        EXPECT_EQ(state(f), before);
      } else {
        EXPECT_NE(state(f), before);  // the edit is a real one
      }
    }
  }
}

// A run that began between a drop into a slot and the edit that follows: no dialog opens, the slot
// is empty again and no dialog counts as open.
TEST(Edits, ARunThatBeganBeforeADropsEditTakesTheDropBack) {
  TEditFixture f;
  ASSERT_TRUE(f.SetPageText("a = 1, b = 2"));
  f.Frame();
  Drag(f, f.At({1, 1}), {600, 300});  // the slot to drop into, its box parked
  f.FinishAnimation();
  f.Frame();
  const std::string before = Dump(*f.Panel.RootItem);
  const TPointD at = f.PointOn(f.At({1, 1}));
  TDisplayItem* edited = f.Editor.PanelDragDrop(Basic(pkVariable), at.X, at.Y);
  ASSERT_EQ(edited, &f.At({1, 1}));
  f.FinishAnimation();
  // The drop is already done and DialogOpen is up, so EditDropped has two things to undo: the box
  // in the slot and the flag.
  f.Panel.ReadOnly = true;
  f.Host.Running = true;
  f.Editor.EditDropped(edited, at);
  EXPECT_TRUE(f.Dialogs.Asked.empty());
  EXPECT_EQ(Dump(*f.Panel.RootItem), before);
  EXPECT_FALSE(f.Panel.DialogOpen);
}

TEST(Edits, WhileARunGoesOnTheStructureStillZoomsPansAndShowsTheText) {
  TEditFixture f;
  ASSERT_TRUE(f.SetPageText("a = 1, b = 2"));
  f.Panel.ReadOnly = true;
  f.Frame();
  const double scale = f.Panel.View.M11;
  // A positive step zooms in, so the horizontal scale M11 must grow.
  f.Panel.ZoomAt(300, 200, 120);
  EXPECT_GT(f.Panel.View.M11, scale);
  const double dx = f.Panel.View.Dx;
  // A drag with the right button pans: from 300 to 340 the view's offset Dx grows by the same 40,
  // whatever the zoom.
  f.Panel.MouseDown({TMouseButton::Right, 300, 200});
  f.Panel.MouseMove({TMouseButton::None, 340, 200, false, false, true});
  f.Panel.MouseUp({TMouseButton::Right, 340, 200});
  EXPECT_NEAR(f.Panel.View.Dx, dx + 40, 1e-3);
  f.Frame();
  const TPointD p = BodyPoint(f, f.At({1}));
  f.Panel.MouseDown({TMouseButton::Left, p.X, p.Y});
  // A left press on a box still passes the place of its text to the host, since this reads the
  // structure and changes nothing.
  EXPECT_FALSE(f.Host.Carets.empty());
  f.Panel.MouseUp({TMouseButton::Left, p.X, p.Y});
}

// From an empty page to a program, every dialog answered as a user would.
TEST(Palette, TheWholeRoadFromAnEmptyPage) {
  TEditFixture f;
  ASSERT_TRUE(f.SetPageText(""));
  f.Dialogs.Name = [](std::string& name) { return name = "x", true; };
  f.Dialogs.Constant = [](TConstFields& c) {
    // The type goes to hex before the value is confirmed, so 1F is read as 1 * 16 + 15 = 31.
    ChangeConstType(c, ShowValue(c), ctHex);
    return !ConfirmConstValue(c, "1F");
  };
  // One complete palette drag: enter, move, drop, dialog, animation. A frame comes first because
  // the target may have been made by the drop before it. A failed ASSERT ends this lambda only, so
  // the later drops still run.
  auto drop = [&f](const TPaletteEntry& entry, std::initializer_list<int> path) {
    f.Frame();
    const TPointD at = f.PointOn(f.At(path));
    ASSERT_TRUE(f.Editor.PanelDragOver(entry, at.X, at.Y, TDragState::Enter));
    ASSERT_TRUE(f.Editor.PanelDragOver(entry, at.X, at.Y, TDragState::Move));
    TDisplayItem* edited = f.Editor.PanelDragDrop(entry, at.X, at.Y);
    ASSERT_NE(edited, nullptr);
    f.Editor.EditDropped(edited, at);
    f.FinishAnimation();
  };
  // The operator comes first because it makes the two empty places, {0} and {1}, that the next
  // drops fill. The text can be written only once the last of them is filled.
  drop(Basic(pkOperator, '='), {});
  drop(Basic(pkVariable), {0});
  drop(Basic(pkConstant), {1});
  EXPECT_EQ(f.PageText(), "x = 0x1f");
  EXPECT_EQ(f.Host.Status, "");
  // The page was parsed anew from the written text, so its variables are bound before it is
  // calculated.
  f.Page.BindVariables();
  TCalcInfo info;
  info.ResetRun();
  // The assignment's value is the result, and 0x1f comes out in decimal as 31.
  EXPECT_EQ(f.Page.Calculate(&info).GetString(), "31");
}

}  // namespace
}  // namespace vistest
