/*
 * Sends enter and leave events to four controls of the main window and checks the text its hint
 * window shows. A hand-fired timer stands in for a real delay: entering a control stores a
 * callback, and the test calls it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>

#include "app/change.h"
#include "desktop/ui/scripted_services.h"

namespace {

// Fires by hand; remembers only the last start.
class ManualTimer final : public widgets::HintTimer {
 public:
  // The timer is moved into the window, so it writes through a reference to the test's own
  // variable, which must outlive the window.
  explicit ManualTimer(std::function<void()>& fire) : fire_(fire) {}
  void Start(int, std::function<void()> fire) override { fire_ = std::move(fire); }
  void Stop() override { fire_ = nullptr; }

 private:
  std::function<void()>& fire_;
};

TEST(MainWindowHintTest, TheButtonsAndTheLinkShowTheirHintsInTheProgramsHintWindow) {
  ui::ScriptedServices services;
  std::function<void()> fire;
  app::Tmain_frm window(services.Get(), std::make_unique<ManualTimer>(fire));
  window.show();
  window.FlatHint1->SetPointer([] { return QPoint(400, 300); });
  const struct {
    QWidget* control;
    const char* hint;
  } cases[] = {{window.min_btn, "隐藏！"},
               {window.next_btn, "ICO窃取Tarvix！"},
               {window.cancel_btn, "退出！"},
               {window.AHMCommandLabel1, "欢迎访问Korvel的主页——Dunmere！"}};
  for (const auto& c : cases) {
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), c.control->mapToGlobal(QPointF(3, 3)));
    QApplication::sendEvent(c.control, &enter);
    ASSERT_TRUE(fire) << c.hint;
    fire();
    EXPECT_TRUE(window.FlatHint1->Window().isVisible()) << c.hint;
    EXPECT_EQ(window.FlatHint1->Window().Text(), QString::fromUtf8(c.hint));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(c.control, &leave);
    // Delivers what the leave may have queued before the next control is entered.
    QCoreApplication::sendPostedEvents();
  }
}

}  // namespace
