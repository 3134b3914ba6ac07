#include "desktop/widgets/shape.h"

#include <QPainter>
#include <algorithm>

namespace widgets {

Shape::Shape(QWidget* parent) : FlatControl(parent) {}

void Shape::SetKind(Kind kind) {
  kind_ = kind;
  update();
}

void Shape::SetPenColor(QColor color) {
  pen_ = color;
  update();
}

void Shape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(QPen(pen_, 1));
  painter.setBrush(Qt::NoBrush);
  // A one-pixel pen on the pixel centres, so that the outline covers the outermost pixels.
  const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (kind_ == Kind::Rectangle) {
    painter.drawRect(outline);
    return;
  }
  // The corners are quarter ellipses a quarter of the shorter side across.
  painter.setRenderHint(QPainter::Antialiasing, false);
  const qreal radius = std::min(width(), height()) / 4 / 2.0;
  painter.drawRoundedRect(outline, radius, radius);
}

}  // namespace widgets
