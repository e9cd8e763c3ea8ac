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
  std::list<TolvoParser::TAtomPosInfo> AtomPositions;  // of the last parse of the page's text

  void SetParsers(TolvoParser::TParser* page, TolvoParser::TParser* global);
  // useOther on a calculator page: the Global program's text is parsed again; else the page's.
  void RefreshFromText(bool useOther);
  void ScrollToTextPos(int position);
  void ShowAtomInEditor(TParserAtom* atom);
  TolvoParser::TGlobalFuncHandler* GetFuncHandler() const;
  void SetRootAtom(TParserAtom* atom);
  void ClearRootAtom() { SetRootAtom(nullptr); }
  // The "User-Functions" group of the palette: the table's names in byte order.
  std::vector<std::string> UserFunctionNames() const;

 private:
  // After the Global copy was parsed again, every user call the editor holds whose definition
  // went with the old Global tree is bound anew by name; a name gone leaves an empty slot.
  void RebindCalls(const std::vector<TolvoParser::TFunctionCall*>& calls);
  std::vector<TolvoParser::TFunctionCall*> CallsOutsideOwnTrees();
};

}  // namespace visual
