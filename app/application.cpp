#include "app/application.h"

#include "imaging/bitmap_canvas.h"

namespace app {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  // The main window is a tool window and may be hidden: only the confirmed exit ends the loop.
  setQuitOnLastWindowClosed(false);
}

bool Application::notify(QObject* receiver, QEvent* event) {
  // Asked first: the event may delete its receiver (a closed window released later).
  const bool widget = receiver->isWidgetType();
  const bool handled = QApplication::notify(receiver, event);
  if (widget) imaging::ReleaseIdleBitmapContexts();
  return handled;
}

}  // namespace app
