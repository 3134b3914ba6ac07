/*
 * Checks the Qt message boxes and window operations on real widgets. A box blocks its caller until
 * it is closed, so AnswerNextBox queues a timer first and then opens the box; the timer fires
 * inside the box's own event loop, records what is shown and presses a button. The fixture sets
 * the application title and shows one owner window, which the boxes get as parent and the move
 * tests drag. Window changes are read back from the widget itself.
 */
#include "desktop/ui/qt_services.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>
#include <functional>

namespace {

// A copy of what the box showed, taken while it was open, so that the checks can run after it is
// gone.
struct BoxSeen {
  QString title;
  QString text;
  QString informative;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  QStringList button_texts;
  QWidget* parent = nullptr;
  QRect geometry;
  bool modal = false;
};

// Answers the next message box that opens with `answer` (none: Escape), after noting what it shows.
BoxSeen AnswerNextBox(std::function<void()> open, QMessageBox::StandardButton answer) {
  BoxSeen seen;
  // Has to be queued before open() runs, because open() returns only when the box is closed. The
  // lambda holds references to this function's locals, so open() must stay in an event loop until
  // the timer has fired.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.informative = box->informativeText();
    seen.icon = box->icon();
    seen.buttons = box->standardButtons();
    for (QAbstractButton* button : box->buttons()) seen.button_texts << button->text();
    seen.parent = box->parentWidget();
    seen.geometry = box->frameGeometry();
    seen.modal = box->isModal();
    if (answer == QMessageBox::NoButton) {
      // Escape stands for closing the box without choosing. A box with a single button takes it as
      // that button, so NoButton also closes boxes that offer only OK.
      QTest::keyClick(box, Qt::Key_Escape);
    } else {
      // button() returns null for a standard button the box does not have, so `answer` must be one
      // the box offers.
      box->button(answer)->click();
    }
  });
  open();
  return seen;
}

class QtServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::SetApplicationTitle(QStringLiteral("ICOTarvixv1.0"));
    owner.setGeometry(10, 10, 229, 189);
    owner.show();
  }
  QWidget owner;
};

TEST_F(QtServicesTest, ConfirmationActsOnlyOnOk) {
  ui::QtConfirmationBox confirm;
  const struct {
    QMessageBox::StandardButton press;
    ui::Answer answer;
  } cases[] = {{QMessageBox::Ok, ui::Answer::Ok},
               {QMessageBox::Cancel, ui::Answer::Cancel},
               {QMessageBox::NoButton, ui::Answer::Cancel}};
  for (const auto& c : cases) {
    // Starts at Ok so that the two rows expecting Cancel pass only if Ask really returned it; an
    // answer never assigned would stay Ok.
    ui::Answer answer = ui::Answer::Ok;
    const BoxSeen seen = AnswerNextBox(
        [&] {
          answer =
              confirm.Ask(&owner, QStringLiteral("确定退出"), QStringLiteral("你确定要退出ICOTarvix吗?"));
        },
        c.press);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(seen.title, QStringLiteral("确定退出"));
    EXPECT_EQ(seen.text, QStringLiteral("你确定要退出ICOTarvix吗?"));
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(seen.parent, &owner);
    EXPECT_TRUE(seen.modal);
  }
}

TEST_F(QtServicesTest, MessageDialogIsCentredOnTheScreenWithOneOkButtonAndNoIcon) {
  ui::QtMessageDialog dialog;
  const BoxSeen seen =
      AnswerNextBox([&] { dialog.Show(&owner, QStringLiteral("完成转换!")); }, QMessageBox::Ok);
  EXPECT_EQ(seen.title, QStringLiteral("ICOTarvixv1.0"));
  EXPECT_EQ(seen.text, QStringLiteral("完成转换!"));
  EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
  EXPECT_EQ(seen.button_texts, QStringList{QStringLiteral("OK")});
  EXPECT_EQ(seen.parent, &owner);
  // The owner's centre is near (124, 104), so a box placed over its owner would fail here on a
  // larger screen. The tolerance of 2 covers a pixel of rounding on each axis.
  const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
  EXPECT_LE((seen.geometry.center() - centre).manhattanLength(), 2)
      << "owner at the top left, box still centred";
}

