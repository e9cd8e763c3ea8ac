#include "visual/qt/Vispanel.h"

#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStaticText>
#include <QStyleOptionMenuItem>
#include <QTextLayout>
#include <QTimer>
#include <QWheelEvent>
#include <QWidgetAction>
#include <array>
#include <chrono>
#include <cmath>

#include "platform/qt/Ansitext.h"
#include "visual/qt/Visform.h"
#include "visual/qt/Wicbitmaploader.h"

using visual::TVisColor;
using visual::TVisFont;
using visual::TVisPicture;

namespace {

// Text whose letters would be smaller than this (in device-independent pixels) is not drawn.
constexpr double kLegibleTextPixels = 2.0;

// Line breaks of the language's texts become the line separators that Qt's text layout breaks at.
QString LayoutText(const std::string& text) {
  QString s = FromAnsi(text);
  s.replace('\n', QChar::LineSeparator);
  return s;
}

// Texts wrap at word boundaries, and a word longer than the width where it must: measured and
// drawn alike.
QTextOption WrapOption() {
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  return option;
}

// A separator that opens a menu, as a row of its own: the style draws a separator's line at the
// top of its row, which for the first row is the menu's border. This row draws the style's
// separator between two gaps.
class TSeparatorRow : public QWidget {
 public:
  QSize sizeHint() const override {
    // The menu leaves out a row whose size hint is empty.
    const QStyleOptionMenuItem option = Option(rect());
    return style()->sizeFromContents(QStyle::CT_MenuItem, &option, {}, this) + QSize(0, 2 * Gap());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QStyleOptionMenuItem option = Option(rect().adjusted(0, Gap(), 0, -Gap()));
    style()->drawControl(QStyle::CE_MenuItem, &option, &painter, this);
  }

 private:
  int Gap() const { return fontMetrics().height() / 4; }
  QStyleOptionMenuItem Option(const QRect& rect) const {
    QStyleOptionMenuItem option;
    option.initFrom(this);
    option.menuItemType = QStyleOptionMenuItem::Separator;
    option.rect = rect;
    return option;
  }
};

// A text's laid-out form, made on its first draw and kept with the measured text.
struct TQtText {
  QStaticText Text;
  QFont Font;
};

// The panel's drawing surface over a QPainter. A layer (the dragged box at 70 %) is drawn into an
// image of the panel's size and put on the frame when it ends.
class TQtCanvas : public visual::TVisCanvas {
 public:
  TQtCanvas(TVisPanel& panel, QPainter& painter) : panel_(panel), main_(painter), p_(&painter) {}

  void Clear() override {
    p_->save();
    p_->resetTransform();
    p_->fillRect(panel_.rect(), Qt::white);
    p_->restore();
  }

  void SetTransform(const visual::TDoubleMatrix& m) override {
    transform_ = QTransform(m.M11, m.M12, m.M21, m.M22, m.Dx, m.Dy);
    p_->setWorldTransform(transform_);
    scale_ = std::sqrt(std::abs(m.Determinant()));
  }

  void FillRect(const visual::TRectF& r, TVisColor color) override {
    if (BelowAPixel(r.Width(), r.Height())) return;
    p_->fillRect(QRectF(r.Left, r.Top, r.Width(), r.Height()), Color(color));
  }

  void DrawRect(const visual::TRectF& r, TVisColor color, float width) override {
    if (BelowAPixel(r.Width() + width, r.Height() + width)) return;
    // The outline as four filled bands centred on the edges: the view never rotates, and
    // filling is far cheaper than stroking thousands of outlines.
    const double h = width / 2.0;
    const QColor& c = Color(color);
    p_->fillRect(QRectF(r.Left - h, r.Top - h, r.Width() + width, width), c);
    p_->fillRect(QRectF(r.Left - h, r.Bottom - h, r.Width() + width, width), c);
    p_->fillRect(QRectF(r.Left - h, r.Top + h, width, r.Height() - width), c);
    p_->fillRect(QRectF(r.Right - h, r.Top + h, width, r.Height() - width), c);
  }

