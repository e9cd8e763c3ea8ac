// The image viewer: the pictures that programs show with viewimage, one tab per image number,
// each stretched over the drawing area. Closing the window drops every picture.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "platform/WindowPort.h"

class QPushButton;
class QTabBar;
class TWindowReceiver;

namespace TolvoParser {
struct TViewImageData;
}

class TImageViewForm : public QWidget {
  Q_OBJECT
 public:
  // The most pixels one picture may have: as many as an array of the language may hold.
  static constexpr int64_t kMaxPixels = int64_t{1} << 27;

  explicit TImageViewForm(QWidget* parent = nullptr);
  ~TImageViewForm() override;

  QTabBar* TabControl;
  QWidget* PaintBox;
  QPushButton* BtnDeleteTab;

  // The picture in each tab; a null image is an empty slot, which paints nothing.
  const std::vector<QImage>& Images() const { return images_; }

  // Copies the picture into its tab (made with the tabs before it when missing) and shows the
  // window; the selected tab stays. A tab outside 0 .. 255, a negative size or a picture that
  // is too large or cannot be allocated is ignored; 0 columns or lines leaves an empty slot.
  void WMShowImage(const TolvoParser::TViewImageData* view);
  void EnsureImageCount(int index);
  void BtnDeleteTabClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  platform::LResult Dispatch(platform::WindowMessage& m);
  void PaintBoxPaint();
  void TabControlChange();
  void FormClose();

  std::vector<QImage> images_;
  TWindowReceiver* receiver_;
};
