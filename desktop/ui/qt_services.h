// The desktop's services through Qt.
#pragma once

#include <QPointer>
#include <QSystemTrayIcon>
#include <memory>

#include "desktop/ui/qt_file_dialogs.h"
#include "desktop/ui/services.h"

namespace ui {

class QtConfirmationBox final : public ConfirmationBox {
 public:
  Answer Ask(QWidget* owner, const QString& caption, const QString& text) override;
  OverwriteAnswer AskOverwrite(QWidget* owner, const QString& caption, const QString& text,
                               const QString& detail) override;
};

class QtMessageDialog final : public MessageDialog {
 public:
  void Show(QWidget* owner, const QString& text) override;
};

class QtErrorReport final : public ErrorReport {
 public:
  void Show(QWidget* owner, const QString& text) override;
};

class QtWindowService final : public WindowService {
 public:
  // The move starts when the pointer moves with the button held, never after the release. Where the
  // window system cannot move windows itself, the window follows the mouse by hand.
  void StartMove(QWidget* window) override;
  void Show(QWidget* window) override;
  void Hide(QWidget* window) override;
  void Minimise(QWidget* window) override;
};

class QtTrayIconFactory final : public TrayIconFactory {
 public:
  std::unique_ptr<TrayIcon> Create() override;
  // The Qt icon behind the icon made last (none once it is gone), for tests of what the desktop's
  // clicks on it reach.
  QSystemTrayIcon* Last() const { return last_; }

 private:
  QPointer<QSystemTrayIcon> last_;
};

class QtWebBrowser final : public WebBrowser {
 public:
  void Open(const QString& address) override;
};

// All of them, for the program.
class QtServices {
 public:
  Services Get() { return {confirm, message, error_report, windows, tray, web, dialogs}; }

 private:
  QtConfirmationBox confirm;
  QtMessageDialog message;
  QtErrorReport error_report;
  QtWindowService windows;
  QtTrayIconFactory tray;
  QtWebBrowser web;
  QtFileDialogFactory dialogs;
};

// Places `window` in the middle of the screen it is on (or the primary screen).
void CentreOnScreen(QWidget* window);

}  // namespace ui
