/*
 * Edits the atoms behind the structure panel's display items. EditItem picks the dialog by the
 * item's kind, Ask runs it with DialogOpen set and drops the answer if the panel has become
 * read-only, and the edit then changes the atom and clears the item's cached layouts. Name,
 * constant and term edits end in Confirmed, which commits, so nothing may touch the item after it.
 * A changed definition also has its calls rebuilt throughout the panel's trees.
 */
#include "visual/Editmodel.h"

#include <algorithm>

#include "interpreter/Operands.h"
#include "interpreter/Parser.h"
#include "interpreter/Userfunc.h"
#include "visual/Vissource.h"

namespace visual {

using namespace TolvoParser;

namespace {

constexpr const char* kNewComment = "New Comment";

// A reference to the node's own pointer, so that a caller can create the list or set it to null in
// place.
std::vector<std::string>*& CommentList(TParserAtom* node, bool after) {
  return after ? node->CommentsAfter : node->CommentsBefore;
}

uint32_t CommentCount(const std::vector<std::string>* list) {
  return list != nullptr ? static_cast<uint32_t>(list->size()) : 0;
}

}  // namespace

TEditModel::TEditModel(TVisStructure& panel, TVisDialogs& dialogs)
    : Panel(panel), Dialogs(dialogs) {
  Panel.Edits = this;
}

bool TEditModel::Ask(const std::function<bool()>& dialog) {
  // Set here as well as in EditItem, because the comment edits call Ask without passing through
  // it.
  Panel.DialogOpen = true;
  const bool confirmed = dialog();
  Panel.DialogOpen = false;
  // A run that began while the dialog was open takes the page's text as it was: an answer given
  // now would reach the structure only.
  return confirmed && !Panel.ReadOnly;
}

void TEditModel::Confirmed(TDisplayItem& item) {
  item.LabelLayouts.clear();
  item.LaidOut = false;
  Panel.Host.Invalidate();
  // The commit's parse rebuilds the root tree: item may be gone afterwards.
  Panel.Commit();
}

// ---- Edits ----

void TEditModel::EditItem(TDisplayItem& item, TPointD at) {
  // DialogOpen ends with the edit, also when the drop whose edit this is set it.
  if (Panel.ReadOnly) {
    Panel.DialogOpen = false;
    return;
  }
  Panel.DialogOpen = true;
  switch (item.Kind) {
    case dkDefine:
      EditDefinition(item, at);
      break;
    case dkVariable:
      EditVarName(item, at);
      break;
    case dkConstant:
      EditConstValue(item, at);
      break;
    case dkArray:
      EditArrayName(item, at);
      break;
    case dkTerm:
      EditTerm(item, at);
      break;
    default:
      // Nothing to ask for this kind: the flag is cleared before the commit, as Ask does for the
      // other kinds.
      Panel.DialogOpen = false;
      Panel.Commit();
      break;
  }
  Panel.DialogOpen = false;
}

// A variable's or an array's name: an empty identifier leaves it as it is.
template <class Node>
void TEditModel::EditName(TDisplayItem& item, TPointD at) {
  auto* node = dynamic_cast<Node*>(item.Atom);
  if (node == nullptr) return;
  std::string typed = node->Name;
  if (!Ask([&] { return Dialogs.AskName({at.X, at.Y, TDialogAnchor::Centred}, typed); })) return;
  if (!TakeIdentifier(typed, node->Name)) return;
  Confirmed(item);
}

void TEditModel::EditVarName(TDisplayItem& item, TPointD at) { EditName<TOperand>(item, at); }

void TEditModel::EditArrayName(TDisplayItem& item, TPointD at) { EditName<TOpArray>(item, at); }

void TEditModel::EditConstValue(TDisplayItem& item, TPointD at) {
  auto* node = dynamic_cast<TConstOperand*>(item.Atom);
  if (node == nullptr) return;
  TConstFields fields{node->Kind, node->GetText(), node->Value};
  if (!Ask([&] { return Dialogs.AskConstValue({at.X, at.Y, TDialogAnchor::Centred}, fields); })) {
    return;
  }
  // The confirmed type decides, not the node's former kind, so a number can become a string and
  // the reverse.
  if (fields.Type == ctString) {
    node->SetStringValue(fields.Text);
  } else {
    node->SetValue(fields.Value, fields.Type);
  }
  Confirmed(item);
}

void TEditModel::EditTerm(TDisplayItem& item, TPointD at) {
  TParser* page = Panel.Source != nullptr ? Panel.Source->PageParser : nullptr;
  if (item.Atom == nullptr || page == nullptr) return;
  std::string text;
  item.Atom->CodeText(text, 0, -1);
  if (!Ask([&] { return Dialogs.AskTerm({at.X, at.Y, TDialogAnchor::Centred}, *page, text); })) {
    return;
  }
  // The dialog returns text only, so it is parsed again here; if that fails the old tree stays.
  TOwnedAtom root = ParseTerm(*page, text);
  if (root == nullptr) return;
  TParserAtom* old = item.Atom;
  item.Atom = root.release();
  Panel.AttachAtom(item);
  // Deleted only once item.Atom points at the new tree, so the item never refers to a freed atom.
  delete old;
  Confirmed(item);
}

void TEditModel::EditDefinition(TDisplayItem& item, TPointD at) {
  auto* def = dynamic_cast<TFunctionDef*>(item.Atom);
  if (def == nullptr) return;
  // The form edits a copy: a run that began while it was open may be evaluating the definition.
  TDefinitionDraft draft = DraftOf(*def);
  if (!Ask([&] { return Dialogs.AskDefinition({at.X, at.Y, TDialogAnchor::Centred}, draft); })) {
    return;
  }
  // Taken before ApplyDefinition, which deletes dropped parameters; RecreateCalls needs the kinds
  // the old arguments were made for.
  std::vector<int> oldKinds;
  for (TVarEntryBase* param : def->Params) oldKinds.push_back(param->Kind());
  ApplyDefinition(draft, *def);
  item.LabelLayouts.clear();
  item.LaidOut = false;
  if (Panel.RootItem != nullptr) RecreateCalls(def, oldKinds, *Panel.RootItem);
  for (TDisplayItem* top : Panel.Unconnected) RecreateCalls(def, oldKinds, *top);
  Panel.Host.Invalidate();
  Panel.Commit();
}

// Replaces calls of def under item by ones with the new parameter count, keeping arguments by
// position. When two parameters become three and the kinds stay, arguments 0 and 1 move over and
// place 2 keeps what AllocateArgs gave it.
void TEditModel::RecreateCalls(TFunctionDef* def, const std::vector<int>& oldKinds,
                               TDisplayItem& item) {
  auto* call = dynamic_cast<TFunctionCall*>(item.Atom);
  if (item.Kind == dkUserCall && call != nullptr && call->Definition == def) {
    auto* fresh = new TFunctionCall(def);
    fresh->AllocateArgs();
    const uint32_t params = static_cast<uint32_t>(def->Params.size());
    const uint32_t kept = std::min<uint32_t>(params, static_cast<uint32_t>(oldKinds.size()));
    std::vector<bool> moved(params, false);
    auto param = def->Params.begin();
    for (uint32_t i = 0; i < kept; ++i, ++param) {
      const bool nowArray = (*param)->Kind() == VarArray;
      // An argument made for a non-array parameter does not fit an array's place, so the fresh
      // call keeps its own there.
      if (nowArray && oldKinds[i] != VarArray) continue;
      if (static_cast<int>(i) >= call->Count || i >= item.ChildCount) continue;
      fresh->Args[i] = call->Args[i];
      // Cleared so that deleting the old call below does not reach an argument the new one holds.
      call->Args[i] = nullptr;
      moved[i] = true;
    }
    // The call's own comments go with it to the new call.
    std::swap(fresh->CommentsBefore, call->CommentsBefore);
    std::swap(fresh->CommentsAfter, call->CommentsAfter);
    // Every old child record goes away (the moved ones change address).
    for (TDisplayItem& child : item.Kids()) Panel.ForgetReferencesInto(&child);
    item.Atom = fresh;
    Panel.AttachAtom(item);
    delete call;
    // The old records live on in this local until the moved ones have been taken into the new
    // array; the rest go when the block ends.
    std::unique_ptr<TDisplayItem[]> old = std::move(item.Children);
    item.ChildCount = 0;
    item.MakeChildren(params);
    for (uint32_t i = 0; i < params; ++i) {
      if (moved[i]) old[i].MoveTo(item.Children[i]);
    }
    item.LabelLayouts.clear();
    item.LaidOut = false;
  }
  // Runs after the rebuild, over the new children, so a call inside another call's argument is
  // rebuilt too, as in f(f(1)).
  for (TDisplayItem& child : item.Kids()) RecreateCalls(def, oldKinds, child);
}

void TEditModel::AddComment(TDisplayItem& item, bool after) {
  if (item.Atom == nullptr) return;
  std::string text;
  // AskComment reports no cancel, so the lambda confirms and Ask fails only when the panel has
  // turned read-only.
  if (!Ask([&] {
        text = Dialogs.AskComment({0.0, 0.0, TDialogAnchor::AtCursor}, kNewComment);
        return true;
      })) {
    return;
  }
  // A comment that would not read back (the dialog refuses it unless closed otherwise) is dropped.
  if (text.empty() || CheckComment(text)) return;
  std::vector<std::string>*& list = CommentList(item.Atom, after);
  if (list == nullptr) list = new std::vector<std::string>;
  list->push_back(text);
  item.CommentLayouts.clear();
  Panel.Commit();
  Panel.Host.Invalidate();
}

void TEditModel::EditCommentLine(TDisplayItem& item, bool after, int line, TPointD at) {
  if (item.Atom == nullptr) return;
  std::vector<std::string>*& list = CommentList(item.Atom, after);
  if (list == nullptr || line < 0 || line >= static_cast<int>(list->size())) return;
  std::string text;
  if (!Ask([&] {
        text = Dialogs.AskComment({at.X, at.Y, TDialogAnchor::CentredAbove}, (*list)[line]);
        return true;
      })) {
    return;
  }
  // An empty text deletes the line, and the last line takes the list with it: null, not an empty
  // list, is left for no comments.
  if (text.empty()) {
    list->erase(list->begin() + line);
    if (list->empty()) {
      delete list;
      list = nullptr;
    }
  } else if (!CheckComment(text)) {
    (*list)[line] = text;
  }
  item.CommentsBefore = CommentCount(item.Atom->CommentsBefore);
  item.CommentsAfter = CommentCount(item.Atom->CommentsAfter);
  item.CommentLayouts.clear();
}

}  // namespace visual
