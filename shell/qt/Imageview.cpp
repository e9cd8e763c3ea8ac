#include "shell/qt/Imageview.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "builtins/Imagefuncs.h"
#include "platform/System.h"
#include "shell/qt/Placement.h"
#include "shell/qt/Qtport.h"

using TolvoParser::TViewImageData;

TImageViewForm::TImageViewForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("ImageViewForm");
  setWindowTitle("Image Viewer");
  setFont(QFont("Tahoma", 8));
  resize(615, 470);
  // Pictures arrive while the user types in the main window; they must not take the focus.
  setAttribute(Qt::WA_ShowWithoutActivating);

  TabControl = new QTabBar(this);
  TabControl->setObjectName("TabControl");
  TabControl->setExpanding(false);
  TabControl->setFixedHeight(26);
  connect(TabControl, &QTabBar::currentChanged, this, &TImageViewForm::TabControlChange);
  BtnDeleteTab = new QPushButton("Delete Tab", this);
  BtnDeleteTab->setObjectName("BtnDeleteTab");
  BtnDeleteTab->setFixedSize(75, 27);
  BtnDeleteTab->hide();
  connect(BtnDeleteTab, &QPushButton::clicked, this, &TImageViewForm::BtnDeleteTabClick);
  PaintBox = new QWidget(this);
  PaintBox->setObjectName("PaintBox");
  PaintBox->installEventFilter(this);

  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  top->addWidget(TabControl, 1, Qt::AlignBottom);
  top->addWidget(BtnDeleteTab);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addLayout(top);
  layout->addWidget(PaintBox, 1);

  receiver_ = new TWindowReceiver(platform::WindowId::ImageView, this,
                                  [this](platform::WindowMessage& m) { return Dispatch(m); });
}

TImageViewForm::~TImageViewForm() { receiver_->Close(); }

platform::LResult TImageViewForm::Dispatch(platform::WindowMessage& m) {
  if (m.message == TolvoParser::UM_IMAGEVIEW_SHOWIMAGE) {
    WMShowImage(reinterpret_cast<const TViewImageData*>(m.lParam));
  }
  return 0;
}

void TImageViewForm::WMShowImage(const TViewImageData* view) {
  if (view == nullptr) return;
  // Whatever the sender passes is checked here: the window must never grow without bound, read
  // beyond the pixels it was given or fail on a picture it cannot hold.
  if (view->tab < 0 || view->tab > TolvoParser::kMaxViewerTab) return;
  if (view->columns < 0 || view->lines < 0) return;
  const int64_t count = static_cast<int64_t>(view->columns) * view->lines;
  if (count > kMaxPixels) return;
  QImage image;
  if (count > 0) {
    if (view->pixels == nullptr) return;
    const QSize size(view->columns, view->lines);
    if (view->tab < static_cast<int>(images_.size()) && images_[view->tab].size() == size) {
      // Written over the picture of the same size: a program that shows frame after frame
      // allocates nothing.
      image = std::move(images_[view->tab]);
    } else {
      image = QImage(size, QImage::Format_RGB32);
      if (image.isNull()) return;
      platform::AdviseLargeBlock(image.bits(), static_cast<size_t>(image.sizeInBytes()));
    }
    const auto* source = reinterpret_cast<const uint32_t*>(view->pixels);
    for (int r = 0; r < view->lines; ++r) {
      const uint32_t* from = source + static_cast<int64_t>(r) * view->columns;
      auto* to = reinterpret_cast<uint32_t*>(image.scanLine(r));
      // The top byte is the colour's alpha for the window library: opaque.
      for (int c = 0; c < view->columns; ++c) to[c] = from[c] | 0xFF000000u;
    }
  }
  EnsureImageCount(view->tab);
  images_[view->tab] = std::move(image);
  if (!isVisible()) ShowBeside(this, parentWidget(), false);
  PaintBox->update();
}

void TImageViewForm::EnsureImageCount(int index) {
  if (index < static_cast<int>(images_.size())) return;
  images_.resize(index + 1);
  // The captions stay Image 1 .. Image n; the first tab that appears is selected.
  while (TabControl->count() < static_cast<int>(images_.size())) {
    TabControl->addTab(QString("Image %1").arg(TabControl->count() + 1));
  }
  BtnDeleteTab->show();
}

void TImageViewForm::BtnDeleteTabClick() {
  const int selected = TabControl->currentIndex();
  if (TabControl->count() == 0 || selected < 0) return;
  images_.erase(images_.begin() + selected);
  // The later pictures move down one tab; the captions lose their last number.
  TabControl->removeTab(TabControl->count() - 1);
  if (images_.empty()) {
    FormClose();
    return;
  }
  if (TabControl->currentIndex() < 0) TabControl->setCurrentIndex(TabControl->count() - 1);
  PaintBox->update();
}

void TImageViewForm::TabControlChange() { PaintBox->update(); }

void TImageViewForm::PaintBoxPaint() {
  const int selected = TabControl->currentIndex();
  if (selected < 0 || selected >= static_cast<int>(images_.size())) return;
  const QImage& image = images_[selected];
  if (image.isNull()) return;
  QPainter painter(PaintBox);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Stretched over the whole area: the picture's aspect is not kept.
  painter.drawImage(PaintBox->rect(), image);
}

void TImageViewForm::FormClose() {
  hide();
  images_.clear();
  // The tab bar changes its current tab as tabs go; nothing is left to paint meanwhile.
  while (TabControl->count() > 0) TabControl->removeTab(TabControl->count() - 1);
}

void TImageViewForm::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
}

bool TImageViewForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == PaintBox && event->type() == QEvent::Paint) {
    PaintBoxPaint();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}
