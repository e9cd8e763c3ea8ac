// A page's visual editor as the shell sees it, and the hook that makes one for each page. The
// editor lives in visual/, which builds on the shell: the program sets the hook at start-up, so
// the shell and its tests link without the editor, and a page made without a hook has none.
#pragma once

#include <functional>

class QWidget;
class TEditPanel;
namespace TolvoParser {
class TParser;
}

// The shell's link to a page's visual editor window (TFormVisEdit in visual/qt/Visform.h).
class TVisualEditorLink {
 public:
  virtual ~TVisualEditorLink() = default;
  // The widget on the right of the page's splitter; the page owns it.
  virtual QWidget* Widget() = 0;
  // Once, when the page is added: the parser that holds the page's program and the Global
  // parser (the same object on the Global page).
  virtual void SetParsers(TolvoParser::TParser* page, TolvoParser::TParser* global) = 0;
  // After a parse of the page (useOther false) or of the Global program (useOther true, which
  // gives a calculator page its user functions).
  virtual void RefreshFromText(bool useOther) = 0;
  // The page's caret moved to a text position.
  virtual void ScrollToTextPos(int position) = 0;
  // While a run goes on the page takes no edits, in its text or in its structure.
  virtual void SetReadOnly(bool readOnly) = 0;
};

using TVisualEditorFactory = std::function<TVisualEditorLink*(TEditPanel& page)>;

// Set once at start-up, before the first page is made; an empty hook makes pages without editor.
void SetVisualEditorFactory(TVisualEditorFactory factory);
TVisualEditorLink* MakeVisualEditor(TEditPanel& page);
