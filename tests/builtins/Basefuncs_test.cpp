/*
 * Checks the table of built-in functions: the order and consistency of its records, how records
 * reach a creator map and a parser, and whether the examples in the help give the values their
 * explanations name. The records come from BaseFunctionTable, which is shared by the whole
 * process, so the tests look records up through it or through FindRecord and compare record
 * pointers, not copies. Programs run through RunProgram and are compared as result text. The one
 * test that frees the records does so in a child process, which leaves the table intact for the
 * others.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
// The library's regex code trips a false -Wmaybe-uninitialized of GCC 12 under the sanitizers.
#if !defined(__clang__)  // clang has no such warning and warns about the name
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "builtins/Basefuncs.h"
#include "builtins/Startup.h"
#include "tests/builtins/BuiltinNode.h"
#include "tests/builtins/RunProgram.h"

namespace {
using namespace kxtest;

// The registration order of every standard built-in.
const char* const kRegistryOrder[] = {
    "shl",          "shr",         "and",         "or",
    "xor",          "pi",          "xorstr",      "sin",
    "cos",          "tan",         "sinh",        "cosh",
    "tanh",         "arcsin",      "arccos",      "arctan",
    "arctan2",      "exp",         "log",         "abs",
    "sig",          "mod",         "sqrt",        "random",
    "floor",        "ceil",        "dez2hex",     "hex2dez",
    "sort",         "lfit",        "fit",         "fft",
    "invfft",       "for",         "foreach",     "number",
    "string",       "if",          "while",       "clear",
    "define",       "defined",     "not",         "mean",
    "length",       "stddev",      "arraymin",    "arraymax",
    "seekmin",      "seekmax",     "append",      "arraycopy",
    "scroll",       "sleep",       "str",         "strzero",
    "strblank",     "substr",      "concat",      "findstr",
    "replace",      "asc",         "chr",         "strcmp",
    "stricmp",      "match",       "readmatrix",  "writematrix",
    "fileappend",   "filewrite",   "fileexists",  "fileread",
    "execute",      "gettime",     "gettemppath", "calcimageshift",
    "averageimage", "calcperiod",  "loadimage",   "findsubimage",
    "viewimage",    "filterimage", "shrinkimage",
};

// The count is a property of the node, not of the record, so a node is created just to be asked
// and is freed on return.
int NumArgsOf(TFunctionCreatorBase* record) {
  std::unique_ptr<TFunction> node(record->Create());
  return node->NumArgs();
}

// Gives one part more than there are separators: "a;b" gives two, and a text without a separator,
// even an empty one, gives one. The separator must not be empty, since find would then match at
// the same place forever.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string::npos;) {
    parts.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  parts.push_back(text.substr(start));
  return parts;
}

TEST(Registry, RecordsStandInRegistrationOrderWithUniqueNames) {
  ASSERT_FALSE(BaseFunctionTable.empty());
  // Fewer records than listed names are accepted; the loop below only demands that those present
  // follow the listed order.
  EXPECT_LE(BaseFunctionTable.size(), std::size(kRegistryOrder));
  const char* const* next = std::begin(kRegistryOrder);
  std::set<std::string> seen;
  for (TFunctionCreatorBase* record : BaseFunctionTable) {
    const std::string name = record->Name;
    // The search resumes behind the previous match, so a listed name may be skipped, but a record
    // that comes too early or twice finds nothing in the rest of the list.
    next = std::find_if(next, std::end(kRegistryOrder), [&](const char* n) { return name == n; });
    ASSERT_NE(next, std::end(kRegistryOrder)) << name << " is out of order or unknown";
    ++next;
    EXPECT_TRUE(std::none_of(name.begin(), name.end(), [](char c) { return std::isupper(c); }))
        << name;
    EXPECT_TRUE(seen.insert(name).second) << name;
  }
}

TEST(Registry, TheMathAndProgramFamiliesAreRegistered) {
  for (const char* name :
       {"shl",    "shr",  "and",   "or",     "xor",     "pi",     "sin",     "cos", "tan",
        "sinh",   "cosh", "tanh",  "arcsin", "arccos",  "arctan", "arctan2", "exp", "log",
        "abs",    "sig",  "mod",   "sqrt",   "random",  "floor",  "ceil",    "for", "foreach",
        "number", "if",   "while", "define", "defined", "not",    "sleep"}) {
    EXPECT_NO_THROW(FindRecord(name)) << name;
  }
}

TEST(Registry, RecordFieldsAreConsistent) {
  for (TFunctionCreatorBase* r : BaseFunctionTable) {
    SCOPED_TRACE(r->Name);
    ASSERT_NE(r->Description, nullptr);
    // Both texts are present or both are null. The example test below relies on this when it turns
    // ExampleText into a string after testing only Example.
    EXPECT_EQ(r->Example == nullptr, r->ExampleText == nullptr);
    // The record of define is the one expected to have no category, which is why the example test
    // below also lets a null category through.
    if (std::strcmp(r->Name, "define") == 0) {
      EXPECT_EQ(r->Category, nullptr);
    } else {
      // This compares addresses, so a category must be one of the shared texts; an equal text
      // stored elsewhere would fail.
      EXPECT_NE(std::find(std::begin(BaseCategories), std::end(BaseCategories), r->Category),
                std::end(BaseCategories));
    }
    const int n = NumArgsOf(r);
    // A kinds text has one letter per argument, each of them a, v or n: strspn reaches the full
    // length only when no other letter occurs.
    if (r->ArgKinds != nullptr) {
      EXPECT_EQ(std::strlen(r->ArgKinds), static_cast<size_t>(n));
      EXPECT_EQ(std::strspn(r->ArgKinds, "avn"), std::strlen(r->ArgKinds));
    }
    if (r->Prototype != nullptr) {
      // A prototype may list alternative forms joined by " or ", and each form must name as many
      // arguments as the node takes. An empty prototype would count as one argument, so it does
      // not fit a function that takes none.
      for (const std::string& form : Split(r->Prototype, " or ")) {
        EXPECT_EQ(Split(form, ";").size(), static_cast<size_t>(n)) << form;
      }
    }
  }
}

TEST(Registry, CategoriesAreSharedTexts) {
  // EXPECT_EQ on C strings compares pointers, so these lines demand one shared text per category;
  // only the last line compares characters.
  EXPECT_EQ(FindRecord("sin")->Category, FindRecord("shl")->Category);
  EXPECT_EQ(FindRecord("sin")->Category, CategoryMath);
  EXPECT_EQ(FindRecord("for")->Category, CategoryProgram);
  EXPECT_STREQ(CategoryFileIO, "File-IO");
}

struct ParamsCase {
  const char* name;
  const char* params;
};

TEST(Registry, FormatParams) {
  const ParamsCase cases[] = {
      {"shl", "(a;b)"},
      {"arctan2", "(y;x)"},
      {"mod", "(a;b)"},
      {"sqrt", "(a)"},
      {"pi", "()"},
      {"for", "(init;cond;incr;expr)"},
      {"foreach", "(x;arr[];expr)"},
      {"random", "()"},
  };
  for (const ParamsCase& c : cases) {
    TFunctionCreatorBase* record = FindRecord(c.name);
    // The names are prepared before the parameters are formatted. The checks after the loop read
    // ArgCount and ArgNames of "for" without another call, relying on this one.
    record->PrepareArgNames();
    EXPECT_EQ(record->FormatParams(), c.params) << c.name;
  }
  TFunctionCreatorBase* forRecord = FindRecord("for");
  ASSERT_EQ(forRecord->ArgCount, 4);
  EXPECT_STREQ(forRecord->ArgNames[2], "incr");
}

TEST(Registry, AddBaseFunctionsReplacesRecordsAndKeepsKeys) {
  static const char kUpperShl[] = "SHL";
  TCreatorMap creators;
  // The map starts with the wrong record under an upper-case key. Adding the built-ins must
  // replace that record inside the existing entry; a second entry for "shl" would make the size
  // one too large. The repeated call must add nothing either.
  creators[kUpperShl] = FindRecord("sin");
  AddBaseFunctions(creators);
  AddBaseFunctions(creators);
  EXPECT_EQ(creators.size(), BaseFunctionTable.size());
  for (TFunctionCreatorBase* record : BaseFunctionTable) {
    auto entry = creators.find(record->Name);
    ASSERT_NE(entry, creators.end()) << record->Name;
    EXPECT_EQ(entry->second, record) << record->Name;
  }
  // A third spelling finds the entry, so lookup ignores case, while the key still reads as it was
  // first inserted.
  auto shl = creators.find("Shl");
  ASSERT_NE(shl, creators.end());
  EXPECT_EQ(shl->first, kUpperShl);
  EXPECT_EQ(shl->second, FindRecord("shl"));
}

TEST(Registry, NodesKeepTheRecordAndItsName) {
  TFunctionCreatorBase* record = FindRecord("sqrt");
  std::unique_ptr<TFunction> node(record->Create());
  EXPECT_EQ(node->Creator, record);
  EXPECT_EQ(node->Name, record->Name);
  node->SetArgs({Num(2)});
  EXPECT_EQ(Code(node.get()), "sqrt(2)");
}

TEST(Registry, EveryParserTakesTheRecords) {
  std::list<TVarEntryBase*> globals;
  TParser parser(&globals);
  // Nothing is registered on the parser by hand: the constructor alone must have filled its
  // creators.
  EXPECT_EQ(parser.Creators.size(), BaseFunctionTable.size());
  for (TFunctionCreatorBase* record : BaseFunctionTable) {
    auto entry = parser.Creators.find(record->Name);
    ASSERT_NE(entry, parser.Creators.end()) << record->Name;
    EXPECT_EQ(entry->second, record);
  }
}

TEST(Registry, CallsIgnoreCaseAndKeepTheRegisteredName) {
  std::list<TVarEntryBase*> globals;
  TParser parser(&globals);
  for (const char* text : {"Sqrt(16)", "SQRT(16)", "sqrt(16)"}) {
    parser.SetText(text);
    ASSERT_TRUE(parser.ParseText(nullptr, nullptr)) << parser.ErrorText;
    auto* node = dynamic_cast<TFunction*>(parser.RootAtom);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Creator, FindRecord("sqrt"));
    // The text comes from the record's name and not from the spelling in the program, so the three
    // inputs give the same code.
    EXPECT_EQ(Code(node), "sqrt(16)");
  }
}

TEST(Registry, UserFunctionsHideBuiltinsOfTheSameCase) {
  // A user function is matched by exact case: sqrt(16) runs x+1 and gives 17, while Sqrt(16)
  // misses the definition and reaches the built-in, which gives 4.
  EXPECT_EQ(RunProgram("define(sqrt(x);x+1), sqrt(16)"), "17");
  EXPECT_EQ(RunProgram("define(sqrt(x);x+1), Sqrt(16)"), "4");
}

// The value an example's explanation promises ("This returns 3.", "... the string 'hello', ..."),
// or nothing when the explanation promises no exact value.
bool PromisedResult(const std::string& explanation, std::string& value) {
  static const std::regex quoted("^This returns (?:the string |the value )?'([^']*)'");
  // The digits are matched lazily so that a full stop ending the sentence stays out of the value:
  // "This returns 3." gives 3, while "This returns 3.5 here" gives 3.5.
  static const std::regex number("^This returns (?:the value )?(-?[0-9][0-9.]*?)\\.?(?: |$)");
  std::smatch m;
  // The quoted form is tried first, and m keeps the groups of whichever search succeeded. Without
  // a match, value stays as it was.
  if (!std::regex_search(explanation, m, quoted) && !std::regex_search(explanation, m, number)) {
    return false;
  }
  value = m[1];
  return true;
}

// Whether every function the example calls is registered or defined by the example itself.
bool CallsOnlyKnownFunctions(const std::string& example) {
  static const std::regex call("([A-Za-z_][A-Za-z0-9_]*)\\s*\\(");
  static const std::regex definition("define\\s*\\(\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*\\(");
  std::set<std::string> defined;
  // Definitions are collected from the whole example before any call is looked at, so a call
  // counts as known wherever its definition stands.
  for (std::sregex_iterator it(example.begin(), example.end(), definition), end; it != end; ++it) {
    defined.insert((*it)[1]);
  }
  for (std::sregex_iterator it(example.begin(), example.end(), call), end; it != end; ++it) {
    const std::string name = (*it)[1];
    // Names are compared with their case, so an example that writes a built-in in another case
    // counts as unknown and is skipped. A word before a parenthesis inside a quoted text is taken
    // for a call too.
    if (defined.count(name) == 0 && name != "define" &&
        std::none_of(BaseFunctionTable.begin(), BaseFunctionTable.end(),
                     [&](TFunctionCreatorBase* r) { return name == r->Name; })) {
      return false;
    }
  }
  return true;
}

// The examples of the help that promise a value give that value.
TEST(Registry, MathAndProgramExamplesGiveWhatTheyPromise) {
  int checked = 0;
  for (TFunctionCreatorBase* r : BaseFunctionTable) {
    if (r->Example == nullptr ||
        (r->Category != CategoryMath && r->Category != CategoryProgram && r->Category != nullptr)) {
      continue;
    }
    std::string promised;
    if (!PromisedResult(r->ExampleText, promised) || !CallsOnlyKnownFunctions(r->Example)) continue;
    EXPECT_EQ(RunProgram(r->Example), promised) << r->Name << ": " << r->Example;
    ++checked;
  }
  // Without a lower bound the test would pass even if the filters above skipped every example.
  EXPECT_GE(checked, 3);
}

// Start-up and shut-down are counted: nested pairs change nothing; the balancing shut-down frees
// (new parsers then take no built-ins) and the next start-up registers afresh. Run in a child
// process, since it frees the records.
TEST(RegistryDeathTest, StartUpAndShutDownAreCounted) {
  // The process starts with one start-up in force. The count goes 1, 2, 3, 2, 1, then 0, where the
  // table must be empty; the next start-ups make it 1 and 2, and the last shut-down leaves 1 with
  // the records in place. Failed expectations in a child do not reach the parent, so the four
  // findings travel back as the exit code.
  EXPECT_EXIT(
      {
        std::list<TVarEntryBase*> globals;
        const std::vector<TFunctionCreatorBase*> atStart = BaseFunctionTable;
        InitInterpreter();
        InitInterpreter();
        FreeInterpreter();
        FreeInterpreter();
        const bool nestedKept = BaseFunctionTable == atStart;
        FreeInterpreter();
        const bool freed = BaseFunctionTable.empty() && TParser(&globals).Creators.empty();
        InitInterpreter();
        const std::vector<TFunctionCreatorBase*> again = BaseFunctionTable;
        InitInterpreter();
        const bool registeredOnce = BaseFunctionTable == again && again.size() == atStart.size() &&
                                    TParser(&globals).Creators.size() == again.size();
        FreeInterpreter();
        const bool stillThere = BaseFunctionTable == again;
        std::exit(nestedKept && freed && registeredOnce && stillThere ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
