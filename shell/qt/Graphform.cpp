/*
 * Shows plots in tabs and carries out the messages that the window port delivers. Dispatch finds
 * the panel by tab number, making missing tabs on the way, and passes curves, titles and ranges on
 * to it; the buttons work on the tab in front. A tab number is the position of its page, so a
 * deleted plot leaves an empty page wherever later tabs still need their numbers. Changes to plots
 * or curves end in UpdateButtons, which brings the buttons in line with the front panel. Copying
 * and printing lend the panel the tab's caption as title and take it away again.
 */
#include "shell/qt/Graphform.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "devices/Plotprotocol.h"
#include "platform/qt/Ansitext.h"
#include "shell/qt/Clipb.h"
#include "shell/qt/Graphpanel.h"
#include "shell/qt/Placement.h"
#include "shell/Plotexport.h"
#include "shell/qt/Printask.h"
#include "shell/qt/Qtport.h"

using namespace TolvoParser;

const uint32_t TGraphicForm::PlotColors[17] = {
    0x0000FF, 0xFF0000, 0x00FF00, 0xFF00FF, 0x00FFFF, 0x000000, 0xA6CAF0, 0xC0DCC0, 0x808080,
    0x008080, 0x800080, 0xC0C0C0, 0x808000, 0x000080, 0x008000, 0x800000, 0xFFFF00};

namespace {

constexpr int NewCurveWidth = 2;
// The copy's size in millimetres when the dialog opens, and the print's recording.
constexpr int CopyWidthMm = 100, CopyHeightMm = 75;
constexpr int PrintWidthMm = 150, PrintHeightMm = 112;

// Message fields are 32-bit integers.
int32_t Int32(uintptr_t w) { return static_cast<int32_t>(static_cast<uint32_t>(w)); }
// Keeps the low 32 bits with their sign: 0xFFFFFFFF becomes -1, which GetPlotPanel then refuses as
// a tab.
int32_t Int32(intptr_t l) { return static_cast<int32_t>(static_cast<uint32_t>(l)); }

// Qt takes a single '&' in a caption as a mnemonic.
QString Caption(const QString& title) { return QString(title).replace("&", "&&"); }

}  // namespace

TGraphicForm::TGraphicForm(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setWindowTitle("Plots");
  // A tool window of the main window: the window system keeps it above its owner, not above
  // every window, so the debugger and the viewer come in front of it when raised.
  Panel1 = new QWidget(this);
  Panel1->setFixedHeight(33);
  auto* bar = new QHBoxLayout(Panel1);
  bar->setContentsMargins(4, 2, 4, 2);
  // Buttons stand in the bar in the order of these calls, since each one is appended to the
  // layout.
  auto button = [&](const char* text, QStyle::StandardPixmap icon, void (TGraphicForm::*click)()) {
    auto* b = new QPushButton(style()->standardIcon(icon), text, Panel1);
    connect(b, &QPushButton::clicked, this, click);
    bar->addWidget(b);
    return b;
  };
  btnDelete = button("Delete", QStyle::SP_DialogDiscardButton, &TGraphicForm::btnDeleteClick);
  btnSave = button("Save As Text", QStyle::SP_DialogSaveButton, &TGraphicForm::btnSaveClick);
  btnCopy = button("To Clipboard", QStyle::SP_FileDialogContentsView, &TGraphicForm::btnCopyClick);
  btnPrint = button("Print", QStyle::SP_ComputerIcon, &TGraphicForm::btnPrintClick);
  CbAutoRange = new QCheckBox("Auto-Range", Panel1);
  CbAutoRange->setChecked(true);
  // clicked comes from the user's clicks and not from setChecked(), unlike toggled.
  connect(CbAutoRange, &QCheckBox::clicked, this, &TGraphicForm::CbAutoRangeClick);
  bar->addWidget(CbAutoRange);
  bar->addStretch();
  PageControl = new QTabWidget(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Panel1);
  layout->addWidget(PageControl);
  resize(495, 311);
  ClipbForm = new TClipbForm(this);
  // The handler captures this and reaches the tabs and buttons, so they are made before it.
  receiver_ = new TWindowReceiver(platform::WindowId::Plot, this,
                                  [this](platform::WindowMessage& m) { return Dispatch(m); });
  UpdateButtons();
}

// The receiver is closed while the child widgets still exist; the base destructor frees them only
// afterwards, and Dispatch works on them.
TGraphicForm::~TGraphicForm() { receiver_->Close(); }

