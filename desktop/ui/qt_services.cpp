#include "desktop/ui/qt_services.h"

#include "desktop/ui/focus_return.h"
#include "desktop/ui/taskbar.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QSystemTrayIcon>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace ui {
namespace {

// A null window, or one without a screen, falls back to the primary screen.
QScreen* ScreenOf(QWidget* window) {
  if (window != nullptr && window->screen() != nullptr) return window->screen();
  return QGuiApplication::primaryScreen();
}

// Where a message box stands: over its owner (Qt's choice), in the middle of the screen, or beside
// the owner's window, so that what it asks about stays in sight.
enum class Place { OverOwner, Centred, BesideOwner };

// A message box with room for its title: window managers cut a title longer than the box to a
// few letters ("I... 0"), so the box is at least as wide as its title and the title bar's buttons.
class PlacedMessageBox final : public QMessageBox {
 public:
  PlacedMessageBox(Place place, Icon icon, const QString& title, const QString& text, StandardButtons buttons,
                   QWidget* owner)
      : QMessageBox(icon, title, text, buttons, owner), place_(place) {}

 protected:
  void showEvent(QShowEvent* event) override {
    // Added as it is shown: setting the informative text lays the box out anew, without it.
    if (!spaced_) {
      QFont bold = font();
      bold.setBold(true);
      const int room = QFontMetrics(bold).horizontalAdvance(windowTitle()) + kTitleBarButtons;
      if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        grid->addItem(new QSpacerItem(room, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
      }
      spaced_ = true;
    }
    QMessageBox::showEvent(event);
    if (place_ == Place::Centred) CentreOnScreen(this);
    if (place_ == Place::BesideOwner && parentWidget() != nullptr) PlaceBeside(parentWidget()->window());
  }

 private:
  // Three buttons of a title bar and its margins.
  static constexpr int kTitleBarButtons = 96;
  bool spaced_ = false;

  // To the right of the owner's window where the screen has room, else to its left, else below
  // it, else above it; over it only where none has room.
  void PlaceBeside(QWidget* owner) {
    const QRect area = ScreenOf(owner)->availableGeometry();
    const QRect of = owner->frameGeometry();
    const QSize size = frameGeometry().size();
    const int top = std::clamp(of.top(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
    const int left = std::clamp(of.left(), area.left(), std::max(area.left(), area.right() + 1 - size.width()));
    const QPoint places[] = {{of.right() + 1, top},
                             {of.left() - size.width(), top},
                             {left, of.bottom() + 1},
                             {left, of.top() - size.height()}};
    for (const QPoint at : places) {
      if (area.contains(QRect(at, size))) {
        move(at);
        return;
      }
    }
  }

  Place place_;
};

// Moves a window with the mouse while the button that pressed it stays down. The window system is
// asked to move it only once the pointer moves with the button held: asked at the press, a click
// with no movement (a touchpad tap) ends before the window manager takes the pointer, which then
// moves the window with no button held until the next click. Where the window system does not move
// windows on request, the window follows the mouse by hand.
class DragMover final : public QObject {
 public:
  explicit DragMover(QWidget* window)
      : window_(window), start_cursor_(QCursor::pos()), start_position_(window->pos()) {
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (done_) return QObject::eventFilter(watched, event);
    if (window_ == nullptr || event->type() == QEvent::MouseButtonRelease) {
      Finish();
    } else if (event->type() == QEvent::MouseMove) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->buttons() == Qt::NoButton) {  // the release went elsewhere
        Finish();
        return false;
      }
      const QPoint moved = mouse->globalPosition().toPoint() - start_cursor_;
      // A tap's jitter is no drag.
      if (!by_hand_ && moved.manhattanLength() < QApplication::startDragDistance()) return true;
      window_->move(start_position_ + moved);
      if (!by_hand_) {
        QWindow* handle = window_->windowHandle();
        if (handle != nullptr && handle->startSystemMove()) {
          Finish();
        } else {
          by_hand_ = true;
        }
      }
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void Finish() {
    done_ = true;
    deleteLater();
  }

  QPointer<QWidget> window_;
  QPoint start_cursor_;
  QPoint start_position_;
  bool by_hand_ = false;
  bool done_ = false;
};

class QtTrayIcon final : public TrayIcon {
 public:
  QtTrayIcon() {
    QObject::connect(&icon_, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
      // The handler is looked up at each activation, so it can be set or replaced after
      // construction; until then activations are dropped.
      if (!on_activated_) return;
      switch (reason) {
        case QSystemTrayIcon::Trigger:
          on_activated_(TrayActivation::Trigger);
          break;
        case QSystemTrayIcon::DoubleClick:
          on_activated_(TrayActivation::DoubleClick);
          break;
        case QSystemTrayIcon::MiddleClick:
          on_activated_(TrayActivation::MiddleClick);
          break;
        case QSystemTrayIcon::Context:
          on_activated_(TrayActivation::Context);
          break;
        case QSystemTrayIcon::Unknown:
          break;
      }
    });
  }
  void SetIcon(const QIcon& icon) override { icon_.setIcon(icon); }
  void SetContextMenu(QMenu* menu) override { icon_.setContextMenu(menu); }
  void SetToolTip(const QString& text) override { icon_.setToolTip(text); }
  // Without a notification area yet, Qt shows the icon once one appears.
  void SetVisible(bool visible) override { icon_.setVisible(visible); }
  void SetOnActivated(std::function<void(TrayActivation)> handler) override {
    on_activated_ = std::move(handler);
  }
  bool InNotificationArea() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }

  QSystemTrayIcon& Icon() { return icon_; }

 private:
  QSystemTrayIcon icon_;
  std::function<void(TrayActivation)> on_activated_;
};

// Gives a window minimised into the taskbar its tool-window kind back once it is restored, by the
// program or by the taskbar.
class ToolRestorer final : public QObject {
 public:
  // The window is the parent, so a window destroyed while minimised takes this object with it.
  explicit ToolRestorer(QWidget* window) : QObject(window), window_(window) { window->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::WindowStateChange && !window_->isMinimized()) {
      // Not inside the state change: setting the flags makes the native window anew.
      QMetaObject::invokeMethod(
          this,
          [this] {
            if (window_ == nullptr || window_->isMinimized()) return;
            const bool visible = window_->isVisible();
            const QPoint at = window_->pos();
            window_->setWindowFlags((window_->windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);
            window_->move(at);
            if (visible) {
              ForgetMinimised(window_);
              AskForNoTaskbarEntry(window_);
              window_->show();
              AskForNoTaskbarEntry(window_);
              window_->raise();
              window_->activateWindow();
            }
            deleteLater();
          },
          Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QPointer<QWidget> window_;
};

}  // namespace

void CentreOnScreen(QWidget* window) {
  const QRect area = ScreenOf(window)->availableGeometry();
  const QSize size = window->frameGeometry().size();
  // On an area at (0, 30) of 1920x1050, a 400x250 frame goes to x = 1520 / 2 = 760 and y = 30 +
  // 800 / 2 = 430. The area's origin is added because a second screen or a panel shifts it from
  // zero.
  window->move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}

Answer QtConfirmationBox::Ask(QWidget* owner, const QString& caption, const QString& text) {
  const FocusReturn back(owner);
  PlacedMessageBox box(Place::OverOwner, QMessageBox::Question, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                       owner);
  box.setDefaultButton(QMessageBox::Ok);
  return box.exec() == QMessageBox::Ok ? Answer::Ok : Answer::Cancel;
}

OverwriteAnswer QtConfirmationBox::AskOverwrite(QWidget* owner, const QString& caption, const QString& text,
                                                const QString& detail) {
  const FocusReturn back(owner);
  PlacedMessageBox box(Place::BesideOwner, QMessageBox::Question, caption, text,
                       QMessageBox::Ok | QMessageBox::YesToAll | QMessageBox::Cancel | QMessageBox::NoToAll, owner);
  box.setInformativeText(detail);
  box.button(QMessageBox::YesToAll)->setText(QString::fromUtf8("全部覆盖"));
  box.button(QMessageBox::NoToAll)->setText(QString::fromUtf8("全部跳过"));
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Cancel);
  switch (box.exec()) {
    case QMessageBox::Ok:
      return OverwriteAnswer::Replace;
    case QMessageBox::YesToAll:
      return OverwriteAnswer::ReplaceAll;
    case QMessageBox::NoToAll:
      return OverwriteAnswer::SkipAll;
    default:
      return OverwriteAnswer::Skip;
  }
}

void QtMessageDialog::Show(QWidget* owner, const QString& text) {
  const FocusReturn back(owner);
  PlacedMessageBox box(Place::Centred, QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::Ok, owner);
  box.exec();
}

void QtErrorReport::Show(QWidget* owner, const QString& text) {
  const FocusReturn back(owner);
  PlacedMessageBox box(Place::OverOwner, QMessageBox::Critical, ApplicationTitle(), text, QMessageBox::Ok, owner);
  box.exec();
}

void QtWindowService::StartMove(QWidget* window) {
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  new DragMover(window);
}

void QtWindowService::Show(QWidget* window) {
  // Clears only the minimised bit, so a maximised window comes back maximised. For a former tool
  // window this state change is also what sets ToolRestorer to work.
  if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  if ((window->windowFlags() & Qt::WindowType_Mask) == Qt::Tool) AskForNoTaskbarEntry(window);
  window->show();
  window->raise();
  window->activateWindow();
}

void QtWindowService::Hide(QWidget* window) { window->hide(); }

void QtWindowService::Minimise(QWidget* window) {
  const Qt::WindowFlags flags = window->windowFlags();
  if ((flags & Qt::WindowType_Mask) == Qt::Tool) {
    // Taskbars leave tool windows out: a normal window while minimised, so that it can come back.
    const QPoint at = window->pos();
    window->setWindowFlags((flags & ~Qt::WindowType_Mask) | Qt::Window);
    window->move(at);
    // The window is of the normal type by now, so minimising it again skips this branch and adds
    // no second restorer.
    new ToolRestorer(window);
  }
  window->showMinimized();
}

std::unique_ptr<TrayIcon> QtTrayIconFactory::Create() {
  auto icon = std::make_unique<QtTrayIcon>();
  // Points into the object handed to the caller, who owns it and decides how long it lives.
  last_ = &icon->Icon();
  return icon;
}

void QtWebBrowser::Open(const QString& address) {
  // TolerantMode lets QUrl mend small mistakes in the address, such as a bare space.
  QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

}  // namespace ui
