// The structure panel's state and logic without Qt: the root item of the shown program, the
// unconnected items, the view matrix, hit testing, the mouse state machine (fed with plain event
// records in DIPs), the animations on an injected clock, and the write-back of edits as program
// text. The window does only what TVisHost asks for.
//
// Qt side (TVisPanel): implement TVisHost, TVisCanvas and TTextMeasurer; make one TVisStructure
// per panel; forward the client size (SetClientSize), paints (Render), mouse presses, moves,
// releases and wheel turns (MouseDown, MouseMove, MouseUp, ZoomAt; positions in DIPs, which Qt's
// logical pixels already are), the scroll bars' changes (SetScrollX/Y), "Delete Unconnected"
// (DeleteUnconnected) and "Simple Terms" (SetSimpleTerms). TVisHost::QueueCommit asks for
// Commit() once the current frame is finished; TVisHost::ShowContextMenu asks for the menu of
// ContextMenuEntries(), whose choice goes to RunMenuAction. TVisSource (Vissource.h) holds the
// page's parser copies and feeds SetProgram.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "visual/Doublematrix.h"
#include "visual/Editrequests.h"
#include "visual/Visitems.h"
#include "visual/Vislayout.h"

namespace TolvoParser {
class TGlobalFuncHandler;
class TParserBase;
class TFunctionDef;
}  // namespace TolvoParser

namespace visual {

class TVisSource;

// Where an item lies among the panel's trees.
enum TItemLocation : int {
  ilInUnconnected = 0,   // below the top of an unconnected tree
  ilInRoot = 1,          // below the root item
  ilUnconnectedTop = 2,  // itself a top-level unconnected item
  ilRoot = 3,            // the root item itself
  ilNowhere = 4,
};

// The part of the hovered box under the mouse.
enum THitPart : int {
  hpBody = 0,
  hpMenuBox = 1,
  hpCommentBefore = 2,
  hpCommentAfter = 3,
  hpFunctionName = 4,
  hpMarker = 5,
};

enum TMouseMode : int {
  mmIdle = 0,
  mmPressed = 1,   // left button held on a box, not yet moved 50 DIP
  mmDragging = 2,
};

enum TAnimationKind : int {
  akItem = 0,    // a box grows or shrinks, then the program is committed
  akScroll = 1,  // the view glides to a box
  akNone = 2,
};

enum class TMouseButton : uint8_t { None, Left, Right, Middle };

// One mouse event in DIPs relative to the panel. The Down flags are the buttons held after the
// event (a move reports them, a release no longer holds its own button).
struct TVisMouse {
  TMouseButton Button = TMouseButton::None;
  double X = 0.0;
  double Y = 0.0;
  bool Shift = false;
  bool LeftDown = false;
  bool RightDown = false;
  bool MiddleDown = false;
  bool DoubleClick = false;
};

struct TScrollBarState {
  bool Visible = false;
  int Maximum = 0;
  int PageSize = 0;
  int LargeChange = 0;
  int Position = 0;
};

enum class TMenuAction : uint8_t {
  Separator,
  EditName,
  EditValue,
  AddPlaceholderFront,
  AddFivePlaceholdersFront,
  AddPlaceholderEnd,
  AddFivePlaceholdersEnd,
  RemoveUnusedPlaceholders,
  AddCommentBefore,
  AddCommentAfter,
  Delete,
};

struct TMenuEntry {
  const char* Caption;  // "-" for a separator
  TMenuAction Action;
};

// What the window does for the panel.
class TVisHost {
 public:
  virtual ~TVisHost() = default;
  // Milliseconds of a monotonic clock (wrapping is fine: only differences are used).
  virtual uint32_t TickCount() = 0;
  // Ask for another frame.
  virtual void Invalidate() = 0;
  // Run TVisStructure::Commit after the frame being drawn.
  virtual void QueueCommit() = 0;
  // Replace the text of the panel's own page (8-bit program text); the page parses it at once and
  // refreshes the panel through TVisSource. A host ignores it while a run goes on.
  virtual void SetPanelText(const std::string& text) = 0;
  virtual void SetCaretPos(int position) = 0;
  virtual void ShowHelpFor(const std::string& name) = 0;
  // A message box with the caption "Internal Error" and the error icon.
  virtual void ShowInternalError(const std::string& message) = 0;
  // The red status line; shown exactly when text is not empty.
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void SetScrollBars(const TScrollBarState& horizontal, const TScrollBarState& vertical) = 0;
  // Pop up the menu of TVisStructure::ContextMenuEntries at a panel point (DIPs).
  virtual void ShowContextMenu(double x, double y) = 0;
};

inline constexpr const char* kHelpText =
    "Drag items on placeholder boxes to create programs.\nDrag items into and out of the "
    "structure,\nhold down shift key before dragging to copy elements,\ndrag on top of existing "
    "element to insert it,\nuse mouse wheel for zooming and right or middle button to move "
    "around.";
inline constexpr const char* kPlaceholderStatus =
    "Structure will not be saved, there are unused place holders!";
inline constexpr const char* kUnconnectedStatus = "Unconnected items will not be saved!";
inline constexpr double kDragThreshold = 50.0;  // DIPs a pressed box must move to be dragged
inline constexpr uint32_t kAnimationMs = 200;
inline constexpr float kBinWidth = 60.0f;
inline constexpr float kBinHeight = 58.0f;

class TVisStructure {
 public:
  TVisStructure(TVisHost& host, TTextMeasurer& measurer);
  ~TVisStructure();
  TVisStructure(const TVisStructure&) = delete;
  TVisStructure& operator=(const TVisStructure&) = delete;

