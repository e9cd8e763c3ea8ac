// The picture size dialog ("Size setting"): asks for the size of a picture in millimetres or
// pixels, records the picture at that size through a drawing callback, and puts it on the
// clipboard as SVG and PNG. The recording alone also serves the plot window's print.
#pragma once

#include <QDialog>
#include <QPicture>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPaintDevice;
class QPushButton;

class TClipbForm : public QDialog {
 public:
  // Draws the picture into the device at width x height pixels.
  using DrawFunc = std::function<void(QPaintDevice* device, int width, int height)>;

  // The largest side of a picture in pixels.
  static constexpr int MaxPixels = 10000;

  explicit TClipbForm(QWidget* parent = nullptr);

  QLineEdit* edWidth;
  QLineEdit* edHeight;
  QLabel* px1;
  QLabel* px2;
  QPushButton* BitBtn1;

  // Asks for the size (width and height in and out, millimetres unless inPixels), then records
  // the picture and puts it on the clipboard. False when the dialog was closed.
  bool CopyGraphic(int& width, int& height, const DrawFunc& draw, bool inPixels);
  // The picture recorded at that size; pixelsOut receives the size in pixels.
  static QPicture CreatePicture(int width, int height, const DrawFunc& draw, bool inPixels,
                                QSize* pixelsOut = nullptr);
  // Millimetres to the screen's own pixels (truncating), as the screen reports its size: a
  // scaled desktop's pixels are the device's pixels.
  static QSize PixelsOf(int widthMm, int heightMm);
  // The screen's own pixels per inch across, as the screen reports its size; the copied SVG and
  // PNG declare it, so a font's points are as many pixels in both.
  static int DotsPerInch();

 private:
  // OK: accepts a size that fits, else refuses it and the dialog stays.
  void BitBtn1Click();

  bool FInPixels = false;
  QSize FSize, FPixels;  // the size accepted, as typed and in pixels
  std::optional<QPoint> FLastPlace;
};
