#include "desktop/widgets/shape.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

namespace {

using widgets::Shape;

// The outline lies on the outermost pixels; a round rectangle leaves its corners to the parent,
// and neither kind fills its inside.
TEST(ShapeTest, DrawsOnlyItsOutlineOverTheParent) {
  const QColor ground(0, 128, 0);
  const QColor pen(255, 128, 64);
  const struct {
    Shape::Kind kind;
    QColor corner;
  } cases[] = {{Shape::Kind::Rectangle, pen}, {Shape::Kind::RoundRect, ground}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    QWidget parent;
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, ground);
    parent.setPalette(palette);
    parent.setAutoFillBackground(true);
    parent.resize(100, 100);
    auto* shape = new Shape(&parent);
    shape->Place(8, 16, 81, 65);
    shape->SetKind(c.kind);
    shape->SetPenColor(pen);
    const QImage image = parent.grab().toImage();
    EXPECT_EQ(image.pixelColor(8 + 40, 16), pen);        // top edge
    EXPECT_EQ(image.pixelColor(8 + 40, 16 + 64), pen);   // bottom edge
    EXPECT_EQ(image.pixelColor(8, 16 + 32), pen);        // left edge
    EXPECT_EQ(image.pixelColor(8 + 80, 16 + 32), pen);   // right edge
    EXPECT_EQ(image.pixelColor(8 + 40, 16 + 32), ground);
    EXPECT_EQ(image.pixelColor(8, 16), c.corner);
    EXPECT_EQ(image.pixelColor(8 + 80, 16 + 64), c.corner);
    EXPECT_EQ(image.pixelColor(7, 15), ground);
  }
}

}  // namespace
