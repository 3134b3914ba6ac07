/*
 * Drives the main window with simulated mouse presses, triggered menu actions and close events,
 * and checks its pages, hiding, exit question, moving, link and tray icon. The fixture gives the
 * window scripted services that record questions, moves, hides and opened addresses, so the tests
 * read those records instead of watching a desktop. An answer has to be scripted before the action
 * that asks, because the question is answered while that action runs; with none scripted it counts
 * as Cancel. The expected state of the four pages stands in one table, which a shared check
 * compares with the window. One test replaces the scripted tray with the real one.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QSystemTrayIcon>
#include <QApplication>
#include <QEventLoop>
#include <QMenu>
#include <QTimer>
#include <QtTest/QTest>
#include <memory>
#include <new>

#include "app/change.h"
#include "desktop/ui/qt_services.h"
#include "desktop/ui/scripted_services.h"

namespace {

using app::Tmain_frm;

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<Tmain_frm>(services.Get());
    window->show();
  }

  // Press and release fall on the same inner point, which makes a full click. A disabled button
  // does not react, and the tests at both ends of the page row rely on that.
  static void Click(widgets::FlatButtonBase* button) {
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(12, 12));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(12, 12));
  }
  // Walks with the window's own buttons, one page a click, so each page on the way is entered as
  // well. The target must be 1 to 4: at 5 the loop would go on clicking the disabled next button
  // for ever.
  void GoTo(int page) {
    while (window->page_no < page) Click(window->next_btn);
    while (window->page_no > page) Click(window->back_btn);
    ASSERT_EQ(window->page_no, page);
  }
  // Pages count from 1 and the array from 0; n outside 1 to 4 would read past the array.
  widgets::FlatGroupBox* Page(int n) {
    widgets::FlatGroupBox* pages[] = {window->about_grp, window->thief_grp, window->change_grp,
                                      window->change1_grp};
    return pages[n - 1];
  }
  // Returns 0 when no page is shown. isVisibleTo asks whether a page would show if the window did,
  // so the answer also holds while the window is hidden.
  int VisiblePage() {
    int shown = 0;
    for (int n = 1; n <= 4; ++n) {
      if (Page(n)->isVisibleTo(window.get())) {
        EXPECT_EQ(shown, 0) << "two pages shown";
        shown = n;
      }
    }
    return shown;
  }

  // Declared before the window, which uses it, so that it is destroyed after it.
  ui::ScriptedServices services;
  std::unique_ptr<Tmain_frm> window;
};

struct PageRow {
  int page;
  bool back_enabled;
  const char* back_hint;
  bool next_enabled;
  const char* next_hint;
  bool gauge_shown;
};
// Row page - 1 belongs to page. The hints end in a full-width or a plain exclamation mark
// depending on the page they are read from: page 2 is announced with the full-width one on page 1
// and the plain one on page 3. The strings must keep that difference.
constexpr PageRow kRows[] = {
    {1, false, "", true, "ICO窃取Tarvix！", false},
    {2, true, "关于Korvel软件！", true, "ICO转换Tarvix(ico to bmp)！", false},
    {3, true, "ICO窃取Tarvix!", true, "ICO转换Tarvix(bmp to ico)!", true},
    {4, true, "ICO转换Tarvix(ico to bmp)!", false, "", true},
};

void ExpectRow(Tmain_frm& window, const PageRow& row, int visible_page) {
  SCOPED_TRACE(row.page);
  EXPECT_EQ(window.page_no, row.page);
  EXPECT_EQ(visible_page, row.page);
  EXPECT_EQ(window.back_btn->isEnabled(), row.back_enabled);
  EXPECT_EQ(widgets::Hint(window.back_btn), QString::fromUtf8(row.back_hint));
  EXPECT_EQ(window.next_btn->isEnabled(), row.next_enabled);
  EXPECT_EQ(widgets::Hint(window.next_btn), QString::fromUtf8(row.next_hint));
  EXPECT_EQ(window.FlatGauge1->isVisibleTo(&window), row.gauge_shown);
  // The gauge is checked only where it shows, since pages 1 and 2 leave its value alone. On pages
  // 3 and 4 the row therefore holds just after entry, before anything moves the gauge.
  if (row.gauge_shown) {
    EXPECT_EQ(window.FlatGauge1->Progress(), 0);
  }
}

TEST_F(MainWindowTest, StartsOnTheAboutPage) {
  ExpectRow(*window, kRows[0], VisiblePage());
  EXPECT_EQ(window->FlatGauge1->Progress(), 0);
  EXPECT_EQ(window->FlatGauge1->MaxValue(), 500);
  EXPECT_EQ(window->size(), QSize(229, 189));
  const Qt::WindowFlags flags = window->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
  // The type is a number within the flags, not a single bit, so it is masked out and compared
  // whole; testFlag(Qt::Tool) would also accept a splash screen, whose type contains the same
  // bits.
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool) << "no taskbar entry";
  EXPECT_EQ(widgets::Hint(window->min_btn), QStringLiteral("隐藏！"));
  EXPECT_EQ(widgets::Hint(window->cancel_btn), QStringLiteral("退出！"));
  EXPECT_EQ(window->icon_index, 0);
  EXPECT_EQ(window->icon_count, 0);
  EXPECT_EQ(window->gauge_step, 0);
  EXPECT_TRUE(window->icons.empty());
  // The artwork came through the readers.
  EXPECT_EQ(window->Image1->Picture().Width(), 32);
  EXPECT_EQ(window->next_btn->Glyph().size(), QSize(13, 13));
  EXPECT_EQ(window->cancel_btn->Glyph().size(), QSize(20, 20));
  EXPECT_TRUE(services.error_report.shown.empty());
}

TEST_F(MainWindowTest, NextAndBackWalkThePageStatesAndStopAtTheEnds) {
  for (int page = 2; page <= 4; ++page) {
    Click(window->next_btn);
    ExpectRow(*window, kRows[page - 1], VisiblePage());
  }
  // Next is disabled on page 4, so both clicks must leave the page and its row as they are.
  Click(window->next_btn);
  Click(window->next_btn);
  ExpectRow(*window, kRows[3], VisiblePage());
  for (int page = 3; page >= 1; --page) {
    Click(window->back_btn);
    ExpectRow(*window, kRows[page - 1], VisiblePage());
  }
  Click(window->back_btn);
  ExpectRow(*window, kRows[0], VisiblePage());
}

TEST_F(MainWindowTest, ShowPageIgnoresNumbersOutsideOneToFour) {
  GoTo(3);
  // A mark: entering page 3 again would set the gauge to 0, so 100 at the end shows that the
  // refused numbers did not enter any page anew.
  window->FlatGauge1->SetProgress(100);
  for (int n : {0, 5, -1}) window->ShowPage(n);
  EXPECT_EQ(VisiblePage(), 3);
  EXPECT_EQ(window->FlatGauge1->Progress(), 100);
}

// The moves form a chain, each starting where the one before ended, from page 2 over 3, 4, 3 and 2
// to 1. A new row has to fit into it, or the check of move.from stops the test.
TEST_F(MainWindowTest, TheGaugeStartsAgainOnEveryEntryToPagesThreeAndFour) {
  const struct {
    int from;
    int to;
    int progress_after;
  } moves[] = {
      {2, 3, 0},    // entering 3 from 2
      {3, 4, 0},    // entering 4 from 3
      {4, 3, 0},    // entering 3 from 4
      {3, 2, 300},  // leaving for 2 only hides it
      {2, 1, 300},
  };
  GoTo(2);
  for (const auto& move : moves) {
    SCOPED_TRACE(move.to);
    ASSERT_EQ(window->page_no, move.from);
    // Set before each move, so that 0 afterwards can only come from the move. Going from 4 back to
    // 3 gives 0, going from 3 to 2 leaves 300.
    window->FlatGauge1->SetProgress(300);
    Click(move.to > move.from ? window->next_btn : window->back_btn);
    EXPECT_EQ(window->page_no, move.to);
    EXPECT_EQ(window->FlatGauge1->Progress(), move.progress_after);
  }
}

TEST_F(MainWindowTest, HideAndRestoreKeepThePageAndItsContents) {
  GoTo(3);
  window->FlatGauge1->SetProgress(250);
  Click(window->min_btn);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(services.windows.hides, 1);
  EXPECT_EQ(services.windows.minimises, 0);
  window->N1->trigger();
  EXPECT_TRUE(window->isVisible());
  // The fixture's own show() goes straight to the widget and is not counted, so the 1 is the
  // restore alone.
  EXPECT_EQ(services.windows.shows, 1);
  EXPECT_EQ(window->page_no, 3);
  EXPECT_EQ(VisiblePage(), 3);
  // Coming back from hiding is not an entry to page 3, so the gauge keeps its 250.
  EXPECT_EQ(window->FlatGauge1->Progress(), 250);
  EXPECT_TRUE(window->FlatGauge1->isVisible());
}

TEST_F(MainWindowTest, WithoutANotificationAreaHidingMinimisesInstead) {
  GoTo(2);
  services.tray.notification_area = false;
  Click(window->min_btn);
  EXPECT_EQ(services.windows.hides, 0);
  EXPECT_EQ(services.windows.minimises, 1);
  EXPECT_TRUE(window->isVisible()) << "never lost";
  EXPECT_TRUE(window->isMinimized());
  window->Arrived({});  // a second start brings it back
  EXPECT_FALSE(window->isMinimized());
  EXPECT_EQ(window->page_no, 2);
  // Once a notification area is there, the window hides into it again.
  services.tray.notification_area = true;
  // The same window now hides, so it has to look for a notification area at each press and not
  // once when it is built.
  Click(window->min_btn);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(services.windows.hides, 1);
}

TEST_F(MainWindowTest, AboutShowsPageOneFromPagesThreeAndFour) {
  for (int page : {3, 4}) {
    SCOPED_TRACE(page);
    // On the second pass the window is back on page 1, so this walks through pages 2 and 3 again
    // to reach 4.
    GoTo(page);
    Click(window->min_btn);
    window->N5->trigger();
    EXPECT_TRUE(window->isVisible());
    ExpectRow(*window, kRows[0], VisiblePage());
  }
}

TEST_F(MainWindowTest, ExitAnsweredCancelChangesNothing) {
  GoTo(2);
  bool closed = false;
  window->SetOnClosed([&] { closed = true; });
  Click(window->cancel_btn);
  ASSERT_EQ(services.confirm.asked.size(), 1u);
  // Refers into the record's list, so it is valid only until another question is added.
  const ui::Asked& asked = services.confirm.asked[0];
  EXPECT_EQ(asked.owner, window.get());
  EXPECT_EQ(asked.caption, QStringLiteral("确定退出"));
  EXPECT_EQ(asked.text, QStringLiteral("你确定要退出ICOTarvix吗?"));
  EXPECT_FALSE(closed);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->page_no, 2);
  EXPECT_TRUE(services.tray.Last().alive);
}

TEST_F(MainWindowTest, ExitFromTheTrayWhileHiddenAsksTheSameAndCancelKeepsItHidden) {
  Click(window->min_btn);
  window->N3->trigger();
  ASSERT_EQ(services.confirm.asked.size(), 1u);
  // The hidden window is still the question's owner, as it is when the question is asked from the
  // page.
  EXPECT_EQ(services.confirm.asked[0].owner, window.get());
  EXPECT_EQ(services.confirm.asked[0].caption, QStringLiteral("确定退出"));
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(services.tray.Last().visible);
}

TEST_F(MainWindowTest, ExitAnsweredOkEndsTheLoopAndTheIconGoes) {
  QEventLoop loop;
  window->SetOnClosed([&] { loop.quit(); });
  services.confirm.Script({ui::Answer::Ok});
  // Runs once loop.exec() has started. Triggered directly, the quit would reach a loop that is not
  // running and be lost, and exec would then wait for the guard.
  QTimer::singleShot(0, [&] { window->N3->trigger(); });
  // A guard against hanging, not a measurement; it goes with the loop, so it never fires later.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] { loop.exit(1); });
  guard.start(5000);
  // 0 comes from the quit in the closed callback, 1 from the guard after five seconds.
  EXPECT_EQ(loop.exec(), 0);
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(services.tray.Last().alive) << "until the window is destroyed";
  // The tray icon lives as long as the window object, not as long as the window is visible; the
  // record stays readable after both are gone.
  window.reset();
  EXPECT_FALSE(services.tray.Last().alive);
}

TEST_F(MainWindowTest, TheDesktopsCloseRunsTheExitQuestion) {
  const struct {
    ui::Answer answer;
    bool closes;
  } cases[] = {{ui::Answer::Cancel, false}, {ui::Answer::Ok, true}};
  // Cancel has to come first, because the Ok row closes the window.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.closes);
    GoTo(3);
    services.confirm.asked.clear();
    services.confirm.Script({c.answer});
    int closed = 0;
    // Set again on each pass, since the callback refers to that pass's own counter.
    window->SetOnClosed([&] { ++closed; });
    // What Alt+F4 or the window manager's close sends: a close event from the window system.
    QCloseEvent event;
    QApplication::sendEvent(window.get(), &event);
    ASSERT_EQ(services.confirm.asked.size(), 1u);
    EXPECT_EQ(services.confirm.asked[0].caption, QStringLiteral("确定退出"));
    EXPECT_EQ(services.confirm.asked[0].text, QStringLiteral("你确定要退出ICOTarvix吗?"));
    EXPECT_EQ(services.confirm.asked[0].owner, window.get());
    // Refusing the event is what keeps the window open: Cancel gives an ignored event and 0 calls,
    // Ok an accepted one and exactly 1 call.
    EXPECT_EQ(event.isAccepted(), c.closes);
    EXPECT_EQ(closed, c.closes ? 1 : 0);
    EXPECT_EQ(window->page_no, 3);
  }
  // And through QWidget::close, as the session's end asks.
  window = std::make_unique<Tmain_frm>(services.Get());
  window->show();
  // The close above used up its answer and its window, so this part has its own of both.
  services.confirm.Script({ui::Answer::Ok});
  bool closed = false;
  window->SetOnClosed([&] { closed = true; });
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(closed);
  EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, PressesOnTheBackgroundLogoTitleAndDateMoveTheWindow) {
  const struct {
    const char* name;
    QWidget* widget;
    QPoint at;
  } areas[] = {
      {"background", window->FlatPanel1, {1, 100}},
      {"logo", window->Image1, {10, 10}},
      {"title", window->AHMLabel1, {10, 10}},
      {"date", window->AHMLabel3, {10, 5}},
  };
  for (const auto& area : areas) {
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
      services.windows.moves.clear();
      // The held Shift key must not prevent the move. The release sends no second one, so exactly
      // one move is recorded for the pair.
      QTest::mousePress(area.widget, button, Qt::ShiftModifier, area.at);
      QTest::mouseRelease(area.widget, button, {}, area.at);
      ASSERT_EQ(services.windows.moves.size(), 1u) << area.name << " " << button;
      EXPECT_EQ(services.windows.moves[0], window.get());
    }
  }
}

TEST_F(MainWindowTest, PressesOnPagesButtonsGaugeAndLinkDoNotMoveTheWindow) {
  GoTo(3);  // the gauge is shown here
  const struct {
    const char* name;
    QWidget* widget;
  } areas[] = {
      {"page", window->change_grp}, {"back", window->back_btn},   {"hide", window->min_btn},
      {"next", window->next_btn},   {"exit", window->cancel_btn}, {"gauge", window->FlatGauge1},
  };
  for (const auto& area : areas) {
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
      QTest::mousePress(area.widget, button, {}, QPoint(5, 5));
      // A release inside next, back, hide or exit would be a click and change the page, hide the
      // window or ask the exit question.
      QTest::mouseRelease(area.widget, button, {}, QPoint(-30, -30));  // beside it: no click
    }
    // The record is not cleared in this test, so one stray move fails this check for every later
    // area too; the first name reported is the cause.
    EXPECT_TRUE(services.windows.moves.empty()) << area.name;
  }
  GoTo(1);
  for (QWidget* widget : {static_cast<QWidget*>(window->about_grp), static_cast<QWidget*>(window->AHMLabel2),
                          static_cast<QWidget*>(window->AHMCommandLabel1)}) {
    // The right button is used because a left press on the link opens its address.
    QTest::mousePress(widget, Qt::RightButton, {}, QPoint(2, 2));
    QTest::mouseRelease(widget, Qt::RightButton, {}, QPoint(2, 2));
  }
  GoTo(4);
  // A press on a disabled button must not pass through to the background and start a move.
  QTest::mousePress(window->next_btn, Qt::LeftButton, {}, QPoint(5, 5));  // disabled here
  QTest::mouseRelease(window->next_btn, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(services.windows.moves.empty());
  EXPECT_TRUE(services.confirm.asked.empty());
}

TEST_F(MainWindowTest, TheLinkOpensTheAuthorsPageOnALeftPress) {
  QTest::mousePress(window->AHMCommandLabel1, Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_TRUE(services.web.opened.isEmpty());
  // Only the press is sent, so the link has to open on the press and not wait for a release.
  QTest::mousePress(window->AHMCommandLabel1, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(services.web.opened, QStringList{QStringLiteral("http://www.example.com")});
  EXPECT_EQ(widgets::Hint(window->AHMCommandLabel1), QStringLiteral("欢迎访问Korvel的主页——Dunmere！"));
  EXPECT_EQ(window->AHMCommandLabel1->Caption(), QStringLiteral("作者主页：Dunmere"));
}

TEST_F(MainWindowTest, TheTrayIconHasItsMenuOfFiveLinesAndNoTip) {
  const ui::TrayRecord& tray = services.tray.Last();
  EXPECT_EQ(services.tray.Made(), 1);
  EXPECT_TRUE(tray.alive);
  EXPECT_TRUE(tray.visible);
  EXPECT_TRUE(tray.has_icon);
  EXPECT_EQ(tray.icon_size, QSize(32, 32));
  EXPECT_TRUE(tray.tool_tip.isEmpty());
  ASSERT_EQ(tray.menu, window->PopupMenu1);
  const QList<QAction*> items = tray.menu->actions();
  ASSERT_EQ(items.size(), 5);
  // A null entry stands for a separator, here the second and fourth lines.
  const char* texts[] = {"窗口还原", nullptr, "关于Tarvix", nullptr, "退出Tarvix"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(items[i]->isSeparator(), texts[i] == nullptr) << i;
    if (texts[i] != nullptr) {
      EXPECT_EQ(items[i]->text(), QString::fromUtf8(texts[i])) << i;
    }
  }
  EXPECT_EQ(tray.menu->defaultAction(), nullptr);
}

// The notification-area icon the program really makes: the desktop's left, double and middle
// clicks reach no handler, the window stays as it was, and no menu opens.
TEST_F(MainWindowTest, ClicksOnTheRealTrayIconDoNothing) {
  // Local to the test, while the window belongs to the fixture and would outlive it; the reset at
  // the end destroys the window while its factory still exists.
  ui::QtTrayIconFactory real_tray;
  const ui::Services with_real_tray{services.confirm, services.message, services.error_report, services.windows,
                                    real_tray,        services.web,     services.dialogs};
  window = std::make_unique<Tmain_frm>(with_real_tray);
  window->show();
  QSystemTrayIcon* icon = real_tray.Last();
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->contextMenu(), window->PopupMenu1);
  for (bool hidden : {false, true}) {
    SCOPED_TRACE(hidden);
    GoTo(2);
    // Hidden directly on the widget, not through the service, so that the count of shows is
    // touched by nothing but the clicks.
    if (hidden) window->hide();
    const int shows = services.windows.shows;
    for (auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick, QSystemTrayIcon::MiddleClick}) {
      emit icon->activated(reason);
      // Lets queued reactions run as well, so that a late one cannot slip past the checks below.
      QCoreApplication::processEvents();
    }
    EXPECT_EQ(window->isVisible(), !hidden);
    EXPECT_EQ(services.windows.shows, shows);
    EXPECT_EQ(window->page_no, 2);
    EXPECT_FALSE(window->PopupMenu1->isVisible());
    EXPECT_TRUE(services.confirm.asked.empty());
    window->show();
  }
  window.reset();
  EXPECT_EQ(real_tray.Last(), nullptr) << "the icon goes with the window";
}

TEST_F(MainWindowTest, AFailureInAHandlerIsReportedAndTheWindowStaysAsItWas) {
  GoTo(2);
  // The exception starts inside the open question and so passes through the exit handler. It must
  // be caught there and reported, not leave through Qt's event delivery, and the exit must not go
  // on.
  services.confirm.SetWhileOpen([] { throw std::bad_alloc(); });
  Click(window->cancel_btn);
  ASSERT_EQ(services.error_report.shown.size(), 1u);
  EXPECT_EQ(services.error_report.shown[0].text, QStringLiteral("Out of memory."));
  EXPECT_EQ(services.error_report.shown[0].caption, QStringLiteral("ICOTarvixv1.0"));
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->page_no, 2);
}

}  // namespace
