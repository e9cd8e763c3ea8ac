/*
 * Gives scripts their built-ins for dialog panels and closes those panels when a run ends. Each
 * built-in first lets TFunction evaluate its arguments, then checks the panel number and sends one
 * message to the runtime window, whose answer becomes the result; waitguievent instead blocks on
 * the run's events. PanelsMade links the two halves: the built-ins that make panels set it, and
 * AfterCalculate closes panels only when it is set. The creators live in one table that
 * InitGuiFunctions fills, each parser's constructor copies from and FreeGuiFunctions empties.
 */
#include "usergui/Guiparser.h"

#include <array>
#include <atomic>

namespace TolvoParser {

using platform::WindowId;
using platform::WindowPort;

const char CategoryGui[] = "GUI";

std::vector<TFunctionCreatorBase*> GUIFunctionTable;

namespace {

// Counts the InitGuiFunctions calls not yet matched by FreeGuiFunctions; the table stays filled
// while it is above zero.
int GuiUsers = 0;

// Set once a run may have made panels or pages: a run that made none does not wait for the
// user-interface thread at its end.
std::atomic<bool> PanelsMade{false};

void CloseAllPanels() {
  // The exchange clears the flag while reading it, so a second call sends nothing until a panel is
  // made again.
  if (PanelsMade.exchange(false)) WindowPort::Instance().Send(WindowId::UserGui, UM_GUI_CLOSEALL);
}

platform::LResult SendToGui(uint32_t message, platform::WParam wp = 0, platform::LParam lp = 0) {
  return WindowPort::Instance().Send(WindowId::UserGui, message, wp, lp);
}

template <class T>
platform::LParam Address(T* record) {
  // The message carries a bare pointer. That works only because the send returns after the handler
  // is done: the records and strings passed this way are locals of the caller.
  return reinterpret_cast<platform::LParam>(record);
}

}  // namespace

TGUIParser::TGUIParser(std::list<TVarEntryBase*>* globals) : TCommParser(globals) {
  AddGUIFunctions(this);
}

// The new parser works on the same list of globals; its constructor enters the GUI built-ins into
// its own creator map.
TParserBase* TGUIParser::NewInstance() { return new TGUIParser(Vars.Globals); }

void TGUIParser::AfterCalculate() {
  // The panels close even when a device's end-of-run step failed: they hold the run's event.
  try {
    TCommParser::AfterCalculate();
  } catch (...) {
    CloseAllPanels();
    throw;
  }
  CloseAllPanels();
}

// Arguments that failed leave stale values; the message still goes, as the run ends anyway and
// the panels close with it. Out-of-range panel numbers reach no window.
void TGUILoader::Evaluate(TCalcInfo* info, TReturnValue* result) {
  // This evaluates the arguments that IntArg and ArgValues read below, so it has to come first
  // here and in the other built-ins.
  TFunction::Evaluate(info, result);
  TCreatePanelInfo request{
      .Panel = IntArg(0), .FileName = ArgValues[1].GetString(), .GuiEvent = &info->GuiEvent};
  if (!ValidGuiPanel(request.Panel)) return;
  // Set before the send, so that the panels are closed at the end of the run even when the window
  // turns this load down.
  PanelsMade = true;
  result->SetNumber(static_cast<double>(SendToGui(UM_GUI_LOADPANEL, 0, Address(&request))));
}

void TPanelName::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  const int32_t panel = IntArg(0);
  if (!ValidGuiPanel(panel)) return;
  // Held in a local because the message takes only the character pointer, which must stay valid
  // until the send returns.
  const std::string name = ArgValues[1].GetString();
  PanelsMade = true;
  SendToGui(UM_GUI_PANELNAME, static_cast<platform::WParam>(panel), Address(name.c_str()));
}

void TSetProperty::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  // Control ids are unsigned, so a control argument of -1 addresses id 4294967295.
  TSetPropertyInfo request{.Panel = IntArg(0),
                           .Control = static_cast<uint32_t>(IntArg(1)),
                           .PropertyId = IntArg(2),
                           .Value = ArgValues[3]};
  if (!ValidGuiPanel(request.Panel)) return;
  result->SetNumber(static_cast<double>(SendToGui(UM_GUI_SETPROPERTY, 0, Address(&request))));
}

