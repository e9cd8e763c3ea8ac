// Layout and drawing of the visual editor's boxes over two small interfaces: a canvas that draws
// rectangles, lines, texts and pictures, and a measurer that gives a text's size. One pass lays a
// box out and (unless measuring only) draws it, storing Rect, MenuRect, Markers and LaidOut in
// the items, where hit testing finds them. Qt-free: the Qt panel implements TVisCanvas on a
// QPainter and TTextMeasurer with Qt's font metrics; tests use a recording canvas with fixed
// metrics.
//
// Qt side: the panel's paintEvent makes its canvas and calls TVisStructure::Render (Visstructure.h),
// which sets the transforms and calls TVisLayout for every tree. Texts reach the canvas as
// TMeasuredText records; each is measured once per text, font and wrap width and shared by every
// box that shows it, so the measurer may keep its laid-out form in TMeasuredText::Native.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <span>
#include <string>
#include <tuple>

#include "visual/Doublematrix.h"
#include "visual/Visitems.h"

namespace visual {

class TVisStructure;

// The brushes of the panel. Black is the ordinary text and thin outline colour.
enum class TVisColor : uint8_t {
  Black,
  ConstKind,     // 0, 128, 0
  OperatorKind,  // 128, 128, 128
  FunctionKind,  // 0, 0, 255
  HelpText,      // 211, 211, 211
  Frame,         // 128, 80, 80: outlines, empty placeholders
  VarKind,       // 160, 0, 0
  White,
  ArrayKind,     // 192, 0, 0
  DefineKind,    // 165, 42, 42
  Shadow,        // 160, 160, 160
  SequenceKind,  // 32, 32, 32
  Hover,         // 0, 0, 255
  Comment,       // 0, 128, 0
  Alert,         // 255, 0, 0
  Highlight,     // 224, 224, 255
};
// 0xRRGGBB of a colour.
uint32_t ColorRgb(TVisColor color);
// The label bar colour of a kind.
TVisColor KindColor(uint32_t kind);

enum class TVisPicture : uint8_t { ClosedBin, OpenBin, StartHere };

struct TTextSize {
  float Width = 0.0f;
  float Height = 0.0f;
};

class TTextMeasurer {
 public:
  virtual ~TTextMeasurer() = default;
  // The size of an 8-bit text in a font, wrapped at maxWidth and cut at maxHeight (DIPs). Never
  // called with an empty text: an empty one is measured as a single blank.
  virtual TTextSize Measure(const std::string& text, TVisFont font, float maxWidth,
                            float maxHeight) = 0;
};

// What the panel draws with. Coordinates are world units under the transform last set (DIPs
// under the identity). Strokes are centred on the outline as usual.
class TVisCanvas {
 public:
  virtual ~TVisCanvas() = default;
  virtual void Clear() = 0;  // the whole area white
  virtual void SetTransform(const TDoubleMatrix& worldToDip) = 0;
  virtual void FillRect(const TRectF& rect, TVisColor color) = 0;
  virtual void DrawRect(const TRectF& rect, TVisColor color, float width) = 0;
  // dashed: 2 on, 2 off in stroke widths, round dash caps.
  virtual void DrawLine(float x1, float y1, float x2, float y2, TVisColor color, float width,
                        bool dashed) = 0;
  // A closed outline through the points, drawn shifted by (shiftDipX, shiftDipY) DIPs on screen.
  virtual void DrawPolygon(std::span<const TPointF> points, TVisColor color, float width,
                           float shiftDipX, float shiftDipY) = 0;
  virtual void DrawText(const TMeasuredText& text, float x, float y, TVisColor color) = 0;
  // A picture at its natural size with its top left at (x, y).
  virtual void DrawPicture(TVisPicture picture, float x, float y, float opacity) = 0;
  // A picture stretched into a rectangle.
  virtual void DrawPictureIn(TVisPicture picture, const TRectF& target, float opacity) = 0;
  // Everything drawn between the two is composed at the given opacity.
  virtual void BeginLayer(float opacity) = 0;
  virtual void EndLayer() = 0;
};

// Lays out and draws items for one panel. Reads the panel's interaction state (hover, drag,
// targets, animation) and refills its DropTargets.
class TVisLayout {
 public:
  TVisLayout(TVisStructure& panel, TTextMeasurer& measurer);

