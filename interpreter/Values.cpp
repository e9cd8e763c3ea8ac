#include "interpreter/Values.h"

#include <algorithm>

#include "interpreter/Atoms.h"
#include "platform/Convert.h"
#include "platform/WindowPort.h"

namespace TolvoParser {

double TReturnValue::AsNumber() const { return Text.ToNumber(); }

std::string TReturnValue::GetString() const {
  if (IsString) return Text.str();
  return platform::NumberToText(Number);
}

TCalcInfo::TCalcInfo() = default;

TCalcInfo::~TCalcInfo() { delete Breakpoints; }

void TCalcInfo::ResetRun() {
  Error = false;
  BreakRequested = false;
  ErrorText.clear();
  BreakEvent.Reset();
}

void TCalcInfo::RequestBreak() {
  // The flag first: a worker woken by the event must see it.
  BreakRequested = true;
  BreakEvent.Set();
}

void TCalcInfo::SetDebugForm(TDebugWindowLink* form) {
  DebugForm = form;
  SetBreakpoints(form != nullptr ? form->GetBreakpoints() : nullptr);
}

void TCalcInfo::SetBreakpoints(std::vector<TParserAtom*>* breakpoints) {
  delete Breakpoints;
  Breakpoints = breakpoints;
}

void TCalcInfo::StopIfWanted(TParserAtom* atom, TReturnValue* value) {
  if (!SingleStep) {
    if (Breakpoints == nullptr) return;
    if (std::find(Breakpoints->begin(), Breakpoints->end(), atom) == Breakpoints->end()) return;
  }
  TDebugStopInfo stop{atom, value, this};
  platform::Event* events[2] = {&BreakEvent, &ContinueEvent};
  // Taken before the window hears of the stop, so a Step or Run clicked before the wait begins
  // is not lost.
  const platform::Event::Ticket tickets[2] = {BreakEvent.Snapshot(), ContinueEvent.Snapshot()};
  auto& port = platform::WindowPort::Instance();
  if (port.Send(platform::WindowId::Debugger, UM_DEBUG_STOPPED, 0,
                reinterpret_cast<platform::LParam>(&stop)) == 0) {
    return;
  }
  if (platform::WaitForAny(events, platform::kInfinite, tickets) == 0) {
    port.Post(platform::WindowId::Debugger, UM_DEBUG_ENDED);
  }
}

}  // namespace TolvoParser
