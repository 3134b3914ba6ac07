// The application object: it speaks Simplified Chinese in Qt's own dialogs too, keeps the classic
// light look whatever the desktop's theme, and after every event that one of the program's windows
// has handled, gives back the drawing contexts that idle bitmap canvases hold. The font
// configuration loads while Qt starts, and is loaded when the object is made.
#pragma once

#include <QApplication>
#include <QTranslator>

#include "desktop/ui/font_config_load.h"

namespace app {

// A base made before QApplication's, so that the load runs beside Qt's start.
struct EarlyFontConfig {
  ui::FontConfigLoad font_config;
};

class Application final : private EarlyFontConfig, public QApplication {
 public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

  // Whether Qt's own Chinese texts were found (qt6-translations-l10n).
  bool Translated() const { return translated_; }

 private:
  QTranslator qt_texts_;
  bool translated_ = false;
};

}  // namespace app