  void DrawLine(float x1, float y1, float x2, float y2, TVisColor color, float width,
                bool dashed) override {
    if (BelowAPixel(std::abs(x2 - x1) + width, std::abs(y2 - y1) + width)) return;
    const double h = width / 2.0;
    if (!dashed && (x1 == x2 || y1 == y2)) {
      // Flat caps: the band ends where the line ends.
      if (y1 == y2) {
        p_->fillRect(QRectF(std::min(x1, x2), y1 - h, std::abs(x2 - x1), width), Color(color));
      } else {
        p_->fillRect(QRectF(x1 - h, std::min(y1, y2), width, std::abs(y2 - y1)), Color(color));
      }
      return;
    }
    QPen pen(Color(color), width);
    if (dashed) {
      // 2 on, 2 off; square caps give the dashes the length round ones would, without arcs.
      pen.setDashPattern({2.0, 2.0});
      pen.setCapStyle(Qt::SquareCap);
    } else {
      pen.setCapStyle(Qt::FlatCap);
    }
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10.0);
    p_->setPen(pen);
    p_->drawLine(QPointF(x1, y1), QPointF(x2, y2));
  }

  void DrawPolygon(std::span<const visual::TPointF> points, TVisColor color, float width,
                   float shiftDipX, float shiftDipY) override {
    QPolygonF polygon;
    polygon.reserve(static_cast<int>(points.size()));
    for (const visual::TPointF& pt : points) polygon << QPointF(pt.X, pt.Y);
    const QRectF bounds = polygon.boundingRect();
    if (BelowAPixel(bounds.width() + width, bounds.height() + width)) return;
    p_->setWorldTransform(transform_ * QTransform::fromTranslate(shiftDipX, shiftDipY));
    p_->setPen(QPen(Color(color), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p_->setBrush(Qt::NoBrush);
    p_->drawPolygon(polygon);
    p_->setWorldTransform(transform_);
  }

  void DrawText(const visual::TMeasuredText& text, float x, float y, TVisColor color) override {
    // Zoomed out so far that a line is shorter than two pixels: nothing readable to draw.
    if (scale_ * 12.0 < kLegibleTextPixels) return;
    auto* native = static_cast<TQtText*>(text.Native.get());
    if (native == nullptr) {
      auto made = std::make_shared<TQtText>();
      made->Font = panel_.FontOf(text.Font);
      made->Text.setText(LayoutText(text.Text));
      made->Text.setTextFormat(Qt::PlainText);
      made->Text.setTextWidth(text.MaxWidth > 0.0f ? text.MaxWidth : -1.0);
      made->Text.setTextOption(WrapOption());
      made->Text.setPerformanceHint(QStaticText::AggressiveCaching);
      native = made.get();
      text.Native = std::move(made);
    }
    p_->setFont(native->Font);
    p_->setPen(Color(color));
    p_->drawStaticText(QPointF(x, y), native->Text);
  }

  void DrawPicture(TVisPicture picture, float x, float y, float opacity) override {
    const QImage& image = panel_.Picture(picture);
    if (image.isNull()) return;
    p_->setOpacity(opacity);
    p_->setRenderHint(QPainter::SmoothPixmapTransform);
    p_->drawImage(QPointF(x, y), image);
    p_->setOpacity(1.0);
  }

  void DrawPictureIn(TVisPicture picture, const visual::TRectF& r, float opacity) override {
    const QImage& image = panel_.Picture(picture);
    if (image.isNull()) return;
    p_->setOpacity(opacity);
    p_->setRenderHint(QPainter::SmoothPixmapTransform);
    p_->drawImage(QRectF(r.Left, r.Top, r.Width(), r.Height()), image);
    p_->setOpacity(1.0);
  }

  void BeginLayer(float opacity) override {
    if (layerPainter_) return;
    const qreal ratio = panel_.devicePixelRatioF();
    layer_ = QImage(panel_.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layer_.setDevicePixelRatio(ratio);
    layer_.fill(Qt::transparent);
    layerOpacity_ = opacity;
    layerPainter_ = std::make_unique<QPainter>(&layer_);
    layerPainter_->setRenderHints(main_.renderHints());
    layerPainter_->setWorldTransform(transform_);
    p_ = layerPainter_.get();
  }

  void EndLayer() override {
    if (!layerPainter_) return;
    layerPainter_->end();
    layerPainter_.reset();
    p_ = &main_;
    main_.save();
    main_.resetTransform();
    main_.setOpacity(layerOpacity_);
    main_.drawImage(QPointF(0, 0), layer_);
    main_.restore();
    main_.setWorldTransform(transform_);
    layer_ = QImage();
  }

 private:
  // A shape whose extent on the screen is less than half a pixel both ways shows as nothing
  // (a whole program zoomed out to fit draws thousands of them).
  bool BelowAPixel(double width, double height) const {
    return width * scale_ < 0.5 && height * scale_ < 0.5;
  }
  const QColor& Color(TVisColor color) const { return panel_.Brushes[static_cast<int>(color)]; }

  TVisPanel& panel_;
  QPainter& main_;
  QPainter* p_;
  QTransform transform_;
  double scale_ = 1.0;
  QImage layer_;
  std::unique_ptr<QPainter> layerPainter_;
  float layerOpacity_ = 1.0f;
};

QFont PanelFont(int pixelSize, QFont::Weight weight, bool italic = false) {
  QFont font("Verdana");
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  font.setItalic(italic);
  return font;
}

visual::TMouseButton ButtonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return visual::TMouseButton::Left;
    case Qt::RightButton:
      return visual::TMouseButton::Right;
    case Qt::MiddleButton:
      return visual::TMouseButton::Middle;
    default:
      return visual::TMouseButton::None;
  }
}

// Qt's logical pixels are the structure's DIPs already.
visual::TVisMouse MouseRecord(const QMouseEvent& e, bool doubleClick = false) {
  visual::TVisMouse m;
  m.Button = ButtonOf(e.button());
  m.X = e.position().x();
  m.Y = e.position().y();
  m.Shift = (e.modifiers() & Qt::ShiftModifier) != 0;
  m.LeftDown = (e.buttons() & Qt::LeftButton) != 0;
  m.RightDown = (e.buttons() & Qt::RightButton) != 0;
  m.MiddleDown = (e.buttons() & Qt::MiddleButton) != 0;
  m.DoubleClick = doubleClick;
  return m;
}

}  // namespace

