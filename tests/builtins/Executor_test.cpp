// Running external commands: splitting, input and output through pipes, failures, and what the
// command inherits.
#include "builtins/Executor.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Memorybudget.h"
#include "tests/platform/SmallBudget.h"

namespace TolvoParser {
namespace {

using Args = std::vector<std::string>;

TEST(SplitCommandLine, BlanksSeparateAndDoubleQuotesGroup) {
  struct Case {
    const char* line;
    Args args;
  };
  const Case cases[] = {
      {"sort", {"sort"}},
      {"  ls   -l\t/tmp  ", {"ls", "-l", "/tmp"}},
      {"printf \"a b\" c", {"printf", "a b", "c"}},
      {"echo \"\" x", {"echo", "", "x"}},
      {"echo pre\"in side\"post", {"echo", "prein sidepost"}},
      {"echo \"unterminated rest", {"echo", "unterminated rest"}},
      {"", {}},
      {"   ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
  EXPECT_EQ(SplitCommandLine(std::string("cat\0 -n", 7)), Args{"cat"});
}

TEST(RunCommand, InputInOutputOut) {
  struct Case {
    const char* command;
    std::string input;
    std::string output;
  };
  const Case cases[] = {
      {"cat", "hello\r\nworld\n", "hello\r\nworld\n"},  // bytes unchanged
      {"sort", "b\nc\na\n", "a\nb\nc\n"},
      {"cat", "", ""},                                   // end of input at once
      {"printf \"%s|\" \"a b\" c \"\"", "", "a b|c||"},  // quoted arguments
      {"sh -c \"echo err 1>&2\"", "", "err\n"},          // standard error only
      {"sh -c \"echo out; echo err 1>&2\"", "", "out\nerr\n"},
      {"sh -c \"exit 3\"", "", ""},     // the exit code is not looked at
      {"true", "ignored input\n", ""},  // the command reads nothing
  };
  for (const Case& c : cases) {
    std::string output = "stale";
    EXPECT_EQ(RunCommand(c.command, c.input, output), RunStatus::Ok) << c.command;
    EXPECT_EQ(output, c.output) << c.command;
  }
}

TEST(RunCommand, ProgramsThatCannotStartFail) {
  // A text file, readable only, and one marked executable: neither is a program (no shell is
  // put in front of a script without its #! line).
  const std::string text = ::testing::TempDir() + "not_a_program.txt";
  const std::string script = ::testing::TempDir() + "script_without_interpreter";
  std::ofstream(text) << "just text\n";
  std::ofstream(script) << "echo hi\n";
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  for (const std::string& command :
       {std::string("no-such-program-xyzzy"), std::string("/no/such/path/prog"),
        std::string("/tmp"), text, script, std::string(""), std::string("  ")}) {
    std::string output = "stale";
    EXPECT_EQ(RunCommand(command, "some input", output), RunStatus::StartFailed) << command;
    EXPECT_EQ(output, "") << command;
  }
}

std::string Pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
  return s;
}

TEST(RunCommand, LargeInputAndOutputDoNotDeadlock) {
  const std::string mebibyte = Pattern(1 << 20);
  std::string output;
  ASSERT_EQ(RunCommand("cat", mebibyte, output), RunStatus::Ok);
  EXPECT_EQ(output, mebibyte);

  // The command writes a mebibyte before it reads any input.
  ASSERT_EQ(RunCommand("sh -c \"head -c 1048576 /dev/zero; cat\"", mebibyte, output),
            RunStatus::Ok);
  EXPECT_EQ(output, std::string(1 << 20, '\0') + mebibyte);

  // The command ends without reading a large input.
  ASSERT_EQ(RunCommand("head -c 10", mebibyte, output), RunStatus::Ok);
  EXPECT_EQ(output, mebibyte.substr(0, 10));
}

// Output beyond the limit is never collected: a command that writes without end loses its pipe.
// The buffer that collects it never holds more than the limit either, even where doubling would.
TEST(RunCommand, OutputStopsAtItsLimit) {
  const struct {
    const char* command;
    size_t limit;
    RunStatus status;
    size_t collected;
  } cases[] = {
      {"head -c 1000 /dev/zero", 1000, RunStatus::Ok, 1000},
      {"head -c 1001 /dev/zero", 1000, RunStatus::TooMuchOutput, 0},
      {"head -c 600000 /dev/zero", 700000, RunStatus::Ok, 600000},
      {"yes", 1 << 20, RunStatus::TooMuchOutput, 0},
      {"cat /dev/zero", 1 << 20, RunStatus::TooMuchOutput, 0},
  };
  for (const auto& c : cases) {
    std::string output = "old";
    EXPECT_EQ(RunCommand(c.command, "", output, c.limit), c.status) << c.command;
    EXPECT_EQ(output.size(), c.collected) << c.command;
    EXPECT_LE(output.capacity(), c.limit) << c.command;
  }
}

// A finished output holds just its size, whatever room the buffer grew to while it collected it:
// the value it becomes is charged what it holds.
TEST(RunCommand, AnOutputHoldsItsSize) {
  for (const char* command : {"echo 0123456789012345678901234567890123456789", "seq 1 20",
                              "head -c 600000 /dev/zero", "head -c 3000000 /dev/zero"}) {
    SCOPED_TRACE(command);
    std::string output;
    ASSERT_EQ(RunCommand(command, "", output), RunStatus::Ok);
    ASSERT_GT(output.size(), 15u);
    EXPECT_EQ(output.capacity(), output.size());
  }
}

// The buffer that collects the output is counted against the memory budget while it grows, the old
// block and the new one together while the one is copied into the other; where doubling does not
// fit beside the old block, it grows halfway into the room left. Nothing stays counted after.
TEST(RunCommand, TheOutputBufferIsCountedWhileItGrows) {
  const struct {
    uint64_t budget;
    const char* command;
    RunStatus status;
    size_t collected;
  } cases[] = {
      // A block of 1 MiB doubles beside itself.
      {4 * kxtest::kMiB, "head -c 1500000 /dev/zero", RunStatus::Ok, 1500000},
      // No block of 3 MB fits beside one of more than 1 MiB.
      {4 * kxtest::kMiB, "head -c 3000000 /dev/zero", RunStatus::TooMuchOutput, 0},
      // Beside a block of 2 MiB there is no room for 4 MiB, but for 2.5 MiB.
      {5 * kxtest::kMiB, "head -c 2400000 /dev/zero", RunStatus::Ok, 2400000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const int64_t before = platform::ChargedMemory();
    std::string output;
    {
      kxtest::TSmallBudget budget(c.budget);
      EXPECT_EQ(RunCommand(c.command, "", output), c.status);
    }
    EXPECT_EQ(output.size(), c.collected);
    EXPECT_EQ(platform::ChargedMemory(), before);
  }
}

TEST(RunCommand, TheCommandInheritsOnlyItsStandardDescriptors) {
  // A descriptor opened without close-on-exec, as other parts of the program might.
  const int fd = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  const int high = ::dup2(fd, 200);
  ASSERT_EQ(high, 200);
  std::string output;
  // ls opens one descriptor of its own (3) for the listing.
  ASSERT_EQ(RunCommand("ls /proc/self/fd", "", output), RunStatus::Ok);
  ::close(high);
  ::close(fd);
  std::istringstream lines(output);
  std::vector<std::string> fds;
  for (std::string line; std::getline(lines, line);) fds.push_back(line);
  EXPECT_EQ(fds, (std::vector<std::string>{"0", "1", "2", "3"}));
}

TEST(RunCommand, TheCommandLeadsASessionWithoutATerminal) {
  std::string output;
  ASSERT_EQ(RunCommand("cat /proc/self/stat", "", output), RunStatus::Ok);
  // pid (comm) state ppid pgrp session tty_nr ...
  std::istringstream fields(output.substr(output.rfind(')') + 2));
  std::string state, ppid, pgrp, session, tty;
  fields >> state >> ppid >> pgrp >> session >> tty;
  EXPECT_EQ(session, output.substr(0, output.find(' ')));
  EXPECT_EQ(tty, "0");
}

// Children of this process that have ended but were not collected.
int Zombies() {
  int count = 0;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return 0;
  const std::string self = std::to_string(::getpid());
  while (dirent* entry = ::readdir(proc)) {
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string state, ppid;
    rest >> state >> ppid;
    if (state == "Z" && ppid == self) ++count;
  }
  ::closedir(proc);
  return count;
}

TEST(RunCommand, ChildrenAreCollected) {
  for (int i = 0; i < 20; ++i) {
    std::string output;
    ASSERT_EQ(RunCommand("true", "", output), RunStatus::Ok);
  }
  // A command that closes its output and goes on for a while is collected later.
  std::string output;
  ASSERT_EQ(RunCommand("sh -c \"exec >&- 2>&-; sleep 0.2\"", "", output), RunStatus::Ok);
  // Not a timing test: wait generously for the last exits to be collected.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (Zombies() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(Zombies(), 0);
}

}  // namespace
}  // namespace TolvoParser
