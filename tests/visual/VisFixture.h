// A structure panel on real parsers with fakes for the window: fixed text metrics, a canvas that
// records what it is asked to draw, and a host whose clock the test sets and whose editor is a
// parser that is parsed again on every write, as the page's editor does.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "interpreter/Operands.h"
#include "interpreter/Operators.h"
#include "interpreter/Parser.h"
#include "interpreter/Userfunc.h"
#include "visual/Vislayout.h"
#include "visual/Visstructure.h"
#include "visual/Vissource.h"

namespace vistest {
using namespace visual;
using namespace TolvoParser;

// 6 units per character (7 bold, 8 for operators), 14 per line.
class TFixedMeasurer : public TTextMeasurer {
 public:
  int Calls = 0;
  TTextSize Measure(const std::string& text, TVisFont font, float, float) override {
    ++Calls;
    const float perChar = font == TVisFont::Bold ? 7.0f : font == TVisFont::Operator ? 8.0f : 6.0f;
    size_t longest = 0, current = 0, lines = 1;
    for (char c : text) {
      if (c == '\n') {
        ++lines;
        current = 0;
      } else if (c != '\r') {
        longest = std::max(longest, ++current);
      }
    }
    return {perChar * longest, 14.0f * lines};
  }
};

class TRecordingCanvas : public TVisCanvas {
 public:
  std::vector<std::string> Ops;
  static std::string Num(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
  }
  static std::string Rect(const TRectF& r) {
    return Num(r.Left) + "," + Num(r.Right) + "," + Num(r.Top) + "," + Num(r.Bottom);
  }
  void Clear() override { Ops.push_back("clear"); }
  void SetTransform(const TDoubleMatrix& m) override {
    Ops.push_back("transform " + Num(m.M11) + " " + Num(m.Dx) + " " + Num(m.Dy));
  }
  void FillRect(const TRectF& r, TVisColor c) override {
    Ops.push_back("fill " + Rect(r) + " " + std::to_string(ColorRgb(c)));
  }
  void DrawRect(const TRectF& r, TVisColor c, float w) override {
    Ops.push_back("rect " + Rect(r) + " " + std::to_string(ColorRgb(c)) + " w" + Num(w));
  }
  void DrawLine(float x1, float y1, float x2, float y2, TVisColor c, float w, bool dashed) override {
    Ops.push_back(std::string(dashed ? "dash " : "line ") + Num(x1) + "," + Num(y1) + "-" + Num(x2) +
                  "," + Num(y2) + " " + std::to_string(ColorRgb(c)) + " w" + Num(w));
  }
  void DrawPolygon(std::span<const TPointF> points, TVisColor c, float, float, float) override {
    Ops.push_back("polygon " + std::to_string(points.size()) + " " + std::to_string(ColorRgb(c)));
  }
  void DrawText(const TMeasuredText& t, float x, float y, TVisColor c) override {
    Ops.push_back("text '" + t.Text + "' " + Num(x) + "," + Num(y) + " " + std::to_string(ColorRgb(c)));
  }
  void DrawPicture(TVisPicture p, float x, float y, float o) override {
    Ops.push_back("picture " + std::to_string(int(p)) + " " + Num(x) + "," + Num(y) + " " + Num(o));
  }
  void DrawPictureIn(TVisPicture p, const TRectF& r, float o) override {
    Ops.push_back("picture " + std::to_string(int(p)) + " in " + Rect(r) + " " + Num(o));
  }
  void BeginLayer(float o) override { Ops.push_back("layer " + Num(o)); }
  void EndLayer() override { Ops.push_back("end layer"); }
  size_t Count(const std::string& prefix) const {
    size_t n = 0;
    for (const std::string& op : Ops) n += op.rfind(prefix, 0) == 0;
    return n;
  }
};

class TFakeHost : public TVisHost {
 public:
  uint32_t Now = 1000;
  int Invalidates = 0;
  int QueuedCommits = 0;
  bool Running = false;  // a run goes on: texts are refused
  std::string Status;
  std::vector<std::string> Errors, Help;
  std::vector<int> Carets;
  int Menus = 0;
  int TextWrites = 0;
  TScrollBarState Horizontal, Vertical;
  std::function<void(const std::string&)> Write;

  uint32_t TickCount() override { return Now; }
  void Invalidate() override { ++Invalidates; }
  void QueueCommit() override { ++QueuedCommits; }
  void SetPanelText(const std::string& text) override {
    if (Running) return;
    ++TextWrites;
    if (Write) Write(text);
  }
  void SetCaretPos(int position) override { Carets.push_back(position); }
  void ShowHelpFor(const std::string& name) override { Help.push_back(name); }
  void ShowInternalError(const std::string& message) override { Errors.push_back(message); }
  void SetStatusText(const std::string& text) override { Status = text; }
  void SetScrollBars(const TScrollBarState& h, const TScrollBarState& v) override {
    Horizontal = h;
    Vertical = v;
  }
  void ShowContextMenu(double, double) override { ++Menus; }
};

// A calculator page and the Global page, with the page's visual editor.
class TVisFixture {
 public:
  std::list<TVarEntryBase*> Globals;
  TParser Page{&Globals};
  TParser Global{&Globals};
  TFixedMeasurer Measurer;
  TFakeHost Host;
  TVisStructure Panel{Host, Measurer};
  std::unique_ptr<TVisSource> Source = std::make_unique<TVisSource>(Panel);
  TRecordingCanvas Canvas;

