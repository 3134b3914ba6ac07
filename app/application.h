// The application object: it speaks Simplified Chinese in Qt's own dialogs too, keeps the classic
// light look whatever the desktop's theme, and after every event that one of the program's windows
// has handled, gives back the drawing contexts that idle bitmap canvases hold.
#pragma once

#include <QApplication>
#include <QTranslator>

namespace app {

class Application final : public QApplication {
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
