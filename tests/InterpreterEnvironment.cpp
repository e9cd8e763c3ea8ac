// Opens the interpreter's libraries once for a whole test program, before its first test, as the
// program's own start-up does, and closes them after its last test.
#include <gtest/gtest.h>

#include "builtins/Startup.h"

namespace {

class TInterpreterEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { TolvoParser::InitInterpreter(); }
  void TearDown() override { TolvoParser::FreeInterpreter(); }
};

// gtest takes the environment and runs it from RUN_ALL_TESTS, so nothing opens before main.
[[maybe_unused]] ::testing::Environment* const Environment =
    ::testing::AddGlobalTestEnvironment(new TInterpreterEnvironment);

}  // namespace
