// The plot window driven by its messages from another thread, its text export, the clipboard
// copy through the size dialog, and the print.
#include "shell/qt/Graphform.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <thread>

#include "devices/Commparser.h"
#include "devices/Plotprotocol.h"
#include "shell/qt/Automain.h"
#include "shell/qt/Clipb.h"
#include "shell/qt/Editpan.h"
#include "shell/qt/Graphpanel.h"
#include "tests/devices/DeviceRunner.h"
#include "tests/shell/qt/Pump.h"
#include "tests/shell/qt/WaitIdle.h"

namespace {

using namespace TolvoParser;
using platform::WindowId;
using platform::WindowPort;

std::unique_ptr<TPlotCurveData> Curve(int tab, int curve, std::vector<double> y) {
  auto data = std::make_unique<TPlotCurveData>();
  data->Tab = uint16_t(tab);
  data->Curve = uint16_t(curve);
  for (size_t i = 0; i < y.size(); ++i) data->X.push_back(double(i));
  data->Y = std::move(y);
  data->Count = int32_t(data->Y.size());
  return data;
}

class GraphFormTest : public testing::Test {
 protected:
  // Posts from a thread of its own, as the worker does, and waits until the window handled it.
  void Post(uint32_t message, uintptr_t w = 0, intptr_t l = 0,
            std::unique_ptr<platform::MessageBlock> block = {}) {
    bool posted = false;
    std::thread worker([&] {
      posted = WindowPort::Instance().Post(WindowId::Plot, message, w, l, std::move(block));
    });
    worker.join();
    ASSERT_TRUE(posted);
    // A count sent after the post is answered after it: the window has handled the post then.
    Send(UM_PLOT_GETTABCOUNT);
  }
  intptr_t Send(uint32_t message, uintptr_t w = 0) {
    intptr_t answer = -1;
    bool done = false;
    std::thread worker([&] {
      answer = WindowPort::Instance().Send(WindowId::Plot, message, w, 0);
      done = true;
    });
    Pump([&] { return done; });
    worker.join();
    return answer;
  }
  int Tabs() const { return form_.PageControl->count(); }

  TGraphicForm form_;
};

TEST_F(GraphFormTest, MissingTabsAreMadeAndTitlesOfNoTabIgnored) {
  Post(UM_PLOT_SETTITLE, 2, 0, std::make_unique<TTextBlock>("nowhere"));
  EXPECT_EQ(Tabs(), 0);
  Post(UM_PLOT_ADDCURVE, 0, 0, Curve(0, 0, {1, 2, 3}));
  EXPECT_TRUE(form_.isVisible());
  EXPECT_EQ(Send(UM_PLOT_GETTABCOUNT), 1);
  // Clearing tab 3 makes tabs 1 to 3 first; the empty tabs at the end go again with it.
  Post(UM_PLOT_CLEARTAB, 3);
  EXPECT_EQ(Tabs(), 3);
  EXPECT_EQ(form_.PageControl->tabText(2), "Plot 3");
  EXPECT_EQ(Send(UM_PLOT_GETCURVECOUNT, 0), 1);
  EXPECT_EQ(Send(UM_PLOT_GETCURVECOUNT, 2), 0);
  Post(UM_PLOT_SETTITLE, 1, 0, std::make_unique<TTextBlock>(std::string("R&D\0tail", 8)));
  EXPECT_EQ(form_.PageControl->tabText(1), "R&&D");
  EXPECT_EQ(form_.TabTitle(1), "R&D");
  // Tabs outside 0..50 are ignored; their blocks go with the message.
  Post(UM_PLOT_ADDCURVE, 0, 0, Curve(51, 0, {1}));
  Post(UM_PLOT_CLEARTAB, uintptr_t(-1));
  Post(UM_PLOT_SETVIEW, 60, 0, std::make_unique<TPlotViewRange>(0, 0, 1, 1));
  EXPECT_EQ(Tabs(), 3);
  EXPECT_EQ(Send(UM_PLOT_GETCURVECOUNT, 99), 0);
}

TEST_F(GraphFormTest, CurveSettingsByDefaultKeptAndSet) {
  Post(UM_PLOT_ADDCURVE, 0, 0, Curve(0, 17, {1, 2}));
  Post(UM_PLOT_ADDCURVE, 0, 0, Curve(0, 1, {1, 2}));
  TFuncGraphicPanel* panel = form_.PanelAt(0);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->CurveSlotCount(), 18);
  EXPECT_EQ(panel->GetCurve(17)->Color, 0x0000FFu);  // blue again
  EXPECT_EQ(panel->GetCurve(1)->Color, 0xFF0000u);
  EXPECT_EQ(panel->GetCurve(1)->Width, 2);
  EXPECT_TRUE(panel->GetCurve(1)->Lines);
  // Colour index 5 + 17, no lines, width 3; a curve added to the slot again keeps them.
  Post(UM_PLOT_SETCURVEPARMS, 0 | (1 << 16), 3 | (0 << 8) | (22 << 16));
  Post(UM_PLOT_ADDCURVE, 0, 0, Curve(0, 1, {5, 6, 7}));
  EXPECT_EQ(panel->GetCurve(1)->Color, 0x000000u);
  EXPECT_EQ(panel->GetCurve(1)->Width, 3);
  EXPECT_FALSE(panel->GetCurve(1)->Lines);
  EXPECT_EQ(panel->GetCurve(1)->Count(), 3);
  // A slot beyond the list, or empty, is ignored.
  Post(UM_PLOT_SETCURVEPARMS, 0 | (40 << 16), 7);
  Post(UM_PLOT_SETCURVEPARMS, 0 | (5 << 16), 7);
  EXPECT_EQ(panel->CurveSlotCount(), 18);
  Post(UM_PLOT_CLEARCURVE, 0, 17);
  EXPECT_EQ(Send(UM_PLOT_GETCURVECOUNT, 0), 2);
  Post(UM_PLOT_CLEARCURVE, 0, 1000);
  EXPECT_EQ(Send(UM_PLOT_GETCURVECOUNT, 0), 2);
}

