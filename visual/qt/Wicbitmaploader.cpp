#include "visual/qt/Wicbitmaploader.h"

#include <QImageReader>
#include <QString>

// The resources live in a static library: the program registers them once, on first use. (The
// registration function is declared at global scope, so this one is too.)
static void RegisterPictures() {
  static const bool registered = [] {
    Q_INIT_RESOURCE(visual);
    return true;
  }();
  (void)registered;
}

namespace visual {

bool LoadPngResource(const char* name, QImage& bitmap, double pixelRatio) {
  RegisterPictures();
  QImageReader reader(QStringLiteral(":/visual/") + QString::fromLatin1(name));
  const QSize natural = reader.size();
  if (!natural.isValid() || natural.isEmpty()) return false;
  if (pixelRatio > 1.0) reader.setScaledSize(natural * pixelRatio);
  QImage image = reader.read();
  if (image.isNull()) return false;
  // Premultiplied alpha is what the painter blends fastest.
  image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(static_cast<double>(image.width()) / natural.width());
  bitmap = image;
  return true;
}

}  // namespace visual
