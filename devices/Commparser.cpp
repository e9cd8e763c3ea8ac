/*
 * Keeps the registry of device built-ins and the process-wide handle tables, and ties both to the
 * parser. At start-up the families' rows become creators, then the handle tables are emptied and
 * the start-up steps run; a parser built afterwards takes pointers to those shared creators into
 * its own map. After a calculation the end-of-run steps go over the slots under their locks.
 * Shutdown first runs the steps that close devices and then deletes the creators, so no parser may
 * use them past that point.
 */
#include "devices/Commparser.h"

#include <algorithm>
#include <exception>
#include <iterator>

#include "devices/Commhandler.h"
#include "devices/Consolefuncs.h"
#include "devices/Plotfuncs.h"
#include "devices/Gpibfuncs.h"
#include "devices/Tcpio.h"
#include "devices/Udpsock.h"

namespace TolvoParser {

const char CategoryConsole[] = "Console";
const char Category2DPlot[] = "2D-Plot";
const char CategoryGpib[] = "GPIB";
const char CategorySerialIO[] = "Serial-IO";
const char CategoryNetIO[] = "Net-IO";

std::vector<TFunctionCreatorBase*> CommFunctionTable;
std::recursive_mutex CommLocks[kCommSlots];
TCommHandler* CommHandlers[kCommSlots];
TUdpSocket* UdpSockets[kCommSlots];
int32_t UdpTimeouts[kCommSlots];
TTCPClient* TcpClients[kCommSlots];
int32_t GpibDevices[kGpibAddresses];
int32_t GpibBoardIndex = 0;

namespace {

// The families in row order; each later family adds its line here.
const TCommFamily* const kFamilies[] = {
    &ConsoleFamily,
    &PlotFamily,
    &GpibFamily,
    &SerialFamily,
    &UdpFamily,
    &TcpFamily,
};

// The families registered, whose steps run at start-up, after runs and at shutdown.
std::vector<const TCommFamily*> Registered;

int DeviceUsers = 0;

}  // namespace

TCommParser::TCommParser(std::list<TVarEntryBase*>* globals) : TParser(globals) {
  AddCommFunctions(this);
}

TParserBase* TCommParser::NewInstance() { return new TCommParser(Vars.Globals); }

void TCommParser::AfterCalculate() {
  TParser::AfterCalculate();
  // Holds the first exception until all slots are done: if slots 3 and 7 both fail, the caller
  // gets the one from slot 3.
  std::exception_ptr failure;
  for (int slot = 0; slot < kCommSlots; ++slot) {
    std::lock_guard lock(CommLocks[slot]);
    for (const TCommFamily* family : Registered) {
      if (family->EndOfRun == nullptr) continue;
      try {
        family->EndOfRun(slot);
      } catch (...) {
        if (!failure) failure = std::current_exception();
      }
    }
  }
  if (failure) std::rethrow_exception(failure);
}

void AddCommFunctions(TCreatorMap& creators) {
  for (TFunctionCreatorBase* record : CommFunctionTable) {
    auto [entry, inserted] = creators.try_emplace(record->Name, record);
    if (!inserted) entry->second = record;
  }
}

void AddCommFunctions(TParserBase* parser) { AddCommFunctions(parser->Creators); }

void RegisterCommFamily(const TCommFamily& family) {
  for (const TCommRow& row : family.Rows) CommFunctionTable.push_back(row.Make(row));
  Registered.push_back(&family);
}

void RegisterCommFunctions() {
  for (const TCommFamily* family : kFamilies) RegisterCommFamily(*family);
}

void InitCommTables() {
  std::fill(std::begin(CommHandlers), std::end(CommHandlers), nullptr);
  std::fill(std::begin(UdpSockets), std::end(UdpSockets), nullptr);
  std::fill(std::begin(UdpTimeouts), std::end(UdpTimeouts), 0);
  std::fill(std::begin(TcpClients), std::end(TcpClients), nullptr);
  std::fill(std::begin(GpibDevices), std::end(GpibDevices), -1);
  // Set before the start-up steps run, because the GPIB step configures the board this index
  // names.
  GpibBoardIndex = 0;
  for (const TCommFamily* family : Registered) {
    if (family->StartUp != nullptr) family->StartUp();
  }
}

void FreeCommTables() {
  for (const TCommFamily* family : Registered) {
    if (family->ShutDown != nullptr) family->ShutDown();
  }
}

void FreeCommFunctions() {
  // Parsers' maps hold these same pointers without owning them. FreeCommTables has to come first,
  // since it finds its steps through Registered.
  for (TFunctionCreatorBase* record : CommFunctionTable) delete record;
  CommFunctionTable.clear();
  Registered.clear();
}

void InitDevices() {
  if (DeviceUsers++ != 0) return;
  RegisterCommFunctions();
  InitCommTables();
}

void FreeDevices() {
  // A call at count 0 is ignored, so the count cannot go negative. After two start-ups the first
  // shutdown lowers it from 2 to 1 and the second frees.
  if (DeviceUsers == 0 || --DeviceUsers != 0) return;
  FreeCommTables();
  FreeCommFunctions();
}

}  // namespace TolvoParser
