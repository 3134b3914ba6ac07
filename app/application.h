// The application object: after every event that one of the program's windows has handled, the
// drawing contexts that idle bitmap canvases hold are given back.
#pragma once

#include <QApplication>

namespace app {

class Application final : public QApplication {
 public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace app
