// The visual editor of one page, on the right of the page's splitter: the palette of elements on
// the left, the structure panel with its scroll bars, "Delete Unconnected", "Simple Terms" and the
// red status line. It keeps its own copies of the page's and the Global parsers (TVisSource) and
// shows their tree; while it is hidden or collapsed it only remembers the last texts that parsed
// and takes them when it is shown again, so typing costs nothing extra then.
//
// The visual editor's classes (layer: role):
//   TVisualEditorLink (shell/qt/Vishook.h) shell interface: what a page sees of its editor
//   TFormVisEdit      (qt/Visform)       Qt window: this window, the palette tree and the buttons
//   TVisPanel         (qt/Vispanel)      Qt window: the structure panel; paints and takes the mouse
//   TEditBridge       (qt/Editbridge)    Qt glue: owns the dialogs and the edit model, takes drags
//   TVisDialogForms   (qt/Dialogforms)   Qt window: the five dialogs (Comment, Constval, ...)
//   TVisSource        (Vissource)        Qt-free model: the editor's own parser copies of the page
//   TVisStructure     (Visstructure)     Qt-free model: the panel's items, view, mouse and commit;
//                                       asks the window through TVisHost
//   TVisLayout        (Vislayout)        Qt-free model: lays out and draws boxes on a TVisCanvas
//   TDisplayItem      (Visitems)         Qt-free model: one box per program node
//   TEditRequests     (Editrequests)     Qt-free interface: the edits the structure asks for
//   TEditModel        (Editmodel)        Qt-free model: edits through dialogs, the palette's boxes
//   TVisDialogs       (Dialogrules)      Qt-free interface and the dialogs' rules (checks, fields)
#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "shell/qt/Vishook.h"
#include "visual/Visitems.h"
#include "visual/Vissource.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QTreeWidget;
class QTreeWidgetItem;
class TEditPanel;
class TVisPanel;

class TFormVisEdit : public QWidget, public TVisualEditorLink {
  Q_OBJECT
 public:
  explicit TFormVisEdit(TEditPanel& page);
  ~TFormVisEdit() override;

  TEditPanel& Page;
  QWidget* Panel1;
  QLabel* PaletteCaption;
  QTreeWidget* TreeView;
  QScrollBar* SBVert;
  QScrollBar* SBHoriz;
  QWidget* BackPanel;
  QWidget* TopPanel;
  QPushButton* BtnDeleteUnconn;
  QCheckBox* CBSimpleTerms;
  QPushButton* BtnHardware;  // kept hidden; it has no action yet
  QLabel* StatusLabel;
  TVisPanel* Panel;
  // The page's parser copies; made after the panel, whose structure they feed.
  std::unique_ptr<visual::TVisSource> Source;
  QTreeWidgetItem* UserFunctionsNode = nullptr;
  // Every entry record the palette's nodes carry; owned.
  std::vector<std::unique_ptr<visual::TVisCreator>> PaletteEntries;

  // TVisualEditorLink
  QWidget* Widget() override { return this; }
  void SetParsers(TolvoParser::TParser* page, TolvoParser::TParser* global) override;
  void RefreshFromText(bool useOther) override;
  void ScrollToTextPos(int position) override;
  void SetReadOnly(bool readOnly) override;

  void BuildPalette();
  void ClearPalette();
  void UpdateUserFunctions();
  // The entry record of a palette node; null for the groups and the user functions.
  const visual::TVisCreator* EntryOf(const QTreeWidgetItem* node) const;
  // The palette node of a text, searched through every group (tests and the palette's users).
  QTreeWidgetItem* PaletteNode(const QString& text) const;

  // Shown and not collapsed: the structure follows every parse only then.
  bool Shown() const;

  // The panel's calls into the page.
  void SetPageText(const QString& text);
  void SetCaretPos(int position);
  void ShowHelpFor(const std::string& name);
  void SetStatusText(const QString& text);
  void SetScrollBars(const visual::TScrollBarState& horizontal,
                     const visual::TScrollBarState& vertical);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A text that parsed while the editor was hidden, waiting to be taken.
  struct TPendingText {
    bool Due = false;
    std::string Text;
  };

  void CreateLayout();
  void TreeViewHover(QTreeWidgetItem* node);
  // Takes the texts remembered while hidden, the Global program first.
  void TakePendingTexts();

  TPendingText pendingGlobal_;
  TPendingText pendingPage_;
  bool userFunctionsDue_ = false;
  bool takeQueued_ = false;
};

// Sets the shell's hook so that every new page gets a TFormVisEdit; once at start-up.
void InstallVisualEditor();