TEST_F(GraphFormTest, ViewRangesAndAutoScale) {
  Post(UM_PLOT_ADDCURVE, 0, 0, Curve(0, 0, {0, 10, 20}));
  TFuncGraphicPanel* panel = form_.PanelAt(0);
  Post(UM_PLOT_SETVIEW, 0, 0, std::make_unique<TPlotViewRange>(-1, -2, 1, 2));
  EXPECT_EQ(panel->XMax(), 1);
  EXPECT_EQ(panel->YMin(), -2);
  // The automatic range stayed on: the next curve replaces the view.
  Post(UM_PLOT_ADDCURVE, 0, 0, Curve(0, 1, {5}));
  EXPECT_EQ(panel->YMax(), 20);
  Post(UM_PLOT_AUTOSCALE, 0, 1);  // x on, y off
  EXPECT_TRUE(panel->AutoX());
  EXPECT_FALSE(panel->AutoY());
  EXPECT_FALSE(form_.CbAutoRange->isChecked());
  Post(UM_PLOT_AUTOSCALE, 0, 65536 | 1);  // 16 bits each: y on
  EXPECT_TRUE(panel->AutoY());
  EXPECT_TRUE(form_.CbAutoRange->isChecked());
  Post(UM_PLOT_SETVIEW, 0, 0, std::make_unique<TPlotViewRange>(0, 0, 3, 3));
  panel->SetAutoX(false);
  panel->SetAutoY(false);
  Post(UM_PLOT_SETVIEW, 0, 0);  // no range: both automatic again
  EXPECT_TRUE(panel->AutoX() && panel->AutoY());
  EXPECT_EQ(panel->XMax(), 2);
  // The check box sets both flags of the shown plot.
  form_.PageControl->setCurrentIndex(0);
  form_.CbAutoRange->click();
  EXPECT_FALSE(panel->AutoX() || panel->AutoY());
}

