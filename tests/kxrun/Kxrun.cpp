// kxrun: runs a program the way the main window does and prints what its result box would show.
//
//   kxrun [--radix dec|hex|bin] [--page N] FILE.kxm
//   kxrun [--radix dec|hex|bin] -e 'PROGRAM' [-g 'GLOBAL PROGRAM']
//
// Standard output carries the console's text as the program prints it, then the result box's
// text as the last line (a console line left open is ended first). userinput reads one line of
// standard input as its answer, after writing its prompt to standard error; the end of the input
// answers Cancel. Exit status: 0 when the run finished, 1 when it ended with an error, 2 for a
// syntax error ("Parse error: " and the message), 3 for a bad command line or an unreadable file.
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <iostream>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "builtins/Startup.h"
#include "devices/Consolefuncs.h"
#include "devices/Consoletext.h"
#include "interpreter/Parser.h"
#include "platform/Convert.h"
#include "platform/Regularfile.h"
#include "platform/Thread.h"
#include "platform/WindowPort.h"
#include "shell/Document.h"
#include "shell/Resulttext.h"
#include "usergui/Guiparser.h"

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

void Write(FILE* to, const std::string& ansiText) {
  const std::string text = platform::Cp1252ToUtf8(ansiText);
  std::fwrite(text.data(), 1, text.size(), to);
}

void PrintLine(const std::string& ansiText) {
  Write(stdout, ansiText + '\n');
  std::fflush(stdout);
}

// The console and the input dialog of kxrun: the main thread handles their messages while the
// worker runs, in the order they come, until Quit.
class TTerminal : public platform::Receiver {
 public:
  TTerminal() {
    platform::WindowPort::Instance().Bind(platform::WindowId::Console, this);
    platform::WindowPort::Instance().Bind(platform::WindowId::Input, this);
  }
  ~TTerminal() override { platform::WindowPort::Instance().UnbindAll(this); }

  // Runs the queued messages until Quit has been queued and everything before it handled.
  void Loop() {
    std::deque<std::function<void()>> tasks;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !tasks_.empty(); });
        // All that has come, at once: the worker then rarely waits for the lock.
        tasks.swap(tasks_);
      }
      for (auto& task : tasks) {
        if (!task) {
          std::fflush(stdout);
          return;
        }
        task();
        task = nullptr;
      }
      tasks.clear();
    }
  }
  // From the worker, after its last message.
  void Quit() { Schedule(nullptr); }
  // A console line left open is ended before the result line.
  void EndLine() {
    if (lines_.Lines() > 0) Write(stdout, "\n");
  }

  bool OnReceiverThread() const override { return std::this_thread::get_id() == loopThread_; }
  void Schedule(std::function<void()> task) override {
    bool wake;
    {
      std::lock_guard lock(mutex_);
      wake = tasks_.empty();  // the loop waits only for an empty queue
      tasks_.push_back(std::move(task));
    }
    if (wake) changed_.notify_one();
  }
  platform::LResult Handle(platform::WindowMessage& m) override {
    switch (m.message) {
      case UM_CONSOLE_PRINT:
      case UM_CONSOLE_PRINTLN:
        if (auto* block = dynamic_cast<TTextBlock*>(m.block.get())) {
          Write(stdout, lines_.Output(block->Text(), m.message == UM_CONSOLE_PRINTLN));
        }
        break;
      case UM_CONSOLE_CLEAR:
        // Printed text cannot be taken back: the open line ends, and the next text starts afresh.
        EndLine();
        lines_.Clear();
        break;
      case UM_USERINPUT_ASK:
        Ask(*reinterpret_cast<TUserInputRequest*>(m.lParam));
        break;
    }
    return 0;
  }

 private:
  static void Ask(TUserInputRequest& request) {
    std::fflush(stdout);
    Write(stderr, std::string(request.Prompt) + "\n");
    std::string answer;
    if (!std::getline(std::cin, answer)) return;  // Cancel
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    *request.Value = platform::TextToNumber(platform::Utf8ToCp1252(answer));
    request.Accepted = true;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> tasks_;
  TConsoleText lines_;
  const std::thread::id loopThread_ = std::this_thread::get_id();
};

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
    std::string bytes;
    if (platform::ReadRegularFile(options.File, kxm::kMaxDocumentBytes, bytes) !=
        platform::FileRead::Ok)
      return Usage(("cannot read " + options.File).c_str());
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
  auto* page = new TGUIParser(&globals);
  auto* global = static_cast<TGUIParser*>(page->NewInstance());
  page->SetGlobalFuncHandler(global->FuncHandler);
  global->DisableSingleStep();

  std::vector<TCodePosInfo> codePositions;
  std::vector<TAtomPosInfo> atomPositions;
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
    TTerminal terminal;
    platform::LargeStackThread worker(kWorkerStack, [&] {
      info.ResetRun();
      info.Thread = &worker;
      result = global->Calculate(&info);
      if (!info.Error) result = page->Calculate(&info);
      terminal.Quit();
    });
    worker.Resume();
    terminal.Loop();
    worker.Join();
    terminal.EndLine();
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
  InitGuiFunctions();
  const int status = Run(options);
  FreeGuiFunctions();
  FreeInterpreter();
  return status;
}
