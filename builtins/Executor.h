// Runs an external command for `execute`: the input text goes to its standard input, and what it
// writes to standard output and standard error comes back as one text, byte for byte.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "interpreter/Variables.h"

namespace TolvoParser {

// The most output a command may give: as many bytes as an array holds elements.
constexpr size_t kMaxCommandOutput = kMaxArrayLength;

enum class RunStatus {
  Ok,             // the command ran; its output (possibly empty) is in the result
  StartFailed,    // the program could not be started (not found, not executable, empty command)
  PipeFailed,     // the pipes could not be made; nothing was started
  TooMuchOutput,  // the command wrote more than the limit; its output pipe was closed early
};

// Splits a command line into program and arguments: blanks (spaces, tabs) separate, a pair of
// double quotes groups blanks into one argument and is itself removed ("" is an empty argument).
// The text ends at its first zero byte.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// Starts the command (no shell: the first word names the program, looked up on PATH), feeds it
// input while collecting its output, and returns when every writer of the output has closed it.
// The exit code is not looked at. The command inherits no descriptor of this process other than
// its standard input, output and error, and runs in a session of its own (no controlling
// terminal). output is cleared first and stays empty unless the status is Ok. A command that
// writes more than maxOutput bytes (or than the memory budget has room for) loses its output
// pipe, which ends most commands, and its output is dropped.
RunStatus RunCommand(std::string_view commandLine, std::string_view input, std::string& output,
                     size_t maxOutput = kMaxCommandOutput);

}  // namespace TolvoParser
