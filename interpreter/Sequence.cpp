/*
 * Runs a sequence's statements in order, the last one's value being the result, and writes the
 * sequence back as program text, which WriteCode sets on lines of its own.
 */
#include "interpreter/Sequence.h"

namespace TolvoParser {

void TNewSep::Evaluate(TCalcInfo* info, TReturnValue* result) {
  for (int i = 0; i < Count; ++i) {
    // Each statement starts from 0, so no value carries over from the one before.
    result->SetNumber(0);
    EvaluateAtom(Args[i], info, result);
    if (info->Error) return;
    // Tested after the last statement too, so a break requested during it is still reported.
    if (info->BreakRequested.load(std::memory_order_relaxed)) {
      info->ReportBreak("Breaked");
      return;
    }
  }
}

void TNewSep::CodeText(std::string& text, int indent, int contextPriority) {
  const bool bracketed = contextPriority > 0 || HasComments();
  const int level = bracketed ? indent + 1 : indent;
  // Built by appending: GCC 12 warns falsely about "literal" + string here.
  std::string out;
  if (bracketed) {
    out += "(\n";
    out += IndentText(level);
  }
  std::string statement;
  for (int i = 0; i < Count; ++i) {
    if (i > 0) {
      out += ",\n";
      out += IndentText(level);
    }
    // A null slot writes nothing, but its comma stays.
    if (Args[i] != nullptr) {
      Args[i]->WriteCode(statement, level, 0);
      out += statement;
    }
  }
  if (bracketed) {
    out += '\n';
    out += IndentText(indent);
    out += ')';
  }
  text = std::move(out);
  WriteComments(text, indent);
}

// With indent 0 and contextPriority 1, brackets stand at level 1, statements at level 2, and
// following text resumes at level 0.
void TNewSep::WriteCode(std::string& text, int indent, int contextPriority) {
  std::string body;
  CodeText(body, indent + 1, contextPriority);
  text = '\n';
  text += IndentText(indent + 1);
  text += body;
  text += '\n';
  text += IndentText(indent);
}

TParserAtom* TNewSep::Clone(TGlobalFuncHandler* functions) {
  auto* copy = new TNewSep();
  copy->Count = Count;
  return CloneArgsInto(copy, functions);
}

}  // namespace TolvoParser
