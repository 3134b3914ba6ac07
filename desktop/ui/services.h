// The services the windows ask of the desktop, each behind an interface so that tests can script
// them. Later dialogs (folder choice) join `Services` the same way.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "desktop/ui/file_dialogs.h"

class QIcon;
class QMenu;
class QObject;
class QWidget;

namespace ui {

// The application title: the caption of the message dialog and of the error report.
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

enum class Answer { Ok, Cancel };

// The answers to the question before a file is replaced; the "All" ones stand for the rest of a run.
enum class OverwriteAnswer { Replace, Skip, ReplaceAll, SkipAll };

// A modal box owned by `owner` with the question icon and OK and Cancel; callers act on Ok only.
class ConfirmationBox {
 public:
  virtual ~ConfirmationBox() = default;
  virtual Answer Ask(QWidget* owner, const QString& caption, const QString& text) = 0;
  // The question before a file is replaced: `detail` (the file asked about) under the text, and
  // besides OK (Replace) and Cancel (Skip) "全部覆盖" and "全部跳过". The box stands beside the
  // owner's window, not over the list it refers to.
  virtual OverwriteAnswer AskOverwrite(QWidget* owner, const QString& caption, const QString& text,
                                       const QString& detail) = 0;
};

// The application's information dialog: modal, centred on the screen, the application title as
// caption, no icon, one button "OK".
class MessageDialog {
 public:
  virtual ~MessageDialog() = default;
  virtual void Show(QWidget* owner, const QString& text) = 0;
};

// The application's error report: the application title as caption, the stop icon, one OK button
// and `text` as it is given (see ReportText for the full stop).
class ErrorReport {
 public:
  virtual ~ErrorReport() = default;
  virtual void Show(QWidget* owner, const QString& text) = 0;
};

class WindowService {
 public:
  virtual ~WindowService() = default;
  // Lets the window system move `window` with the mouse until the button is released.
  virtual void StartMove(QWidget* window) = 0;
  // Makes `window` visible, brings it in front of the other windows and activates it.
  // A minimised window is restored first.
  virtual void Show(QWidget* window) = 0;
  virtual void Hide(QWidget* window) = 0;
  // Minimises `window` with a taskbar entry, also a tool window that has none otherwise; it is a
  // tool window again once it is restored.
  virtual void Minimise(QWidget* window) = 0;
};

enum class TrayActivation { Trigger, DoubleClick, MiddleClick, Context };

// One icon in the desktop's notification area; it disappears when the object is destroyed.
// The context menu opens on a right-button press; other mouse actions are only reported.
class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  virtual void SetIcon(const QIcon& icon) = 0;
  virtual void SetContextMenu(QMenu* menu) = 0;
  virtual void SetToolTip(const QString& text) = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual void SetOnActivated(std::function<void(TrayActivation)> handler) = 0;
  // Whether the desktop has a notification area now, where a visible icon is shown.
  virtual bool InNotificationArea() const = 0;
};

class TrayIconFactory {
 public:
  virtual ~TrayIconFactory() = default;
  virtual std::unique_ptr<TrayIcon> Create() = 0;
};

// Opens a web address in the desktop's default handler; the outcome is not reported.
class WebBrowser {
 public:
  virtual ~WebBrowser() = default;
  virtual void Open(const QString& address) = 0;
};

struct Services {
  ConfirmationBox& confirm;
  MessageDialog& message;
  ErrorReport& error_report;
  WindowService& windows;
  TrayIconFactory& tray;
  WebBrowser& web;
  FileDialogFactory& dialogs;
};

}  // namespace ui
