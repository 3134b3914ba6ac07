// Every window from the keyboard: Tab through the controls with a visible focus frame, Enter and
// Space press the focused button, Esc is a dialog's cancel.
#include <QtTest/QTest>

#include "tests/app/chooser_support.h"

namespace chooser_test {
namespace {

void Activate(QWidget* window) {
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// The pixels of `widget` that differ between its look with and without the focus.
int FocusPixels(QWidget* widget) {
  widget->clearFocus();
  const QImage plain = widget->grab().toImage();
  widget->setFocus(Qt::TabFocusReason);
  const QImage focused = widget->grab().toImage();
  int differ = 0;
  for (int y = 0; y < plain.height(); ++y) {
    for (int x = 0; x < plain.width(); ++x) differ += plain.pixel(x, y) != focused.pixel(x, y);
  }
  return differ;
}

using KeyboardTest = ChooserTest;

TEST_F(KeyboardTest, TabWalksTheMainWindowsShownControlsInOrder) {
  Activate(window.get());
  window->min_btn->setFocus(Qt::TabFocusReason);
  // Page 1: back is disabled, so the walk is hide, next, exit, the link, and round again.
  const std::vector<QWidget*> page1 = {window->next_btn, window->cancel_btn, window->AHMCommandLabel1,
                                       window->min_btn};
  for (QWidget* expected : page1) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), expected) << expected->metaObject()->className();
  }
  GoTo(2);
  window->cancel_btn->setFocus(Qt::TabFocusReason);
  QTest::keyClick(window->cancel_btn, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), window->FlatButton1) << "Next and Save are disabled at first";
  QTest::keyClick(window->FlatButton1, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), window->edit1);
  GoTo(3);
  window->cancel_btn->setFocus(Qt::TabFocusReason);
  for (QWidget* expected : std::vector<QWidget*>{window->list_clb, window->path_lab, window->FlatButton6,
                                                 window->FlatButton5}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), expected);
  }
}

