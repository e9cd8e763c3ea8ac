/*
 * Runs an external command, measures elapsed time and names the temporary folder for scripts, each
 * result going out as a number or as text.
 */
#include "builtins/Sysfuncs.h"

#include "builtins/Argnodes.h"
#include "builtins/Basefuncs.h"
#include "builtins/Executor.h"
#include "platform/System.h"

namespace TolvoParser {

void TExecute::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  // A failed argument or a break must not start the command.
  if (RunStopped(info)) return;
  std::string output;
  const RunStatus status =
      RunCommand(SystemName(ArgValues[0].GetString()), ArgValues[1].GetString(), output);
  // Pipes that cannot be made start nothing either: that is no output, not an empty one.
  if (status == RunStatus::TooMuchOutput) {
    info->SetError("Execute: Output too large.");
  } else if (status != RunStatus::Ok) {
    info->SetError("Execute failed (maybe unknown command)");
    // Other failures drop the text, whereas too much output keeps what was gathered beside its
    // error.
    output.clear();
  }
  result->SetString(std::move(output));
}

double TCurTime::Calc() {
  // Unsigned subtraction stays right when the tick counter wraps once: 5 - 4294967290 gives 11.
  const uint32_t elapsed = platform::GetTickCount() - BuiltinStartTick;
  return static_cast<double>(elapsed);
}

void TGetTempPath::Evaluate(TCalcInfo*, TReturnValue* result) {
  result->SetString(platform::Utf8ToCp1252(platform::TempPath()));
}

}  // namespace TolvoParser