void TGetProperty::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  TSetPropertyInfo request{.Panel = IntArg(0),
                           .Control = static_cast<uint32_t>(IntArg(1)),
                           .PropertyId = IntArg(2),
                           .Value = {}};
  if (!ValidGuiPanel(request.Panel)) return;
  // The handler's Value counts only when it reports success; otherwise the result stays as the
  // argument evaluation left it.
  if (SendToGui(UM_GUI_GETPROPERTY, 0, Address(&request)) != 0) *result = request.Value;
}

void THasChanged::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  const int32_t panel = IntArg(0);
  if (!ValidGuiPanel(panel)) return;
  // The detour through uint32_t keeps a large id from being sign-extended in a 64-bit parameter:
  // -1 travels as 4294967295, the same id setproperty and getproperty would address.
  const auto control = static_cast<platform::LParam>(static_cast<uint32_t>(IntArg(1)));
  result->SetNumber(static_cast<double>(
      SendToGui(UM_GUI_HASCHANGED, static_cast<platform::WParam>(panel), control)));
}

// A time-out never ends the wait: it only lets a single-stepping debugger stop at this call.
void TWaitGUIEvent::Evaluate(TCalcInfo* info, TReturnValue* result) {
  // After an earlier error the run is ending, and a wait here could hold it up.
  if (info->Error) return;
  TFunction::Evaluate(info, result);
  for (;;) {
    const double timeout = Arg(0);
    // A single step goes on to the next stop, and the continue that ended the stop before this
    // call was that step: a pass then only looks for the events and stops here, where a wait
    // would hold the run with the debugger still showing the stop before.
    const bool stepping =
        info->DebugForm != nullptr && info->SingleStep.load(std::memory_order_relaxed);
    const uint32_t ms = stepping       ? 0
                        : timeout == 0 ? platform::kInfinite
                                       : static_cast<uint32_t>(platform::DoubleToInt32(timeout));
    // The order matters, as the index from WaitForAny picks the branch below: 0 is a user action
    // and gives -1, 1 is a break and gives 0. Anything else goes on to the debug hook and then
    // waits again.
    std::array<platform::Event*, 3> events = {&info->GuiEvent, &info->BreakEvent,
                                              &info->ContinueEvent};
    // The continue event belongs to the debugger, so without one the span covers only the first
    // two entries.
    const size_t count = info->DebugForm != nullptr ? 3 : 2;
    const int which = platform::WaitForAny(std::span(events.data(), count), ms);
    if (which == 0) {
      result->SetNumber(-1);
      return;
    }
    if (which == 1) {
      result->SetNumber(0);
      return;
    }
    info->DebugHook(this, result);
    // The hook may leave an error behind; without this check the loop would go back to waiting in
    // a run that is over.
    if (info->Error) return;
  }
}

