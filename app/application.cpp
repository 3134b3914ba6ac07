#include "app/application.h"

#include "imaging/bitmap_canvas.h"

namespace app {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  // The main window is a tool window and may be hidden: only the confirmed exit ends the loop.
  setQuitOnLastWindowClosed(false);
}

bool Application::notify(QObject* receiver, QEvent* event) {
  const bool handled = QApplication::notify(receiver, event);
  if (receiver->isWidgetType()) imaging::ReleaseIdleBitmapContexts();
  return handled;
}

}  // namespace app
