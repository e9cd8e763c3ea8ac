// plotcopy: a plot copied with the plot window's "To Clipboard" in a process of its own, so that
// a test can start it on a scaled desktop (QT_SCALE_FACTOR, QT_FONT_DPI).
//
//   plotcopy FOLDER
//
// Plots a parabola titled "Plot 1", copies it at the window's size (100 x 75 mm) and writes what
// the clipboard got to FOLDER/plot.svg and FOLDER/plot.png. Exit status 0 when both were written.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>

#include "shell/qt/Clipb.h"
#include "shell/qt/Graphform.h"
#include "shell/qt/Startup.h"

int main(int argc, char** argv) {
  if (argc != 2) return 3;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  InitProcess();
  int rc = 1;
  {
    QApplication app(argc, argv);
    InitApplication(app);
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    TGraphicForm form;
    form.AddCurve(0, 0, {0, 1, 2, 3, 4}, {0, 1, 4, 9, 16});
    // The size dialog answered with its own OK, as the user accepts the size offered.
    QTimer::singleShot(0, [&form] { form.ClipbForm->BitBtn1->click(); });
    form.btnCopyClick();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QFile svg(folder.filePath("plot.svg"));
    if (data != nullptr && svg.open(QIODevice::WriteOnly) &&
        svg.write(data->data("image/svg+xml")) > 0 &&
        qvariant_cast<QImage>(data->imageData()).save(folder.filePath("plot.png"))) {
      rc = 0;
    }
  }
  ExitProcess();
  return rc;
}
