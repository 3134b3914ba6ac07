// The image control: the window-system side of the imaging TImage model. It paints the model's
// picture (at its top-left corner, at its own size, neither stretched nor centred by default)
// over what its parent painted there: where the picture is transparent the parent shows.
#pragma once

#include <QImage>

#include "imaging/image.h"
#include "desktop/widgets/controls.h"

namespace widgets {

class ImageControl : public FlatControl {
 public:
  explicit ImageControl(QWidget* parent);
  imaging::TImage& Model() { return model_; }
  imaging::TPicture& Picture() { return model_.Picture(); }
  // What the control draws over its parent, with the picture's transparency as alpha.
  QImage Rendered();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  imaging::TImage model_;
  QImage rendered_;
};

}  // namespace widgets
