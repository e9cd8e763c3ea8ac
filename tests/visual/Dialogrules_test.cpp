/*
 * Plays the user of the constant, comment, term, name and function-definition dialogs without
 * opening a window: the tests hand the dialog logic what an edit line would hold and check the
 * fields, refusals and enabled states that result. Most definition tests follow one path: a
 * program is parsed, DraftOf copies its definition, TDefinitionEdit changes the copy, Finish tells
 * whether anything changed, and ApplyDefinition writes the draft back. A parsed definition lives
 * in the page's parser, so a pointer to it is good only until the next Parse.
 */
#include "visual/Dialogrules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/interpreter/ParsedProgram.h"

namespace {

using namespace visual;
using kxtest::TParsedProgram;

// ---- Constant value ----

TEST(ConstDialog, ShowsTheValueInEachType) {
  struct Case {
    double value;
    int type;
    const char* shown;
  };
  // The table below keeps only the c_str() pointer, so this string has to live as long as the
  // table does.
  const std::string ones32(32, '1');
  // Binary shows 32 bits and hexadecimal 64: -1 gives 32 ones in the first but sixteen F in the
  // second. For the same reason 2^32 + 6 shrinks to 110 in binary, while 2^36 keeps its ten
  // hexadecimal digits. Values with no integer to show, such as NaN, come out as 0.
  const Case cases[] = {
      {5, ctBinary, "101"},
      {5, ctHex, "5"},
      {255, ctBinary, "11111111"},
      {255, ctHex, "FF"},
      {-1, ctBinary, ones32.c_str()},
      {-1, ctHex, "FFFFFFFFFFFFFFFF"},
      {0, ctDecimal, "0"},
      {0, ctBinary, "0"},
      {0, ctHex, "0"},
      {12.75, ctHex, "C"},        // truncated toward zero
      {-1.5, ctHex, "FFFFFFFFFFFFFFFF"},
      {4294967296.0 + 6, ctBinary, "110"},  // the low 32 bits only
      {4294967296.0 * 16, ctHex, "1000000000"},
      {std::nan(""), ctHex, "0"},
      {1e300, ctBinary, "0"},
      {0.1 + 0.2, ctDecimal, "0.30000000000000004"},  // 15 digits would read back as 0.3
      {2.5, ctDecimal, "2.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " type " + std::to_string(c.type));
    // For the numeric types the stored text plays no part; for a string, checked after the loop,
    // it is the number 7 that is left out.
    EXPECT_EQ(ShowValue({c.type, "ignored", c.value}), c.shown);
  }
  EXPECT_EQ(ShowValue({ctString, "it's text", 7}), "it's text");
}

TEST(ConstDialog, ReadsTheEditBackInItsType) {
  struct Case {
    int type;
    const char* edit;
    double value;  // what Value becomes from 42
    const char* text;
  };
  // Text takes over the edit even where the number can't be read, and gets the prefix of its type:
  // 123456789 in hexadecimal leaves the value at 42 but still stores 0x123456789. Eight
  // hexadecimal digits are read as a signed 32-bit number, so ffffffff becomes -1, while 1F is 16
  // + 15 = 31.
  const Case cases[] = {
      {ctDecimal, "12", 12, "12"},
      {ctDecimal, "  -2.5e1", -25, "  -2.5e1"},
      {ctDecimal, "3abc", 3, "3abc"},  // what follows the number is ignored
      {ctDecimal, "abc", 42, "abc"},   // unreadable: the value stays
      {ctDecimal, "--1", 42, "--1"},
      {ctDecimal, "", 42, ""},
      {ctHex, "1F", 31, "0x1F"},
      {ctHex, "ffffffff", -1, "0xffffffff"},     // a 32-bit pattern
      {ctHex, "123456789", 42, "0x123456789"},   // more than 8 digits
      {ctHex, "FFFFFFFFFFFFFFFF", 42, "0xFFFFFFFFFFFFFFFF"},
      {ctHex, "-1F", 42, "0x-1F"},               // no sign after the prefix
      {ctBinary, "101", 5, "0b101"},
      {ctBinary, "2", 42, "0b2"},
      {ctString, "5", 42, "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit);
    // Starting from 42 and "before" tells the two outcomes apart: a value still at 42 was not
    // read, and a text still at "before" would mean the edit was not stored.
    TConstFields fields{c.type, "before", 42};
    ParseValue(fields, c.edit);
    EXPECT_EQ(fields.Value, c.value);
    EXPECT_EQ(fields.Text, c.text);
    EXPECT_EQ(fields.Type, c.type);
  }
}

TEST(ConstDialog, OkWithoutTypingKeepsEveryValueItShows) {
  // Picked to lose something in a careless round trip: sums that need 17 digits, the smallest and
  // largest finite doubles, infinity and a negative zero.
  const double values[] = {0.1 + 0.2, 1.0 / 3.0, -123456789.123456789, 5e-324, 1.7976931348623157e308,
                           std::numeric_limits<double>::infinity(), 31, -0.0};
  for (double v : values) {
    SCOPED_TRACE(v);
    TConstFields fields{ctDecimal, "", v};
    ASSERT_FALSE(ConfirmConstValue(fields, ShowValue(fields)));
    // Compares the bytes because == would accept 0.0 for -0.0.
    EXPECT_EQ(std::memcmp(&fields.Value, &v, sizeof v), 0) << fields.Value;
  }
  // Within 32 bits, hexadecimal and binary read back what they show.
  for (int type : {ctBinary, ctHex}) {
    // Stops at 2147483647, the largest signed 32-bit number: patterns with the top bit set read
    // back as negative, as ffffffff does in the table above.
    for (double v : {0.0, 1.0, 255.0, 2147483647.0}) {
      TConstFields fields{type, "", v};
      ASSERT_FALSE(ConfirmConstValue(fields, ShowValue(fields)));
      EXPECT_EQ(fields.Value, v) << type;
    }
  }
}

TEST(ConstDialog, TypeButtonsReadInTheOldTypeAndShowInTheNew) {
  TConstFields fields{ctDecimal, "12", 12};
  // The edit is read as decimal 12 before the type changes, and the same number is then shown in
  // hexadecimal as C.
  EXPECT_EQ(ChangeConstType(fields, "12", ctHex), "C");
  EXPECT_EQ(fields.Type, ctHex);
  EXPECT_FALSE(ConfirmConstValue(fields, "1F"));
  EXPECT_EQ(fields.Value, 31);
  EXPECT_EQ(fields.Text, "0x1F");
  // The same button again leaves what is typed alone.
  EXPECT_EQ(ChangeConstType(fields, "zz", ctHex), "zz");
  EXPECT_EQ(fields.Value, 31);
  // What was typed counts, not what was shown.
  EXPECT_EQ(ChangeConstType(fields, "101", ctBinary), "100000001");
  // The 101 typed in the step before was still hexadecimal, so it meant 256 + 1 = 257, which is
  // 100000001 in binary. Reading that back as binary has to give 257 again.
  EXPECT_EQ(ChangeConstType(fields, "100000001", ctDecimal), "257");
  EXPECT_EQ(ChangeConstType(fields, "257", ctString), "257");
}

TEST(ConstDialog, AnApostropheIsRefusedOnlyInAString) {
  TConstFields text{ctString, "", 0};
  const TDialogRefusal refused = ConfirmConstValue(text, "it's");
  ASSERT_TRUE(refused);
  EXPECT_STREQ(refused.Text, "String contains illegal characters!");
  EXPECT_STREQ(refused.Caption, "Constant Value");
  EXPECT_FALSE(ConfirmConstValue(text, "its"));
  EXPECT_EQ(text.Text, "its");

  TConstFields number{ctDecimal, "7", 7};
  // In a number the apostrophe is merely unreadable text, so the dialog closes without a refusal
  // and the value stays 7.
  EXPECT_FALSE(ConfirmConstValue(number, "it's"));
  EXPECT_EQ(number.Value, 7);
}

// ---- Comment ----

TEST(CommentDialog, RefusesWhatWouldEndOrNestTheComment) {
  struct Case {
    const char* text;
    bool refused;
  };
  const Case cases[] = {
      {"New Comment", false}, {"a / b * c", false}, {"*", false},      {"ends in *", false},
      {"/ starts", false},    {"two\nlines", false}, {"", false},      {"a */ b", true},
      {"a /* b", true},       {"ends in /", true},  {"/", true},       {"**/", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TDialogRefusal r = CheckComment(c.text);
    EXPECT_EQ(static_cast<bool>(r), c.refused);
    if (r) {
      EXPECT_STREQ(r.Text, "Comment contains illegal characters!");
      EXPECT_STREQ(r.Caption, "Comment");
    }
  }
}

// Every comment the dialog takes reads back as the same comment.
TEST(CommentDialog, ATakenCommentReadsBackUnchanged) {
  for (const char* comment : {"a / b * c", "*", "ends in *", "/ starts", "two\nlines", "x**y"}) {
    SCOPED_TRACE(comment);
    ASSERT_FALSE(CheckComment(comment));
    TParsedProgram p;
    // The comment stands before the number 1, so the parser attaches it to that atom, which is
    // also the root.
    ASSERT_TRUE(p.Parse(std::string("/*") + comment + "*/ 1"));
    // The list is null when no comment was attached, so this must stop the test before the next
    // line reads through it.
    ASSERT_NE(p.Parser.RootAtom->CommentsBefore, nullptr);
    EXPECT_EQ(p.Parser.RootAtom->CommentsBefore->at(0), comment);
  }
}

// ---- Term ----

TEST(TermDialog, TakesOnlyTermsThatParseWithoutUserFunctions) {
  // The page defines f on purpose: the case f(2) then shows that a term can't reach the functions
  // of the page it belongs to.
  TParsedProgram page;
  ASSERT_TRUE(page.Parse("define(f(x); x*2), f(1)"));
  struct Case {
    const char* text;
    const char* written;  // null: refused
  };
  const Case cases[] = {
      {"1+2*3", "1 + 2 * 3"},
      {" sqrt(16) ", "sqrt(16)"},
      {"a = 'it''s'", "a = 'it''s'"},
      {"", nullptr},
      {"   \n ", nullptr},
      {"/* only a comment */", nullptr},
      {"1+", nullptr},
      {"f(2)", nullptr},                // the term's parser knows no user functions
      {"define(g(y); y), g(1)", nullptr},  // nor may it keep one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // ParseTerm and CheckTerm are run on the same text because they have to agree: a null root
    // goes with a refusal, and a root with none.
    TOwnedAtom root = ParseTerm(page.Parser, c.text);
    const TDialogRefusal refused = CheckTerm(page.Parser, c.text);
    EXPECT_EQ(root == nullptr, c.written == nullptr);
    EXPECT_EQ(static_cast<bool>(refused), c.written == nullptr);
    if (refused) {
      EXPECT_STREQ(refused.Text, "Error in Expression, can not compile");
      EXPECT_STREQ(refused.Caption, "Compile Error");
    }
    if (root != nullptr) {
      std::string text;
      // The text is generated from the parsed atoms, not copied from the edit, which is why 1+2*3
      // comes back with spaces and the blanks around sqrt(16) are gone.
      root->CodeText(text, 0, -1);
      EXPECT_EQ(text, c.written);
    }
  }
  // The page keeps its own function and program.
  EXPECT_NE(page.Parser.FuncHandler->FindUserFunction("f"), nullptr);
  EXPECT_EQ(page.Parser.FuncHandler->FindUserFunction("g"), nullptr);
  // f(1) is 1 * 2, so the page still runs its own program after all the terms parsed against it.
  EXPECT_EQ(page.Run(), "2");
}

// ---- Names ----

TEST(NameDialogs, AnEmptyIdentifierLeavesTheName) {
  std::string name = "a";
  // The blank becomes an underscore. The result tells whether a name was taken, and only then is
  // the variable written.
  EXPECT_TRUE(TakeIdentifier("my var", name));
  EXPECT_EQ(name, "my_var");
  EXPECT_FALSE(TakeIdentifier("", name));
  EXPECT_EQ(name, "my_var");
}

// ---- Function definition ----

class DefinitionDialog : public ::testing::Test {
 protected:
  TParsedProgram page;
  TDefinitionEdit edit;

  // Looks up f whatever the text defines, so each program passed here has to define a function of
  // that name; callers use the pointer without a null check.
  TolvoParser::TFunctionDef* Parse(const std::string& text) {
    EXPECT_TRUE(page.Parse(text));
    return page.Parser.FuncHandler->FindUserFunction("f");
  }
  std::vector<std::string> Params() const {
    std::vector<std::string> names;
    for (const auto& p : edit.Draft.Params) names.push_back(p.Name + (p.Array ? "[]" : ""));
    return names;
  }
  static std::string Written(TolvoParser::TFunctionDef& def) {
    std::string text;
    def.CodeText(text, 0, -1);
    return text;
  }
};

TEST_F(DefinitionDialog, OpensOnTheFirstParameter) {
  edit.Start(DraftOf(*Parse("define(f(a; b[]); a), f(1; x[])")));
  EXPECT_EQ(edit.Lines, (std::vector<std::string>{"a", "b[]"}));
  EXPECT_EQ(edit.Selected, 0);
  EXPECT_EQ(edit.ParamName, "a");
  EXPECT_TRUE(edit.ParamEnabled);
  EXPECT_FALSE(edit.FuncOkEnabled || edit.ParamOkEnabled);
  edit.ParamNameEdited();
  edit.Select(1);  // a click on a line drops what was typed
  EXPECT_EQ(edit.ParamName, "b");
  EXPECT_FALSE(edit.ParamOkEnabled);
  // Typing that was never confirmed is not a change, so Finish reports nothing to apply.
  EXPECT_FALSE(edit.Finish());
}

TEST_F(DefinitionDialog, AddsAndRemovesParameters) {
  auto* def = Parse("define(f(); 1)");
  edit.Start(DraftOf(*def));
  EXPECT_TRUE(edit.Lines.empty());
  EXPECT_EQ(edit.Selected, -1);
  EXPECT_FALSE(edit.ParamEnabled);

  edit.AddNumeric();
  edit.AddNumeric();
  edit.AddArray();
  // Added parameters get a fixed name by kind, and a repeated name is not made unique. Each new
  // line goes to the end and becomes the selected one.
  EXPECT_EQ(edit.Lines, (std::vector<std::string>{"VarName", "VarName", "ArrayName[]"}));
  EXPECT_EQ(edit.Selected, 2);
  EXPECT_EQ(edit.ParamName, "ArrayName");

  edit.RemoveSelected();  // the last line: the new last one is selected
  EXPECT_EQ(edit.Lines.size(), 2u);
  EXPECT_EQ(edit.Selected, 1);
  edit.Select(0);
  edit.RemoveSelected();  // the same index stays selected
  EXPECT_EQ(edit.Selected, 0);
  edit.RemoveSelected();  // the only line
  EXPECT_TRUE(edit.Lines.empty());
  EXPECT_EQ(edit.Selected, -1);
  EXPECT_FALSE(edit.ParamEnabled);
  EXPECT_EQ(edit.ParamName, "");
  edit.RemoveSelected();  // nothing selected: nothing happens
  edit.AddArray();
  edit.AddNumeric();

  ASSERT_TRUE(edit.Finish());
  EXPECT_TRUE(def->Params.empty());  // the dialog edits a copy
  ApplyDefinition(edit.Draft, *def);
  // One letter for each parameter in order: a for the array, n for the number. ApplyDefinition has
  // to rebuild it along with the parameter list.
  EXPECT_STREQ(def->Creator->ArgKinds, "an");
  EXPECT_EQ(Written(*def), "define(f(ArrayName[];VarName);1)");
}

TEST_F(DefinitionDialog, RenamesParametersOnlyToNewIdentifiers) {
  auto* def = Parse("define(f(a; b); a+b), f(1; 2)");
  edit.Start(DraftOf(*def));
  edit.Select(1);
  edit.ParamOk("b");  // the same name: no change
  EXPECT_FALSE(edit.Changed);
  edit.ParamOk("");  // no name at all: no change
  EXPECT_FALSE(edit.Changed);
  EXPECT_EQ(Params(), (std::vector<std::string>{"a", "b"}));
  edit.ParamNameEdited();
  edit.ParamOk("second one");
  EXPECT_TRUE(edit.Changed);
  EXPECT_FALSE(edit.ParamOkEnabled);
  EXPECT_EQ(Params(), (std::vector<std::string>{"a", "second_one"}));
  EXPECT_EQ(edit.Lines[1], "second_one");
  EXPECT_EQ(edit.Selected, 1);
  EXPECT_EQ(edit.ParamName, "second_one");
  EXPECT_TRUE(edit.Finish());
}

TEST_F(DefinitionDialog, RenamingTheFunctionMovesItsNameInTheTable) {
  auto* def = Parse("define(f(a); a), f(1)");
  edit.Start(DraftOf(*def));
  edit.FuncNameEdited();
  edit.FuncOk("");
  EXPECT_FALSE(edit.Changed);
  EXPECT_FALSE(edit.FuncOkEnabled);
  EXPECT_EQ(edit.Draft.Name, "f");
  edit.FuncOk("2nd f");
  EXPECT_TRUE(edit.Changed);
  // A leading digit can't start an identifier, so the 2 turns into an underscore, as does the
  // blank.
  EXPECT_EQ(edit.Draft.Name, "_nd_f");
  EXPECT_EQ(def->Name, "f");  // the dialog edits a copy
  EXPECT_EQ(page.Parser.FuncHandler->FindUserFunction("f"), def);
  EXPECT_TRUE(edit.Finish());
  // Only this step touches the function table: the entry for f goes and one for _nd_f takes its
  // place, pointing to the same definition.
  ApplyDefinition(edit.Draft, *def);
  EXPECT_EQ(def->Name, "_nd_f");
  EXPECT_EQ(page.Parser.FuncHandler->FindUserFunction("_nd_f"), def);
  EXPECT_EQ(page.Parser.FuncHandler->FindUserFunction("f"), nullptr);
  // The next parse frees the definition; no name may still point to it.
  ASSERT_TRUE(page.Parse("define(g(a); a), g(5)"));
  EXPECT_EQ(page.Parser.FuncHandler->FindUserFunction("_nd_f"), nullptr);
  EXPECT_EQ(page.Run(), "5");
}

TEST_F(DefinitionDialog, ADefinitionOfNoTableIsOnlyRenamed) {
  // This one sits on the stack and is in no table. Were ApplyDefinition to enter it under its new
  // name, the table would be left pointing to a local object, hence the check for an empty table
  // at the end.
  TolvoParser::TFunctionDef loose("NewFunc", &page.Parser, page.Parser.FuncHandler);
  edit.Start(DraftOf(loose));
  edit.FuncOk("h");
  EXPECT_TRUE(edit.Finish());
  ApplyDefinition(edit.Draft, loose);
  EXPECT_EQ(loose.Name, "h");
  EXPECT_EQ(loose.Owner, nullptr);
  EXPECT_TRUE(page.Parser.FuncHandler->Functions.empty());
}

// Removing a parameter of a bound body must not leave it in the body's variable table, which
// deletes its entries with the body.
TEST_F(DefinitionDialog, RemovingAParameterOfABoundBody) {
  auto* def = Parse("define(f(a; b[]); a+b[0]), x[0] = 2, f(1; x[])");
  // a is 1 and b[0] reads x[0], which is 2. The body has thus really used both parameters before
  // they are removed.
  ASSERT_EQ(page.Run(), "3");
  edit.Start(DraftOf(*def));
  edit.Select(1);
  edit.RemoveSelected();
  edit.Select(0);
  edit.RemoveSelected();
  EXPECT_TRUE(edit.Finish());
  ApplyDefinition(edit.Draft, *def);
  EXPECT_TRUE(def->Params.empty());
  ASSERT_TRUE(page.Parse("1"));  // frees the definition and its body
}

// The draft reaches the definition with each kept parameter still the same entry (the body's
// bound variables point at it), renamed where the dialog renamed it.
TEST_F(DefinitionDialog, AKeptParameterStaysItsEntry) {
  auto* def = Parse("define(f(a; b[]; c); a+b[0]+c), x[0] = 2, f(1; x[]; 3)");
  ASSERT_EQ(page.Run(), "6");
  // Keeps the addresses, not the names, since the test is about the identity of the entries.
  const std::vector<TolvoParser::TVarEntryBase*> before(def->Params.begin(), def->Params.end());
  edit.Start(DraftOf(*def));
  edit.RemoveSelected();  // a
  edit.Select(1);
  edit.ParamOk("d");  // c
  edit.AddNumeric();
  ASSERT_TRUE(edit.Finish());
  ApplyDefinition(edit.Draft, *def);
  const std::vector<TolvoParser::TVarEntryBase*> after(def->Params.begin(), def->Params.end());
  ASSERT_EQ(after.size(), 3u);
  // With a gone, the old entries 1 and 2 move to places 0 and 1. New entries with equal names
  // would not do, as the body would still point at the old ones.
  EXPECT_EQ(after[0], before[1]);
  EXPECT_EQ(after[1], before[2]);
  // The body now says d where it said c, although only the parameter was renamed: its variable
  // takes the name from the shared entry.
  EXPECT_EQ(Written(*def), "define(f(b[];d;VarName);a + b[0] + c)");
  EXPECT_STREQ(def->Creator->ArgKinds, "ann");
  ASSERT_TRUE(page.Parse("1"));  // frees the definition and its body
}

}  // namespace