  TVisHost& Host;
  TVisLayout Layout;
  TVisSource* Source = nullptr;    // the page's parser copies; set by TVisSource
  TEditRequests* Edits = nullptr;  // the edits that open dialogs; null until they exist

  // ---- Program and items ----
  std::unique_ptr<TDisplayItem> RootItem;
  std::list<TDisplayItem*> Unconnected;  // owned with their node trees, oldest first
  std::unique_ptr<TDisplayItem> PaletteItem;  // preview of a palette drag; its node is owned
  bool SimpleTerms = true;
  bool Complete = true;  // the root tree has no empty placeholder (as the status line last said)
  bool DialogOpen = false;
  bool UpdatingEditor = false;
  // A run goes on: the page's text is not rewritten then, so the structure takes no edit (drags,
  // drops, markers, the menu's entries, dialogs, deletions); zoom, pan, help and the caret stay.
  bool ReadOnly = false;
  std::string StatusText;

  // ---- View ----
  TDoubleMatrix View = TDoubleMatrix::Translation(10.0, 10.0);
  TDoubleMatrix InverseView;
  float Width = 1000.0f;  // client size in DIPs
  float Height = 1000.0f;
  float ExtentWidth = 0.0f;
  float ExtentHeight = 0.0f;
  bool SettingScrollBars = false;

  // ---- Interaction ----
  TDisplayItem* HoverItem = nullptr;
  TDisplayItem* InsertTarget = nullptr;
  TDisplayItem* DropTarget = nullptr;
  TDisplayItem* ContextItem = nullptr;
  std::vector<TDisplayItem*> DropTargets;  // placeholders the last frame drew outside a drag
  bool DropAllowed = false;
  bool OverBin = false;
  int HitPart = hpBody;
  int HitLine = 0;
  int HitMarker = 0;
  int MouseMode = mmIdle;
  bool Panning = false;
  TPointD MouseDownPos;
  TPointF PanStart;
  TRectF DragStartRect;
  TPointD DragOffset;

  // ---- Animations ----
  int AnimationKind = akNone;
  TDisplayItem* AnimItem = nullptr;
  TPointF AnimStartSize;
  TPointF ScrollFrom;
  TPointF ScrollTo;
  uint32_t AnimStartTick = 0;

  TolvoParser::TGlobalFuncHandler* GetFuncHandler() const;

  // Takes a new program tree (null keeps the last one; before the first an empty placeholder).
  void SetProgram(TParserAtom* root);
  void SetSimpleTerms(bool on);
  // Builds item's subtree from its Atom; the simple flag. Calls of functions the table no longer
  // knows are deleted and leave an empty slot.
  bool BuildItemTree(TDisplayItem& item);

