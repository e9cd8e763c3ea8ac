// kxrun: runs a program the way the main window does and prints what its result box would show.
//
//   kxrun [--radix dec|hex|bin] [--page N] FILE.kxm
//   kxrun [--radix dec|hex|bin] -e 'PROGRAM' [-g 'GLOBAL PROGRAM']
//
// The last line of standard output is the result box's text. Exit status: 0 when the run
// finished, 1 when it ended with an error, 2 for a syntax error ("Parse error: " and the
// message), 3 for a bad command line or an unreadable file.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <list>
#include <string>

#include "builtins/Startup.h"
#include "interpreter/Parser.h"
#include "platform/Convert.h"
#include "platform/Thread.h"
#include "shell/Document.h"
#include "shell/Resulttext.h"

using namespace TolvoParser;

namespace {

constexpr size_t kWorkerStack = size_t{512} << 20;

int Usage(const char* message) {
  std::fprintf(stderr,
               "kxrun: %s\n"
               "usage: kxrun [--radix dec|hex|bin] [--page N] FILE.kxm\n"
               "       kxrun [--radix dec|hex|bin] -e 'PROGRAM' [-g 'GLOBAL PROGRAM']\n",
               message);
  return 3;
}

void PrintLine(const std::string& ansiText) {
  std::string line = platform::Cp1252ToUtf8(ansiText);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

struct TOptions {
  int Radix = RadixDecimal;
  int Page = 1;
  std::string File;
  bool HasProgram = false;
  std::string Program;  // Windows-1252
  std::string Global;   // Windows-1252
};

// Returns 0 when the command line is usable, else the exit status.
int ReadOptions(int argc, char** argv, TOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--radix") {
      if (!hasValue) return Usage("--radix needs a value");
      const std::string value = argv[++i];
      if (value == "dec") {
        options.Radix = RadixDecimal;
      } else if (value == "hex") {
        options.Radix = RadixHexadecimal;
      } else if (value == "bin") {
        options.Radix = RadixBinary;
      } else {
        return Usage("the radix is dec, hex or bin");
      }
    } else if (arg == "--page") {
      if (!hasValue) return Usage("--page needs a number");
      options.Page = std::atoi(argv[++i]);
      if (options.Page < 1) return Usage("pages are numbered from 1");
    } else if (arg == "-e") {
      if (!hasValue) return Usage("-e needs a program");
      options.HasProgram = true;
      options.Program = platform::Utf8ToCp1252(argv[++i]);
    } else if (arg == "-g") {
      if (!hasValue) return Usage("-g needs a program");
      options.Global = platform::Utf8ToCp1252(argv[++i]);
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage(("unknown option " + arg).c_str());
    } else if (options.File.empty()) {
      options.File = arg;
    } else {
      return Usage("only one file");
    }
  }
  if (options.HasProgram == !options.File.empty()) return Usage("give either a file or -e");
  if (!options.File.empty()) {
    std::ifstream in(options.File, std::ios::binary);
    if (!in) return Usage(("cannot read " + options.File).c_str());
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // As the main window opens it: the first file page is the Global page, and a file without
    // page markers is the first calculator page's text.
    kxm::TDecodedDocument doc = kxm::DecodeDocument(bytes);
    if (!doc.Paged) {
      if (options.Page != 1) return Usage("the file has only page 1");
      options.Program = doc.Pages[0].Text;
    } else {
      options.Global = doc.Pages[0].Text;
      if (options.Page >= static_cast<int>(doc.Pages.size()) && options.Page != 1) {
        return Usage("the file has no such page");
      }
      if (options.Page < static_cast<int>(doc.Pages.size()))
        options.Program = doc.Pages[options.Page].Text;
    }
  }
  return 0;
}

int Run(const TOptions& options) {
  std::list<TVarEntryBase*> globals;
  // As the main window makes them: the Global parser is made from the page's parser, the page
  // shares its user functions, and the Global program is never single-stepped.
  auto* page = new TParser(&globals);
  auto* global = static_cast<TParser*>(page->NewInstance());
  page->SetGlobalFuncHandler(global->FuncHandler);
  global->DisableSingleStep();

  std::list<TCodePosInfo> codePositions;
  std::list<TAtomPosInfo> atomPositions;
  int status = 0;
  global->SetText(options.Global);
  page->SetText(options.Program);
  if (!global->ParseText(&codePositions, nullptr)) {
    PrintLine("Parse error: " + global->ErrorText);
    status = 2;
  } else if (!page->ParseText(&codePositions, &atomPositions)) {
    PrintLine("Parse error: " + page->ErrorText);
    status = 2;
  } else {
    global->BindVariables();
    page->BindVariables();
    TCalcInfo info;
    TReturnValue result;
    platform::LargeStackThread worker(kWorkerStack, [&] {
      info.ResetRun();
      info.Thread = &worker;
      result = global->Calculate(&info);
      if (!info.Error) result = page->Calculate(&info);
    });
    worker.Resume();
    worker.Join();
    if (info.Error) {
      PrintLine("Error: " + info.ErrorText);
      status = 1;
    } else {
      PrintLine(FormatResult(result, false, "", options.Radix));
    }
  }
  // The page may hold calls of the Global program's functions: it goes first.
  delete page;
  delete global;
  for (TVarEntryBase* entry : globals) delete entry;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions options;
  if (int status = ReadOptions(argc, argv, options); status != 0) return status;
  InitInterpreter();
  const int status = Run(options);
  FreeInterpreter();
  return status;
}
