// The visual editor's boxes: one display item per node of a program tree, with its kind, its
// child boxes (one per argument slot of the node), the rectangles the last frame gave it and the
// texts measured for it. Items never own their nodes. Qt-free: the panel's widget reads these
// records and draws them through the canvas of Vislayout.h.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "interpreter/Atoms.h"
#include "visual/Doublematrix.h"

namespace TolvoParser {
class TFunction;
class TFunctionCreatorBase;
}  // namespace TolvoParser

namespace visual {

using TolvoParser::TParserAtom;

// A rectangle in the order left, right, top, bottom; every containment test is inclusive.
struct TRectF {
  float Left = 0.0f;
  float Right = 0.0f;
  float Top = 0.0f;
  float Bottom = 0.0f;

  float Width() const { return Right - Left; }
  float Height() const { return Bottom - Top; }
  bool Contains(double x, double y) const {
    return x >= Left && x <= Right && y >= Top && y <= Bottom;
  }
  bool operator==(const TRectF&) const = default;
};

struct TPointF {
  float X = 0.0f;
  float Y = 0.0f;
};

// The fonts of the panel; the Qt side maps each to a font of its own.
enum class TVisFont : uint8_t {
  Normal = 0,    // 12 DIP, regular
  Bold = 1,      // 12 DIP, bold: function names, output parameters
  Comment = 2,   // 12 DIP, thin, italic, condensed
  Operator = 3,  // 14 DIP, black: operator symbols
};

// One measured text: the 8-bit text as the nodes hold it, its font and the size it takes when it
// wraps at MaxWidth. Made once per text and font and shared by every item that shows it; Native
// is for the drawing side's own laid-out form of the text (made on first use, kept with it).
struct TMeasuredText {
  std::string Text;
  TVisFont Font = TVisFont::Normal;
  float MaxWidth = 0.0f;
  float MaxHeight = 0.0f;
  float Width = 0.0f;
  float Height = 0.0f;
  mutable std::shared_ptr<void> Native;
};
using TTextRef = std::shared_ptr<const TMeasuredText>;

// The kind of a box. The numbers are those the rest of the editor stores and compares.
enum TDisplayItemKind : uint32_t {
  dkFunction = 0,     // a built-in's call, nul and the sign node included
  dkDefine = 1,       // a user function's definition; one child, the body
  dkUserCall = 2,     // a user function's call
  dkOperator = 3,     // a binary operator or assignment
  dkVariable = 4,     // a scalar variable
  dkConstant = 5,     // a literal
  dkArray = 6,        // an array element or a whole array; one child, the index
  dkSequence = 7,     // a statement sequence; one child per statement
  dkTerm = 8,         // a simple subtree collapsed into its program text; no children
  dkPlaceholder = 9,  // an empty slot, no node
};
constexpr int kKindCount = 10;

// The label bar text of a kind ("Function", "Define", ...); "Nul" for any value out of range.
const char* KindLabel(uint32_t kind);

// The kind of a palette entry.
enum TPaletteKind : int32_t {
  pkFunction = 0,
  pkDefinition = 1,
  pkOperator = 3,
  pkVariable = 4,
  pkConstant = 5,
  pkArray = 6,
  pkSequence = 7,
  pkNul = 8,
  pkTerm = 9,
};

// The record a palette entry carries: the built-in's creator for pkFunction, the operator's code
// character for pkOperator, nothing for the others.
struct TVisCreator {
  TPaletteKind Kind = pkFunction;
  TolvoParser::TFunctionCreatorBase* Creator = nullptr;
  char Code = 0;
};

struct TDisplayItem {
  TDisplayItem() = default;
  ~TDisplayItem() = default;
  TDisplayItem(const TDisplayItem&) = delete;
  TDisplayItem& operator=(const TDisplayItem&) = delete;

  TDisplayItemKind Kind = dkPlaceholder;
  TParserAtom* Atom = nullptr;  // not owned
  uint32_t ChildCount = 0;
  uint32_t CommentsBefore = 0;
  uint32_t CommentsAfter = 0;
  bool LaidOut = false;
  bool Simple = false;
  TRectF Rect;
  TRectF MenuRect;
  std::vector<TRectF> Markers;             // a sequence's markers, in drawing order
  std::vector<TTextRef> LabelLayouts;      // the box's own texts (name, parameters, value)
  std::unique_ptr<TDisplayItem[]> Children;  // ChildCount records; children are known by address
  std::vector<TTextRef> CommentLayouts;    // the comments before, then those after
  float LabelTop = 0.0f;      // layout scratch: the label bar's top while the content is laid out
  float CommentWidth = 0.0f;  // layout scratch: the widest comment line before the content

  int MarkerCount() const { return static_cast<int>(Markers.size()); }
  std::span<TDisplayItem> Kids() { return {Children.get(), ChildCount}; }
  std::span<const TDisplayItem> Kids() const { return {Children.get(), ChildCount}; }
  bool IsPlaceholder() const { return Kind == dkPlaceholder; }

  // Frees children, texts and markers and makes the item an empty placeholder; Atom stays, so
  // the tree can be built again from it.
  void Clear();
  // count empty placeholder children, replacing any there were.
  void MakeChildren(uint32_t count);
  // Hands the whole record to destination (which must hold nothing) and leaves this item an
  // empty placeholder without a node.
  void MoveTo(TDisplayItem& destination);
  // May candidate be placed into argument slot index of this item's node.
  bool AcceptsChild(const TDisplayItem& candidate, uint32_t index) const;
  // Turns the outermost simple subtrees that have children into dkTerm items.
  void CollapseSimpleTerms();
  // Names of the definitions in the subtree; true when there is one.
  bool CollectDefinedNames(std::set<std::string>& names) const;
  // Names of the user functions called in the subtree.
  void CollectCalledNames(std::set<std::string>& names) const;
};

// 'a' takes only arrays, 'v' arrays and variables, any other letter anything.
bool ArgKindAccepts(char kind, const TDisplayItem& candidate);

// The creator that describes a function node's arguments: a user call's is read through its
// definition (a call keeps a copy of the pointer that goes stale when the definition is redone).
TolvoParser::TFunctionCreatorBase* CreatorOf(TolvoParser::TFunction* node);
// The argument kinds text of a function node (a built-in's, a user function's or an operator's);
// null when there is none.
const char* ArgKindsOf(TolvoParser::TFunction* node);

// A valid name made of text: characters outside [0-9A-Za-z$._] become '_', and so does a
// leading '.' or digit. An empty text gives an empty result, which callers take as "leave the
// name as it is".
std::string MakeIdentifier(const std::string& text);
// One letter a..z in turn for new variable and array boxes, shared by every page; wraps after z.
std::string NextDefaultName();
// The letter the last NextDefaultName gave (a palette drop reuses its preview's name).
std::string LastDefaultName();

double VectorLength(TPointD p);
TRectF OffsetRectF(const TRectF& rect, TPointD by);

// The item that holds sought in its Children (slot receives the index), top itself when it is
// sought (slot untouched), or null when sought is not in top's tree.
TDisplayItem* FindParentItem(const TDisplayItem* sought, TDisplayItem* top, uint32_t* slot = nullptr);
// Every item of top's tree (top included).
void CollectItems(TDisplayItem* top, std::unordered_set<const TDisplayItem*>& items);
// The first item in pre-order whose node is atom.
TDisplayItem* FindItemByAtom(TDisplayItem* top, const TParserAtom* atom);
// False for a null item or an empty placeholder; else whether every child is complete.
bool IsComplete(const TDisplayItem* item);

}  // namespace visual
