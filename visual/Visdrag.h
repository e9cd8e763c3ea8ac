// The palette's drags onto the structure panel and the panel's edit dialogs, in Qt: the palette
// starts a QDrag whose private MIME data names the entry (never a tree item, which a rebuilt
// palette frees); the panel's drag events go to the editor's enter, move, leave and drop; the
// dialog a drop asks for opens once the drop event has returned.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <memory>
#include <optional>

#include "interpreter/Functions.h"
#include "visual/Editdialogs.h"
#include "visual/Visedits.h"

class QMimeData;
class QTreeWidget;
class TFormVisEdit;
class TVisPanel;
class QTreeWidgetItem;

namespace visual {

inline constexpr char kPaletteMimeType[] = "application/x-tessivane-palette-entry";

// The MIME data of a palette entry, and back; a built-in is named by its creator's name, looked up
// again among the page's creators. Nothing for data of another kind or a built-in gone.
QByteArray EncodePaletteEntry(const TPaletteEntry& entry);
std::optional<TPaletteEntry> DecodePaletteEntry(const QMimeData* data,
                                                const TolvoParser::TCreatorMap& creators);

// The edits of one visual editor's panel: its dialogs, the model's edits, the panel's drag events
// and the palette's drags. Owned by the form (a child QObject).
class TPanelEdits : public QObject {
  Q_OBJECT
 public:
  explicit TPanelEdits(TFormVisEdit& form);
  ~TPanelEdits() override;

  TFormVisEdit& Form;
  TVisDialogForms Dialogs;
  TVisEditor Editor;

  // The palette entry of a palette node: its record, or the name of a user function.
  std::optional<TPaletteEntry> EntryOfNode(const QTreeWidgetItem* node) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool PaletteMouse(QEvent* event);
  bool PanelDrag(QEvent* event);
  std::optional<TPaletteEntry> DraggedEntry(const QMimeData* data) const;

  QPointer<TVisPanel> panel_;  // the form's children go in the order they were made
  QPoint pressAt_;
  bool pressed_ = false;
};

}  // namespace visual