TFuncGraphicPanel* TGraphicForm::NewPanel(QWidget* page) {
  // The panel becomes a child of the page, which is how PanelAt finds it and why deleting the page
  // frees it. The page must already have its layout.
  auto* panel = new TFuncGraphicPanel(page, std::nullopt, std::nullopt, std::nullopt,
                                      QFont("Arial", 9), true);
  page->layout()->addWidget(panel);
  return panel;
}

void TGraphicForm::AddTab() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  NewPanel(page);
  // The caption counts from 1 while tab numbers count from 0: tab 0 is "Plot 1". addTab also takes
  // over the page, which had no parent until then.
  PageControl->addTab(page, QString("Plot %1").arg(PageControl->count() + 1));
}

TFuncGraphicPanel* TGraphicForm::PanelAt(int index) const {
  // An index out of range gives a null page, and a page whose plot was deleted has no panel; both
  // end as null.
  QWidget* page = PageControl->widget(index);
  return page ? page->findChild<TFuncGraphicPanel*>() : nullptr;
}

TFuncGraphicPanel* TGraphicForm::GetPlotPanel(int index) {
  // The limit bounds how many pages one message can create. With one tab present, index 3 adds
  // tabs 1, 2 and 3.
  if (index < 0 || index > MaxTab) return nullptr;
  while (PageControl->count() <= index) AddTab();
  return PanelAt(index);
}

TFuncGraphicPanel* TGraphicForm::ActivePanel() const {
  int index = PageControl->currentIndex();
  return index >= 0 ? PanelAt(index) : nullptr;
}

QString TGraphicForm::TabTitle(int index) const {
  // Undoes the doubling by Caption: "A&B" is kept on the tab as "A&&B" and read back as "A&B".
  return PageControl->tabText(index).replace("&&", "&");
}

void TGraphicForm::AddCurve(int tab, int curve, std::vector<double> x, std::vector<double> y) {
  // With the range checked here, a null panel below can only mean a page whose plot was deleted,
  // and that page gets a fresh panel.
  if (tab < 0 || tab > MaxTab) return;
  TFuncGraphicPanel* panel = GetPlotPanel(tab);
  if (!panel) panel = NewPanel(PageControl->widget(tab));
  // Colours repeat after 17 slots: slot 18 starts with the colour of slot 1.
  uint32_t colour = PlotColors[curve % 17];
  int width = NewCurveWidth;
  bool lines = true;
  // The look is copied out before SetCurve, which puts the new curve in the place of the old one.
  if (const TGraphicFunc* old = panel->GetCurve(curve)) {
    colour = old->Color;
    width = old->Width;
    lines = old->Lines;
  }
  panel->SetCurve(curve,
                  std::make_unique<TGraphicFunc>(std::move(x), std::move(y), colour, width, lines));
  UpdateButtons();
  // Curves arrive while the user types in the main window: the window shows without the focus.
  if (!isVisible()) ShowBeside(this, parentWidget(), false);
}

void TGraphicForm::DeletePlot(TFuncGraphicPanel* panel) {
  // DeleteAll and Dispatch pass null for pages without a plot; nothing is left to do then.
  if (!panel) return;
  delete panel;
  // Only empty pages at the end go, so that the remaining tabs keep their numbers. With tabs 0, 1
  // and 2, deleting plot 1 leaves its page empty; deleting plot 2 then removes both pages, 2 and
  // 1.
  while (PageControl->count() > 0 && !PanelAt(PageControl->count() - 1)) {
    QWidget* page = PageControl->widget(PageControl->count() - 1);
    PageControl->removeTab(PageControl->count() - 1);
    // removeTab only takes the page out of the tab widget without deleting it.
    delete page;
  }
  UpdateButtons();
}

void TGraphicForm::DeleteAll() {
  // One deletion can remove several pages, so i may lie past the end on a later turn; PanelAt then
  // gives null and DeletePlot returns at once.
  for (int i = PageControl->count() - 1; i >= 0; --i) DeletePlot(PanelAt(i));
}

void TGraphicForm::SetAutoRangeBox(bool checked) {
  // While the flag is off CbAutoRangeClick returns at once, so a tick that merely shows the
  // panel's state is not written back to the panel.
  FAutoRangeClickEnabled = false;
  CbAutoRange->setChecked(checked);
  FAutoRangeClickEnabled = true;
}