TEST_F(GraphFormTest, DeletingAndClosing) {
  for (int tab : {0, 1, 2}) Post(UM_PLOT_ADDCURVE, 0, 0, Curve(tab, 0, {1, 2}));
  form_.DeletePlot(form_.PanelAt(1));
  EXPECT_EQ(Tabs(), 3);  // a middle plot leaves its tab empty
  EXPECT_EQ(form_.PanelAt(1), nullptr);
  form_.DeletePlot(form_.PanelAt(2));
  EXPECT_EQ(Tabs(), 1);  // the last plot takes the empty tabs before it along
  // A curve for a tab whose plot was deleted gets a new plot there.
  Post(UM_PLOT_ADDCURVE, 0, 0, Curve(2, 0, {1}));
  form_.DeletePlot(form_.PanelAt(1));
  EXPECT_EQ(Tabs(), 3);
  Post(UM_PLOT_ADDCURVE, 0, 0, Curve(1, 0, {1}));
  EXPECT_NE(form_.PanelAt(1), nullptr);
  // Closing discards everything; a curve for tab 2 then makes three tabs, two of them empty.
  form_.close();
  EXPECT_EQ(Tabs(), 0);
  EXPECT_FALSE(form_.btnDelete->isEnabled());
  Post(UM_PLOT_ADDCURVE, 0, 0, Curve(2, 0, {1, 2}));
  EXPECT_EQ(Tabs(), 3);
  EXPECT_EQ(form_.PageControl->tabText(0), "Plot 1");
  EXPECT_EQ(Send(UM_PLOT_GETCURVECOUNT, 0), 0);
  EXPECT_EQ(Send(UM_PLOT_GETCURVECOUNT, 2), 1);
  Post(UM_PLOT_CLEARALL);
  EXPECT_EQ(Tabs(), 0);
}

TEST_F(GraphFormTest, SaveAsTextKeepsTheOldFileOnFailure) {
  Post(UM_PLOT_ADDCURVE, 0, 0, Curve(0, 0, {7, 8}));
  QTemporaryDir dir;
  const QString path = dir.filePath("plot.txt");
  form_.SaveDialogHook = [&] { return path; };
  form_.btnSaveClick();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("0\t7\r\n1\t8\r\n"));
  file.close();
  QString error;
  form_.SaveDialogHook = [&] { return dir.filePath("missing/plot.txt"); };
  form_.ErrorHook = [&](const QString& message) { error = message; };
  form_.btnSaveClick();
  EXPECT_EQ(error, "Error creating file " + dir.filePath("missing/plot.txt"));
}

TEST_F(GraphFormTest, CopyAsksAgainForBadSizesThenPutsSvgAndPng) {
  Post(UM_PLOT_ADDCURVE, 0, 0, Curve(0, 0, {1, 4, 9, 16}));
  Post(UM_PLOT_SETTITLE, 0, 0, std::make_unique<TTextBlock>("Squares"));
  TClipbForm* dialog = form_.ClipbForm;
  QStringList widths = {"12x", "0", "20000", "300"};
  QStringList seen;
  int shown = 0;
  std::function<void()> answer = [&] {
    if (!dialog->isVisible()) {
      QTimer::singleShot(10, answer);
      return;
    }
    seen << dialog->edWidth->text() + "/" + dialog->px1->text();
    dialog->edWidth->setText(widths[shown]);
    dialog->edHeight->setText("200");
    ++shown;
    dialog->BitBtn1->click();
    if (shown < widths.size()) QTimer::singleShot(10, answer);
  };
  // The size is asked in pixels here, so the sizes of the test are exact.
  int w = 100, h = 75;
  QTimer::singleShot(10, answer);
  ASSERT_TRUE(dialog->CopyGraphic(
      w, h, [&](QPaintDevice* d, int pw, int ph) { form_.PanelAt(0)->RenderTo(d, pw, ph); },
      true));
  EXPECT_EQ(shown, 4);
  // A bad text is shown again as typed.
  EXPECT_EQ(seen, QStringList({"100/Pixel", "12x/Pixel", "0/Pixel", "20000/Pixel"}));
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 200);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  QImage image = qvariant_cast<QImage>(data->imageData());
  EXPECT_EQ(image.size(), QSize(300, 200));
  EXPECT_TRUE(data->data("image/svg+xml").contains("<svg"));
  // Something was drawn on the white picture.
  int ink = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) ink += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
  }
  EXPECT_GT(ink, 1000);

  // The window's copy titles the picture with the tab's caption, asks for millimetres from
  // 100 x 75, and takes the title away again; closing the dialog copies nothing.
  QTimer::singleShot(20, [&] {
    EXPECT_EQ(dialog->edWidth->text(), "100");
    EXPECT_EQ(dialog->edHeight->text(), "75");
    EXPECT_EQ(dialog->px2->text(), "mm");
    dialog->reject();
  });
  QGuiApplication::clipboard()->clear();
  form_.btnCopyClick();
  const QMimeData* after = QGuiApplication::clipboard()->mimeData();
  EXPECT_TRUE(!after || after->formats().isEmpty());
  EXPECT_FALSE(form_.PanelAt(0)->Title().has_value());
}

