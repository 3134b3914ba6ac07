#include "app/application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QStyle>
#include <QStyleFactory>

#include "desktop/widgets/style.h"
#include "imaging/bitmap_canvas.h"

namespace app {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  // The main window is a tool window and may be hidden: only the confirmed exit ends the loop.
  setQuitOnLastWindowClosed(false);
  // The program is Chinese whatever the user's language: the file dialogs and standard buttons too.
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  QLocale::setDefault(chinese);
  translated_ = qt_texts_.load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  if (translated_) installTranslator(&qt_texts_);
  // A dark desktop theme would put its light text on the fixed light colours of the windows.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) setStyle(fusion);
  setPalette(widgets::ClassicPalette());
  // The windows lay out text from their first control on.
  font_config.Wait();
}

bool Application::notify(QObject* receiver, QEvent* event) {
  // Asked first: the event may delete its receiver (a closed window released later).
  const bool widget = receiver->isWidgetType();
  const bool handled = QApplication::notify(receiver, event);
  if (widget) imaging::ReleaseIdleBitmapContexts();
  return handled;
}

}  // namespace app
