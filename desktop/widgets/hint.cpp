/*
 * Shows the hint of the control under the pointer, driven by the application's events and a single
 * timer. Enter and leave events keep track of the hovered widget; from it the nearest control with
 * a hint is found and a pause begins, after which the window is placed beside the pointer and the
 * same timer is set to hide it. Presses, keys, the wheel and hiding the control end the wait or
 * the hint early. The phase decides whether the same control may show its hint again.
 */
#include "desktop/widgets/hint.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "desktop/widgets/controls.h"
#include "desktop/widgets/style.h"

namespace widgets {
namespace {

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;  // no mnemonic: "&" is shown
// 200 - 2 (frame) - 15 (strip) - 6 (padding) = 177 pixels for a line of text.
constexpr int kTextWidth = HintWindow::kMaxWidth - 2 - HintWindow::kStripWidth - 2 * HintWindow::kPadding;
constexpr int kArrowTop = 4;  // where the arrow's tip is, from the window's top
constexpr int kGap = 4;       // between the pointer and the window

}  // namespace

QtHintTimer::QtHintTimer() {
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    if (fire_) fire_();
  });
}

void QtHintTimer::Start(int milliseconds, std::function<void()> fire) {
  fire_ = std::move(fire);
  timer_.start(milliseconds);
}

// --- HintWindow ----------------------------------------------------------------------------------

HintWindow::HintWindow()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  // The hint must not take the focus from the window being worked in, nor mouse events from the
  // control it explains.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFont(SongFont(13));
}

// Measures with the flags paintEvent draws with, so both wrap alike. Text of 50 by 16 gives 73 by
// 24; the height never goes below 15, which leaves room for the arrow.
QSize HintWindow::SizeFor(const QString& text) const {
  const QFontMetrics metrics(font());
  const QRect bounds = metrics.boundingRect(QRect(0, 0, kTextWidth, 100000), kTextFlags, text);
  const int width = std::min(kMaxWidth, 2 + kStripWidth + 2 * kPadding + bounds.width());
  const int height = std::max(2 + 2 * kPadding + bounds.height(), 2 + kArrowTop + 9);
  return {width, height};
}

void HintWindow::ShowHint(const QString& text, QPoint pointer, QRect area) {
  text_ = text;
  const QSize size = SizeFor(text);
  int left = pointer.x() + kGap;
  // QRect::right() is the last column inside, hence the + 1. On a screen 1920 wide, a hint of 73
  // at pointer x 1900 would end at 1977, so it goes to the left, at 1823.
  strip_left_ = left + size.width() <= area.right() + 1;
  if (!strip_left_) left = pointer.x() - kGap - size.width();
  int top = pointer.y() - kArrowTop - 3;
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow, when the hint is taller than the area.
  top = std::clamp(top, area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
  setGeometry(left, top, size.width(), size.height());
  show();
  raise();
  update();
}

QRect HintWindow::TextRect() const {
  const int left = 1 + (strip_left_ ? kStripWidth : 0) + kPadding;
  return QRect(left, 1 + kPadding, width() - 2 - kStripWidth - 2 * kPadding, height() - 2 - 2 * kPadding);
}

void HintWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  const QRect strip(strip_left_ ? 1 : width() - 1 - kStripWidth, 1, kStripWidth, height() - 2);
  painter.fillRect(strip, kHintStrip);
  // A small arrow in the strip, pointing at the pointer.
  painter.setPen(Qt::NoPen);
  painter.setBrush(kPurple);
  const int tip_x = strip_left_ ? strip.left() + 4 : strip.right() - 4;
  const int base_x = strip_left_ ? tip_x + 5 : tip_x - 5;
  const int tip_y = kArrowTop + 4;
  const QPoint arrow[3] = {{tip_x, tip_y}, {base_x, tip_y - 4}, {base_x, tip_y + 4}};
  painter.drawPolygon(arrow, 3);
  painter.setPen(kAccent);
  painter.setBrush(Qt::NoBrush);
  // A one-pixel pen draws the right and bottom edges just past the rectangle, so it is shrunk by
  // one to stay inside the window.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.setPen(kPurple);
  painter.setFont(font());
  painter.drawText(TextRect(), kTextFlags, text_);
}

// --- FlatHint ------------------------------------------------------------------------------------

