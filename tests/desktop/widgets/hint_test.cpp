/*
 * Plays pointer events to a hint controller and checks when its hint window shows, hides and with
 * what text. A hand-fired timer takes the place of real time, so a test reads the pause asked for
 * and then lets it run out at once. The usual course is enter, fire to show, fire again to hide,
 * with leaves, presses and moves breaking in between. A second fixture skips the controller and
 * examines the hint window's size, place and pixels directly.
 */
#include "desktop/widgets/hint.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWindow>
#include <QToolTip>
#include <QtTest/QTest>

#include "desktop/widgets/controls.h"
#include "desktop/widgets/style.h"

namespace {

using widgets::FlatHint;
using widgets::HintWindow;

// A timer the test fires by hand.
class ManualTimer final : public widgets::HintTimer {
 public:
  // Kept outside the timer because the hint takes ownership of the timer itself. The test reads
  // and fires through this state.
  struct State {
    int interval = 0;
    bool active = false;
    std::function<void()> fire;
  };
  explicit ManualTimer(State& state) : state_(state) {}
  void Start(int milliseconds, std::function<void()> fire) override {
    // A new start replaces whatever was waiting, so there is at most one pending callback.
    state_ = {milliseconds, true, std::move(fire)};
  }
  // The interval stays as it was last set, so tests check the active flag to learn whether
  // anything is waiting.
  void Stop() override { state_.active = false; }

 private:
  State& state_;
};

class FlatHintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(200, 100);
    first = new widgets::FlatButton(&window);
    first->setGeometry(10, 10, 40, 20);
    widgets::SetHint(first, QStringLiteral("隐藏！"));
    second = new widgets::FlatButton(&window);
    second->setGeometry(50, 10, 40, 20);
    widgets::SetHint(second, QStringLiteral("退出！"));
    plain = new widgets::FlatButton(&window);
    plain->setGeometry(90, 10, 40, 20);
    window.show();
    // A fixed pointer position makes the tests independent of where the real pointer happens to
    // be.
    hint.SetPointer([] { return QPoint(300, 300); });
  }

  // Sent straight to the widget, so the hint sees an enter without the real pointer moving.
  static void Enter(QWidget* widget) {
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(widget, &event);
  }
  static void Leave(QWidget* widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
  }
  // The pointer goes from one control straight onto another: Qt sends the leave, then the enter.
  static void MoveOnto(QWidget* from, QWidget* to) {
    Leave(from);
    Enter(to);
  }
  void Fire() {
    ASSERT_TRUE(timer.active);
    // Cleared before the callback runs, because the callback may start the timer again, as it does
    // when a hint is shown and the hide pause begins. Clearing it afterwards would wipe out that
    // new start.
    timer.active = false;
    timer.fire();
  }
  bool Shown() { return hint.Window().isVisible(); }

  QWidget window;
  widgets::FlatButton* first = nullptr;
  widgets::FlatButton* second = nullptr;
  widgets::FlatButton* plain = nullptr;
  // Declared before the hint, so it is destroyed after it and the timer's reference stays valid to
  // the end.
  ManualTimer::State timer;
  FlatHint hint{std::make_unique<ManualTimer>(timer)};
};

TEST_F(FlatHintTest, ShowsAfterTheRestingPauseAndHidesAfterTheHidePause) {
  Enter(first);
  EXPECT_TRUE(timer.active);
  EXPECT_EQ(timer.interval, 500);
  EXPECT_FALSE(Shown());
  Fire();
  EXPECT_TRUE(Shown());
  EXPECT_EQ(hint.Window().Text(), QStringLiteral("隐藏！"));
  // The same timer now measures how long the hint stays, so the next Fire() hides it.
  EXPECT_EQ(timer.interval, 5000);
  Fire();
  EXPECT_FALSE(Shown());
  EXPECT_FALSE(timer.active) << "no second showing while the pointer stays";
}

