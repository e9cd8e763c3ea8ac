// A million printed lines: from the program's start until the console shows the last one, with the
// user-interface thread kept responsive (the longest gap between the ticks of a 10 ms timer).
// Goals: under 5 s, every line shown, no gap over 100 ms, within 1.5 times the cost of putting the
// same lines into a bare text edit in one insertion. Beside it: the loop without printing, and
// kxrun writing the lines to /dev/null.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <cstdlib>
#include <future>
#include <list>
#include <string>

#include "bench/QtBenchMain.h"
#include "devices/Commparser.h"
#include "shell/qt/Conspanel.h"

extern char** environ;

namespace {

using namespace TolvoParser;

constexpr int kLines = 1000000;
const char* const kPrintLoop = "for(i=0;i<1e6;i+=1;println(i))";

// One program on a device parser.
struct TProgram {
  explicit TProgram(const char* text) {
    parser.SetText(text);
    parser.ParseText(nullptr, nullptr);
    parser.BindVariables();
  }
  std::string Run() {
    info.ResetRun();
    TReturnValue value = parser.Calculate(&info);
    return info.Error ? info.ErrorText : value.GetString();
  }
  std::list<TVarEntryBase*> globals;
  TCommParser parser{&globals};
  TCalcInfo info;
};

// The longest gap between the ticks of a 10 ms timer while it runs.
struct TGapMeter {
  TGapMeter() {
    QObject::connect(&timer, &QTimer::timeout, [this] {
      longest = std::max(longest, clock.restart());
    });
    clock.start();
    timer.start(10);
  }
  QTimer timer;
  QElapsedTimer clock;
  qint64 longest = 0;
};

bool LastLineShown(const TOutputForm& form) {
  const QTextDocument* doc = form.Memo->document();
  return doc->blockCount() == kLines && doc->lastBlock().text() == QString::number(kLines - 1);
}

void BM_PrintMillionLinesToTheConsole(benchmark::State& state) {
  for (auto _ : state) {
    TOutputForm form;
    form.show();
    QApplication::processEvents();
    TProgram program(kPrintLoop);
    QElapsedTimer total;
    total.start();
    TGapMeter gaps;
    auto run = std::async(std::launch::async, [&] { return program.Run(); });
    while (!(run.wait_for(std::chrono::seconds(0)) == std::future_status::ready &&
             LastLineShown(form))) {
      QApplication::processEvents(QEventLoop::AllEvents, 5);
      if (total.elapsed() > 60000) break;
    }
    state.SetIterationTime(static_cast<double>(total.elapsed()) / 1000.0);
    state.counters["longest_gap_ms"] = static_cast<double>(gaps.longest);
    state.counters["all_lines"] = LastLineShown(form) ? 1 : 0;
    state.counters["result_ok"] = run.get() == "1" ? 1 : 0;
  }
}
BENCHMARK(BM_PrintMillionLinesToTheConsole)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_LoopWithoutPrinting(benchmark::State& state) {
  TProgram program("for(i=0;i<1e6;i+=1;i)");
  for (auto _ : state) benchmark::DoNotOptimize(program.Run());
}
BENCHMARK(BM_LoopWithoutPrinting)->Unit(benchmark::kMillisecond);

void BM_KxrunToDevNull(benchmark::State& state) {
  for (auto _ : state) {
    std::string path = KXRUN_PATH, flag = "-e", program = kPrintLoop;
    char* argv[] = {path.data(), flag.data(), program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (rc == 0) waitpid(pid, &status, 0);
    state.counters["ok"] = rc == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
  }
}
BENCHMARK(BM_KxrunToDevNull)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor: the same lines in a bare text edit, in one insertion, until shown.
void BM_SameLinesInABareEditAtOnce(benchmark::State& state) {
  QString lines;
  for (int i = 0; i < kLines; ++i) {
    if (i > 0) lines += '\n';
    lines += QString::number(i);
  }
  for (auto _ : state) {
    QPlainTextEdit edit;
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    edit.setMaximumBlockCount(kLines);
    edit.resize(407, 270);
    edit.show();
    QApplication::processEvents();
    QElapsedTimer total;
    total.start();
    QTextCursor end(edit.document());
    end.movePosition(QTextCursor::End);
    end.insertText(lines);
    edit.verticalScrollBar()->setValue(edit.verticalScrollBar()->maximum());
    QApplication::processEvents();
    state.SetIterationTime(static_cast<double>(total.elapsed()) / 1000.0);
    state.counters["lines"] = edit.document()->blockCount();
  }
}
BENCHMARK(BM_SameLinesInABareEditAtOnce)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv); }
