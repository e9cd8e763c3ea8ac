// Runs programs with device parsers the way a calculation runs them, and the start-up of the
// device built-ins for the whole test program.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "builtins/Startup.h"
#include "devices/Commparser.h"
#include "tests/builtins/RunProgram.h"

namespace kxtest {

// The interpreter's and the device parser's start-up for the whole test program.
class TDevicesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    TolvoParser::InitInterpreter();
    TolvoParser::InitDevices();
  }
  void TearDown() override {
    TolvoParser::FreeDevices();
    TolvoParser::FreeInterpreter();
  }
};

class TDeviceRunner : public TProgramRunnerOf<TolvoParser::TCommParser> {
 public:
  std::string Calculate() { return CalculateBoth(); }
  // The page's scalar variable, or -12345 when there is none.
  double Number(const std::string& name) {
    auto* scalar = static_cast<TolvoParser::TVarEntry*>(Page.Vars.FindVariable(name, TolvoParser::VarScalar));
    return scalar != nullptr ? scalar->Number : -12345;
  }
};

}  // namespace kxtest