  // ---- Frame ----
  void SetClientSize(float width, float height);
  void Render(TVisCanvas& canvas);
  void SetScrollX(float position);
  void SetScrollY(float position);
  TPointD WorldPoint(double x, double y) const { return InverseView.Map({x, y}); }

  // ---- Mouse ----
  void MouseDown(const TVisMouse& event);
  void MouseMove(const TVisMouse& event);
  void MouseUp(const TVisMouse& event);
  void ZoomAt(double x, double y, int delta);
  void Pan(double x, double y);
  bool HitTest(double x, double y);
  bool HitItem(TDisplayItem& item, TPointD world);
  void DragMove(double x, double y);
  bool FindDropTarget(TPointD world);
  bool FindInsertTarget(TDisplayItem& dragged, double x, double y);
  bool CanInsertInto(TDisplayItem& item, TDisplayItem& dragged, TPointD world);
  void InsertAbove(TDisplayItem* dragged);
  bool InBinCorner(double x, double y) const;

  // ---- Placing and writing back ----
  TItemLocation LocateItem(const TDisplayItem* item, TDisplayItem** parent = nullptr,
                           uint32_t* slot = nullptr);
  bool CanPlaceAt(const TDisplayItem& item, const TDisplayItem& target);
  TParserAtom* AttachAtom(TDisplayItem& item);
  TDisplayItem* DetachItem(TDisplayItem& item);
  void DropOnPlaceholder(TDisplayItem& target, TDisplayItem* dragged);
  void DeleteItem(TDisplayItem* item);
  bool RemoveUndefinedCalls(TDisplayItem& item, std::set<std::string>& names, bool& removed);
  void Commit();
  void UpdateStatus();
  void ScrollToAtom(TParserAtom* atom);
  void DeleteUnconnected();
  void ClearUnconnected();

  // ---- Menu and sequence slots ----
  std::vector<TMenuEntry> ContextMenuEntries(const TDisplayItem* item) const;
  void ShowContextMenu(TDisplayItem* item, double x, double y);
  void RunMenuAction(TMenuAction action);
  void AddPlaceholdersFront(TDisplayItem& sequence, int count);
  void AddPlaceholdersEnd(TDisplayItem& sequence, int count);
  void InsertPlaceholder(TDisplayItem& sequence, uint32_t index);
  void RemovePlaceholder(TDisplayItem& sequence, uint32_t index);
  void RemoveUnusedPlaceholders(TDisplayItem& sequence);
  void MarkerAction(TDisplayItem& sequence, int marker);
  void HandleDoubleClick(TDisplayItem* item, TPointD at);

  // Starts the growing (or shrinking) of item's box from a size; the commit follows its end.
  void StartItemAnimation(TDisplayItem* item, TPointF fromSize);
  // The dragged item of this frame: the palette preview, or the box being dragged.
  TDisplayItem* DraggedItem() const;
  // Forgets every pointer into the root tree (before it is rebuilt).
  void DropRootReferences();
  // Forgets every pointer into the tree of top (before it is deleted).
  void ForgetReferencesInto(TDisplayItem* top);
  // Shows an empty program (its root node is gone).
  void ResetRoot();
  uint32_t Elapsed() const { return Host.TickCount() - AnimStartTick; }

 private:
  bool BuildItem(TDisplayItem& item, TParserAtom* parentNode, uint32_t slot);
  // The root tree was rebuilt from a text: the status line anew and a frame.
  void StructureChanged();
  int PartAt(TDisplayItem& item, TPointD world);
  void DrawTooltip(TVisCanvas& canvas);
  void UpdateScrollBars();
  bool InsertCandidate(TDisplayItem& item, TDisplayItem* parent, uint32_t slot,
                       TDisplayItem& dragged, TPointD world);
  bool RemoveCallsOf(TDisplayItem& item, std::set<const TolvoParser::TFunctionDef*>& defs,
                     bool& removed);
  void ChangeSlots(TDisplayItem& sequence, const std::vector<int>& order);
  void ForgetReferences(const std::unordered_set<const TDisplayItem*>& items);
  bool StartDrag(bool copy);
  TPointD LastMouse;
};

}  // namespace visual
