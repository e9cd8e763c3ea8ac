// Opens the interpreter and the GUI built-ins once for a test program, as the program does at
// start-up, and closes them after the last test. Include it in one file of each test program.
#pragma once

#include <gtest/gtest.h>

#include "builtins/Startup.h"
#include "usergui/Guiparser.h"

namespace kxtest {

class TGuiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    TolvoParser::InitInterpreter();
    TolvoParser::InitGuiFunctions();
  }
  void TearDown() override {
    TolvoParser::FreeGuiFunctions();
    TolvoParser::FreeInterpreter();
  }
};

inline const auto* const kGuiEnvironment =
    ::testing::AddGlobalTestEnvironment(new TGuiEnvironment);

}  // namespace kxtest
