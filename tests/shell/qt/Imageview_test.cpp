// The image viewer driven as programs drive it: viewimage on a calculation thread sends each
// picture, the window copies it into its tab and paints it stretched.
#include "shell/qt/Imageview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <atomic>
#include <memory>
#include <thread>

#include "builtins/Imagefuncs.h"
#include "interpreter/Parser.h"

namespace {

using TolvoParser::TViewImageData;

class ImageViewTest : public testing::Test {
 protected:
  void SetUp() override { form_ = std::make_unique<TImageViewForm>(); }

  // Runs a program on a thread of its own, as the worker does, while this thread handles what it
  // sends; the value as text, or "Error: " and the message.
  std::string Run(const std::string& text) {
    TolvoParser::TParser parser(&globals_);
    parser.SetText(text);
    if (!parser.ParseText(nullptr, nullptr)) return "Parse error: " + parser.ErrorText;
    parser.BindVariables();
    std::atomic<bool> done{false};
    std::string result;
    std::thread worker([&] {
      TolvoParser::TCalcInfo info;
      const TolvoParser::TReturnValue value = parser.Calculate(&info);
      result = info.Error ? "Error: " + info.ErrorText : value.GetString();
      done = true;
    });
    while (!done) QApplication::processEvents(QEventLoop::AllEvents, 5);
    worker.join();
    return result;
  }
  // A 2 x 2 picture of red, green / blue, white in tab n (0-based), shown by a program.
  std::string ShowCorners(int tab) {
    return Run("d[0]=0xFF0000, d[1]=0x00FF00, d[2]=0x0000FF, d[3]=0xFFFFFF, viewimage(d[];2;2;" +
               std::to_string(tab) + ")");
  }
  QStringList Captions() const {
    QStringList list;
    for (int i = 0; i < form_->TabControl->count(); ++i) list << form_->TabControl->tabText(i);
    return list;
  }
  // Which slots hold a picture, as its top-left pixel, or 0 for an empty slot.
  std::vector<uint32_t> Slots() const {
    std::vector<uint32_t> out;
    for (const QImage& image : form_->Images()) out.push_back(image.isNull() ? 0 : image.pixel(0, 0));
    return out;
  }

  std::list<TolvoParser::TVarEntryBase*> globals_;
  std::unique_ptr<TImageViewForm> form_;
};

TEST_F(ImageViewTest, StartsHiddenWithoutTabs) {
  EXPECT_EQ(form_->windowTitle(), "Image Viewer");
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(form_->TabControl->count(), 0);
  EXPECT_FALSE(form_->BtnDeleteTab->isVisibleTo(form_.get()));
  EXPECT_EQ(form_->BtnDeleteTab->text(), "Delete Tab");
  EXPECT_EQ(form_->size(), QSize(615, 470));
  // It must not take the focus from the main window when a picture arrives.
  EXPECT_TRUE(form_->testAttribute(Qt::WA_ShowWithoutActivating));
}

TEST_F(ImageViewTest, AFarTabMakesTheTabsBeforeItEmptyAndSelectsTheFirst) {
  EXPECT_EQ(ShowCorners(3), "-1");
  EXPECT_TRUE(form_->isVisible());
  EXPECT_EQ(Captions(), QStringList({"Image 1", "Image 2", "Image 3", "Image 4"}));
  EXPECT_EQ(form_->TabControl->currentIndex(), 0);
  EXPECT_TRUE(form_->BtnDeleteTab->isVisible());
  EXPECT_EQ(Slots(), (std::vector<uint32_t>{0, 0, 0, 0xFFFF0000u}));
  const QImage& image = form_->Images()[3];
  EXPECT_EQ(image.format(), QImage::Format_RGB32);
  EXPECT_EQ(image.size(), QSize(2, 2));
  EXPECT_EQ(image.pixel(1, 0), 0xFF00FF00u);
  EXPECT_EQ(image.pixel(0, 1), 0xFF0000FFu);
  EXPECT_EQ(image.pixel(1, 1), 0xFFFFFFFFu);
  // The first tab is empty: nothing is painted over the background.
  const QImage shot = form_->PaintBox->grab().toImage();
  const QColor background = form_->PaintBox->palette().color(QPalette::Window);
  EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), background);
}

TEST_F(ImageViewTest, ANewPictureReplacesItsSlotAndLeavesTheSelectedTab) {
  ShowCorners(2);
  form_->TabControl->setCurrentIndex(1);
  EXPECT_EQ(Run("e[0]=0x123456, viewimage(e[];1;1;2)"), "-1");
  EXPECT_EQ(Run("e[0]=0x654321, viewimage(e[];1;1;0)"), "-1");
  EXPECT_EQ(Captions(), QStringList({"Image 1", "Image 2", "Image 3"}));
  EXPECT_EQ(form_->TabControl->currentIndex(), 1);
  EXPECT_EQ(Slots(), (std::vector<uint32_t>{0xFF654321u, 0, 0xFF123456u}));
  EXPECT_EQ(form_->Images()[2].size(), QSize(1, 1));
  // A picture of the size already shown is written over it.
  EXPECT_EQ(Run("f[0]=7, viewimage(f[];1;1;2)"), "-1");
  EXPECT_EQ(Slots(), (std::vector<uint32_t>{0xFF654321u, 0, 0xFF000007u}));
}

