#include "desktop/widgets/image_control.h"

#include <QPainter>

#include "desktop/widgets/graphic_image.h"

namespace widgets {

ImageControl::ImageControl(QWidget* parent) : FlatControl(parent) {
  model_.SetBounds(x(), y(), width(), height());
  model_.SetOnInvalidate([this] {
    rendered_ = QImage();
    update();
  });
}

QImage ImageControl::Rendered() {
  // The model paints through our canvas onto a DIB section of the control's size, once over black
  // and once over white: what it left alone there is transparent.
  if (rendered_.isNull() && width() > 0 && height() > 0) {
    auto paint = [this](imaging::TCanvas& canvas) { model_.Paint(canvas); };
    rendered_ = CombineOverBlackAndWhite(RenderOnSurface(size(), Qt::black, paint),
                                         RenderOnSurface(size(), Qt::white, paint));
  }
  return rendered_;
}

void ImageControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, Rendered());
}

void ImageControl::resizeEvent(QResizeEvent* event) {
  model_.SetBounds(x(), y(), width(), height());
  rendered_ = QImage();
  FlatControl::resizeEvent(event);
}

void ImageControl::moveEvent(QMoveEvent* event) {
  model_.SetBounds(x(), y(), width(), height());
  FlatControl::moveEvent(event);
}

}  // namespace widgets
