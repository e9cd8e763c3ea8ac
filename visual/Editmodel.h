// The structure panel's edits that go through a dialog, without Qt: names, values, terms,
// definitions (with the calls they re-create) and comments, and the boxes that come from the
// palette: the preview while a palette drag is over the panel and the box of the drop. The panel
// reaches the edits through TEditRequests (Editrequests.h); the dialogs are a TVisDialogs (Qt
// forms, or a test's answers).
//
// Qt side (TEditBridge, Editbridge.h): the palette's QDrag carries a TPaletteEntry; the panel's
// drag events go to PanelDragOver (enter, move, leave) and PanelDragDrop. Qt sends no leave after
// a drop: the drop removes the preview itself. The edit a drop asks for runs through EditDropped
// once the drop event has returned.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "visual/Dialogrules.h"
#include "visual/Editrequests.h"
#include "visual/Visstructure.h"

namespace visual {

// What a palette drag carries: an entry of the palette, or, without one, the name of a user
// function (the "User-Functions" group).
struct TPaletteEntry {
  std::optional<TVisCreator> Entry;
  std::string UserFunction;
};

enum class TDragState : int { Enter = 0, Leave = 1, Move = 2 };

class TEditModel : public TEditRequests {
 public:
  // Becomes the panel's edits; whoever owns it sets Panel.Edits back when the panel outlives it.
  TEditModel(TVisStructure& panel, TVisDialogs& dialogs);
  TEditModel(const TEditModel&) = delete;
  TEditModel& operator=(const TEditModel&) = delete;

  TVisStructure& Panel;
  TVisDialogs& Dialogs;

  // ---- Edits (points are the panel's, in DIPs) ----
  // The dialog of the item's kind; a box without one commits at once.
  void EditItem(TDisplayItem& item, TPointD at) override;
  void EditCommentLine(TDisplayItem& item, bool after, int line, TPointD at) override;
  void AddComment(TDisplayItem& item, bool after) override;
  void EditVarName(TDisplayItem& item, TPointD at);
  void EditArrayName(TDisplayItem& item, TPointD at);
  void EditConstValue(TDisplayItem& item, TPointD at);
  void EditTerm(TDisplayItem& item, TPointD at);
  void EditDefinition(TDisplayItem& item, TPointD at);
  // Makes every call of def in item's tree anew for its current name and parameters: arguments
  // stay by position (an array parameter that was numeric drops its argument), the call's
  // comments pass to the new call. oldKinds: the parameters' TVarKind before the edit.
  void RecreateCalls(TolvoParser::TFunctionDef* def, const std::vector<int>& oldKinds,
                     TDisplayItem& item);

  // ---- Palette ----
  // A new unconnected item with its new node, measured (Rect at the origin), or null for a user
  // function the editor's table no longer knows. The caller owns item and node. The preview
  // (forDrop false) takes the next default letter; the drop reuses it.
  std::unique_ptr<TDisplayItem> CreateItemFromPalette(const TPaletteEntry& entry, bool forDrop);
  // A palette drag over the panel at (x, y); false refuses it.
  bool PanelDragOver(const TPaletteEntry& entry, double x, double y, TDragState state);
  // The drop: into an accepting placeholder, above a box, or unconnected. When it went into a
  // placeholder the result is that item, whose edit is due (DialogOpen stays set until
  // EditDropped); else null.
  TDisplayItem* PanelDragDrop(const TPaletteEntry& entry, double x, double y);
  void EditDropped(TDisplayItem* item, TPointD at);

 private:
  // A dialog of an edit was confirmed: the box is measured again and the program written.
  void Confirmed(TDisplayItem& item);
  // Runs a dialog with DialogOpen set; whether it was confirmed.
  bool Ask(const std::function<bool()>& dialog);
  template <class Node>
  void EditName(TDisplayItem& item, TPointD at);
  void RemovePreview();
  void PlaceAt(TDisplayItem& item, TPointD world);
};

}  // namespace visual
