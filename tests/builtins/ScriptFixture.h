// For tests of built-ins that work on arrays and files: a page program whose arrays the test
// fills before the run and reads afterwards, and a temporary folder removed with its contents.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/System.h"
#include "tests/builtins/RunProgram.h"

namespace kxtest {

class TScript : public TProgramRunner {
 public:
  // Parses and binds the page program; "" or the parse error as the result box shows it.
  std::string Prepare(const std::string& program) {
    Page.SetText(program);
    if (!Page.ParseText(nullptr, nullptr)) return "Parse error: " + Page.ErrorText;
    Page.BindVariables();
    return "";
  }
  // The result line of a run of the prepared program.
  std::string Calculate() {
    Info.ResetRun();
    TolvoParser::TReturnValue value = Page.Calculate(&Info);
    return Info.Error ? "Error: " + Info.ErrorText : value.GetString();
  }
  std::string Go(const std::string& program) {
    const std::string parseError = Prepare(program);
    return parseError.empty() ? Calculate() : parseError;
  }

  TolvoParser::TArrayEntry* Array(const std::string& name) {
    auto* array =
        static_cast<TolvoParser::TArrayEntry*>(Page.Vars.FindVariable(name, TolvoParser::VarArray));
    if (array == nullptr) throw std::invalid_argument("no array " + name);
    return array;
  }
  void Fill(const std::string& name, const std::vector<double>& values) {
    TolvoParser::TArrayEntry* array = Array(name);
    array->SetLength(static_cast<int>(values.size()));
    std::copy(values.begin(), values.end(), array->Data);
  }
  std::vector<double> Values(const std::string& name) {
    TolvoParser::TArrayEntry* array = Array(name);
    return std::vector<double>(array->Data, array->Data + array->Length);
  }
  double Number(const std::string& name) {
    auto* scalar =
        static_cast<TolvoParser::TVarEntry*>(Page.Vars.FindVariable(name, TolvoParser::VarScalar));
    if (scalar == nullptr) throw std::invalid_argument("no variable " + name);
    return scalar->Number;
  }
};

class TTempFolder {
 public:
  TTempFolder() {
    std::string pattern = platform::TempPath() + "kxtest-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    Path = pattern;
  }
  ~TTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  std::string File(const std::string& name) const { return Path + "/" + name; }

  std::string Path;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace kxtest
