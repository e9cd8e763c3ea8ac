#include "shell/qt/Imagedecoder.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QString>
#include <cstring>

using TolvoParser::TFastDIBitmap;

QImage FastBitmapImage(TFastDIBitmap& bitmap) {
  if (bitmap.Pixels == nullptr) return QImage();
  return QImage(reinterpret_cast<uchar*>(bitmap.Pixels), bitmap.Width, bitmap.Height,
                static_cast<qsizetype>(bitmap.Stride) * 4, QImage::Format_RGB32);
}

std::unique_ptr<TFastDIBitmap> TQtImageDecoder::Decode(const std::string& path) {
  QImageReader reader(QString::fromStdString(path));
  reader.setAutoTransform(false);
  QImage source = reader.read();
  if (source.isNull()) return nullptr;

  auto bitmap = std::make_unique<TFastDIBitmap>(source.width(), source.height());
  if (bitmap->Pixels == nullptr) return nullptr;
  // Drawn onto black, as a picture drawn onto a fresh bitmap would be.
  QImage canvas = FastBitmapImage(*bitmap);
  canvas.fill(Qt::black);
  {
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, source);
  }
  // Pixels are 0x00RRGGBB: the format's top byte is not part of the colour.
  const int64_t count = bitmap->PixelCount();
  for (int64_t i = 0; i < count; ++i) bitmap->Pixels[i] &= 0x00FFFFFFu;
  return bitmap;
}

TQtImageDecoder& ProgramImageDecoder() {
  static TQtImageDecoder decoder;
  return decoder;
}