TVisPanel::TVisPanel(QWidget* owner, TFormVisEdit* form)
    : TD2DPanel(owner, false),
      Form(form),
      NormalFormat(PanelFont(12, QFont::Normal)),
      BoldFormat(PanelFont(12, QFont::Bold)),
      CommentFormat(PanelFont(12, QFont::Thin, true)),
      OperatorFormat(PanelFont(14, QFont::Black)),
      Structure(*this, *this) {
  setObjectName("VisPanel");
  CommentFormat.setStretch(QFont::Condensed);
  setMouseTracking(true);
  // Layouts made before the first paint wrap at 1000 DIP.
  FDipWidth = 1000;
  FDipHeight = 1000;
  Structure.Layout.Culling = true;
}

TVisPanel::~TVisPanel() {
  // The base discards the device resources as it ends; this class's own go first.
  DiscardRenderTarget();
}

void TVisPanel::CreateDeviceResources() {
  TD2DPanel::CreateDeviceResources();
  for (int i = 0; i < kBrushCount; ++i) {
    Brushes[i] = QColor::fromRgb(visual::ColorRgb(static_cast<TVisColor>(i)));
  }
  const double ratio = devicePixelRatioF();
  visual::LoadPngResource("ClosedBin", ClosedBinBitmap, ratio);
  visual::LoadPngResource("OpenBin", OpenBinBitmap, ratio);
  visual::LoadPngResource("StartHere", StartHereBitmap, ratio);
}

void TVisPanel::DiscardDeviceResources() {
  OpenBinBitmap = QImage();
  ClosedBinBitmap = QImage();
  StartHereBitmap = QImage();
  Brushes.fill(QColor());
  TD2DPanel::DiscardDeviceResources();
}

void TVisPanel::Render(bool) {
  Structure.SetClientSize(static_cast<float>(FDipWidth), static_cast<float>(FDipHeight));
  TQtCanvas canvas(*this, *FRenderTarget);
  Structure.Render(canvas);
}

const QFont& TVisPanel::FontOf(TVisFont font) const {
  switch (font) {
    case TVisFont::Bold:
      return BoldFormat;
    case TVisFont::Comment:
      return CommentFormat;
    case TVisFont::Operator:
      return OperatorFormat;
    default:
      return NormalFormat;
  }
}

const QImage& TVisPanel::Picture(TVisPicture picture) const {
  switch (picture) {
    case TVisPicture::OpenBin:
      return OpenBinBitmap;
    case TVisPicture::StartHere:
      return StartHereBitmap;
    default:
      return ClosedBinBitmap;
  }
}

