// The visual editor's own copies of a page's parsers: the page's program text is parsed again
// into them after every change, and the structure panel shows their tree, so the editor never
// touches the main window's parsers. Also the caret synchronisation between text and boxes and
// the list of user functions for the palette. Qt-free: the editor window (TFormVisEdit) owns one
// per page and calls SetParsers once, RefreshFromText after the page's parses and on leaving
// "Global", ScrollToTextPos on caret moves.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "interpreter/Parser.h"
#include "interpreter/Userfunc.h"
#include "visual/Visstructure.h"

namespace visual {

class TVisSource {
 public:
  explicit TVisSource(TVisStructure& panel);
  // The panel's trees go first: their definitions leave the copies' tables while those exist.
  ~TVisSource();
  TVisSource(const TVisSource&) = delete;
  TVisSource& operator=(const TVisSource&) = delete;

  TVisStructure& Panel;
  bool IsGlobalPage = false;
  TolvoParser::TParser* PageParser = nullptr;    // not owned
  TolvoParser::TParser* GlobalParser = nullptr;  // not owned
  TolvoParser::TParser* PageCopy = nullptr;      // owned
  TolvoParser::TParser* GlobalCopy = nullptr;    // owned; null on the "Global" page
  std::vector<TolvoParser::TAtomPosInfo> AtomPositions;  // of the last parse of the page's text

  void SetParsers(TolvoParser::TParser* page, TolvoParser::TParser* global);
  // useOther on a calculator page: the Global program's text is parsed again; else the page's.
  void RefreshFromText(bool useOther);
  // The same with the source's text given (one that parsed): a hidden editor takes the last good
  // texts it kept when it is shown again.
  void RefreshFromText(bool useOther, const std::string& text);
  void ScrollToTextPos(int position);
  void ShowAtomInEditor(TParserAtom* atom);
  TolvoParser::TGlobalFuncHandler* GetFuncHandler() const;
  void SetRootAtom(TParserAtom* atom);
  void ClearRootAtom() { SetRootAtom(nullptr); }
  // Called by a panel destroyed first: the panel has freed its trees, the copies remain.
  void PanelGone() { HasPanel = false; }
  // The "User-Functions" group of the palette: the table's names in byte order.
  std::vector<std::string> UserFunctionNames() const;

 private:
  bool HasPanel = true;
  // A user call held outside the tree being parsed again, with its place.
  struct THeldCall {
    TolvoParser::TFunctionCall* Call;
    TParserAtom* Parent;  // null at the top of its tree
    uint32_t Slot;
    TDisplayItem* Top;  // the unconnected (or palette) item holding it; null in the page's tree
  };
  // The calls, outside tree, of definitions inside tree, children before parents.
  std::vector<THeldCall> CallsInto(TParserAtom* tree);
  // After the parse freed their definitions: each call is bound anew by name, its arguments kept
  // by position and its comments kept; a name gone leaves an empty slot.
  void RebindCalls(const std::vector<THeldCall>& calls);
};

}  // namespace visual