void TGraphicForm::UpdateButtons() {
  btnDelete->setEnabled(PageControl->count() > 0);
  TFuncGraphicPanel* panel = ActivePanel();
  // One box stands for both axes: it is ticked only when both are automatic, and a click then sets
  // both alike. Without a panel it keeps its last tick.
  if (panel) SetAutoRangeBox(panel->AutoX() && panel->AutoY());
  bool curves = panel && panel->CurveSlotCount() > 0;
  btnSave->setEnabled(curves);
  btnCopy->setEnabled(curves);
  CbAutoRange->setEnabled(curves);
  // Print stays enabled even without a plot; btnPrintClick looks for the panel itself.
  btnPrint->setEnabled(true);
}

void TGraphicForm::CbAutoRangeClick() {
  TFuncGraphicPanel* panel = ActivePanel();
  if (!FAutoRangeClickEnabled || !panel) return;
  // Switching off keeps the range now shown; switching on fits an axis to the curves again.
  panel->SetAutoX(CbAutoRange->isChecked());
  panel->SetAutoY(CbAutoRange->isChecked());
}

void TGraphicForm::btnDeleteClick() {
  if (PageControl->currentIndex() >= 0) DeletePlot(ActivePanel());
}

bool TGraphicForm::SaveTo(const TFuncGraphicPanel& panel, const QString& path, QString* error) {
  const std::string text = PlotExportText(panel.Curves());
  // QSaveFile writes to a temporary file and replaces the target only in commit(). On a failed or
  // short write commit() is not reached, and the temporary file is dropped.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit()) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

void TGraphicForm::btnSaveClick() {
  TFuncGraphicPanel* panel = ActivePanel();
  if (!panel) return;
  QString path;
  if (SaveDialogHook) {
    path = SaveDialogHook();
  } else {
    QFileDialog dialog(this, "Save plot as text file", QString(),
                       "Text files (*.txt);;All files (*.*)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("txt");
    if (dialog.exec() == QDialog::Accepted) path = dialog.selectedFiles().value(0);
  }
  if (path.isEmpty()) return;
  if (!SaveTo(*panel, path, nullptr)) {
    const QString message = "Error creating file " + path;
    if (ErrorHook) {
      ErrorHook(message);
    } else {
      QMessageBox::warning(this, "Save As ASCII file", message);
    }
  }
}

void TGraphicForm::btnCopyClick() {
  TFuncGraphicPanel* panel = ActivePanel();
  if (!panel) return;
  // The caption is the plot's title only in the picture.
  panel->SetTitle(ToAnsi(TabTitle(PageControl->currentIndex())));
  int width = CopyWidthMm, height = CopyHeightMm;
  ClipbForm->CopyGraphic(
      width, height, [panel](QPaintDevice* d, int w, int h) { panel->RenderTo(d, w, h); }, false);
  // The title takes a line of text from the plot's height, so it is removed to give the panel on
  // screen its full height back.
  panel->SetTitle(std::nullopt);
}

void TGraphicForm::PrintTo(QPrinter& printer, TFuncGraphicPanel& panel, const QString& title) {
  printer.setDocName("Calculator Plot");
  panel.SetTitle(ToAnsi(title));
  QSize size;
  // The drawing is recorded once and replayed on the page, so the title can go before printing
  // begins.
  QPicture picture = TClipbForm::CreatePicture(
      PrintWidthMm, PrintHeightMm,
      [&panel](QPaintDevice* d, int w, int h) { panel.RenderTo(d, w, h); }, false, &size);
  panel.SetTitle(std::nullopt);
  QPainter painter;
  if (!painter.begin(&printer) || size.isEmpty()) return;
  const int pageW = printer.width(), pageH = printer.height();
  // On an upright page of 1000 by 1400 the plot is 900 wide and 675 high, with its corner at 50,
  // 362. On a page of 1400 by 1000 it is 1260 by 900, because a height taken from the width would
  // not fit as well.
  const int w = int(0.9 * pageW);
  const int h = pageW < pageH ? int(0.75 * w) : int(0.9 * pageH);
  painter.translate((pageW - w) / 2, (pageH - h) / 2);
  // Width and height are scaled separately, so the picture fills the rectangle even when its
  // proportions differ.
  painter.scale(double(w) / size.width(), double(h) / size.height());
  painter.drawPicture(0, 0, picture);
}

void TGraphicForm::btnPrintClick() {
  TFuncGraphicPanel* panel = ActivePanel();
  if (!panel) return;
  QPrinter printer;
  if (!AskForPrinter(printer, this, PrintDialogHook)) return;
  PrintTo(printer, *panel, TabTitle(PageControl->currentIndex()));
}

void TGraphicForm::closeEvent(QCloseEvent* event) {
  // Closing discards every plot; the next curve opens the window again.
  DeleteAll();
  event->accept();
}

// Works in two stages. The first switch handles the messages that must not create tabs by merely
// looking for a panel; the second serves those that act on one tab's panel. A block that is absent
// or of another type fails the dynamic_cast.
platform::LResult TGraphicForm::Dispatch(platform::WindowMessage& m) {
  const int32_t tab = Int32(m.wParam);
  switch (m.message) {
    case UM_PLOT_ADDCURVE:
      if (auto* curve = dynamic_cast<TPlotCurveData*>(m.block.get())) {
        // The shortest of the three lengths wins, so x and y always pair up: a Count of 5 with 4 x
        // and 6 y values gives 4 points, and a negative Count gives none.
        size_t n = std::min({size_t(std::max(curve->Count, 0)), curve->X.size(), curve->Y.size()});
        curve->X.resize(n);
        curve->Y.resize(n);
        AddCurve(curve->Tab, curve->Curve, std::move(curve->X), std::move(curve->Y));
      }
      return 0;
    case UM_PLOT_GETTABCOUNT:
      return PageControl->count();
    case UM_PLOT_SETTITLE:
      // The unsigned comparison also refuses negative tabs, as -1 turns into 4294967295. Only
      // existing tabs get a title; none is made here.
      if (auto* text = dynamic_cast<TTextBlock*>(m.block.get());
          text && uint32_t(m.wParam) < uint32_t(PageControl->count())) {
        PageControl->setTabText(int(uint32_t(m.wParam)), Caption(FromAnsi(text->Text())));
      }
      return 0;
    case UM_PLOT_CLEARALL:
      DeleteAll();
      return 0;
    default:
      break;
  }
  const bool split = m.message == UM_PLOT_SETCURVEPARMS;  // tab and curve share wParam
  // Null from here on means a tab outside the range or one whose plot was deleted, so each case
  // below has to allow for it.
  TFuncGraphicPanel* panel = GetPlotPanel(split ? int(UnpackField(m.wParam, kParmsTab)) : tab);
  switch (m.message) {
    case UM_PLOT_GETCURVECOUNT:
      return panel ? panel->CurveSlotCount() : 0;
    case UM_PLOT_CLEARCURVE:
      if (panel) panel->DeleteCurve(Int32(m.lParam));
      UpdateButtons();
      return 0;
    case UM_PLOT_CLEARTAB:
      DeletePlot(panel);
      return 0;
    case UM_PLOT_SETAXISTITLES:
      if (auto* titles = dynamic_cast<TPlotAxisTitles*>(m.block.get()); titles && panel) {
        panel->XScale().SetTitle(titles->XTitle.Text());
        panel->YScale().SetTitle(titles->YTitle.Text());
        // The titles go straight to the scales, so the panel has to measure and draw itself anew.
        panel->Relayout();
      }
      return 0;
    case UM_PLOT_SETCURVEPARMS:
      if (TGraphicFunc* curve =
              panel ? panel->GetCurve(int(UnpackField(m.wParam, kParmsCurve))) : nullptr) {
        // The index wraps as in AddCurve: colour 20 is entry 3 of the table.
        curve->Color = PlotColors[UnpackField(m.lParam, kParmsColour) % 17];
        curve->Width = int(UnpackField(m.lParam, kParmsWidth));
        curve->Lines = UnpackField(m.lParam, kParmsLines) != 0;
        panel->CurvesChanged();
      }
      return 0;
    case UM_PLOT_SETVIEW:
      if (!panel) return 0;
      if (auto* view = dynamic_cast<TPlotViewRange*>(m.block.get())) {
        panel->SetXRange(view->MinX, view->MaxX);
        panel->SetYRange(view->MinY, view->MaxY);
      } else {
        // Without a range block the message means back to automatic on both axes.
        panel->SetAutoX(true);
        panel->SetAutoY(true);
      }
      return 0;
    case UM_PLOT_AUTOSCALE:
      if (panel) {
        panel->SetAutoX(UnpackField(m.lParam, kAutoX) != 0);
        panel->SetAutoY(UnpackField(m.lParam, kAutoY) != 0);
        // Setting a flag rescales only when it goes from off to on; this call fits the axes that
        // were automatic already.
        panel->AutoScale();
        SetAutoRangeBox(panel->AutoX() && panel->AutoY());
      }
      return 0;
    default:
      return 0;
  }
}