visual::TTextSize TVisPanel::Measure(const std::string& text, TVisFont font, float maxWidth,
                                     float maxHeight) {
  QTextLayout layout(LayoutText(text), FontOf(font));
  layout.setTextOption(WrapOption());
  layout.setCacheEnabled(false);
  float width = 0.0f;
  float height = 0.0f;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(maxWidth);
    const float lineHeight = static_cast<float>(line.height());
    // A text taller than the box is cut at the last whole line.
    if (height > 0.0f && height + lineHeight > maxHeight) break;
    height += lineHeight;
    width = std::max(width, static_cast<float>(line.naturalTextWidth()));
  }
  layout.endLayout();
  return {std::min(width, maxWidth), height};
}

uint32_t TVisPanel::TickCount() {
  if (ClockHook) return ClockHook();
  using namespace std::chrono;
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void TVisPanel::Invalidate() {
  if (FRenderTarget == nullptr) {
    update();
    return;
  }
  // Asked from within a frame (an animation wants the next one): once the paint has ended.
  if (repaintQueued_) return;
  repaintQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    repaintQueued_ = false;
    update();
  });
}

void TVisPanel::QueueCommit() {
  // The commit rebuilds the trees the frame is drawing: it runs after the frame.
  if (commitQueued_) return;
  commitQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        commitQueued_ = false;
        Structure.Commit();
      },
      Qt::QueuedConnection);
}

void TVisPanel::SetPanelText(const std::string& text) { Form->SetPageText(FromAnsi(text)); }

void TVisPanel::SetCaretPos(int position) { Form->SetCaretPos(position); }

void TVisPanel::ShowHelpFor(const std::string& name) { Form->ShowHelpFor(name); }

void TVisPanel::ShowInternalError(const std::string& message) {
  if (InternalErrorHook) {
    InternalErrorHook(message);
    return;
  }
  QMessageBox::critical(this, "Internal Error", FromAnsi(message));
}

void TVisPanel::SetStatusText(const std::string& text) { Form->SetStatusText(FromAnsi(text)); }

void TVisPanel::SetScrollBars(const visual::TScrollBarState& horizontal,
                              const visual::TScrollBarState& vertical) {
  Form->SetScrollBars(horizontal, vertical);
}

void TVisPanel::ShowContextMenu(double x, double y) {
  QMenu menu(this);
  // Boxes without entries of their own open on a separator, which Qt would hide, or draw on the
  // menu's top border: that one is a row of its own.
  menu.setSeparatorsCollapsible(false);
  for (const visual::TMenuEntry& entry : Structure.ContextMenuEntries(Structure.ContextItem)) {
    if (entry.Action == visual::TMenuAction::Separator) {
      if (menu.actions().isEmpty()) {
        auto* row = new QWidgetAction(&menu);
        row->setDefaultWidget(new TSeparatorRow);
        row->setEnabled(false);
        menu.addAction(row);
      } else {
        menu.addSeparator();
      }
      continue;
    }
    const visual::TMenuAction action = entry.Action;
    QAction* item = menu.addAction(entry.Caption);
    // While a run goes on the menu only shows what could be done.
    item->setEnabled(!Structure.ReadOnly);
    connect(item, &QAction::triggered, this, [this, action] {
      // A commit may have rebuilt the tree while the menu was open: the box is gone then.
      if (Structure.ContextItem != nullptr) Structure.RunMenuAction(action);
    });
  }
  if (MenuHook) {
    MenuHook(menu);
  } else {
    menu.exec(mapToGlobal(QPointF(x, y).toPoint()));
  }
}

void TVisPanel::mousePressEvent(QMouseEvent* event) { Structure.MouseDown(MouseRecord(*event)); }

void TVisPanel::mouseDoubleClickEvent(QMouseEvent* event) {
  // The release of the first click forgot the box under the mouse.
  Structure.HitTest(event->position().x(), event->position().y());
  Structure.MouseDown(MouseRecord(*event, true));
}

void TVisPanel::mouseMoveEvent(QMouseEvent* event) { Structure.MouseMove(MouseRecord(*event)); }

void TVisPanel::mouseReleaseEvent(QMouseEvent* event) { Structure.MouseUp(MouseRecord(*event)); }

void TVisPanel::wheelEvent(QWheelEvent* event) {
  Structure.ZoomAt(event->position().x(), event->position().y(), event->angleDelta().y());
  event->accept();
}