  explicit TVisFixture(bool simpleTerms = true) {
    Page.SetGlobalFuncHandler(Global.FuncHandler);
    Panel.SimpleTerms = simpleTerms;
    Panel.SetClientSize(1000.0f, 700.0f);
    Source->SetParsers(&Page, &Global);
    Host.Write = [this](const std::string& text) { EXPECT_TRUE(SetPageText(text)) << text; };
  }
  ~TVisFixture() {
    Source.reset();
    Page.Clear();
  }

  // The page's editor got new text: parse it and refresh the editor.
  bool SetPageText(const std::string& text) {
    Page.SetText(text);
    const bool ok = Page.ParseText(nullptr, nullptr) && !Page.Error;
    Source->RefreshFromText(false);
    return ok;
  }
  // The Global page's text changed and the user leaves it.
  bool SetGlobalText(const std::string& text) {
    Global.SetText(text);
    const bool ok = Global.ParseText(nullptr, nullptr) && !Global.Error;
    Source->RefreshFromText(true);
    return ok;
  }
  // A Global program (none when empty) and then the page's text; whether both parsed.
  bool SetTexts(const std::string& global, const std::string& text) {
    if (!global.empty() && !SetGlobalText(global)) return false;
    return SetPageText(text);
  }
  // One frame, recorded afresh.
  void Frame() {
    Canvas.Ops.clear();
    Panel.Render(Canvas);
  }
  // Lets the item animation end and runs the commit it queues.
  void FinishAnimation() {
    Host.Now += 201;
    const int queued = Host.QueuedCommits;
    Frame();
    if (Host.QueuedCommits > queued) Panel.Commit();
    Frame();
  }
  std::string PageText() const { return Page.Text; }
  std::string Written(TParserAtom* atom) const {
    std::string text;
    if (atom != nullptr) atom->CodeText(text, 0, -1);
    return text;
  }
};

// A panel point on a box's body, inside its lower right corner.
inline TPointD BodyPoint(TVisFixture& f, const TDisplayItem& item) {
  return f.Panel.View.Map({item.Rect.Right - 3, item.Rect.Bottom - 3});
}

inline TPointD Centre(TVisFixture& f, const TDisplayItem& item) {
  return f.Panel.View.Map({(item.Rect.Left + item.Rect.Right) / 2, (item.Rect.Top + item.Rect.Bottom) / 2});
}

// Press on the box, tear it out past the threshold, and let it go at a panel point.
inline void Drag(TVisFixture& f, TDisplayItem& item, TPointD to, bool shift = false) {
  f.Frame();
  const TPointD from = BodyPoint(f, item);
  f.Panel.MouseDown({TMouseButton::Left, from.X, from.Y});
  f.Panel.MouseMove({TMouseButton::None, from.X + 51, from.Y, shift, true});
  f.Frame();
  f.Panel.MouseMove({TMouseButton::None, to.X, to.Y, false, true});
  f.Frame();
  f.Panel.MouseUp({TMouseButton::Left, to.X, to.Y});
}

// A box tree as text: Kind, the node's own text, children in brackets.
inline std::string Dump(const TDisplayItem& item) {
  std::string out = KindLabel(item.Kind);
  if (item.Kind == dkOperator) out = "Op";
  if (item.Kind == dkUserCall) out = "Call";
  TParserAtom* node = item.Atom;
  if (auto* v = dynamic_cast<TOperand*>(node)) out += " " + v->Name;
  if (auto* c = dynamic_cast<TConstOperand*>(node)) out += " " + c->GetText();
  if (auto* a = dynamic_cast<TOpArray*>(node)) out += " " + a->Name;
  if (auto* d = dynamic_cast<TFunctionDef*>(node)) out += " " + d->Name;
  if (auto* f = dynamic_cast<TFunction*>(node); f != nullptr && item.Kind != dkTerm && f->Name) {
    if (item.Kind != dkSequence) out += std::string(" ") + f->Name;
  }
  if (item.Kind == dkTerm && node != nullptr) {
    std::string text;
    node->CodeText(text, 0, -1);
    out += " " + text;
  }
  if (item.ChildCount > 0) {
    out += "(";
    for (uint32_t i = 0; i < item.ChildCount; ++i) {
      if (i > 0) out += ", ";
      out += Dump(item.Children[i]);
    }
    out += ")";
  }
  return out;
}

}  // namespace vistest
