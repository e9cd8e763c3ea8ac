#include "shell/qt/Clipb.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSvgGenerator>
#include <QVBoxLayout>

#include "shell/qt/Placement.h"

TClipbForm::TClipbForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Size setting");
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  auto* group = new QGroupBox("Target size for clipboard graphic", this);
  auto* grid = new QGridLayout(group);
  edWidth = new QLineEdit(group);
  edHeight = new QLineEdit(group);
  px1 = new QLabel("mm", group);
  px2 = new QLabel("mm", group);
  edWidth->setFixedWidth(59);
  edHeight->setFixedWidth(59);
  grid->addWidget(new QLabel("Width:", group), 0, 0);
  grid->addWidget(edWidth, 0, 1);
  grid->addWidget(px1, 0, 2);
  grid->addWidget(new QLabel("Height:", group), 1, 0);
  grid->addWidget(edHeight, 1, 1);
  grid->addWidget(px2, 1, 2);
  BitBtn1 = new QPushButton("OK", this);
  BitBtn1->setDefault(true);
  connect(BitBtn1, &QPushButton::clicked, this, &TClipbForm::BitBtn1Click);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(BitBtn1, 0, Qt::AlignHCenter);
}

namespace {

// The screen's size in its own pixels and in millimetres.
struct TScreenSize {
  QSize Pixels;
  QSizeF Mm;
};

TScreenSize ScreenSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Qt's geometry counts pixels of the scaled desktop (QT_SCALE_FACTOR, a font DPI or the
  // system's scale); times the device pixel ratio they are the screen's own again.
  TScreenSize size{screen ? (QSizeF(screen->geometry().size()) * screen->devicePixelRatio())
                                .toSize()
                          : QSize(),
                   screen ? screen->physicalSize() : QSizeF()};
  // No size reported: 96 pixels per inch.
  if (size.Mm.width() <= 0 || size.Mm.height() <= 0) size = {QSize(96, 96), QSizeF(25.4, 25.4)};
  return size;
}

}  // namespace

QSize TClipbForm::PixelsOf(int widthMm, int heightMm) {
  const TScreenSize screen = ScreenSize();
  return QSize(int(widthMm * screen.Pixels.width() / screen.Mm.width()),
               int(heightMm * screen.Pixels.height() / screen.Mm.height()));
}

int TClipbForm::DotsPerInch() {
  const TScreenSize screen = ScreenSize();
  return qRound(screen.Pixels.width() * 25.4 / screen.Mm.width());
}

bool TClipbForm::CopyGraphic(int& width, int& height, const DrawFunc& draw, bool inPixels) {
  edWidth->setText(QString::number(width));
  edHeight->setText(QString::number(height));
  px1->setText(inPixels ? "Pixel" : "mm");
  px2->setText(px1->text());
  FInPixels = inPixels;
  if (ExecWhereLast(*this, FLastPlace) != QDialog::Accepted) return false;
  width = FSize.width();
  height = FSize.height();
  const QSize pixels = FPixels;
  QBuffer svg;
  svg.open(QIODevice::WriteOnly);
  {
    QSvgGenerator generator;
    generator.setOutputDevice(&svg);
    generator.setSize(pixels);
    generator.setViewBox(QRect(QPoint(0, 0), pixels));
    // The picture declares its size in millimetres from the pixels and this resolution: it must
    // be the screen's, which turned the millimetres asked into those pixels.
    generator.setResolution(DotsPerInch());
    generator.setTitle("Calculator Plot");
    draw(&generator, pixels.width(), pixels.height());
  }
  // The image has the SVG's resolution: fonts in points become as many pixels in both.
  QImage image(pixels, QImage::Format_RGB32);
  const int dotsPerMeter = qRound(DotsPerInch() / 0.0254);
  image.setDotsPerMeterX(dotsPerMeter);
  image.setDotsPerMeterY(dotsPerMeter);
  image.fill(Qt::white);
  draw(&image, pixels.width(), pixels.height());
  auto* mime = new QMimeData;
  mime->setData("image/svg+xml", svg.data());
  mime->setImageData(image);
  QGuiApplication::clipboard()->setMimeData(mime);
  return true;
}

void TClipbForm::BitBtn1Click() {
  bool okW = false, okH = false;
  const int w = edWidth->text().trimmed().toInt(&okW);
  const int h = edHeight->text().trimmed().toInt(&okH);
  const QSize pixels = FInPixels ? QSize(w, h) : PixelsOf(w, h);
  // A raster must stay bounded: sizes of no pixels or of very many are refused.
  auto fits = [](bool ok, int side) { return ok && side > 0 && side <= MaxPixels; };
  QLineEdit* fault = !fits(okW, pixels.width())    ? edWidth
                     : !fits(okH, pixels.height()) ? edHeight
                                                   : nullptr;
  if (fault == nullptr) {
    FSize = QSize(w, h);
    FPixels = pixels;
    accept();
    return;
  }
  // The refusal shows in this window, which stays where it is: a beep and the field at fault
  // selected for the next try.
  QApplication::beep();
  fault->setFocus();
  fault->selectAll();
}

QPicture TClipbForm::CreatePicture(int width, int height, const DrawFunc& draw, bool inPixels,
                                   QSize* pixelsOut) {
  QSize pixels = inPixels ? QSize(width, height) : PixelsOf(width, height);
  QPicture picture;
  picture.setBoundingRect(QRect(QPoint(0, 0), pixels));
  draw(&picture, pixels.width(), pixels.height());
  if (pixelsOut) *pixelsOut = pixels;
  return picture;
}
