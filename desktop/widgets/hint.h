// The program-wide hint: a small window beside the mouse pointer, shown after the pointer rests
// on a control with a hint, sooner when it moves on from one shown hint to the next control.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace widgets {

// One pending timeout at a time; starting again replaces it.
class HintTimer {
 public:
  virtual ~HintTimer() = default;
  virtual void Start(int milliseconds, std::function<void()> fire) = 0;
  virtual void Stop() = 0;
};

class QtHintTimer final : public HintTimer {
 public:
  QtHintTimer();
  void Start(int milliseconds, std::function<void()> fire) override;
  void Stop() override { timer_.stop(); }

 private:
  QTimer timer_;
  std::function<void()> fire_;
};

class HintWindow final : public QWidget {
 public:
  static constexpr int kMaxWidth = 200;
  static constexpr int kStripWidth = 15;
  static constexpr int kPadding = 3;

  HintWindow();
  // Lays `text` out and shows it beside `pointer`: to its right with the strip on the left, or to
  // its left with the strip on the right where the right side has no room in `area`.
  void ShowHint(const QString& text, QPoint pointer, QRect area);
  QString Text() const { return text_; }
  bool StripOnLeft() const { return strip_left_; }
  // The window's size for `text`.
  QSize SizeFor(const QString& text) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect TextRect() const;

  QString text_;
  bool strip_left_ = true;
};

// Watches every widget of the application (it filters the application's events) and shows the
// hint of the control under the pointer; Qt's own tool tips are kept from showing.
class FlatHint final : public QObject {
 public:
  static constexpr int kPause = 500;
  static constexpr int kShortPause = 25;
  static constexpr int kHidePause = 5000;

  explicit FlatHint(std::unique_ptr<HintTimer> timer = std::make_unique<QtHintTimer>());
  ~FlatHint() override;

  // Where the pointer is when a hint shows (tests pin it; by default the mouse cursor).
  void SetPointer(std::function<QPoint()> pointer) { pointer_ = std::move(pointer); }
  HintWindow& Window() { return window_; }
  // The control whose hint is waiting or shown.
  QWidget* Control() const { return control_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Pressed: a press ended the wait or the hint; a move of the pointer on the control waits again.
  enum class Phase { Idle, Waiting, Shown, Pressed, Done };

  void Follow();
  void ShowNow();
  void Cancel(Phase then);
  void Moved();

  std::unique_ptr<HintTimer> timer_;
  HintWindow window_;
  std::function<QPoint()> pointer_;
  QPointer<QWidget> hovered_;
  QPointer<QWidget> control_;
  Phase phase_ = Phase::Idle;
  bool leave_pending_ = false;
};

}  // namespace widgets
