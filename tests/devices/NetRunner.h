// Runs programs that use the network built-ins: the device runner, with the variables read back
// and a run that another thread breaks.
#pragma once

#include <algorithm>
#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "tests/devices/DeviceRunner.h"

namespace kxtest {

class TNetRunner : public TDeviceRunner {
 public:
  // The result line of a run of both programs, or the parse error.
  std::string Go(const std::string& program, const std::string& global = "") {
    const std::string parseError = Prepare(program, global);
    return parseError.empty() ? Calculate() : parseError;
  }
  // The same, with a break requested from another thread after ms milliseconds.
  std::string GoBreakingAfter(int ms, const std::string& program) {
    const std::string parseError = Prepare(program);
    if (!parseError.empty()) return parseError;
    std::thread breaker([this, ms] {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      Info.RequestBreak();
    });
    std::string result = Calculate();
    breaker.join();
    return result;
  }
  // The page's text variable, or "?" when there is none.
  std::string Text(const std::string& name) {
    auto* scalar =
        static_cast<TolvoParser::TVarEntry*>(Page.Vars.FindVariable(name, TolvoParser::VarScalar));
    return scalar != nullptr ? scalar->Text.str() : "?";
  }
  std::vector<double> Values(const std::string& name) {
    auto* array =
        static_cast<TolvoParser::TArrayEntry*>(Page.Vars.FindVariable(name, TolvoParser::VarArray));
    if (array == nullptr) return {-12345};
    return std::vector<double>(array->Data, array->Data + array->Length);
  }
};

// The numbers of the bytes of a text, as the binary built-ins store them.
inline std::vector<double> ByteValues(const std::string& bytes) {
  std::vector<double> values;
  for (char c : bytes) values.push_back(static_cast<unsigned char>(c));
  return values;
}

// One registered row of a device family.
struct TNetRow {
  const char* name;
  const char* prototype;
  const char* kinds;  // null: none
  int args;
  bool (*isClass)(TolvoParser::TFunction*);
};

template <class T>
bool Is(TolvoParser::TFunction* f) {
  return typeid(*f) == typeid(T);
}

// The rows stand in this order from the first one's name, in the category (by its shared text).
inline void ExpectRows(std::span<const TNetRow> rows, const char* category) {
  using namespace TolvoParser;
  const auto first = std::find_if(CommFunctionTable.begin(), CommFunctionTable.end(),
                                  [&](auto* r) { return std::string(r->Name) == rows[0].name; });
  ASSERT_GE(CommFunctionTable.end() - first, static_cast<ptrdiff_t>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    const TNetRow& row = rows[i];
    SCOPED_TRACE(row.name);
    TFunctionCreatorBase* r = first[static_cast<ptrdiff_t>(i)];
    EXPECT_STREQ(r->Name, row.name);
    EXPECT_EQ(r->Category, category);
    EXPECT_STREQ(r->Prototype, row.prototype);
    if (row.kinds == nullptr) {
      EXPECT_EQ(r->ArgKinds, nullptr);
    } else {
      EXPECT_STREQ(r->ArgKinds, row.kinds);
    }
    std::unique_ptr<TFunction> node(r->Create());
    EXPECT_TRUE(row.isClass(node.get()));
    EXPECT_EQ(node->NumArgs(), row.args);
    EXPECT_NE(r->Description, nullptr);
    EXPECT_EQ(r->Example == nullptr, r->ExampleText == nullptr);
  }
}

}  // namespace kxtest
