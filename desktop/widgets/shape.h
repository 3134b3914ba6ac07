// A shape control: an outline drawn with a pen, over what its parent painted (no fill).
#pragma once

#include <QColor>

#include "desktop/widgets/controls.h"

namespace widgets {

class Shape : public FlatControl {
 public:
  enum class Kind { Rectangle, RoundRect };

  explicit Shape(QWidget* parent);
  void SetKind(Kind kind);
  Kind GetKind() const { return kind_; }
  void SetPenColor(QColor color);
  QColor PenColor() const { return pen_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Kind kind_ = Kind::Rectangle;
  QColor pen_ = Qt::black;
};

}  // namespace widgets