TEST_F(FlatHintTest, MovingOnFromAShownHintTakesTheShortPause) {
  Enter(first);
  Fire();
  MoveOnto(first, second);
  EXPECT_FALSE(Shown());
  // The first hint was on show when the pointer moved on, so the second needs 25 milliseconds and
  // not the 500 of a first rest.
  EXPECT_EQ(timer.interval, 25);
  Fire();
  EXPECT_TRUE(Shown());
  EXPECT_EQ(hint.Window().Text(), QStringLiteral("退出！"));
}

TEST_F(FlatHintTest, MovingOnBeforeAnyHintShowedTakesTheFullPause) {
  Enter(first);
  MoveOnto(first, second);
  // Nothing had been shown yet, so the wait starts over in full for the new control.
  EXPECT_EQ(timer.interval, 500);
  EXPECT_EQ(hint.Control(), second);
}

TEST_F(FlatHintTest, AControlWithoutHintEndsTheHint) {
  Enter(first);
  Fire();
  MoveOnto(first, plain);
  EXPECT_FALSE(Shown());
  EXPECT_FALSE(timer.active);
  // Coming from a control without a hint counts as a fresh start, even though a hint was on show
  // one control earlier.
  MoveOnto(plain, second);
  EXPECT_EQ(timer.interval, 500) << "the shown hint is over";
}

TEST_F(FlatHintTest, LeavingTheWindowHidesTheHint) {
  Enter(first);
  Fire();
  Leave(first);
  Leave(&window);
  EXPECT_TRUE(Shown()) << "until the events of this mouse move are all handled";
  // Delivers what was posted during the leave, and the hiding takes place there.
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(Shown());
  EXPECT_FALSE(timer.active);
}