// A copied SVG declares the millimetres asked, to less than one of the screen's own pixels (the
// pixels are the millimetres truncated), while its pixels stay those the size gives.
void ExpectSvgDeclares(const QString& svg, QSize mm) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const double pixelMm = screen->physicalSize().width() /
                         (screen->geometry().width() * screen->devicePixelRatio());
  const QRegularExpressionMatch root = QRegularExpression(
      R"re(<svg width="([0-9.]+)mm" height="([0-9.]+)mm"\s+viewBox="0 0 (\d+) (\d+)")re")
      .match(svg);
  ASSERT_TRUE(root.hasMatch()) << svg.left(300).toStdString();
  EXPECT_NEAR(root.captured(1).toDouble(), mm.width(), pixelMm);
  EXPECT_NEAR(root.captured(2).toDouble(), mm.height(), pixelMm);
  EXPECT_EQ(QSize(root.captured(3).toInt(), root.captured(4).toInt()),
            TClipbForm::PixelsOf(mm.width(), mm.height()));
}

TEST_F(GraphFormTest, CopiedSvgDeclaresTheMillimetresAsked) {
  Post(UM_PLOT_ADDCURVE, 0, 0, Curve(0, 0, {1, 4, 9}));
  TClipbForm* dialog = form_.ClipbForm;
  const QSize cases[] = {{100, 75}, {50, 40}, {297, 210}};
  for (const QSize& asked : cases) {
    SCOPED_TRACE(QString("%1 x %2 mm").arg(asked.width()).arg(asked.height()).toStdString());
    QTimer::singleShot(10, [dialog] { dialog->BitBtn1->click(); });
    int w = asked.width(), h = asked.height();
    ASSERT_TRUE(dialog->CopyGraphic(
        w, h, [&](QPaintDevice* d, int pw, int ph) { form_.PanelAt(0)->RenderTo(d, pw, ph); },
        false));
    ExpectSvgDeclares(
        QString::fromUtf8(QGuiApplication::clipboard()->mimeData()->data("image/svg+xml")), asked);
    EXPECT_EQ(qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData()).size(),
              TClipbForm::PixelsOf(asked.width(), asked.height()));
  }
}

// What plotcopy put on the clipboard on a desktop scaled by the variable: empty when it failed.
struct TScaledCopy {
  QString Svg;
  QImage Png;
};

TScaledCopy CopyOnScaledDesktop(const QString& variable, const QString& value) {
  QTemporaryDir dir;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* scale : {"QT_SCALE_FACTOR", "QT_FONT_DPI", "QT_SCREEN_SCALE_FACTORS"}) {
    env.remove(scale);
  }
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert(variable, value);
  QProcess copy;
  copy.setProcessEnvironment(env);
  copy.start(PLOTCOPY_PATH, {dir.path()});
  TScaledCopy result;
  if (!copy.waitForFinished(30000) || copy.exitStatus() != QProcess::NormalExit ||
      copy.exitCode() != 0) {
    return result;
  }
  QFile svg(dir.filePath("plot.svg"));
  if (svg.open(QIODevice::ReadOnly)) result.Svg = QString::fromUtf8(svg.readAll());
  result.Png.load(dir.filePath("plot.png"));
  return result;
}

// The height in pixels of the ink of the title, the text centred above the plot's frame (the
// first row that is mostly dark); 0 when there is none.
int TitleHeight(const QImage& picture) {
  const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
  auto dark = [&](int x, int y) { return qGray(gray.pixel(x, y)) < 128; };
  int frameTop = 0;
  for (; frameTop < gray.height(); ++frameTop) {
    int count = 0;
    for (int x = 0; x < gray.width(); ++x) count += dark(x, frameTop);
    if (count > gray.width() / 2) break;
  }
  int top = -1, bottom = -1;
  for (int y = 0; y < frameTop; ++y) {
    for (int x = gray.width() / 3; x < 2 * gray.width() / 3; ++x) {
      if (!dark(x, y)) continue;
      if (top < 0) top = y;
      bottom = y;
    }
  }
  return top < 0 ? 0 : bottom - top + 1;
}

