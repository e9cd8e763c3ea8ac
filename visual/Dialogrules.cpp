/*
 * Turns what a user typed into literals, comments, terms, names and function definitions, or
 * refuses it. The constant functions share TConstFields, which keeps text and value side by side
 * so that a change of type can reread the one and show the other. A definition passes through
 * three steps: DraftOf copies it, TDefinitionEdit changes the copy as the user works, and
 * ApplyDefinition writes the result back, using each parameter's From to find the entry it began
 * as.
 */
#include "visual/Dialogrules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "interpreter/Parser.h"
#include "interpreter/Userfunc.h"
#include "platform/Convert.h"
#include "visual/Visitems.h"

namespace visual {

using namespace TolvoParser;

// ---- Constant value ----

std::string ShowValue(const TConstFields& fields) {
  switch (fields.Type) {
    case ctDecimal:
      return platform::NumberToText17(fields.Value);
    case ctBinary:
      return platform::BinaryText(static_cast<uint32_t>(platform::DoubleToInt32(fields.Value)));
    // Hexadecimal shows the whole 64-bit truncation (-1 as sixteen F digits), binary 32 bits.
    case ctHex:
      return platform::HexText(static_cast<uint64_t>(platform::DoubleToInt64(fields.Value)));
    default:
      return fields.Text;
  }
}

// A string leaves Value alone, and so does text with no readable number, though Text is replaced
// in both cases. With Value 5, typing "abc" as a string and switching to decimal therefore shows 5
// again.
void ParseValue(TConstFields& fields, const std::string& edit) {
  fields.Text = edit;
  if (fields.Type == ctString) return;
  if (fields.Type == ctBinary) fields.Text.insert(0, "0b");
  if (fields.Type == ctHex) fields.Text.insert(0, "0x");
  TTextCursor s(fields.Text);
  TParserBase::SkipWhiteSpace(s);
  const bool negative = s.Peek() == '-';
  if (negative) s.Ignore();
  TOwnedAtom number(TParserBase::ScanNumber(s));
  if (number == nullptr) return;
  const double value = static_cast<TConstOperand*>(number.get())->Value;
  fields.Value = negative ? -value : value;
}

std::string ChangeConstType(TConstFields& fields, const std::string& edit, int type) {
  if (type == fields.Type) return edit;
  ParseValue(fields, edit);
  fields.Type = type;
  return ShowValue(fields);
}

// The apostrophe is checked before ParseValue, so a refusal leaves fields as they were. An
// unreadable number is not refused: the last Value stands.
TDialogRefusal ConfirmConstValue(TConstFields& fields, const std::string& edit) {
  if (fields.Type == ctString && edit.find('\'') != std::string::npos) return kStringRefused;
  ParseValue(fields, edit);
  return {};
}

// ---- Comment ----

TDialogRefusal CheckComment(const std::string& text) {
  if (text.find("/*") != std::string::npos || text.find("*/") != std::string::npos ||
      (!text.empty() && text.back() == '/')) {
    return kCommentRefused;
  }
  return {};
}

// ---- Term ----

void TAtomDeleter::operator()(TParserAtom* atom) const { delete atom; }

TOwnedAtom ParseTerm(TParser& pageParser, const std::string& text) {
  std::unique_ptr<TParserBase> instance(pageParser.NewInstance());
  auto* parser = dynamic_cast<TParser*>(instance.get());
  if (parser == nullptr) return nullptr;
  parser->SetText(text);
  if (!parser->ParseText(nullptr, nullptr) || parser->RootAtom == nullptr) return nullptr;
  // Ownership moves to root and the instance's pointer is cleared, so the tree outlives the parser
  // on success and is freed on the refusal below.
  TOwnedAtom root(parser->RootAtom);
  parser->SetRootAtom(nullptr);
  // Deleted while the temporary table still exists, so a definition leaves it first.
  if (!parser->FuncHandler->Functions.empty()) return nullptr;
  return root;
}

TDialogRefusal CheckTerm(TParser& pageParser, const std::string& text) {
  return ParseTerm(pageParser, text) != nullptr ? TDialogRefusal{} : kTermRefused;
}

// ---- Names ----

bool TakeIdentifier(const std::string& typed, std::string& name) {
  std::string identifier = MakeIdentifier(typed);
  if (identifier.empty()) return false;
  name = std::move(identifier);
  return true;
}

// ---- Function definition ----

TDefinitionDraft DraftOf(const TFunctionDef& def) {
  TDefinitionDraft draft{def.Name, {}};
  // From is the list's size before the push, hence the parameter's own index: 0 for the first, 1
  // for the second.
  for (const TVarEntryBase* param : def.Params) {
    draft.Params.push_back(
        {param->Name, param->Kind() == VarArray, static_cast<int>(draft.Params.size())});
  }
  return draft;
}

void ApplyDefinition(const TDefinitionDraft& draft, TFunctionDef& def) {
  if (draft.Name != def.Name) {
    // The table keyed by the old name would point at this definition after the next parse freed it.
    if (def.Owner != nullptr) {
      def.Owner->RenameFunction(&def, draft.Name);
    } else {
      def.Name = draft.Name;
    }
  }
  std::vector<TVarEntryBase*> old(def.Params.begin(), def.Params.end());
  def.Params.clear();
  for (const TDefinitionDraft::TParam& param : draft.Params) {
    TVarEntryBase* entry = nullptr;
    // Swapping leaves null in old, so what remains there was dropped. From a, b, c a draft with
    // From 0, 2, -1 keeps a and c, creates a third entry and deletes b.
    if (param.From >= 0 && param.From < static_cast<int>(old.size()) &&
        old[param.From] != nullptr) {
      std::swap(entry, old[param.From]);
      entry->Name = param.Name;
    } else if (param.Array) {
      entry = new TArrayEntry(param.Name);
    } else {
      entry = new TVarEntry(param.Name);
    }
    def.Params.push_back(entry);
  }
  for (TVarEntryBase* dropped : old) {
    if (dropped == nullptr) continue;
    // A bound body holds its parameters in its variable table, which would delete them again.
    def.Body->Vars.Entries.remove(dropped);
    delete dropped;
  }
  def.MakeCreator();
}

void TDefinitionEdit::Start(TDefinitionDraft draft) {
  Draft = std::move(draft);
  Changed = false;
  FuncOkEnabled = false;
  FillParams();
}

void TDefinitionEdit::FillParams() {
  Lines.clear();
  for (const TDefinitionDraft::TParam& param : Draft.Params) {
    Lines.push_back(param.Array ? param.Name + "[]" : param.Name);
  }
  Selected = Lines.empty() ? -1 : 0;
  UpdateParamEdit();
}

// Also the path for no selection: at -1 the test guards the index, and the edit box is empty and
// disabled.
void TDefinitionEdit::UpdateParamEdit() {
  ParamEnabled = ValidSelection();
  ParamName = ParamEnabled ? Draft.Params[Selected].Name : std::string();
  FuncOkEnabled = false;
  ParamOkEnabled = false;
}

void TDefinitionEdit::Select(int line) {
  Selected = line;
  UpdateParamEdit();
}

void TDefinitionEdit::FuncOk(const std::string& typed) {
  FuncOkEnabled = false;
  if (!TakeIdentifier(typed, Draft.Name)) return;
  Changed = true;
}

void TDefinitionEdit::ParamOk(const std::string& typed) {
  ParamOkEnabled = false;
  if (!ValidSelection()) return;
  std::string& param = Draft.Params[Selected].Name;
  std::string name = param;
  if (!TakeIdentifier(typed, name) || name == param) return;
  param = name;
  Changed = true;
  // FillParams selects the first line again, so the edited one is remembered and reselected.
  const int line = Selected;
  FillParams();
  Select(line);
}

void TDefinitionEdit::AddParam(const std::string& name, bool array) {
  Draft.Params.push_back({name, array, -1});
  Changed = true;
  FillParams();
  Select(static_cast<int>(Lines.size()) - 1);
}

void TDefinitionEdit::AddNumeric() { AddParam("VarName", false); }

void TDefinitionEdit::AddArray() { AddParam("ArrayName", true); }

void TDefinitionEdit::RemoveSelected() {
  if (!ValidSelection()) return;
  const int line = Selected;
  Draft.Params.erase(Draft.Params.begin() + line);
  Changed = true;
  FillParams();
  Select(std::min(line, static_cast<int>(Lines.size()) - 1));
}

}  // namespace visual
