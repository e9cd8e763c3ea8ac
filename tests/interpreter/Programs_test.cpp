// Whole programs run through kxrun, from the case files in tests/programs/. A case:
//
//   == what it shows
//   @radix hex                  (optional: dec, hex or bin)
//   @global define(sq(x); x*x)  (optional, repeatable: lines of the Global program)
//   @input 2.5                  (optional, repeatable: lines of standard input, for userinput)
//   the page's program, one or more lines
//   | a console line            (every line the program prints, in order; none when it prints none)
//   -> the result line
//
// Lines outside a case that begin with '#' are comments. A result line beginning with
// "Parse error: " expects exit status 2, one beginning with "Error: " status 1, any other 0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct ProgramCase {
  std::string file;
  int line = 0;
  std::string name;
  std::string radix = "dec";
  std::string global;
  std::string input;
  std::string page;
  std::vector<std::string> console;
  std::string expected;
};

std::vector<ProgramCase> ReadCases(const std::filesystem::path& path) {
  std::vector<ProgramCase> cases;
  std::ifstream in(path);
  std::string line;
  int number = 0;
  ProgramCase* open = nullptr;
  auto append = [](std::string& text, const std::string& more) {
    if (!text.empty()) text += '\n';
    text += more;
  };
  while (std::getline(in, line)) {
    ++number;
    if (open == nullptr) {
      if (line.rfind("== ", 0) == 0) {
        open = &cases.emplace_back();
        open->file = path.filename().string();
        open->line = number;
        open->name = line.substr(3);
      } else if (!line.empty() && line[0] != '#') {
        ADD_FAILURE() << path << ":" << number << ": text outside a case";
      }
    } else if (line.rfind("-> ", 0) == 0 || line == "->") {
      open->expected = line.size() > 3 ? line.substr(3) : "";
      open = nullptr;
    } else if (open->page.empty() && line.rfind("@radix ", 0) == 0) {
      open->radix = line.substr(7);
    } else if (open->page.empty() && line.rfind("@global ", 0) == 0) {
      append(open->global, line.substr(8));
    } else if (open->page.empty() && (line.rfind("@input ", 0) == 0 || line == "@input")) {
      open->input += line.substr(std::min<size_t>(7, line.size())) + '\n';
    } else if (!open->page.empty() && (line.rfind("| ", 0) == 0 || line == "|")) {
      open->console.push_back(line.substr(std::min<size_t>(2, line.size())));
    } else {
      append(open->page, line);
    }
  }
  if (open != nullptr) ADD_FAILURE() << path << ": case without a result line: " << open->name;
  return cases;
}

struct Outcome {
  std::vector<std::string> console;  // the lines before the last
  std::string lastLine;
  int status = -1;
};

Outcome RunKxrun(const ProgramCase& c) {
  std::vector<std::string> args = {KXRUN_PATH, "--radix", c.radix, "-e", c.page};
  if (!c.global.empty()) {
    args.push_back("-g");
    args.push_back(c.global);
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The input is small enough for the pipe's buffer, so it is written before the program starts.
  int pipeEnds[2];
  int inputEnds[2];
  // Not inherited by the programs started beside this one, which would hold them open.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return {};
  if (pipe2(inputEnds, O_CLOEXEC) != 0) return {};
  if (write(inputEnds[1], c.input.data(), c.input.size()) != static_cast<ssize_t>(c.input.size())) {
    return {};
  }
  close(inputEnds[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, inputEnds[0], STDIN_FILENO);
  // The prompts of userinput.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  close(inputEnds[0]);
  Outcome out;
  std::string output;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0) output.append(buffer, n);
  close(pipeEnds[0]);
  if (rc != 0) return out;
  int status = 0;
  waitpid(pid, &status, 0);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (!output.empty() && output.back() == '\n') output.pop_back();
  size_t start = 0;
  for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
    out.console.push_back(output.substr(start, end - start));
  }
  out.lastLine = output.substr(start);
  return out;
}

int ExpectedStatus(const std::string& expected) {
  if (expected.rfind("Parse error: ", 0) == 0) return 2;
  if (expected.rfind("Error: ", 0) == 0) return 1;
  return 0;
}

std::vector<std::string> CaseFiles() {
  const std::filesystem::path folder = std::filesystem::path(KX_SOURCE_DIR) / "tests" / "programs";
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".txt") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// One test per case file, so that each file has a test's time limit to itself.
class Programs : public testing::TestWithParam<std::string> {};

TEST_P(Programs, RunThroughKxrun) {
  const std::vector<ProgramCase> cases = ReadCases(GetParam());
  ASSERT_FALSE(cases.empty());
  // Several programs at a time: each is a process of its own, and under the sanitizers one start
  // costs almost half a second.
  constexpr size_t kAtOnce = 8;
  std::vector<Outcome> outcomes(cases.size());
  for (size_t first = 0; first < cases.size(); first += kAtOnce) {
    std::vector<std::future<Outcome>> running;
    for (size_t i = first; i < std::min(first + kAtOnce, cases.size()); ++i) {
      running.push_back(std::async(std::launch::async, [&c = cases[i]] { return RunKxrun(c); }));
    }
    for (size_t i = 0; i < running.size(); ++i) outcomes[first + i] = running[i].get();
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    const ProgramCase& c = cases[i];
    SCOPED_TRACE(c.file + ":" + std::to_string(c.line) + ": " + c.name);
    EXPECT_EQ(outcomes[i].lastLine, c.expected);
    EXPECT_EQ(outcomes[i].console, c.console);
    EXPECT_EQ(outcomes[i].status, ExpectedStatus(c.expected));
  }
}

// What kxrun prints to both of its outputs and its exit status.
std::pair<std::string, int> RunKxrunOn(const std::string& file) {
  FILE* p = popen((std::string(KXRUN_PATH) + " '" + file + "' 2>&1").c_str(), "r");
  if (p == nullptr) return {"<no process>", -1};
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
  const int status = pclose(p);
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// A document that is not a regular file is refused at once: a FIFO is never waited on, and a
// folder ends no run with an uncaught exception.
TEST(KxrunFiles, WhatIsNotARegularFileCannotBeRead) {
  char folder[] = "/tmp/kxrun-files-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string fifo = std::string(folder) + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& file : {std::string(folder), fifo, std::string(folder) + "/missing"}) {
    const auto [out, status] = RunKxrunOn(file);
    EXPECT_EQ(status, 3) << file;
    EXPECT_EQ(out.rfind("kxrun: cannot read " + file + "\n", 0), 0u) << out;
  }
  unlink(fifo.c_str());
  rmdir(folder);
}

INSTANTIATE_TEST_SUITE_P(CaseFiles, Programs, testing::ValuesIn(CaseFiles()),
                         [](const testing::TestParamInfo<std::string>& param_info) {
                           return std::filesystem::path(param_info.param).stem().string();
                         });

}  // namespace
