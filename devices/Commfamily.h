// The record through which a family of device built-ins (console, plot, GPIB, serial, UDP, TCP)
// plugs into the device parser: its registry rows and what it must do at start-up, after every
// calculation and at shutdown. Each family's own file exports one such record.
#pragma once

#include <span>

#include "interpreter/Functions.h"

namespace TolvoParser {

// One built-in of a family: the interpreter's row form (name, class through its maker, category,
// help texts), so device rows read like the standard built-ins' rows.
using TCommRow = TFunctionRow;

template <class T>
TFunctionCreatorBase* MakeComm(const TCommRow& row) {
  return MakeCreator<T>(row);
}

struct TCommFamily {
  std::span<const TCommRow> Rows;
  // After the device tables are emptied at start-up.
  void (*StartUp)() = nullptr;
  // After every calculation, once per handle slot 0..49 with that slot's lock held: closes what a
  // run must not leave open.
  void (*EndOfRun)(int slot) = nullptr;
  // At process end, before the registry is freed.
  void (*ShutDown)() = nullptr;
};

}  // namespace TolvoParser
