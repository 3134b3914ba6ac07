/*
 * Draws small pictures through an image control and reads the pixels back, to show where an icon
 * lands and what stays transparent. The fixture puts the control on a green parent, so green in a
 * grabbed picture means that the control left the parent visible there. The last test calls
 * RenderWithAlpha directly and checks alpha values instead of the grabbed parent.
 */
#include "desktop/widgets/image_control.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "imaging/icon.h"
#include "platform/gdi/gdi.h"
#include "desktop/widgets/graphic_image.h"

namespace {

// A 4 x 4 icon: opaque red pixels, except the top-right pixel, which the mask leaves transparent.
std::unique_ptr<imaging::TIcon> SmallIcon() {
  std::array<gdi::BYTE, 8> mask{};  // rows of 2 bytes, most significant bit first
  // 0x10 is 0001 0000 in bits; counted from the left, starting at 0, the set bit is pixel 3.
  mask[0] = 0x10;                   // row 0, pixel 3
  std::vector<gdi::BYTE> colour(4 * 4 * 4, 0);
  for (int i = 0; i < 16; ++i) {
    if (i == 3) continue;
    // Only the red byte is set and alpha stays 0 in all 16 pixels, so opacity has to come from the
    // mask.
    colour[4 * i + 2] = 255;  // blue, green, red, alpha
  }
  auto icon = std::make_unique<imaging::TIcon>();
  icon->AdoptHandle(gdi::CreateIcon(gdi::HINSTANCE{}, 4, 4, 1, 32, mask, colour));
  return icon;
}

// A green parent with an image control of 8 x 8 at its top-left corner.
class ImageControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent.resize(10, 10);
    QPalette green = parent.palette();
    green.setColor(QPalette::Window, Qt::green);
    parent.setPalette(green);
    parent.setAutoFillBackground(true);
    image = new widgets::ImageControl(&parent);
    image->setGeometry(0, 0, 8, 8);
  }
  // Each call renders the parent and its child again, so a test sees the state at that moment.
  QColor Shown(int x, int y) { return parent.grab().toImage().pixelColor(x, y); }

  QWidget parent;
  widgets::ImageControl* image = nullptr;
};

TEST_F(ImageControlTest, DrawsItsIconAtTheTopLeftOverTheParent) {
  const auto icon = SmallIcon();
  image->Picture().AssignGraphic(icon.get());
  EXPECT_EQ(Shown(0, 0), QColor(Qt::red));
  EXPECT_EQ(Shown(3, 3), QColor(Qt::red));
  EXPECT_EQ(Shown(3, 0), QColor(Qt::green)) << "masked out";
  EXPECT_EQ(Shown(4, 4), QColor(Qt::green)) << "neither stretched nor centred";
  EXPECT_EQ(Shown(7, 7), QColor(Qt::green));
}

TEST_F(ImageControlTest, ANewPictureIsDrawnAfreshAndAnEmptyOneShowsTheParent) {
  EXPECT_EQ(Shown(0, 0), QColor(Qt::green));
  const auto icon = SmallIcon();
  image->Picture().AssignGraphic(icon.get());
  EXPECT_EQ(Shown(0, 0), QColor(Qt::red));
  image->Picture().AssignGraphic(nullptr);
  EXPECT_EQ(Shown(0, 0), QColor(Qt::green));
}

TEST(RenderWithAlphaTest, TheMaskBecomesTransparency) {
  const auto icon = SmallIcon();
  const QImage image = widgets::RenderWithAlpha(*icon);
  ASSERT_EQ(image.size(), QSize(icon->Width(), icon->Height()));
  EXPECT_EQ(qAlpha(image.pixel(3, 0)), 0);
  EXPECT_EQ(qAlpha(image.pixel(5, 5)), 0) << "nothing drawn there";
  EXPECT_EQ(image.pixel(0, 0), qRgba(255, 0, 0, 255));
  EXPECT_EQ(image.pixel(3, 3), qRgba(255, 0, 0, 255));
}

}  // namespace