// A plot copied on a scaled desktop keeps the millimetres asked in the screen's own pixels, the
// same at every scale, and its text is as large in the SVG as in the PNG.
TEST(PlotCopyOnAScaledDesktop, KeepsTheMillimetresAndTheTextSize) {
  const QSize pixels = TClipbForm::PixelsOf(100, 75);
  const std::pair<const char*, const char*> scales[] = {
      {"QT_SCALE_FACTOR", "1"}, {"QT_SCALE_FACTOR", "1.5"}, {"QT_SCALE_FACTOR", "2"},
      {"QT_FONT_DPI", "150"}};
  for (const auto& [variable, value] : scales) {
    SCOPED_TRACE(std::string(variable) + "=" + value);
    const TScaledCopy copy = CopyOnScaledDesktop(variable, value);
    ASSERT_FALSE(copy.Png.isNull());
    EXPECT_EQ(copy.Png.size(), pixels);
    ExpectSvgDeclares(copy.Svg, QSize(100, 75));
    // The SVG drawn at the PNG's pixels shows its text as high as the PNG's.
    QImage drawn(copy.Png.size(), QImage::Format_RGB32);
    drawn.fill(Qt::white);
    QSvgRenderer svg(copy.Svg.toUtf8());
    QPainter painter(&drawn);
    svg.render(&painter);
    painter.end();
    const int pngTitle = TitleHeight(copy.Png);
    EXPECT_GT(pngTitle, 3);
    EXPECT_NEAR(TitleHeight(drawn), pngTitle, 1);
  }
}

// Counts the times a widget is hidden.
class THideCounter : public QObject {
 public:
  int Hides = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    Hides += event->type() == QEvent::Hide;
    return false;
  }
};

// A size refused stays in the same window, where it is, with the field at fault selected; the
// next copy opens the dialog where the last one was.
TEST_F(GraphFormTest, ARefusedSizeStaysInTheSameDialogWithTheFieldMarked) {
  Post(UM_PLOT_ADDCURVE, 0, 0, Curve(0, 0, {1, 4, 9}));
  TClipbForm* dialog = form_.ClipbForm;
  THideCounter hides;
  dialog->installEventFilter(&hides);
  struct Case {
    const char* width;
    const char* height;
    QLineEdit* TClipbForm::*fault;
  };
  const Case cases[] = {{"abc", "75", &TClipbForm::edWidth}, {"100", "7 5", &TClipbForm::edHeight}};
  const QPoint moved(40, 50);
  QPoint second;
  QTimer::singleShot(20, [&] {
    ASSERT_TRUE(dialog->isVisible());
    dialog->windowHandle()->setFramePosition(moved);  // as the user would move it
    ASSERT_TRUE(Pump([&] { return dialog->pos() == moved; }));
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.width) + " x " + c.height);
      const QPoint at = dialog->pos();
      dialog->edWidth->setText(c.width);
      dialog->edHeight->setText(c.height);
      dialog->BitBtn1->click();
      QApplication::processEvents();
      EXPECT_TRUE(dialog->isVisible());
      EXPECT_EQ(hides.Hides, 0);
      EXPECT_EQ(dialog->pos(), at);
      QLineEdit* fault = dialog->*c.fault;
      EXPECT_EQ(dialog->focusWidget(), fault);
      EXPECT_EQ(fault->selectedText(), fault->text());
    }
    dialog->edHeight->setText("75");
    dialog->BitBtn1->click();
    QTimer::singleShot(20, [&] {
      second = dialog->pos();
      dialog->reject();
    });
  });
  form_.btnCopyClick();
  EXPECT_EQ(hides.Hides, 1);
  form_.btnCopyClick();
  EXPECT_EQ(second, moved);
}

TEST_F(GraphFormTest, PrintsToPdf) {
  Post(UM_PLOT_ADDCURVE, 0, 0, Curve(0, 0, {3, 1, 2}));
  QTemporaryDir dir;
  const QString path = dir.filePath("plot.pdf");
  form_.PrintDialogHook = [&](QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    return true;
  };
  form_.btnPrintClick();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray pdf = file.readAll();
  EXPECT_TRUE(pdf.startsWith("%PDF"));
  EXPECT_GT(pdf.size(), 2000);
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("again.pdf"));
  form_.PrintTo(printer, *form_.PanelAt(0), "Plot 1");
  EXPECT_EQ(printer.docName(), "Calculator Plot");
}

