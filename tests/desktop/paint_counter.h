// Counts the paint events a widget receives (installed as its event filter).
#pragma once

#include <QEvent>
#include <QObject>

namespace desktop_test {

class PaintCounter final : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

}  // namespace desktop_test
