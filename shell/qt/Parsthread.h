// The worker thread that runs every calculation, and its messages with the main window.
#pragma once

#include <atomic>
#include <cstdint>

#include "interpreter/Values.h"
#include "platform/MessageQueue.h"
#include "shell/qt/Lsthread.h"

namespace TolvoParser {
class TParserBase;
}

// Thread messages to the worker.
constexpr uint32_t UM_WORKER_RUN = platform::WM_APP + 1;    // run Global, then the page
constexpr uint32_t UM_WORKER_BREAK = platform::WM_APP + 2;  // sent with a break; discarded

// Window messages of the main window.
constexpr uint32_t UM_MAIN_RESULT = platform::WM_APP + 1;  // lParam: the worker's TReturnValue*
// The next three belong to the main window's message interface only: nothing in the program sends
// them. A relay is passed on to the worker while running; the worker discards it.
constexpr uint32_t UM_MAIN_RELAYA = platform::WM_APP + 3;
constexpr uint32_t UM_MAIN_NOP = platform::WM_APP + 4;
constexpr uint32_t UM_MAIN_RELAYB = platform::WM_APP + 5;
constexpr uint32_t UM_MAIN_START = platform::WM_APP + 6;  // start if the Start action allows

constexpr size_t kWorkerStackSize = 0x20000000;  // 512 MiB reserved, committed as it grows

// Runs the Global program and then the active page's program for every UM_WORKER_RUN, and posts
// one UM_MAIN_RESULT to the main window's address per run.
class TAutoParserThread : public TLargeStackThread {
 public:
  TAutoParserThread(TolvoParser::TParserBase* mainParser, TolvoParser::TParserBase* globalParser);
  ~TAutoParserThread() override;

  TolvoParser::TParserBase* MainParser;
  TolvoParser::TParserBase* GlobalParser;
  TolvoParser::TCalcInfo CalcInfo;

  // From the user-interface thread during a run: the run ends through its normal result. A break
  // that comes before the worker has taken the run is kept for it.
  void Break() {
    BreakPending = true;
    CalcInfo.RequestBreak();
  }
  // Before a run is posted: a break meant for an earlier run does not reach it.
  void PrepareRun() { BreakPending = false; }

  std::atomic<bool> BreakPending{false};

 protected:
  void Execute() override;
};
