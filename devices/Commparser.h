// The device parser: the parser class that knows the console, plot and instrument built-ins
// besides the standard ones, their registry, and the process-wide tables through which those
// built-ins find their open devices by the small handle numbers that programs use.
#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <vector>

#include "devices/Commfamily.h"
#include "interpreter/Parser.h"

namespace TolvoParser {

// The classes of the device families; each family's own file defines its class.
class TCommHandler;  // an open serial port
class TUdpSocket;
class TTCPClient;

constexpr int kCommSlots = 50;       // serial ports, UDP and TCP handles 0..49
constexpr int kGpibAddresses = 256;  // GPIB primary addresses 0..255

// The category texts: every record of a category points to the same text, so that the help
// and the visual editor's palette group by the pointer.
extern const char CategoryConsole[];
extern const char Category2DPlot[];
extern const char CategoryGpib[];
extern const char CategorySerialIO[];
extern const char CategoryNetIO[];

// The creators of every registered family in row order; owned here, shared by all parsers.
extern std::vector<TFunctionCreatorBase*> CommFunctionTable;

// The tables of what programs have open; each family works on its own through a THandleTable
// (Handletable.h). Entry i of CommLocks guards slot i of CommHandlers, UdpSockets and TcpClients.
// Re-entrant: a built-in that holds it may call code that takes it again.
extern std::recursive_mutex CommLocks[kCommSlots];
extern TCommHandler* CommHandlers[kCommSlots];  // null: port not open
extern TUdpSocket* UdpSockets[kCommSlots];      // null: no socket
extern int32_t UdpTimeouts[kCommSlots];         // receive time-out in ms
extern TTCPClient* TcpClients[kCommSlots];      // null: free slot
extern int32_t GpibDevices[kGpibAddresses];     // -1: not opened
extern int32_t GpibBoardIndex;                  // the active GPIB board

// A parser that also knows the device built-ins, and after every calculation closes the serial
// ports and TCP clients the calculation left open.
class TCommParser : public TParser {
 public:
  explicit TCommParser(std::list<TVarEntryBase*>* globals);
  TParserBase* NewInstance() override;
  // Runs each family's end-of-run step for the slots 0..49 in ascending order, each slot under its
  // lock. A step that throws does not keep the later slots from being emptied.
  void AfterCalculate() override;
};

// Enters every registered device built-in into a creator map, replacing an entry of the same name.
void AddCommFunctions(TCreatorMap& creators);
void AddCommFunctions(TParserBase* parser);

// Registers the listed families in row order (Console, 2D-Plot, GPIB, Serial-IO, UDP, TCP).
void RegisterCommFunctions();
// Adds one family's rows and steps after those registered so far (tests add stand-ins this way).
void RegisterCommFamily(const TCommFamily& family);
// Empties the device tables, then runs the families' start-up steps.
void InitCommTables();
// Runs the families' shutdown steps in row order.
void FreeCommTables();
// Deletes the creators and forgets the families.
void FreeCommFunctions();

// The unit's start-up and shutdown, counted: the first start-up registers and fills the tables,
// the balancing shutdown frees them. Called after InitInterpreter by the program, kxrun and test
// fixtures, and before FreeInterpreter.
void InitDevices();
void FreeDevices();

}  // namespace TolvoParser
