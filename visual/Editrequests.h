// The edits the structure panel asks for that open a dialog, without Qt: a double click on a
// box, the context menu's edit and comment entries, the dialog after a palette drop. TEditModel
// (Editmodel.h) carries them out; TVisStructure holds one as its Edits.
#pragma once

#include "visual/Doublematrix.h"
#include "visual/Visitems.h"

namespace visual {

class TEditRequests {
 public:
  virtual ~TEditRequests() = default;
  virtual void EditItem(TDisplayItem& item, TPointD at) = 0;
  virtual void EditCommentLine(TDisplayItem& item, bool after, int line, TPointD at) = 0;
  virtual void AddComment(TDisplayItem& item, bool after) = 0;
};

}  // namespace visual
