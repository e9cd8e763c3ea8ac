#include "builtins/Sysfuncs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <random>
#include <string>

#include "builtins/Basefuncs.h"
#include "platform/System.h"
#include "tests/builtins/BuiltinNode.h"
#include "tests/builtins/RunProgram.h"
#include "tests/platform/SmallBudget.h"

namespace {
using namespace kxtest;

// The value of execute(command; input) and whether the run failed.
struct TExecuted {
  std::string output;
  std::string error;
};

TExecuted Execute(const std::string& command, const std::string& input) {
  Program p(Call("execute", {Str(command), Str(input)}));
  const TReturnValue value = p.Run();
  EXPECT_TRUE(value.IsString) << command;
  return {value.Text, p.Info.Error ? p.Info.ErrorText : ""};
}

TEST(Execute, RunsCommandsWithoutAShell) {
  struct Case {
    const char* command;
    const char* input;
    const char* output;
  };
  const Case cases[] = {
      {"cat", "hello", "hello"},
      {"sort", "b\nc\na\n", "a\nb\nc\n"},
      {"cat", "", ""},
      {"echo hi", "", "hi\n"},
      // Double quotes group blanks into one argument; no shell expands anything.
      {"printf %s| \"a  b\" $HOME", "", "a  b|$HOME|"},
      {"sh -c \"echo out; echo err >&2\"", "", "out\nerr\n"},
      {"sh -c \"echo only-error >&2\"", "", "only-error\n"},
      {"sh -c \"exit 3\"", "", ""},
      // Bytes pass unchanged both ways.
      {"cat", "a\r\n\x01\xFF", "a\r\n\x01\xFF"},
  };
  for (const Case& c : cases) {
    const TExecuted run = Execute(c.command, c.input);
    EXPECT_EQ(run.error, "") << c.command;
    EXPECT_EQ(run.output, c.output) << c.command;
  }
}

TEST(Execute, CommandsThatCannotStartFail) {
  for (const char* command :
       {"tessivane-no-such-program", "", "   ", "/", "cd /tmp", "tessivane-no-such-program a b"}) {
    const TExecuted run = Execute(command, "some input");
    EXPECT_EQ(run.error, "Execute failed (maybe unknown command)") << command;
    EXPECT_EQ(run.output, "") << command;
  }
}

TEST(Execute, LargeInputsAndOutputsDoNotBlock) {
  std::mt19937 random(7);
  std::string mebibyte(1 << 20, '\0');
  for (char& c : mebibyte) c = static_cast<char>(random());
  struct Case {
    const char* command;
    std::string output;
  };
  const Case cases[] = {
      {"cat", mebibyte},
      // Reads nothing: the input is dropped when it ends, and nobody waits for it.
      {"true", ""},
      // Stops reading early; the writer is not killed by the closed pipe.
      {"head -c 10", mebibyte.substr(0, 10)},
  };
  for (const Case& c : cases) {
    const TExecuted run = Execute(c.command, mebibyte);
    EXPECT_EQ(run.error, "") << c.command;
    EXPECT_TRUE(run.output == c.output) << c.command << ": " << run.output.size() << " bytes";
  }
}

TEST(Execute, TheArgumentsAreReadAsTexts) {
  EXPECT_EQ(RunProgram("execute('cat';1/4)"), "0.25");
  EXPECT_EQ(RunProgram("execute('cat';'a'+chr(10)+'b')"), "a\nb");
  EXPECT_EQ(RunProgram("execute(12345;'')"), "Error: Execute failed (maybe unknown command)");
}

TEST(Execute, OutputWithoutEndStopsTheRun) {
  // The limit is the array limit or the room the memory budget leaves, whichever is less.
  TSmallBudget budget(4 * kMiB);
  const TExecuted run = Execute("yes", "");
  EXPECT_EQ(run.error, "Execute: Output too large.");
  EXPECT_EQ(run.output, "");
}

TEST(GetTime, CountsMillisecondsFromRegistrationAcrossTheWrap) {
  const uint32_t saved = BuiltinStartTick;
  // Registered "1000 ms in the future": the unsigned difference wraps to just below 2^32.
  BuiltinStartTick = platform::GetTickCount() + 1000;
  const double wrapped = std::stod(RunProgram("gettime()"));
  BuiltinStartTick = saved;
  EXPECT_GT(wrapped, 4294967296.0 - 1000 - 60000);
  EXPECT_LT(wrapped, 4294967296.0);

  const std::string text = RunProgram("a = gettime(), sleep(20), gettime() - a");
  EXPECT_GE(std::stod(text), 20) << text;
  EXPECT_GE(std::stod(RunProgram("gettime()")), 0);
}

TEST(GetTempPath, TakesTmpdirAndEndsWithASlash) {
  const char* saved = ::getenv("TMPDIR");
  const std::string restore = saved != nullptr ? saved : "";
  struct Case {
    const char* tmpdir;  // null: unset
    const char* path;
  };
  const Case cases[] = {
      {nullptr, "/tmp/"},
      {"/var/tmp", "/var/tmp/"},
      {"/var/tmp/", "/var/tmp/"},
      // The path comes back in the language's encoding (Windows-1252).
      {"/tmp/caf\xC3\xA9", "/tmp/caf\xE9/"},
  };
  for (const Case& c : cases) {
    if (c.tmpdir == nullptr) {
      ::unsetenv("TMPDIR");
    } else {
      ::setenv("TMPDIR", c.tmpdir, 1);
    }
    EXPECT_EQ(RunProgram("gettemppath()"), c.path) << (c.tmpdir ? c.tmpdir : "(unset)");
  }
  if (saved != nullptr) {
    ::setenv("TMPDIR", restore.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

}  // namespace