FlatHint::FlatHint(std::unique_ptr<HintTimer> timer)
    : timer_(std::move(timer)), pointer_([] { return QCursor::pos(); }) {
  // The application object must exist by now; a filter on it sees the events of its widgets before
  // they do.
  qApp->installEventFilter(this);
}

FlatHint::~FlatHint() {
  if (qApp != nullptr) qApp->removeEventFilter(this);
  // The pending callback holds `this`, so it must not fire any more.
  timer_->Stop();
}

bool FlatHint::eventFilter(QObject* watched, QEvent* event) {
  // Moves reach the window of the widget under the pointer even where the widget does not ask
  // for them.
  if (event->type() == QEvent::MouseMove && watched != &window_ &&
      static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) {
    Moved();
  }
  if (!watched->isWidgetType() || watched == &window_) return false;
  auto* widget = static_cast<QWidget*>(watched);
  switch (event->type()) {
    case QEvent::ToolTip:
      return true;  // the hint shows instead
    case QEvent::Enter:
      hovered_ = widget;
      leave_pending_ = false;
      Follow();
      break;
    case QEvent::Leave:
      if (widget == hovered_) {
        // Leaves come from the inner widget outwards, so each one moves `hovered_` a step up, and
        // to null at the window. Following at once would end the Shown phase and cost the next
        // control its short pause.
        hovered_ = widget->isWindow() ? nullptr : widget->parentWidget();
        // Qt sends the enter of the next control right after this leave; only when none comes is
        // the pointer on the control below.
        if (!leave_pending_) {
          leave_pending_ = true;
          QMetaObject::invokeMethod(
              this,
              [this] {
                if (!leave_pending_) return;
                leave_pending_ = false;
                Follow();
              },
              Qt::QueuedConnection);
        }
      }
      break;
    case QEvent::Hide:
      if (widget == control_ || (control_ != nullptr && widget->isAncestorOf(control_))) Cancel(Phase::Done);
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      // This also applies in Done, so a press after the hint has timed out lets the next move
      // bring it back.
      if (phase_ != Phase::Idle) Cancel(Phase::Pressed);
      break;
    case QEvent::Wheel:
    case QEvent::KeyPress:
      if (phase_ == Phase::Waiting || phase_ == Phase::Shown) Cancel(Phase::Done);
      break;
    default:
      break;
  }
  return false;
}

// Moving between children of one hinted control ends at the same `control_` and changes nothing,
// so its pause or hint runs on.
void FlatHint::Follow() {
  QWidget* control = hovered_;
  while (control != nullptr && Hint(control).isEmpty() && !control->isWindow())
    control = control->parentWidget();
  if (control != nullptr && Hint(control).isEmpty()) control = nullptr;
  if (control == control_) return;
  const bool was_shown = phase_ == Phase::Shown;
  timer_->Stop();
  window_.hide();
  control_ = control;
  if (control == nullptr) {
    phase_ = Phase::Idle;
    return;
  }
  phase_ = Phase::Waiting;
  timer_->Start(was_shown ? kShortPause : kPause, [this] { ShowNow(); });
}

void FlatHint::ShowNow() {
  // The control may have been destroyed (the QPointer is then null), hidden or left without a hint
  // during the pause.
  if (control_ == nullptr || !control_->isVisible() || Hint(control_).isEmpty()) {
    phase_ = Phase::Done;
    return;
  }
  const QPoint pointer = pointer_();
  QScreen* screen = QGuiApplication::screenAt(pointer);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  window_.ShowHint(Hint(control_), pointer, screen->geometry());
  phase_ = Phase::Shown;
  timer_->Start(kHidePause, [this] {
    window_.hide();
    phase_ = Phase::Done;
  });
}

void FlatHint::Cancel(Phase then) {
  timer_->Stop();
  window_.hide();
  // The same control shows its hint again only after the pointer has left it, or, after a press,
  // once the pointer moves on it again (its hint may name where it leads now).
  phase_ = then;
}

// Moves while Waiting do not restart the pause, so it counts from when the control was entered,
// not from when the pointer came to rest.
void FlatHint::Moved() {
  if (phase_ != Phase::Pressed || control_ == nullptr) return;
  phase_ = Phase::Waiting;
  timer_->Start(kPause, [this] { ShowNow(); });
}

}  // namespace widgets