TEST_F(ImageViewTest, DeletingATabMovesTheLaterPicturesDown) {
  for (int tab = 0; tab < 4; ++tab) {
    Run("e[0]=" + std::to_string(tab + 1) + ", viewimage(e[];1;1;" + std::to_string(tab) + ")");
  }
  ASSERT_EQ(Slots(), (std::vector<uint32_t>{0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u}));
  form_->TabControl->setCurrentIndex(1);
  QTest::mouseClick(form_->BtnDeleteTab, Qt::LeftButton);
  EXPECT_EQ(Captions(), QStringList({"Image 1", "Image 2", "Image 3"}));
  EXPECT_EQ(Slots(), (std::vector<uint32_t>{0xFF000001u, 0xFF000003u, 0xFF000004u}));
  EXPECT_EQ(form_->TabControl->currentIndex(), 1);

  // Deleting the last tab selects the new last one.
  form_->TabControl->setCurrentIndex(2);
  form_->BtnDeleteTabClick();
  EXPECT_EQ(Slots(), (std::vector<uint32_t>{0xFF000001u, 0xFF000003u}));
  EXPECT_EQ(form_->TabControl->currentIndex(), 1);

  form_->BtnDeleteTabClick();
  form_->BtnDeleteTabClick();
  // The only tab gone: the window hides and holds nothing; the button stays for the next time.
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(form_->TabControl->count(), 0);
  EXPECT_TRUE(form_->Images().empty());
  EXPECT_TRUE(form_->BtnDeleteTab->isVisibleTo(form_.get()));
  form_->BtnDeleteTabClick();  // no tab: nothing
  EXPECT_FALSE(form_->isVisible());
}

TEST_F(ImageViewTest, ClosingDropsEveryPictureAndTheNextOneOpensItAgain) {
  ShowCorners(1);
  ASSERT_TRUE(form_->isVisible());
  form_->close();
  EXPECT_FALSE(form_->isVisible());
  EXPECT_TRUE(form_->Images().empty());
  EXPECT_EQ(form_->TabControl->count(), 0);
  EXPECT_EQ(ShowCorners(0), "-1");
  EXPECT_TRUE(form_->isVisible());
  EXPECT_EQ(Captions(), QStringList({"Image 1"}));
  EXPECT_EQ(Slots(), (std::vector<uint32_t>{0xFFFF0000u}));
}

// What a sender passes is checked by the window itself: refused pictures leave no trace, and an
// empty size leaves an empty slot.
TEST_F(ImageViewTest, PicturesOutsideItsBoundsAreIgnored) {
  std::vector<int32_t> pixels(16, 0x00ABCDEF);
  struct Case {
    const char* what;
    int32_t* pixels;
    int32_t columns, lines, tab;
    int tabs;  // tabs afterwards; -1 none and the window hidden
    bool picture;
  } cases[] = {
      {"negative tab", pixels.data(), 2, 2, -1, -1, false},
      {"tab past 255", pixels.data(), 2, 2, 256, -1, false},
      {"lowest tab int", pixels.data(), 2, 2, INT32_MIN, -1, false},
      {"negative columns", pixels.data(), -2, 2, 0, -1, false},
      {"negative lines", pixels.data(), 2, -2, 0, -1, false},
      {"both negative", pixels.data(), -4, -4, 0, -1, false},
      {"past the array limit", pixels.data(), 1 << 14, (1 << 13) + 1, 0, -1, false},
      {"no pixels", nullptr, 2, 2, 0, -1, false},
      {"no columns", pixels.data(), 0, 5, 1, 2, false},
      {"no lines", nullptr, 7, 0, 0, 1, false},
      {"tab 255", pixels.data(), 4, 4, 255, 256, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form_ = std::make_unique<TImageViewForm>();
    TViewImageData data{c.pixels, c.columns, c.lines, c.tab};
    platform::WindowPort::Instance().Send(platform::WindowId::ImageView,
                                          TolvoParser::UM_IMAGEVIEW_SHOWIMAGE, 0,
                                          reinterpret_cast<platform::LParam>(&data));
    EXPECT_EQ(form_->isVisible(), c.tabs >= 0);
    EXPECT_EQ(form_->TabControl->count(), std::max(c.tabs, 0));
    if (c.tabs > 0) {
      const QImage& image = form_->Images()[c.tab];
      EXPECT_EQ(!image.isNull(), c.picture);
      if (c.picture) {
        EXPECT_EQ(image.pixel(3, 3), 0xFFABCDEFu);
      }
    }
  }
  // No data at all.
  form_ = std::make_unique<TImageViewForm>();
  platform::WindowPort::Instance().Send(platform::WindowId::ImageView,
                                        TolvoParser::UM_IMAGEVIEW_SHOWIMAGE, 0, 0);
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(form_->TabControl->count(), 0);
}

// The picture covers the whole area, stretched in both directions.
TEST_F(ImageViewTest, PaintsThePictureStretchedOverTheWholeArea) {
  ShowCorners(0);
  form_->resize(400, 300);
  QApplication::processEvents();
  const QImage shot = form_->PaintBox->grab().toImage();
  ASSERT_GT(shot.width(), 100);
  ASSERT_GT(shot.height(), 100);
  EXPECT_NE(shot.width(), shot.height());
  const int w = shot.width() - 1, h = shot.height() - 1;
  struct Corner {
    int x, y;
    QColor colour;
  } corners[] = {{0, 0, Qt::red}, {w, 0, Qt::green}, {0, h, Qt::blue}, {w, h, Qt::white}};
  for (const Corner& c : corners) {
    EXPECT_EQ(shot.pixelColor(c.x, c.y), c.colour) << c.x << "," << c.y;
  }
  // Smooth scaling blends the colours between the corners.
  const QColor middle = shot.pixelColor(w / 2, 0);
  EXPECT_GT(middle.red(), 0);
  EXPECT_GT(middle.green(), 0);
}

}  // namespace
