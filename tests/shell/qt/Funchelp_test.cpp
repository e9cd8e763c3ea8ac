// The function help without its window: the list, the history, the look-up by name and the texts;
// and the help examples, which must be programs a user can paste and run.
#include "shell/qt/Funchelp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <strings.h>

#include "builtins/Mathfuncs.h"
#include "shell/qt/Automain.h"

namespace {

using TolvoParser::TCreatorMap;
using TolvoParser::TFunctionCreator;
using TolvoParser::TFunctionCreatorBase;

// The main window's parser, with every built-in the program has.
class FunctionHelp : public testing::Test {
 protected:
  void SetUp() override { help_.Fill(parser_.Creators); }

  int IndexOf(const std::string& entry) const {
    const auto& e = help_.Entries();
    auto it = std::find(e.begin(), e.end(), entry);
    return it == e.end() ? -1 : static_cast<int>(it - e.begin());
  }

  std::list<TolvoParser::TVarEntryBase*> globals_;
  TShellParser parser_{&globals_};
  TFunctionHelp help_;
};

TEST_F(FunctionHelp, ListsEveryBuiltInInTheMapsOrderWithItsParameters) {
  const auto& entries = help_.Entries();
  ASSERT_EQ(entries.size(), parser_.Creators.size() + 1);
  EXPECT_EQ(entries[0], "[General Info]");
  EXPECT_GE(entries.size(), 84u);
  // The map's order: names compared without regard to case.
  for (size_t i = 2; i < entries.size(); ++i) {
    EXPECT_LT(strcasecmp(entries[i - 1].c_str(), entries[i].c_str()), 0) << entries[i];
  }
  // Prototypes as written, or one letter per argument where a built-in has none.
  for (const char* entry : {"append(a[];b[] or a[];b)", "sin(a)", "shr(a;b)", "pi()",
                            "viewimage(data[];columns;lines;num)", "arctan2(y;x)"}) {
    EXPECT_GT(IndexOf(entry), 0) << entry;
  }
  EXPECT_EQ(help_.Selected(), 0);
  EXPECT_EQ(help_.History(), std::deque<int>{0});
  EXPECT_FALSE(help_.BackEnabled());
}

TEST_F(FunctionHelp, HistoryKeepsTheLastFifteenPicksAndBackWalksThem) {
  // Back right after start does nothing.
  EXPECT_FALSE(help_.Back());
  EXPECT_EQ(help_.Selected(), 0);
  EXPECT_FALSE(help_.BackEnabled());

  for (int pick = 1; pick <= 16; ++pick) help_.Pick(pick);
  EXPECT_EQ(help_.History().size(), 15u);
  EXPECT_EQ(help_.History().front(), 16);
  EXPECT_EQ(help_.History().back(), 2);
  EXPECT_TRUE(help_.BackEnabled());
  for (int expected = 15; expected >= 2; --expected) {
    ASSERT_TRUE(help_.Back());
    EXPECT_EQ(help_.Selected(), expected);
    EXPECT_EQ(help_.BackEnabled(), expected > 2);
  }
  EXPECT_FALSE(help_.Back());
  EXPECT_EQ(help_.Selected(), 2);
  // A pick after going back starts the history again from there.
  help_.Pick(7);
  EXPECT_EQ(help_.History(), (std::deque<int>{7, 2}));
  EXPECT_TRUE(help_.BackEnabled());
}

TEST_F(FunctionHelp, ShowHelpForMatchesTheStartOfAnEntryCaseSensitively) {
  struct Case {
    const char* name;
    const char* entry;  // null: nothing matches
  } cases[] = {
      {"sin", "sin(a)"},  // before sinh
      {"arctan", "arctan(a)"},
      {"sqrt", "sqrt(a)"},
      {"str", "str(a;minlen;digits)"},
      {"Sin", nullptr},
      {"sqrtx", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int selected = help_.Selected();
    const size_t picks = help_.History().size();
    EXPECT_EQ(help_.ShowHelpFor(c.name), c.entry != nullptr);
    if (c.entry == nullptr) {
      EXPECT_EQ(help_.Selected(), selected);
      EXPECT_EQ(help_.History().size(), picks);
    } else {
      EXPECT_EQ(help_.Entries()[help_.Selected()], c.entry);
      EXPECT_EQ(help_.History().front(), help_.Selected());
    }
  }
  // The empty name is entry 1; asking again for the shown entry adds no pick.
  EXPECT_TRUE(help_.ShowHelpFor(""));
  EXPECT_EQ(help_.Selected(), 1);
  const size_t picks = help_.History().size();
  EXPECT_TRUE(help_.ShowHelpFor(""));
  EXPECT_EQ(help_.History().size(), picks);
}

// Entries that begin alike: the one that is the whole name comes first in the map's order.
TEST(FunctionHelpList, ShortestNameFirstAmongNamesThatBeginAlike) {
  using Maker = TFunctionCreator<TolvoParser::TSin>;
  std::vector<std::unique_ptr<TFunctionCreatorBase>> owned;
  TCreatorMap map;
  for (const char* name : {"println", "print", "Printer"}) {
    owned.push_back(std::make_unique<Maker>(name, nullptr, "", nullptr, nullptr, nullptr, nullptr,
                                            nullptr));
    map[name] = owned.back().get();
  }
  TFunctionHelp help;
  help.Fill(map);
  EXPECT_EQ(help.Entries(), (std::vector<std::string>{"[General Info]", "print(a)", "Printer(a)",
                                                      "println(a)"}));
  EXPECT_EQ(help.Find("print"), 1);
  EXPECT_EQ(help.Find("printl"), 3);
  EXPECT_EQ(help.Find("Print"), 2);
}

TEST_F(FunctionHelp, PagesEscapeTheirTextsAndTellWhatCanBeCopied) {
  const THelpPage welcome = help_.Page(0);
  EXPECT_FALSE(welcome.IsHtml);
  EXPECT_EQ(welcome.Text, kHelpWelcomeText);
  EXPECT_FALSE(welcome.CanCopyFunction);
  EXPECT_FALSE(welcome.CanCopyExample);

  const THelpPage sine = help_.Page(IndexOf("sin(a)"));
  EXPECT_TRUE(sine.CanCopyFunction);
  EXPECT_FALSE(sine.CanCopyExample);
  EXPECT_EQ(sine.Example, "");
  EXPECT_EQ(sine.Text.find("Example:"), std::string::npos);

  // match: backslashes as written, the parameter <s> escaped rather than taken as markup.
  const THelpPage match = help_.Page(IndexOf("match(s;pat)"));
  EXPECT_NE(match.Text.find("<b>match(s;pat)</b><br>"), std::string::npos);
  EXPECT_NE(match.Text.find("the string &lt;s&gt; that"), std::string::npos);
  EXPECT_NE(match.Text.find("<br>\\s:   matches a space<br>"), std::string::npos);
  EXPECT_EQ(match.Example, "match('The length is 120 km and more';'[0-9]+\\s*km')");

  // replace: lone CRs in the example break its lines, and the copy has '\n' line ends.
  const THelpPage replace = help_.Page(IndexOf("replace(v;substr;replace)"));
  EXPECT_TRUE(replace.CanCopyExample);
  EXPECT_EQ(replace.Example, "v='hello you',\nreplace(v;'you';'otto'),\nprintln(v)");
  EXPECT_NE(replace.Text.find("v='hello you',<br>replace("), std::string::npos);
}

TEST(FunctionHelpText, EscapesMarkupAndBreaksEveryKindOfLine) {
  struct Case {
    const char* text;
    const char* html;
    const char* unix;
  } cases[] = {
      {"a<b> & \"c\"", "a&lt;b&gt; &amp; &quot;c&quot;", "a<b> & \"c\""},
      {"1\n2\r\n3\r4", "1<br>2<br>3<br>4", "1\n2\n3\n4"},
      {"\r\r\n\n", "<br><br><br>", "\n\n\n"},
      {"{\\b} \\par", "{\\b} \\par", "{\\b} \\par"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeHelpHtml(c.text), c.html) << c.text;
    EXPECT_EQ(UnixLineEnds(c.text), c.unix) << c.text;
  }
}

// Every example parses with the main window's parser, so "Copy example" never hands the user a
// syntax error.
TEST_F(FunctionHelp, EveryExampleParsesWithTheMainParser) {
  int parsed = 0;
  for (const auto& [key, creator] : parser_.Creators) {
    if (creator->Example == nullptr) continue;
    TShellParser parser(&globals_);
    parser.SetText(UnixLineEnds(creator->Example));
    EXPECT_TRUE(parser.ParseText(nullptr, nullptr))
        << creator->Name << ": " << creator->Example << "\n  " << parser.ErrorText;
    ++parsed;
  }
  // The examples of the standard, console, plot, instrument and dialog built-ins: one that is
  // lost from its table, or a family left out of the main parser, shows here.
  EXPECT_EQ(parsed, 61);
}

}  // namespace
