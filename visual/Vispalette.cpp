// Boxes from the palette: the preview of a palette drag and the box of its drop (TEditModel).
#include <list>

#include "interpreter/Operands.h"
#include "interpreter/Operators.h"
#include "interpreter/Parser.h"
#include "interpreter/Sequence.h"
#include "interpreter/Userfunc.h"
#include "visual/Editmodel.h"
#include "visual/Vissource.h"

namespace visual {

using namespace TolvoParser;

namespace {

// A function node with every argument slot empty.
TParserAtom* WithEmptySlots(TFunction* node) {
  if (node != nullptr) node->AllocateArgs();
  return node;
}

// The node of a palette entry; null when it makes none.
TParserAtom* NodeOf(const TVisCreator& entry, bool forDrop, TVisStructure& panel) {
  switch (entry.Kind) {
    case pkFunction:
      return entry.Creator != nullptr ? WithEmptySlots(entry.Creator->Create()) : nullptr;
    case pkOperator:
      return WithEmptySlots(CreateOperator(entry.Code));
    case pkDefinition: {
      TVisSource* source = panel.Source;
      TParser* parser = source == nullptr          ? nullptr
                        : source->PageParser != nullptr ? source->PageParser
                                                        : source->PageCopy;
      if (parser == nullptr) return nullptr;
      // Entered into no table until the program text is parsed again.
      auto* def = new TFunctionDef("NewFunc", parser, panel.GetFuncHandler());
      def->MakeCreator();
      return def;
    }
    case pkVariable:
      return new TOperand(forDrop ? LastDefaultName() : NextDefaultName());
    case pkArray:
      return new TOpArray(forDrop ? LastDefaultName() : NextDefaultName());
    case pkConstant:
      return new TConstOperand(0.0, TConstOperand::kDecimal);
    case pkSequence: {
      auto* sequence = new TNewSep;
      sequence->SetArgs(std::list<TParserAtom*>{nullptr, nullptr});
      return sequence;
    }
    case pkNul:
    case pkTerm:
      return NulCreator != nullptr ? WithEmptySlots(NulCreator->Create()) : nullptr;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<TDisplayItem> TEditModel::CreateItemFromPalette(const TPaletteEntry& entry,
                                                                bool forDrop) {
  TParserAtom* node = nullptr;
  if (entry.Entry.has_value()) {
    node = NodeOf(*entry.Entry, forDrop, Panel);
  } else if (TGlobalFuncHandler* table = Panel.GetFuncHandler()) {
    if (TFunctionDef* def = table->FindUserFunction(entry.UserFunction)) {
      node = WithEmptySlots(new TFunctionCall(def));
    }
  }
  if (node == nullptr) return nullptr;
  auto item = std::make_unique<TDisplayItem>();
  item->Atom = node;
  if (entry.Entry.has_value() && entry.Entry->Kind == pkTerm) {
    // Built as a tree it would be a function box.
    item->Kind = dkTerm;
  } else {
    Panel.BuildItemTree(*item);
  }
  TRectF r;
  Panel.Layout.DrawItem(*item, r, true, false, true);
  return item;
}

void TEditModel::PlaceAt(TDisplayItem& item, TPointD world) {
  const float width = item.Rect.Width(), height = item.Rect.Height();
  item.Rect.Right = static_cast<float>(world.X);
  item.Rect.Left = item.Rect.Right - width;
  item.Rect.Bottom = static_cast<float>(world.Y);
  item.Rect.Top = item.Rect.Bottom - height;
}

void TEditModel::RemovePreview() {
  if (Panel.PaletteItem != nullptr) {
    Panel.ForgetReferencesInto(Panel.PaletteItem.get());
    delete Panel.PaletteItem->Atom;
    Panel.PaletteItem.reset();
  }
  Panel.InsertTarget = nullptr;
  Panel.DropTarget = nullptr;
}

bool TEditModel::PanelDragOver(const TPaletteEntry& entry, double x, double y, TDragState state) {
  // Refused without a preview while a run goes on; a leave still removes one made before.
  if (Panel.ReadOnly && state != TDragState::Leave) {
    RemovePreview();
    Panel.Host.Invalidate();
    return false;
  }
  const TPointD w = Panel.WorldPoint(x, y);
  bool accept = true;
  switch (state) {
    case TDragState::Enter:
      Panel.HoverItem = nullptr;
      RemovePreview();
      Panel.PaletteItem = CreateItemFromPalette(entry, false);
      if (Panel.PaletteItem != nullptr) {
        PlaceAt(*Panel.PaletteItem, w);
      } else {
        accept = false;
      }
      break;
    case TDragState::Leave:
      RemovePreview();
      break;
    case TDragState::Move:
      if (TDisplayItem* preview = Panel.PaletteItem.get()) {
        PlaceAt(*preview, w);
        Panel.InsertTarget = nullptr;
        if (Panel.FindDropTarget(w)) {
          Panel.DropAllowed = Panel.CanPlaceAt(*preview, *Panel.DropTarget);
        } else {
          Panel.FindInsertTarget(*preview, x, y);
        }
      } else {
        accept = false;
      }
      break;
  }
  Panel.Host.Invalidate();
  return accept;
}

TDisplayItem* TEditModel::PanelDragDrop(const TPaletteEntry& entry, double x, double y) {
  // No leave follows a drop: the preview goes here.
  RemovePreview();
  std::unique_ptr<TDisplayItem> item =
      Panel.ReadOnly ? nullptr : CreateItemFromPalette(entry, true);
  if (item == nullptr) {
    Panel.Host.Invalidate();
    return nullptr;
  }
  Panel.FindInsertTarget(*item, x, y);
  const TPointD w = Panel.WorldPoint(x, y);
  PlaceAt(*item, w);
  TDisplayItem* edited = nullptr;
  if (Panel.FindDropTarget(w) && Panel.CanPlaceAt(*item, *Panel.DropTarget)) {
    edited = Panel.DropTarget;
    Panel.DropTarget = nullptr;
    Panel.InsertTarget = nullptr;
    // From here until its edit ends: the drop animation's commit must not write the text before.
    Panel.DialogOpen = true;
    Panel.DropOnPlaceholder(*edited, item.release());
  } else if (Panel.InsertTarget != nullptr) {
    Panel.InsertAbove(item.release());
  } else {
    Panel.Unconnected.push_back(item.release());
  }
  Panel.DropTarget = nullptr;
  Panel.Host.Invalidate();
  Panel.UpdateStatus();
  return edited;
}

void TEditModel::EditDropped(TDisplayItem* item, TPointD at) {
  // The tree may have been rebuilt since the drop.
  if (item == nullptr || Panel.LocateItem(item) == ilNowhere || item->Atom == nullptr) {
    Panel.DialogOpen = false;
    return;
  }
  EditItem(*item, at);
  // A run that began before the drop's edit ended: the drop is taken back, so that the structure
  // again matches the page's text (the slot is empty again).
  if (Panel.ReadOnly && Panel.LocateItem(item) != ilNowhere) {
    if (TDisplayItem* detached = Panel.DetachItem(*item)) Panel.DeleteItem(detached);
    Panel.Host.Invalidate();
  }
}

}  // namespace visual