namespace {

constexpr const char* kGui = CategoryGui;

// clang-format off
constexpr TCommRow kGuiRows[] = {
    {.Name = "loadgui", .Make = MakeComm<TGUILoader>, .Category = kGui, .Prototype = "panel;name",
     .Description = "This loads the gui file <name> as panel number <panel>. The gui file can be created with the built-in gui editor or by a different program, as well as by a JVQ Calculator program. If there has already been loaded a gui with the same panel number, the gui is replaced by the new file.",
     .Example = "loadgui(0;'mygui.gui')",
     .ExampleText = "This loads the file mygui.gui as number 0.",
     .SeeAlso = "panelname"},
    {.Name = "panelname", .Make = MakeComm<TPanelName>, .Category = kGui, .Prototype = "panel;name",
     .Description = "This sets the name of panel <panel> to <name>.",
     .Example = "panelname(0;'My Controls'),\nloadgui(0;'mygui.gui')",
     .ExampleText = "This sets the name of panel 0 to 'My Controls' and loads mygui.gui to the same panel.",
     .SeeAlso = "loadgui"},
    {.Name = "setproperty", .Make = MakeComm<TSetProperty>, .Category = kGui, .Prototype = "panel;control;id;val",
     .Description = "This sets the property identified by the number <id> of control <control> in panel <panel> to <val>. The property IDs for the different controls are:\nLabel:\n0: Caption\n1: Alignment (0: left, 1: middle, 2: right)\nDisplay:\n0: Caption\n1: Alignment (0: left, 1: middle, 2: right)\nScrollbar:\n0: Current Value\n1: Minimum\n2: Maximum\n3: Page Size\n4: Line Size\nEdit Object:\n0: Caption\n1: Alignment (0: left, 1: middle, 2: right)\nButton:\n0: Caption\nCheckbox:\n0: Caption\n1: Checked or unchecked (0: unchecked, otherwise checked)",
     .Example = "setproperty(0;23;0;'Hello')",
     .ExampleText = "If for example control 23 in panel 0 is a label, this sets the caption to 'Hello'",
     .SeeAlso = "getproperty"},
    {.Name = "getproperty", .Make = MakeComm<TGetProperty>, .Category = kGui, .Prototype = "panel;control;id",
     .Description = "This returns the current property value identified by the number <id> of control <control> in panel <panel>. For a list of properties see 'setproperty' command.",
     .Example = "getproperty(0;23;0)",
     .ExampleText = "This fetches the value of the property with id 0 of the control 23.",
     .SeeAlso = "setproperty"},
    {.Name = "haschanged", .Make = MakeComm<THasChanged>, .Category = kGui, .Prototype = "panel;control",
     .Description = "This checks whether the control state has changed by user interaction since the last getproperty command for that control.",
     .Example = "if(haschanged(0;23); getproperty(0;23;1); -1)",
     .ExampleText = "This checks whether the control number 23 in panel 0 has changed and if yes then reads the property with id 1 from that control.",
     .SeeAlso = "waitguievent"},
    {.Name = "waitguievent", .Make = MakeComm<TWaitGUIEvent>, .Category = kGui, .Prototype = "timeout",
     .Description = "This waits until a GUI event occurs or the <timeout> ms have elapsed.  If <timeout> is 0, this function waits infinit time. The return value is -1 if an event occurred, otherwise, if <timeout> ms elapsed, the return value is 0.",
     .Example = "while(waitguievent(0);\n if(haschanged(0;5);\n  println('Changed.');\n  0)\n)",
     .ExampleText = "This waits until a gui event occurs and then checks whether control 0 in panel 5 has changed.",
     .SeeAlso = "haschanged"},
};
// clang-format on

}  // namespace

void RegisterGUIFunctions() {
  // Each row makes its own creator, so a new built-in needs its class and a row in kGuiRows,
  // nothing here.
  for (const TCommRow& row : kGuiRows) GUIFunctionTable.push_back(row.Make(row));
}

void AddGUIFunctions(TCreatorMap& creators) {
  // The map borrows the creators and does not own them, so parsers must be done with them before
  // the last FreeGuiFunctions deletes them.
  for (TFunctionCreatorBase* record : GUIFunctionTable)
    creators.insert_or_assign(record->Name, record);
}

void AddGUIFunctions(TParserBase* parser) { AddGUIFunctions(parser->Creators); }

void InitGuiFunctions() {
  InitDevices();
  // Only the first user fills the table; a second filling would add each creator twice.
  // InitDevices runs on every call, matched by FreeDevices in FreeGuiFunctions.
  if (GuiUsers++ != 0) return;
  RegisterGUIFunctions();
}

void FreeGuiFunctions() {
  // A surplus call does not push the count below zero. After two calls of InitGuiFunctions the
  // first free leaves the table alone and the second empties it.
  if (GuiUsers > 0 && --GuiUsers == 0) {
    for (TFunctionCreatorBase* record : GUIFunctionTable) delete record;
    GUIFunctionTable.clear();
  }
  // Last, the reverse of the start-up order.
  FreeDevices();
}

}  // namespace TolvoParser
