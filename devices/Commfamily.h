// The record through which a family of device built-ins (console, plot, GPIB, serial, UDP, TCP)
// plugs into the device parser: its registry rows and what it must do at start-up, after every
// calculation and at shutdown. Each family's own file exports one such record.
#pragma once

#include <span>

#include "interpreter/Functions.h"

namespace TolvoParser {

// One built-in of a family: name, class (through its maker), category and help texts. A null
// prototype (the help lists the arguments by count) is not the same as an empty one.
struct TCommRow {
  const char* Name = nullptr;
  TFunctionCreatorBase* (*Make)(const TCommRow& row) = nullptr;
  const char* Category = nullptr;
  const char* Prototype = nullptr;
  const char* ArgKinds = nullptr;
  const char* Description = nullptr;
  const char* Example = nullptr;
  const char* ExampleText = nullptr;
  const char* SeeAlso = nullptr;
};

template <class T>
TFunctionCreatorBase* MakeComm(const TCommRow& row) {
  return new TFunctionCreator<T>(row.Name, row.Prototype, row.Description, row.Example,
                                 row.ExampleText, row.SeeAlso, row.ArgKinds, row.Category);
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