TEST_F(QtServicesTest, ErrorReportShowsTheStopIconAndOk) {
  ui::QtErrorReport report;
  const BoxSeen seen = AnswerNextBox([&] { report.Show(&owner, QStringLiteral("Icon image is not valid.")); },
                                     QMessageBox::Ok);
  EXPECT_EQ(seen.title, QStringLiteral("ICOTarvixv1.0"));
  EXPECT_EQ(seen.text, QStringLiteral("Icon image is not valid."));
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_EQ(seen.buttons, QMessageBox::Ok);
  EXPECT_TRUE(seen.modal);
}

TEST_F(QtServicesTest, ShowAndHide) {
  ui::QtWindowService windows;
  windows.Hide(&owner);
  EXPECT_FALSE(owner.isVisible());
  windows.Show(&owner);
  EXPECT_TRUE(owner.isVisible());
}

TEST_F(QtServicesTest, AMinimisedToolWindowHasATaskbarEntryUntilItIsRestored) {
  ui::QtWindowService windows;
  QWidget tool(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  tool.setGeometry(123, 77, 229, 189);
  tool.show();
  windows.Minimise(&tool);
  EXPECT_TRUE(tool.isMinimized());
  // Qt hides a widget when its window flags change, so visibility is checked too; a minimised
  // window still counts as visible.
  EXPECT_TRUE(tool.isVisible());
  // Qt::Tool contains the Qt::Window bit, so testing that single bit would accept both. Comparing
  // everything under the type mask tells them apart.
  EXPECT_EQ(tool.windowFlags() & Qt::WindowType_Mask, Qt::Window) << "taskbars list it";
  EXPECT_TRUE(tool.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(tool.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  windows.Show(&tool);
  QCoreApplication::processEvents();
  EXPECT_FALSE(tool.isMinimized());
  EXPECT_TRUE(tool.isVisible());
  EXPECT_EQ(tool.windowFlags() & Qt::WindowType_Mask, Qt::Tool) << "off the taskbar again";
  EXPECT_EQ(tool.pos(), QPoint(123, 77)) << "where it was";
  // Restored by the taskbar rather than by the program: the same.
  windows.Minimise(&tool);
  // The service is not called here; it can learn of the restore only from the widget's own state
  // change.
  tool.setWindowState(Qt::WindowNoState);
  QCoreApplication::processEvents();
  EXPECT_EQ(tool.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_TRUE(tool.isVisible());
}

// The offscreen platform cannot move windows itself, so the window follows the mouse by hand.
TEST_F(QtServicesTest, MoveFollowsTheMouseUntilTheButtonIsReleased) {
  ui::QtWindowService windows;
  // The drag is measured from this cursor position: (60, 55) less (50, 50) gives the expected
  // shift of (10, 5).
  QCursor::setPos(50, 50);
  const QPoint start = owner.pos();
  windows.StartMove(&owner);
  // The local point is worked out from where the owner is at that moment, since earlier events may
  // have moved it.
  auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
    QMouseEvent event(type, owner.mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&owner, &event);
  };
  send(QEvent::MouseMove, {60, 55}, Qt::LeftButton);
  EXPECT_EQ(owner.pos(), start + QPoint(10, 5));
  send(QEvent::MouseButtonRelease, {60, 55}, Qt::NoButton);
  // An object released with deleteLater goes only when its deferred event is handled. Handling it
  // now lets the next move test the state after that cleanup.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  send(QEvent::MouseMove, {90, 90}, Qt::LeftButton);
  EXPECT_EQ(owner.pos(), start + QPoint(10, 5));
}

// The question before a file is replaced names the file under its text, answers for the rest of
// the run with two more buttons, and stands beside the window rather than over its list.
TEST_F(QtServicesTest, OverwriteQuestionNamesTheFileAndStandsBesideTheWindow) {
  ui::QtConfirmationBox confirm;
  const struct {
    QMessageBox::StandardButton press;
    ui::OverwriteAnswer answer;
  } cases[] = {{QMessageBox::Ok, ui::OverwriteAnswer::Replace},
               {QMessageBox::Cancel, ui::OverwriteAnswer::Skip},
               {QMessageBox::YesToAll, ui::OverwriteAnswer::ReplaceAll},
               {QMessageBox::NoToAll, ui::OverwriteAnswer::SkipAll},
               {QMessageBox::NoButton, ui::OverwriteAnswer::Skip}};
  owner.move(300, 200);
  for (const auto& c : cases) {
    // ReplaceAll is expected by one row only, so the other four fail if the answer is never
    // assigned.
    ui::OverwriteAnswer answer = ui::OverwriteAnswer::ReplaceAll;
    const BoxSeen seen = AnswerNextBox(
        [&] {
          answer = confirm.AskOverwrite(&owner, QStringLiteral("保存文件"), QStringLiteral("文件同名, 是否覆盖?"),
                                        QStringLiteral("Cat.BMP"));
        },
        c.press);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(seen.title, QStringLiteral("保存文件"));
    EXPECT_EQ(seen.text, QStringLiteral("文件同名, 是否覆盖?"));
    EXPECT_EQ(seen.informative, QStringLiteral("Cat.BMP"));
    EXPECT_TRUE(seen.button_texts.contains(QStringLiteral("全部覆盖")));
    EXPECT_TRUE(seen.button_texts.contains(QStringLiteral("全部跳过")));
    EXPECT_EQ(seen.parent, &owner);
    EXPECT_FALSE(seen.geometry.intersects(owner.frameGeometry())) << "the list it asks about stays in sight";
  }
}

// A box is wide enough for its title and the title bar's buttons, or the desktop cuts the title.
TEST_F(QtServicesTest, BoxesHaveRoomForTheirTitle) {
  ui::QtMessageDialog message;
  ui::QtConfirmationBox confirm;
  QFont bold = QApplication::font();
  bold.setBold(true);
  // The title is measured in the application font made bold, and the boxes must be at least 72
  // pixels (3 * 24) wider than that.
  const int title = QFontMetrics(bold).horizontalAdvance(QStringLiteral("ICOTarvixv1.0"));
  const BoxSeen done = AnswerNextBox([&] { message.Show(&owner, QStringLiteral("完成转换!")); }, QMessageBox::Ok);
  EXPECT_GE(done.geometry.width(), title + 3 * 24);
  // The text is a single character, so the width has to come from the title and not from the text.
  const BoxSeen asked = AnswerNextBox(
      [&] { confirm.Ask(&owner, QStringLiteral("ICOTarvixv1.0 确定退出"), QStringLiteral("?")); }, QMessageBox::Ok);
  EXPECT_GE(asked.geometry.width(), QFontMetrics(bold).horizontalAdvance(QStringLiteral("ICOTarvixv1.0 确定退出")) + 3 * 24);
}

// A tap (press and release with no movement) asks for no move at all: the window stays put when
// the pointer moves on with no button held.
TEST_F(QtServicesTest, ATapMovesNothing) {
  ui::QtWindowService windows;
  QCursor::setPos(50, 50);
  const QPoint start = owner.pos();
  windows.StartMove(&owner);
  auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
    QMouseEvent event(type, owner.mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&owner, &event);
  };
  send(QEvent::MouseMove, {51, 51}, Qt::LeftButton);  // a tap's jitter
  // A shift of (1, 1) is ignored while the (10, 5) in the drag test above moves the window, so the
  // threshold lies between the two.
  EXPECT_EQ(owner.pos(), start);
  send(QEvent::MouseButtonRelease, {51, 51}, Qt::NoButton);
  send(QEvent::MouseMove, {90, 90}, Qt::LeftButton);
  send(QEvent::MouseMove, {120, 95}, Qt::NoButton);
  EXPECT_EQ(owner.pos(), start);
}

// Every box and dialog gives the keyboard back to the window that asked, on the control it was on.
TEST_F(QtServicesTest, FocusComesBackToTheAskingControlAfterEachBox) {
  // The owner deletes its children, so the buttons need no cleanup. They are added after the owner
  // was shown, and such children stay hidden until show() is called.
  auto* first = new QPushButton(QStringLiteral("a"), &owner);
  auto* second = new QPushButton(QStringLiteral("b"), &owner);
  second->move(0, 40);
  first->show();
  second->show();
  owner.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
  ui::QtConfirmationBox confirm;
  ui::QtMessageDialog message;
  ui::QtErrorReport report;
  const struct {
    const char* name;
    std::function<void()> open;
  } boxes[] = {
      {"confirmation", [&] { confirm.Ask(&owner, QStringLiteral("保存文件"), QStringLiteral("文件同名, 是否覆盖?")); }},
      {"message", [&] { message.Show(&owner, QStringLiteral("完成转换!")); }},
      {"error report", [&] { report.Show(&owner, QStringLiteral("Stream write error.")); }},
  };
  for (const auto& box : boxes) {
    SCOPED_TRACE(box.name);
    // With the later button focused, focus that merely fell to the first control would be noticed.
    second->setFocus();
    AnswerNextBox(box.open, QMessageBox::NoButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &owner);
    EXPECT_EQ(QApplication::focusWidget(), second);
  }
  EXPECT_NE(QApplication::focusWidget(), first);
}

}  // namespace
