// The visual editor's Qt-free costs on a 5,000-node program: the layout pass alone (goal under
// 2 ms), a whole frame into a canvas that draws nothing, and one drop from the commit to the next
// frame of the rebuilt structure (write-back, both parses, rebuild, first frame; goal under
// 100 ms), with its parts.
#include <benchmark/benchmark.h>

#include <functional>
#include <list>
#include <string>

#include "builtins/Startup.h"
#include "interpreter/Operands.h"
#include "interpreter/Parser.h"
#include "visual/Vislayout.h"
#include "visual/Visstructure.h"
#include "visual/Vissource.h"

namespace {
using namespace visual;
using namespace TolvoParser;

// Seven units per byte and a height of 14, whatever the font or size: "b * 3" measures 35 by 14.
// No font engine is involved, so layout times don't depend on installed fonts.
class TMeasurer : public TTextMeasurer {
 public:
  TTextSize Measure(const std::string& text, TVisFont, float, float) override {
    return {7.0f * text.size(), 14.0f};
  }
};

// With every drawing call empty, a timed frame holds only the work the structure itself does to
// produce those calls.
class TNullCanvas : public TVisCanvas {
 public:
  void Clear() override {}
  void SetTransform(const TDoubleMatrix&) override {}
  void FillRect(const TRectF&, TVisColor) override {}
  void DrawRect(const TRectF&, TVisColor, float) override {}
  void DrawLine(float, float, float, float, TVisColor, float, bool) override {}
  void DrawPolygon(std::span<const TPointF>, TVisColor, float, float, float) override {}
  void DrawText(const TMeasuredText&, float, float, TVisColor) override {}
  void DrawPicture(TVisPicture, float, float, float) override {}
  void DrawPictureIn(TVisPicture, const TRectF&, float) override {}
  void BeginLayer(float) override {}
  void EndLayer() override {}
};

class THost : public TVisHost {
 public:
  // Must be set before the first SetPanelText, because calling an empty std::function throws.
  std::function<void(const std::string&)> Write;
  uint32_t TickCount() override { return 0; }
  void Invalidate() override {}
  // Nothing is queued here, so a benchmark that wants a commit calls Commit itself.
  void QueueCommit() override {}
  void SetPanelText(const std::string& text) override { Write(text); }
  void SetCaretPos(int) override {}
  void ShowHelpFor(const std::string&) override {}
  void ShowInternalError(const std::string&) override {}
  void SetStatusText(const std::string&) override {}
  void SetScrollBars(const TScrollBarState&, const TScrollBarState&) override {}
  void ShowContextMenu(double, double) override {}
};

// About 5,000 nodes in 1,000 statements of five nodes each.
std::string Program(int statements) {
  std::string text;
  for (int i = 0; i < statements; ++i) {
    if (i > 0) text += ",\n";
    // Target names repeat after 50 statements while the constant keeps counting: statement 57
    // reads "a7 = b * 57".
    text += "a" + std::to_string(i % 50) + " = b * " + std::to_string(i);
  }
  return text;
}

// Member order matters: Globals precedes the parsers that take its address, and Host and Measurer
// precede the Panel built on them. The Write callback captures this, so an editor must stay where
// it was constructed.
struct TEditor {
  std::list<TVarEntryBase*> Globals;
  TParser Page{&Globals};
  TParser Global{&Globals};
  TMeasurer Measurer;
  THost Host;
  TVisStructure Panel{Host, Measurer};
  TVisSource Source{Panel};
  TNullCanvas Canvas;

  explicit TEditor(int statements) {
    Page.SetGlobalFuncHandler(Global.FuncHandler);
    // Gives every node its own item, which the child path in BM_DropToNextFrame relies on.
    Panel.SimpleTerms = false;
    Panel.SetClientSize(1000, 700);
    Source.SetParsers(&Page, &Global);
    // Closes the loop of a drop: text handed to SetPanelText is parsed by the page and passed to
    // Source before that call returns. Set ahead of any commit.
    Host.Write = [this](const std::string& text) { SetText(text); };
    SetText(Program(statements));
    // One untimed frame, so that the loops start from a drawn structure and ExtentHeight can be
    // read.
    Panel.Render(Canvas);
  }
  // Runs before any member is destroyed, so Global and Globals still exist while the page lets go
  // of its program.
  ~TEditor() { Page.Clear(); }
  void SetText(const std::string& text) {
    Page.SetText(text);
    Page.ParseText(nullptr, nullptr);
    Source.RefreshFromText(false);
  }
};

struct TReady {
  TReady() { InitInterpreter(); }
};
// Constructed during static initialisation, so the interpreter is ready before main runs a
// benchmark.
const TReady ready;

void BM_LayoutPass(benchmark::State& state) {
  TEditor editor(1000);
  for (auto _ : state) {
    TRectF r;
    editor.Panel.Layout.DrawItem(*editor.Panel.RootItem, r, true, false, false);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_LayoutPass)->Unit(benchmark::kMillisecond);

void BM_FrameAtZoomOne(benchmark::State& state) {
  TEditor editor(1000);
  for (auto _ : state) editor.Panel.Render(editor.Canvas);
}
BENCHMARK(BM_FrameAtZoomOne)->Unit(benchmark::kMillisecond);

void BM_FrameAllInView(benchmark::State& state) {
  TEditor editor(1000);
  // Fits the height only: an extent of 14,000 gives a scale of 0.05.
  const double s = 700.0 / editor.Panel.ExtentHeight;
  editor.Panel.View = {s, 0, 0, s, 0, 0};
  for (auto _ : state) editor.Panel.Render(editor.Canvas);
}
BENCHMARK(BM_FrameAllInView)->Unit(benchmark::kMillisecond);

// A constant dragged out and dropped back: the commit writes the text, the page and the copy
// parse it, the structure is rebuilt and drawn.
void BM_DropToNextFrame(benchmark::State& state) {
  TEditor editor(1000);
  for (auto _ : state) {
    state.PauseTiming();
    // Statement 500, its right side "b * 500", then the constant. Looked up anew in each pass,
    // since the commit rebuilds the items and old references would dangle.
    TDisplayItem& slot = editor.Panel.RootItem->Children[500].Children[1].Children[1];
    TDisplayItem* out = editor.Panel.DetachItem(slot);
    // Taken off the loose items first, so that it isn't listed there while it also sits in the
    // slot.
    editor.Panel.Unconnected.remove(out);
    editor.Panel.DropOnPlaceholder(slot, out);
    editor.Panel.AnimItem = nullptr;
    state.ResumeTiming();
    editor.Panel.Commit();
    editor.Panel.Render(editor.Canvas);
  }
}
BENCHMARK(BM_DropToNextFrame)->Unit(benchmark::kMillisecond);

void BM_DropParts(benchmark::State& state) {
  TEditor editor(1000);
  std::string text;
  const std::string part = state.range(0) == 0 ? "write" : state.range(0) == 1 ? "parse" : "rebuild";
  for (auto _ : state) {
    if (state.range(0) == 0) {
      editor.Panel.RootItem->Atom->CodeText(text, 0, -1);
    } else if (state.range(0) == 1) {
      editor.Page.SetText(text.empty() ? Program(1000) : text);
      // Source isn't refreshed here, so the time covers the page's parse without the copy's.
      editor.Page.ParseText(nullptr, nullptr);
    } else {
      // Starts from the copy parsed during set-up, which keeps parsing out of this part.
      editor.Panel.SetProgram(editor.Source.PageCopy->RootAtom);
      editor.Panel.Render(editor.Canvas);
    }
  }
  state.SetLabel(part);
}
BENCHMARK(BM_DropParts)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
