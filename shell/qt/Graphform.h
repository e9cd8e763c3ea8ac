// The plot window ("Plots"): a tab per plot, each holding a plot panel, driven by the plot
// built-ins through its address on the window port. The user deletes a plot, switches its
// automatic range, saves its curves as text, copies it to the clipboard and prints it.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/WindowPort.h"
#include "shell/qt/Printask.h"

class QCheckBox;
class QPrinter;
class QPushButton;
class QTabWidget;
class TClipbForm;
class TFuncGraphicPanel;
class TWindowReceiver;

class TGraphicForm : public QWidget {
 public:
  static constexpr int MaxTab = 50;
  // Curve colours (0xRRGGBB) by slot or colour index, modulo 17.
  static const uint32_t PlotColors[17];

  explicit TGraphicForm(QWidget* parent = nullptr);
  ~TGraphicForm() override;

  QWidget* Panel1;
  QPushButton* btnDelete;
  QPushButton* btnSave;
  QPushButton* btnCopy;
  QPushButton* btnPrint;
  QCheckBox* CbAutoRange;
  QTabWidget* PageControl;
  TClipbForm* ClipbForm;

  // Replaceable for tests: the file dialog (empty name: cancelled), the print dialog (false:
  // cancelled; it may set up the printer) and the message box of a failed save.
  std::function<QString()> SaveDialogHook;
  TPrintDialogHook PrintDialogHook;
  std::function<void(const QString&)> ErrorHook;

  // The panel of the tab, making the missing tabs up to it; none outside 0..50 or for a tab
  // whose plot was deleted.
  TFuncGraphicPanel* GetPlotPanel(int index);
  // A tab's panel without making anything.
  TFuncGraphicPanel* PanelAt(int index) const;
  // The curve into its slot; a slot that held a curve keeps that curve's colour, width and lines.
  void AddCurve(int tab, int curve, std::vector<double> x, std::vector<double> y);
  // Frees the panel, then the empty tabs at the end.
  void DeletePlot(TFuncGraphicPanel* panel);
  void DeleteAll();
  void UpdateButtons();
  // The tab's caption as the program set it ('&' not doubled).
  QString TabTitle(int index) const;

  void btnDeleteClick();
  void btnSaveClick();
  void btnCopyClick();
  void btnPrintClick();
  void CbAutoRangeClick();

  // Writes the curves of the panel as text; the old file stays when it fails.
  static bool SaveTo(const TFuncGraphicPanel& panel, const QString& path, QString* error);
  // Prints the panel, titled with the caption, centred on the page.
  void PrintTo(QPrinter& printer, TFuncGraphicPanel& panel, const QString& title);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  platform::LResult Dispatch(platform::WindowMessage& m);
  void AddTab();
  TFuncGraphicPanel* NewPanel(QWidget* page);
  TFuncGraphicPanel* ActivePanel() const;
  void SetAutoRangeBox(bool checked);

  TWindowReceiver* receiver_;
  bool FAutoRangeClickEnabled = true;
};
