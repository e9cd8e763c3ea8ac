#include "shell/qt/Parsthread.h"

#include "interpreter/Parser.h"
#include "platform/System.h"
#include "platform/Thread.h"
#include "platform/WindowPort.h"

using TolvoParser::TParserBase;
using TolvoParser::TReturnValue;

TAutoParserThread::TAutoParserThread(TParserBase* mainParser, TParserBase* globalParser)
    : TLargeStackThread(kWorkerStackSize), MainParser(mainParser), GlobalParser(globalParser) {}

TAutoParserThread::~TAutoParserThread() {
  // The thread uses CalcInfo until it ends; an abandoned worker is never deleted.
  WaitFor();
}

void TAutoParserThread::Execute() {
  TReturnValue result;
  platform::ThreadMessage msg;
  while (Queue().Get(msg)) {
    if (msg.message != UM_WORKER_RUN) continue;
    CalcInfo.ResetRun();
    if (BreakPending.exchange(false)) CalcInfo.RequestBreak();
    CalcInfo.Thread = this;
    result = GlobalParser->Calculate(&CalcInfo);
    if (!CalcInfo.Error) result = MainParser->Calculate(&CalcInfo);
    // The worker lives on between runs: an idle program keeps no more of a deep run than the top
    // of the stacks that the next run uses, and none of the heap that the run freed.
    platform::GiveBackDeepPages();
    platform::GiveBackFreedHeap();
    platform::WindowPort::Instance().Post(platform::WindowId::Main, UM_MAIN_RESULT, 0,
                                          reinterpret_cast<platform::LParam>(&result));
  }
}