  // The canvas of the frame being drawn; null outside a frame (only measure-only passes then).
  TVisCanvas* Canvas = nullptr;
  // World rectangle visible in this frame; boxes wholly outside it are laid out without drawing.
  TRectF Visible{-1e30f, 1e30f, -1e30f, 1e30f};
  bool Culling = false;

  // The measured form of a text, made once per text, font and wrap width and shared.
  TTextRef Text(const std::string& text, TVisFont font);
  TTextRef Text(const std::string& text, TVisFont font, float maxWidth, float maxHeight);
  const TMeasuredText& KindLabelText(uint32_t kind);
  // Drops measured texts no item uses any more.
  void PruneTexts();
  size_t MeasuredTextCount() const { return Measured.size(); }

  // r: left and top on entry, right and bottom on return.
  [[gnu::noinline]] void DrawItem(TDisplayItem& item, TRectF& r, bool measureOnly, bool dragged, bool unconnected);
  void DrawFrame(TDisplayItem& item, const TRectF& box, bool unconnected);

  [[gnu::noinline]] void DrawFunctionContent(TDisplayItem& item, TRectF& r, bool measureOnly, bool dragged);
  [[gnu::noinline]] void DrawDefineContent(TDisplayItem& item, TRectF& r, bool measureOnly, bool dragged);
  [[gnu::noinline]] void DrawOperatorContent(TDisplayItem& item, TRectF& r, bool measureOnly, bool dragged);
  [[gnu::noinline]] void DrawVariableContent(TDisplayItem& item, TRectF& r, bool measureOnly);
  [[gnu::noinline]] void DrawConstantContent(TDisplayItem& item, TRectF& r, bool measureOnly);
  [[gnu::noinline]] void DrawArrayContent(TDisplayItem& item, TRectF& r, bool measureOnly, bool dragged);
  [[gnu::noinline]] void DrawSequenceContent(TDisplayItem& item, TRectF& r, bool measureOnly, bool dragged);
  [[gnu::noinline]] void DrawTermContent(TDisplayItem& item, TRectF& r, bool measureOnly);
  TRectF DrawPlusMarker(bool measureOnly, float left, float top, bool hot);
  TRectF DrawMinusMarker(bool measureOnly, float left, float top, bool hot);

 private:
  using TKey = std::tuple<std::string, TVisFont, float, float>;

  TVisStructure& Panel;
  TTextMeasurer& Measurer;
  std::map<TKey, TTextRef> Measured;
  TTextRef KindLabels[kKindCount];
  size_t PruneAt = 4096;

  int Depth = 0;  // of the DrawItem walk under way

  [[gnu::noinline]] void DrawItemHere(TDisplayItem& item, TRectF& r, bool measureOnly,
                                      bool dragged, bool unconnected);
  bool Draws(bool measureOnly) const { return !measureOnly && Canvas != nullptr; }
  // The parts of DrawItem off its recursive path, out of line so its frame stays small.
  [[gnu::noinline]] bool DrawAnimated(TDisplayItem& item, TRectF& r);
  [[gnu::noinline]] bool SkipHidden(TDisplayItem& item, TRectF& r, bool dragged, bool unconnected);
  [[gnu::noinline]] TRectF BeginBox(TDisplayItem& item, const TRectF& r, bool measureOnly);
  [[gnu::noinline]] void EndBox(TDisplayItem& item, TRectF& r, const TRectF& content,
                                bool measureOnly, bool unconnected);
  void DrawPlaceholder(TDisplayItem& item, TRectF& r, bool measureOnly, bool dragged);
  void DrawComments(TDisplayItem& item, float x, float& y, uint32_t first, uint32_t count,
                    int hotPart, bool measureOnly, float& widest);
  void DrawMarker(bool measureOnly, const TRectF& box, bool hot, bool plus);
  void DrawParameterBoxes(TDisplayItem& item, float x, float y, size_t first, bool measureOnly,
                          float& labelX, float& right, std::vector<TRectF>* boxes);
};

}  // namespace visual