TEST_F(FlatHintTest, APressCancelsAWaitingHint) {
  Enter(first);
  QTest::mousePress(first, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(timer.active);
  EXPECT_FALSE(Shown());
}

TEST_F(FlatHintTest, AfterAPressAMoveOnTheControlWaitsAgainAndShowsItsHintOfNow) {
  Enter(first);
  Fire();
  QTest::mousePress(first, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(first, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(Shown());
  EXPECT_FALSE(timer.active) << "resting after the press shows nothing";
  widgets::SetHint(first, QStringLiteral("关于Korvel软件！"));  // the button leads elsewhere now
  // A move with the button held is no rest.
  QMouseEvent held(QEvent::MouseMove, QPointF(6, 6), first->mapToGlobal(QPointF(6, 6)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  // This move reports the left button as still down, so it must not start the wait.
  QApplication::sendEvent(first, &held);
  EXPECT_FALSE(timer.active);
  QMouseEvent moved(QEvent::MouseMove, QPointF(7, 6), first->mapToGlobal(QPointF(7, 6)), Qt::NoButton,
                    Qt::NoButton, Qt::NoModifier);
  // Sent to the native window, so the event takes Qt's usual way down to the button under the
  // pointer.
  QApplication::sendEvent(first->window()->windowHandle(), &moved);  // where the window system sends it
  EXPECT_TRUE(timer.active);
  EXPECT_EQ(timer.interval, 500);
  Fire();
  EXPECT_TRUE(Shown());
  EXPECT_EQ(hint.Window().Text(), QStringLiteral("关于Korvel软件！"));
  // After the hint timed out, resting and moving on the control show nothing more.
  Fire();
  QApplication::sendEvent(first->window()->windowHandle(), &moved);
  EXPECT_FALSE(timer.active);
}

TEST_F(FlatHintTest, QtsOwnToolTipsStayAway) {
  // Qt sends this event when it wants to show a tooltip of its own, which would appear next to the
  // hint.
  QHelpEvent event(QEvent::ToolTip, QPoint(5, 5), first->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(first, &event);
  EXPECT_FALSE(QToolTip::isVisible());
}

class HintWindowTest : public ::testing::Test {
 protected:
  QImage Show(const QString& text, QPoint pointer) {
    // The screen area is passed in, so the placement does not depend on the real screen's size.
    window.ShowHint(text, pointer, QRect(0, 0, 1000, 800));
    return window.grab().toImage();
  }
  static int CountColour(const QImage& image, QRect area, QColor colour) {
    int count = 0;
    // bottom() and right() are the last row and column inside the rectangle, so both loops include
    // them.
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) count += image.pixelColor(x, y) == colour;
    }
    return count;
  }
  HintWindow window;
};

TEST_F(HintWindowTest, WhiteAreaAccentFrameBlueStripPurpleTextAndArrow) {
  const QImage image = Show(QStringLiteral("ICO窃取Tarvix！"), {100, 100});
  const int w = image.width();
  const int h = image.height();
  ASSERT_TRUE(window.StripOnLeft());
  EXPECT_GT(window.x(), 100) << "to the right of the pointer";
  for (QPoint corner :
       {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1), QPoint(w / 2, 0)})
    EXPECT_EQ(image.pixelColor(corner), widgets::kAccent) << corner.x() << "," << corner.y();
  // Column 0 is the frame and columns 1 to 15 are the strip, so 16 is the first white one. Row h -
  // 2 is the last one above the lower frame.
  EXPECT_EQ(image.pixelColor(1, h - 2), QColor(0, 152, 225));
  EXPECT_EQ(image.pixelColor(15, h - 2), QColor(0, 152, 225));
  EXPECT_EQ(image.pixelColor(16, h - 2), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(w - 2, h - 2), QColor(Qt::white));
  EXPECT_GT(CountColour(image, QRect(1, 1, 15, h - 2), widgets::kPurple), 8) << "the arrow";
  // Antialiased glyphs blend purple into the white: every inked pixel has purple's hue.
  int inked = 0;
  for (int y = 1; y < h - 1; ++y) {
    for (int x = 16; x < w - 1; ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c == QColor(Qt::white)) continue;
      ++inked;
      // Red and blue may differ by 2 to leave room for rounding in the blend.
      EXPECT_LE(std::abs(c.red() - c.blue()), 2) << x << "," << y;
      EXPECT_LT(c.green(), c.red()) << x << "," << y;
    }
  }
  EXPECT_GT(inked, 40) << "the text";
  EXPECT_EQ(window.font().families().value(0), QStringLiteral("宋体"));
  EXPECT_EQ(window.font().pixelSize(), 13);
}

TEST_F(HintWindowTest, TheStripIsOnThePointersSide) {
  // At x 990 on a screen 1000 wide, 10 pixels are left on the right, too few for the hint. It goes
  // to the left, and the strip changes sides with it.
  const QImage image = Show(QStringLiteral("退出！"), {990, 100});
  EXPECT_FALSE(window.StripOnLeft());
  EXPECT_LT(window.geometry().right(), 990) << "to the left of the pointer";
  const int w = image.width();
  const int h = image.height();
  EXPECT_EQ(image.pixelColor(w - 2, h - 2), QColor(0, 152, 225));
  // Mirrored, the frame is column w - 1 and the strip covers w - 16 to w - 2.
  EXPECT_EQ(image.pixelColor(w - 16, h - 2), QColor(0, 152, 225));
  EXPECT_EQ(image.pixelColor(1, h - 2), QColor(Qt::white));
  EXPECT_GT(CountColour(image, QRect(w - 16, 1, 15, h - 2), widgets::kPurple), 8) << "the arrow";
}

TEST_F(HintWindowTest, LongTextsWrapWithinTwoHundredPixels) {
  const QSize one_line = window.SizeFor(QStringLiteral("隐藏！"));
  const QSize long_text =
      window.SizeFor(QStringLiteral("欢迎访问Korvel的主页——Dunmere！欢迎访问Korvel的主页——Dunmere！"));
  EXPECT_LT(one_line.width(), 200);
  EXPECT_LE(long_text.width(), 200);
  // The lower bound shows that the wrapped text makes use of the width allowed and does not break
  // after a few characters.
  EXPECT_GT(long_text.width(), 150);
  EXPECT_GT(long_text.height(), one_line.height());
}

TEST_F(HintWindowTest, AmpersandsAreShownAsThey) {
  // Qt can take an ampersand as the mark of a shortcut key and leave it out. Both texts would then
  // be equally wide.
  EXPECT_GT(window.SizeFor(QStringLiteral("A&B")).width(), window.SizeFor(QStringLiteral("AB")).width());
}

}  // namespace
