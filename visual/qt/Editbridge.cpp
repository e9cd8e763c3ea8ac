/*
 * Carries palette entries to the structure panel by drag and drop, with one event filter for both
 * ends. On the tree's viewport the filter remembers a press and, once the mouse has moved far
 * enough, starts a drag with the encoded entry. On the panel it decodes that entry again for each
 * enter, move and drop and passes it with the position to the edit model, which decides whether it
 * may land there.
 */
#include "visual/qt/Editbridge.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>

#include "platform/qt/Ansitext.h"
#include "visual/qt/Visform.h"
#include "visual/qt/Vispanel.h"

namespace visual {

namespace {

constexpr int kUserFunction = -1;  // the kind line of a user function's data

}  // namespace

// Three lines: the palette kind (or -1), the operator's code, the name of the built-in or user
// function.
QByteArray EncodePaletteEntry(const TPaletteEntry& entry) {
  // A user function named Area becomes the lines "-1", "0" and "Area"; an operator with the code
  // '+' becomes its kind, "43" and an empty name.
  int kind = kUserFunction;
  int code = 0;
  std::string name = entry.UserFunction;
  if (entry.Entry.has_value()) {
    kind = entry.Entry->Kind;
    // Going through unsigned char keeps the number between 0 and 255 even where char is signed;
    // the cast back to char when decoding restores the same code.
    code = static_cast<unsigned char>(entry.Entry->Code);
    name = entry.Entry->Creator != nullptr ? entry.Entry->Creator->Name : "";
  }
  return QByteArray::number(kind) + '\n' + QByteArray::number(code) + '\n' +
         QByteArray::fromStdString(name);
}

std::optional<TPaletteEntry> DecodePaletteEntry(const QMimeData* data,
                                                const TolvoParser::TCreatorMap& creators) {
  if (data == nullptr || !data->hasFormat(kPaletteMimeType)) return std::nullopt;
  const QList<QByteArray> lines = data->data(kPaletteMimeType).split('\n');
  // An empty name still counts as a line, since split keeps empty parts, but a name holding a line
  // break would give four and be turned away.
  if (lines.size() != 3) return std::nullopt;
  bool kindOk = false, codeOk = false;
  const int kind = lines[0].toInt(&kindOk);
  const int code = lines[1].toInt(&codeOk);
  // The range is checked before the number is cast to the enum, so data from elsewhere cannot
  // bring in a kind outside -1 to pkTerm.
  if (!kindOk || !codeOk || kind < kUserFunction || kind > pkTerm) return std::nullopt;
  const std::string name = lines[2].toStdString();
  TPaletteEntry entry;
  if (kind == kUserFunction) {
    entry.UserFunction = name;
    return entry;
  }
  TVisCreator creator{.Kind = static_cast<TPaletteKind>(kind), .Code = static_cast<char>(code)};
  // Only a function needs its creator; for the other kinds the name line is ignored.
  if (kind == pkFunction) {
    auto found = creators.find(name.c_str());
    if (found == creators.end()) return std::nullopt;
    creator.Creator = found->second;
  }
  entry.Entry = creator;
  return entry;
}

// The form's panel and tree must exist by now. Model is built on Dialogs, so Dialogs has to stay
// declared before it, which also makes it outlive the model.
TEditBridge::TEditBridge(TFormVisEdit& form)
    : QObject(&form),
      Form(form),
      Dialogs(form.Panel),
      Model(form.Panel->Structure, Dialogs),
      panel_(form.Panel) {
  Form.Panel->setAcceptDrops(true);
  Form.Panel->installEventFilter(this);
  Form.TreeView->viewport()->installEventFilter(this);
}

TEditBridge::~TEditBridge() {
  // The panel was made before the bridge and may already be deleted with the form's other
  // children, hence the guarded pointer. A panel that still lives must not keep the address of
  // this model, while another model set there in the meantime is left alone.
  if (panel_ != nullptr && panel_->Structure.Edits == &Model) panel_->Structure.Edits = nullptr;
}

std::optional<TPaletteEntry> TEditBridge::EntryOfNode(const QTreeWidgetItem* node) const {
  if (node == nullptr) return std::nullopt;
  // Group headings and user functions have no record; a user function is recognised by its parent
  // node and known by its caption alone.
  if (const TVisCreator* record = Form.EntryOf(node)) return TPaletteEntry{*record, {}};
  if (node->parent() != nullptr && node->parent() == Form.UserFunctionsNode) {
    return TPaletteEntry{std::nullopt, ToAnsi(node->text(0))};
  }
  return std::nullopt;
}

std::optional<TPaletteEntry> TEditBridge::DraggedEntry(const QMimeData* data) const {
  if (Form.Source == nullptr || Form.Source->PageCopy == nullptr) return std::nullopt;
  return DecodePaletteEntry(data, Form.Source->PageCopy->Creators);
}

// Answering true swallows the event before the watched widget sees it; false lets it go on as
// usual.
bool TEditBridge::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Form.TreeView->viewport()) return PaletteMouse(event);
  if (watched == panel_) return PanelDrag(event);
  return false;
}

