/*
 * Checks the table of built-in function records: its order, the agreement of a record's fields
 * with the node it creates, and the copying of records into a creator map. Most tests read the
 * shared BaseFunctionTable, directly or through FindRecord, and rely on the records being
 * registered before they run. The start-up and shut-down counting is tested in a child process,
 * because it empties that table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "builtins/Basefuncs.h"
#include "tests/builtins/BuiltinNode.h"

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

// The argument count is a method of the node, not of the record, so a throwaway node is created
// just to ask it.
int NumArgsOf(TFunctionCreatorBase* record) {
  std::unique_ptr<TFunction> node(record->Create());
  return node->NumArgs();
}

// Keeps empty parts: "a;b" split at ";" gives two parts, and an empty text gives one empty part,
// not none. The separator must not be empty, since find would then match at start again and again
// without advancing.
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
  EXPECT_LE(BaseFunctionTable.size(), std::size(kRegistryOrder));
  // next only moves forward through the expected order. Names may be left out, so a table with sin
  // and then tan passes, but cos after tan fails because the search no longer covers it.
  const char* const* next = std::begin(kRegistryOrder);
  std::set<std::string> seen;
  for (TFunctionCreatorBase* record : BaseFunctionTable) {
    const std::string name = record->Name;
    next = std::find_if(next, std::end(kRegistryOrder), [&](const char* n) { return name == n; });
    ASSERT_NE(next, std::end(kRegistryOrder)) << name << " is out of order or unknown";
    // Steps past the match, so a second record of the same name is not found again. The assertion
    // above keeps this from moving beyond the end.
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
    // An example and its text come together or not at all.
    EXPECT_EQ(r->Example == nullptr, r->ExampleText == nullptr);
    if (std::strcmp(r->Name, "define") == 0) {
      // define is the one record without a category; the others must use an entry of
      // BaseCategories.
      EXPECT_EQ(r->Category, nullptr);
    } else {
      EXPECT_NE(std::find(std::begin(BaseCategories), std::end(BaseCategories), r->Category),
                std::end(BaseCategories));
    }
    const int n = NumArgsOf(r);
    if (r->ArgKinds != nullptr) {
      // One kind letter per argument. The next check holds when the leading run of permitted
      // letters spans the whole text, so one foreign letter makes strspn stop short of strlen.
      EXPECT_EQ(std::strlen(r->ArgKinds), static_cast<size_t>(n));
      EXPECT_EQ(std::strspn(r->ArgKinds, "avn"), std::strlen(r->ArgKinds));
    }
    // A prototype may list several forms, and each must have as many parts as the node takes
    // arguments: "a;b" fits a node of two. A function without arguments needs a null prototype, as
    // an empty one would count as one part.
    if (r->Prototype != nullptr) {
      for (const std::string& form : Split(r->Prototype, " or ")) {
        EXPECT_EQ(Split(form, ";").size(), static_cast<size_t>(n)) << form;
      }
    }
  }
}

TEST(Registry, CategoriesAreSharedTexts) {
  // EXPECT_EQ compares the pointers here, so a category with equal letters at another address
  // would fail.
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
    // The names are prepared before the parameters are formatted. The checks on the for record
    // after the loop depend on this call too.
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
  // A wrong record under an upper-case key, so that the test can see both the replacement of the
  // value and the survival of the key.
  creators[kUpperShl] = FindRecord("sin");
  AddBaseFunctions(creators);
  // The second call must change nothing. The size check also shows that SHL and shl share one
  // entry; otherwise the map would hold one more than the table.
  AddBaseFunctions(creators);
  EXPECT_EQ(creators.size(), BaseFunctionTable.size());
  for (TFunctionCreatorBase* record : BaseFunctionTable) {
    auto entry = creators.find(record->Name);
    ASSERT_NE(entry, creators.end()) << record->Name;
    EXPECT_EQ(entry->second, record) << record->Name;
  }
  auto shl = creators.find("Shl");
  ASSERT_NE(shl, creators.end());
  // The key keeps its first spelling although the record behind it was exchanged.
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

// Start-up and shut-down are counted: nested pairs change nothing; the balancing shut-down frees
// and the next start-up registers afresh. Run in a child process, since it frees the records.
TEST(RegistryDeathTest, StartUpAndShutDownAreCounted) {
  // The count is one on entry. Two start-ups and two shut-downs take it to three and back to one,
  // so the table stays; the third shut-down reaches zero and empties it. The next start-up
  // registers again, and a further pair leaves that table alone. After the freeing, only the size
  // of atStart is used, since its pointers no longer lead to records. The child reports through
  // its exit code, zero only if all four checks held.
  EXPECT_EXIT(
      {
        const std::vector<TFunctionCreatorBase*> atStart = BaseFunctionTable;
        InitBaseFunctions();
        InitBaseFunctions();
        ExitBaseFunctions();
        ExitBaseFunctions();
        const bool nestedKept = BaseFunctionTable == atStart;
        ExitBaseFunctions();
        const bool freed = BaseFunctionTable.empty();
        InitBaseFunctions();
        const std::vector<TFunctionCreatorBase*> again = BaseFunctionTable;
        InitBaseFunctions();
        const bool registeredOnce = BaseFunctionTable == again && again.size() == atStart.size();
        ExitBaseFunctions();
        const bool stillThere = BaseFunctionTable == again;
        std::exit(nestedKept && freed && registeredOnce && stillThere ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