TEST_F(KeyboardTest, EnterAndSpacePressTheFocusedButton) {
  Activate(window.get());
  window->next_btn->setFocus(Qt::TabFocusReason);
  QTest::keyClick(window->next_btn, Qt::Key_Return);
  EXPECT_EQ(window->page_no, 2);
  QTest::keyClick(window->next_btn, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(window->page_no, 3);
  // Space clicks on its release, and shows the button pressed while it is down.
  window->back_btn->setFocus(Qt::TabFocusReason);
  QTest::keyPress(window->back_btn, Qt::Key_Space);
  EXPECT_EQ(window->page_no, 3);
  EXPECT_TRUE(window->back_btn->Down());
  QTest::keyRelease(window->back_btn, Qt::Key_Space);
  EXPECT_EQ(window->page_no, 2);
  EXPECT_FALSE(window->back_btn->Down());
  // The extraction page's open button opens its dialog.
  window->FlatButton1->setFocus(Qt::TabFocusReason);
  QTest::keyClick(window->FlatButton1, Qt::Key_Space);
  ASSERT_EQ(services.dialogs.runs.size(), 1u);
  EXPECT_FALSE(services.dialogs.runs[0].save);
  // The link follows from the keyboard too.
  GoTo(1);
  window->AHMCommandLabel1->setFocus(Qt::TabFocusReason);
  QTest::keyClick(window->AHMCommandLabel1, Qt::Key_Return);
  EXPECT_EQ(services.web.opened, QStringList{QStringLiteral("http://www.example.com")});
  // Exit asks its question from the keyboard as well.
  window->cancel_btn->setFocus(Qt::TabFocusReason);
  QTest::keyClick(window->cancel_btn, Qt::Key_Return);
  EXPECT_EQ(services.confirm.asked.size(), 1u);
}

TEST_F(KeyboardTest, TheFocusedControlShowsAFrame) {
  Activate(window.get());
  GoTo(3);
  for (QWidget* control : std::vector<QWidget*>{window->next_btn, window->FlatButton5, window->path_lab,
                                                window->list_clb}) {
    EXPECT_GT(FocusPixels(control), 10) << control->metaObject()->className();
  }
  GoTo(1);
  EXPECT_GT(FocusPixels(window->AHMCommandLabel1), 10);
  // A dotted frame: black dots one pixel inside the border of a button on the grey face.
  window->next_btn->setFocus(Qt::TabFocusReason);
  const QImage image = window->next_btn->grab().toImage();
  int black = 0;
  for (int x = 2; x < image.width() - 2; ++x) black += image.pixelColor(x, 2) == QColor(Qt::black);
  EXPECT_GE(black, 5);
  EXPECT_LT(black, image.width() - 4) << "dotted, not solid";
}

TEST_F(KeyboardTest, TheChoosersDoneIsReachedByTabAndEscIsItsCancel) {
  Open(3);
  app::Topen_frm* chooser = Choosers().back();
  Activate(chooser);
  chooser->AHMExplorerTree1->setFocus(Qt::TabFocusReason);
  QTest::keyClick(chooser->AHMExplorerTree1, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), chooser->FlatSpeedButton1);
  EXPECT_GT(FocusPixels(chooser->FlatSpeedButton1), 10) << "seen on the purple strip";
  QTest::keyClick(chooser->FlatSpeedButton1, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), chooser->cancel_btn);

  chooser->AHMExplorerTree1->SetDirectory(Path("Icons"));
  chooser->FlatSpeedButton1->setFocus(Qt::TabFocusReason);
  QTest::keyClick(chooser->FlatSpeedButton1, Qt::Key_Return);
  EXPECT_EQ(S(window->path_lab->text()), S(Form("Icons")));
  EXPECT_TRUE(window->isVisible());
  Release();

  Open(4);
  chooser = Choosers().back();
  Activate(chooser);
  QTest::keyClick(chooser, Qt::Key_Escape);
  EXPECT_FALSE(chooser->isVisible());
  EXPECT_EQ(messages.shown.size(), 1u) << "the cancel's message";
  EXPECT_EQ(S(window->path_edt->text()), S(Default()));
  EXPECT_TRUE(window->isVisible());
}

TEST_F(KeyboardTest, ThePromptTakesEnterOnItsButtonsAndEscOrTheDesktopsCloseAsCancel) {
  Open(3);
  app::Topen_frm* chooser = Choosers().back();
  chooser->AHMExplorerTree1->SetDirectory(Path("Icons"));
  bool escaped = false;
  ASSERT_TRUE(WithPrompt(*chooser, [&](app::Tinput_frm& prompt) {
    QTest::keyClick(&prompt, Qt::Key_Escape);
    escaped = !prompt.isVisible();
  }));
  EXPECT_TRUE(escaped);
  // The desktop's close is its cancel too.
  bool closed = false;
  ASSERT_TRUE(WithPrompt(*chooser, [&](app::Tinput_frm& prompt) {
    prompt.filename_edt->setText(QStringLiteral("NotMade"));
    prompt.close();
    closed = !prompt.isVisible();
  }));
  EXPECT_TRUE(closed);
  EXPECT_FALSE(stdfs::exists(root / "Icons" / "NotMade"));
  ASSERT_TRUE(WithPrompt(*chooser, [&](app::Tinput_frm& prompt) {
    prompt.filename_edt->setText(QStringLiteral("ByKeys"));
    prompt.FlatButton1->setFocus(Qt::TabFocusReason);
    QTest::keyClick(prompt.FlatButton1, Qt::Key_Space);
  }));
  EXPECT_TRUE(stdfs::is_directory(root / "Icons" / "ByKeys"));
  EXPECT_EQ(S(chooser->selected_path), S(Form("Icons/ByKeys")));
}

}  // namespace
}  // namespace chooser_test