bool TEditBridge::PaletteMouse(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      pressed_ = mouse->button() == Qt::LeftButton;
      pressAt_ = mouse->position().toPoint();
      // The press is only noted, so the tree still handles it in its own way.
      return false;
    }
    case QEvent::MouseButtonRelease:
      pressed_ = false;
      return false;
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!pressed_ || !(mouse->buttons() & Qt::LeftButton)) return false;
      // The entry is looked up where the button went down, not where the mouse is now, so a small
      // slip onto the next row still drags the pressed one.
      const std::optional<TPaletteEntry> entry = EntryOfNode(Form.TreeView->itemAt(pressAt_));
      if (!entry.has_value()) return false;
      // The tree never sees the moves of a press on an entry: they would start its selection
      // drag, which only the button's release ends, and the drag's loop takes that release.
      if ((mouse->position().toPoint() - pressAt_).manhattanLength() <
          QApplication::startDragDistance()) {
        return true;
      }
      // Cleared before exec(), because the drag takes the button's release and this filter would
      // otherwise go on believing that the button is down.
      pressed_ = false;
      auto* data = new QMimeData;
      data->setData(kPaletteMimeType, EncodePaletteEntry(*entry));
      auto* drag = new QDrag(Form.TreeView);  // Qt deletes it after the drag
      drag->setMimeData(data);
      drag->exec(Qt::CopyAction);
      return true;
    }
    default:
      return false;
  }
}

bool TEditBridge::PanelDrag(QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      const std::optional<TPaletteEntry> entry = DraggedEntry(drag->mimeData());
      // Foreign data is not answered here but left to the panel's own handling.
      if (!entry.has_value()) return false;
      const TDragState state =
          event->type() == QEvent::DragEnter ? TDragState::Enter : TDragState::Move;
      const QPointF at = drag->position();
      if (Model.PanelDragOver(*entry, at.x(), at.y(), state)) {
        drag->acceptProposedAction();
      } else {
        drag->ignore();
      }
      return true;
    }
    case QEvent::DragLeave:
      // A leave event has neither data nor position, so an empty entry and a zero point fill the
      // call.
      Model.PanelDragOver({}, 0.0, 0.0, TDragState::Leave);
      return true;
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const std::optional<TPaletteEntry> entry = DraggedEntry(drop->mimeData());
      if (!entry.has_value()) return false;
      const QPointF at = drop->position();
      drop->acceptProposedAction();
      TDisplayItem* edited = Model.PanelDragDrop(*entry, at.x(), at.y());
      // The dialog opens after the drop event has returned, so the drag has ended by then.
      if (edited != nullptr) {
        // With the bridge as context object, the call is dropped if the bridge is destroyed before
        // the timer fires.
        QTimer::singleShot(0, this, [this, edited, at] {
          Model.EditDropped(edited, {at.x(), at.y()});
        });
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace visual