// A program on a worker thread of its own draws into the real window, which is then exported,
// copied and printed.
TEST_F(GraphFormTest, ProgramsDrawIntoTheWindow) {
  TolvoParser::InitDevices();
  std::string result;
  bool done = false;
  std::thread worker([&] {
    kxtest::TDeviceRunner runner;
    result = runner.Run(
        "plot(0;0;x;sin(x);0;2*pi();200),\n"
        "for(i=0;i<5;i+=1;y[i]=i*i),\n"
        "plotxy(1;0;0;y[]),\n"
        "plottitle(1;'Squares'),\n"
        "plotaxis(0;'x';'sin x'),\n"
        "plotcurveparms(0;0;1;1;3),\n"
        "plotcurvecount(0) + 10 * plottabs() + 100 * plotcurvecount(1)");
    done = true;
  });
  Pump([&] { return done; }, 20000);
  worker.join();
  TolvoParser::FreeDevices();
  EXPECT_EQ(result, "121");
  ASSERT_EQ(Tabs(), 2);
  EXPECT_EQ(form_.PageControl->tabText(1), "Squares");
  TFuncGraphicPanel* sine = form_.PanelAt(0);
  ASSERT_NE(sine, nullptr);
  ASSERT_EQ(sine->GetCurve(0)->Count(), 200);
  EXPECT_EQ(sine->GetCurve(0)->Color, 0xFF0000u);
  EXPECT_EQ(sine->GetCurve(0)->Width, 3);
  EXPECT_EQ(sine->XScale().Title(), "x");
  EXPECT_EQ(sine->YScale().Title(), "sin x");
  EXPECT_NEAR(sine->XMax(), 2 * M_PI, 0.05);

  form_.PageControl->setCurrentIndex(1);
  QTemporaryDir dir;
  form_.SaveDialogHook = [&] { return dir.filePath("squares.txt"); };
  form_.btnSaveClick();
  QFile text(dir.filePath("squares.txt"));
  ASSERT_TRUE(text.open(QIODevice::ReadOnly));
  EXPECT_EQ(text.readAll(), QByteArray("0\t0\r\n1\t1\r\n2\t4\r\n3\t9\r\n4\t16\r\n"));

  QTimer::singleShot(20, [&] {
    form_.ClipbForm->edWidth->setText("50");
    form_.ClipbForm->edHeight->setText("40");
    form_.ClipbForm->BitBtn1->click();
  });
  form_.btnCopyClick();
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(qvariant_cast<QImage>(data->imageData()).size(), TClipbForm::PixelsOf(50, 40));
  EXPECT_TRUE(data->data("image/svg+xml").contains("Squares"));

  form_.PrintDialogHook = [&](QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("squares.pdf"));
    return true;
  };
  form_.btnPrintClick();
  EXPECT_GT(QFile(dir.filePath("squares.pdf")).size(), 2000);
}

}  // namespace

namespace {

// F2 in the main window: the program's curve appears in the plot window on tab "Plot 1".
TEST(PlotWindowFromTheMainWindow, F2DrawsTheCurve) {
  TMainForm form;
  form.MessageHook = [](QMessageBox::Icon, const QString&, const QString&,
                        QMessageBox::StandardButtons) { return QMessageBox::No; };
  form.show();
  ASSERT_NE(form.GraphicForm, nullptr);
  form.CurrentPanel()->SetText("plot(0;0;x;sin(x);0;2*pi();200)");
  form.StartCalculation();
  ASSERT_TRUE(WaitIdle(form));
  EXPECT_EQ(form.CurrentPanel()->edtResult->text(),
            QString::fromStdString(platform::NumberToText(2 * M_PI / 200)));
  ASSERT_TRUE(Pump([&] { return form.GraphicForm->PanelAt(0) != nullptr; }));
  EXPECT_TRUE(form.GraphicForm->isVisible());
  EXPECT_EQ(form.GraphicForm->PageControl->tabText(0), "Plot 1");
  EXPECT_EQ(form.GraphicForm->PanelAt(0)->GetCurve(0)->Count(), 200);
}

}  // namespace
