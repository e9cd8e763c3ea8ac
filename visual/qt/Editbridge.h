// The Qt side of the visual editor's edits (TEditBridge): the palette's drags onto the structure
// panel and the panel's edit dialogs. The palette starts a QDrag whose private MIME data names the
// entry (never a tree item, which a rebuilt palette frees); the panel's drag events go to the edit
// model's enter, move, leave and drop; the dialog a drop asks for opens once the drop event has
// returned.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <memory>
#include <optional>

#include "interpreter/Functions.h"
#include "visual/qt/Dialogforms.h"
#include "visual/Editmodel.h"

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

// Joins one visual editor's Qt widgets to its edit model: owns the dialog forms and the model,
// and carries the panel's drag events and the palette's drags to it. Owned by the form (a child
// QObject).
class TEditBridge : public QObject {
  Q_OBJECT
 public:
  explicit TEditBridge(TFormVisEdit& form);
  ~TEditBridge() override;

  TFormVisEdit& Form;
  TVisDialogForms Dialogs;
  TEditModel Model;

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
