// The GUI parser: the device parser plus the built-ins with which a program loads dialog panels
// into the runtime GUI window, drives their controls and waits for the user. The built-ins never
// touch a window; each sends one message to the window and takes its answer.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "builtins/Builtin.h"
#include "devices/Commparser.h"
#include "platform/Events.h"
#include "platform/WindowPort.h"

namespace TolvoParser {

// To the runtime GUI window, all sent; the answer is -1 when the handler did its work, else 0.
constexpr uint32_t UM_GUI_LOADPANEL = platform::WM_APP + 1;    // lParam: TCreatePanelInfo*
constexpr uint32_t UM_GUI_CLOSEALL = platform::WM_APP + 2;     // no arguments
constexpr uint32_t UM_GUI_PANELNAME = platform::WM_APP + 3;    // wParam panel, lParam const char*
constexpr uint32_t UM_GUI_SETPROPERTY = platform::WM_APP + 4;  // lParam: TSetPropertyInfo*
constexpr uint32_t UM_GUI_GETPROPERTY = platform::WM_APP + 5;  // lParam: TSetPropertyInfo*
constexpr uint32_t UM_GUI_HASCHANGED = platform::WM_APP + 6;   // wParam panel, lParam control id

extern const char CategoryGui[];

// The highest panel number: a larger one would grow the window's tables and tabs without bound.
constexpr int32_t kMaxGuiPanel = 255;
inline bool ValidGuiPanel(int32_t panel) { return panel >= 0 && panel <= kMaxGuiPanel; }

// On the sender's stack for the send; the handler may replace FileName by the path it found.
struct TCreatePanelInfo {
  int32_t Panel = 0;
  std::string FileName;
  platform::Event* GuiEvent = nullptr;  // the run's: the panel sets it on every user action
};

// On the sender's stack for the send; the get handler fills Value.
struct TSetPropertyInfo {
  int32_t Panel = 0;
  uint32_t Control = 0;
  int32_t PropertyId = 0;
  TReturnValue Value;
};

class TGUIParser : public TCommParser {
 public:
  explicit TGUIParser(std::list<TVarEntryBase*>* globals);
  TParserBase* NewInstance() override;
  // The device parser's end-of-run step, then every loaded panel closed (when the run loaded or
  // named any).
  void AfterCalculate() override;
};

class TGUILoader : public TBuiltin<2> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class TPanelName : public TBuiltin<2> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class TSetProperty : public TBuiltin<4> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class TGetProperty : public TBuiltin<3> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class THasChanged : public TBuiltin<2> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class TWaitGUIEvent : public TBuiltin<1> {
 public:
  double Calc() override { return 1; }
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

// The six creators, owned here and shared by all parsers.
extern std::vector<TFunctionCreatorBase*> GUIFunctionTable;

void RegisterGUIFunctions();
// Enters the GUI built-ins into a parser's creator map, replacing entries of the same name.
void AddGUIFunctions(TCreatorMap& creators);
void AddGUIFunctions(TParserBase* parser);

// Counted start-up and shutdown: the device built-ins first, then the GUI table after them.
void InitGuiFunctions();
void FreeGuiFunctions();

}  // namespace TolvoParser
