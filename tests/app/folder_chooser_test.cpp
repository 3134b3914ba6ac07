// The folder chooser: its openings from pages 3 and 4, done, cancel, deleting folders, dragging.
#include <QAction>
#include <QCloseEvent>
#include <QMenu>

#include "desktop/widgets/style.h"
#include "tests/app/chooser_support.h"

namespace chooser_test {
namespace {

using widgets::TAHMExplorerTree;

// The tests open the folder chooser from pages 3 and 4 of the main window and follow a choice from
// the tree to the page's target field. Opening hides the main window; a selection in the tree is
// kept in selected_path, and done writes it into the field of the opening page. Cancel, or done
// without a selection, writes the default folder instead and says so in a message. Both ways bring
// the main window back, which the next opening relies on. Deleting works on the selected folder
// after a scripted answer, so the answer must be set before the menu entry is triggered.
TEST_F(ChooserTest, EachPageOpensAFreshChooserOwnedByTheMainWindowAndHidesIt) {
  for (const int page : {3, 4}) {
    SCOPED_TRACE(page);
    app::Topen_frm* chooser = Open(page);
    ASSERT_NE(chooser, nullptr);
    // The target is numbered from 1: page 3 gives 1 and page 4 gives 2.
    EXPECT_EQ(window->chooser_target, page - 2);
    EXPECT_EQ(chooser->parentWidget(), window.get());
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(S(chooser->AHMExplorerTree1->Root()), S(Q(root)));
    // With nothing selected the tree reports the word "nil", while the chooser's own paths are
    // empty strings.
    EXPECT_EQ(S(chooser->AHMExplorerTree1->Directory()), "nil");
    EXPECT_TRUE(chooser->selected_path.isEmpty());
    EXPECT_TRUE(chooser->new_folder_path.isEmpty());
    EXPECT_TRUE(chooser->restore_path.isEmpty());
    const Qt::WindowFlags flags = chooser->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    // The type bits are compared as a whole because Qt's dialog and tool types contain the Window
    // bit as well; testing that bit alone would let them pass.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);
    chooser->cancel_btn->Click();
  }
}

TEST_F(ChooserTest, ItOpensAtThePagesTargetFolderWithItsParentsOpen) {
  stdfs::create_directories(root / ".config" / "icons");
  stdfs::create_directories(root / ".cache");
  // Both fields are filled before any opening, since the chooser takes its starting folder from
  // the field when it opens.
  window->path_lab->setText(Form("Nested/Inner"));
  window->path_edt->setText(Form(".config/icons"));
  for (const int page : {3, 4}) {
    SCOPED_TRACE(page);
    app::Topen_frm* chooser = Open(page);
    ASSERT_NE(chooser, nullptr);
    TAHMExplorerTree& tree = *chooser->AHMExplorerTree1;
    const char* folder = page == 3 ? "Nested/Inner" : ".config/icons";
    EXPECT_EQ(S(tree.Directory()), S(Form(folder)));
    EXPECT_EQ(S(chooser->selected_path), S(Form(folder)));
    EXPECT_EQ(S(tree.Root()), S(Q(root)));
    EXPECT_TRUE(tree.isExpanded(tree.IndexOf(Q(root))));
    EXPECT_TRUE(tree.isExpanded(tree.IndexOf(Path(page == 3 ? "Nested" : ".config"))));
    // The tree lists folders in the background. Until it is idle, a missing hidden folder would
    // prove nothing, as it might just not be listed yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree.Idle(); }, 10000));  // a guard against hanging
    // Hidden folders only on the way to the target.
    EXPECT_EQ(tree.IndexOf(Path(".config")).isValid(), page == 4);
    // .cache lies beside .config but on the way to neither target, so it stays hidden on both
    // pages.
    EXPECT_FALSE(tree.IndexOf(Path(".cache")).isValid());
    // Done without a click in the tree gives back the folder the chooser opened at, so opening and
    // confirming leaves the field as it was.
    chooser->FlatSpeedButton1->Click();
    EXPECT_EQ(S(Field(page)->text()), S(Form(folder)));
  }
}

// Places are relative to each widget's parent, which is why the done button has y = 0. The numbers
// close up: the tree ends at 24 + 144 = 168, where the bottom strip begins, and 168 + 20 = 188 is
// the window's height. On the right, 208 + 25 and 176 + 57 both give the width of 233.
TEST_F(ChooserTest, TheWindowHasItsLayoutTextsAndHints) {
  app::Topen_frm* chooser = Open(3);
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->size(), QSize(233, 188));
  const struct {
    const char* name;
    QWidget* widget;
    QRect place;
    const char* hint;
  } controls[] = {
      {"FlatPanel1", chooser->FlatPanel1, {0, 0, 233, 169}, ""},
      {"tree", chooser->AHMExplorerTree1, {1, 24, 231, 144}, "请选择或创建文件夹！"},
      {"FlatPanel2", chooser->FlatPanel2, {0, 0, 233, 25}, ""},
      {"FlatPanel3", chooser->FlatPanel3, {0, 0, 233, 25}, "移动窗口区！"},
      {"cancel_btn", chooser->cancel_btn, {208, 0, 25, 25}, "关闭！"},
      {"FlatPanel4", chooser->FlatPanel4, {0, 168, 233, 20}, "移动窗口区！"},
      {"FlatSpeedButton1", chooser->FlatSpeedButton1, {176, 0, 57, 20}, "创建完成！"},
  };
  for (const auto& c : controls) {
    EXPECT_EQ(c.widget->geometry(), c.place) << c.name;
    EXPECT_EQ(S(widgets::Hint(c.widget)), c.hint) << c.name;
  }
  EXPECT_EQ(S(chooser->Label1->Caption()), "保存路径选择窗口");
  EXPECT_EQ(chooser->Label1->pos(), QPoint(8, 8));
  EXPECT_EQ(chooser->Label1->Color(), QColor(Qt::white));
  EXPECT_EQ(S(chooser->FlatSpeedButton1->Caption()), "完成");
  EXPECT_EQ(chooser->cancel_btn->Glyph().size(), QSize(20, 20));
  EXPECT_EQ(chooser->FlatPanel2->palette().color(QPalette::Window), widgets::kPurple);
  EXPECT_EQ(chooser->FlatPanel1->palette().color(QPalette::Window), QColor(Qt::white));
  const QList<QAction*> items = chooser->PopupMenu1->actions();
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(S(items[0]->text()), "新建");
  EXPECT_EQ(S(items[1]->text()), "删除");
  // With this policy Qt does not show a menu by itself but signals the request, leaving it to the
  // receiver to open one.
  EXPECT_EQ(chooser->AHMExplorerTree1->contextMenuPolicy(), Qt::CustomContextMenu);
}

// The cases cover a plain name, a space, non-ASCII characters and a nested folder. The fields are
// not reset between rounds, so the second round for page 3 opens at the folder the first one
// wrote.
TEST_F(ChooserTest, DoneWritesTheSelectedFolderIntoTheOpeningPagesFieldAlone) {
  const struct {
    int page;
    const char* folder;
  } cases[] = {
      {3, "Icons"},
      {4, "Icons Out"},
      {3, "图标 输出"},
      {4, "Nested/Inner"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    // 7 - page is the other page: 7 - 3 = 4 and 7 - 4 = 3. Its text is read anew each round
    // because earlier rounds have changed it.
    const QString other = Field(7 - c.page)->text();
    app::Topen_frm* chooser = Open(c.page);
    ASSERT_NE(chooser, nullptr);
    chooser->AHMExplorerTree1->SetDirectory(Path(c.folder));
    // A QPointer turns null when its object is destroyed, where a plain pointer would dangle. The
    // chooser is still there, only hidden, right after the click; it is gone after Release.
    const QPointer<app::Topen_frm> watched = chooser;
    Click(chooser->FlatSpeedButton1);
    EXPECT_EQ(S(Field(c.page)->text()), S(Form(c.folder)));
    EXPECT_EQ(S(Field(7 - c.page)->text()), S(other));
    EXPECT_FALSE(watched->isVisible());
    EXPECT_TRUE(window->isVisible());
    Release();
    EXPECT_TRUE(watched.isNull()) << "a closed chooser is released";
  }
  EXPECT_TRUE(messages.shown.empty());
}

// Each chooser has to remember its own page. The window's chooser_target is 1 after the first
// opening and 2 after the second, so a chooser that read it only at done would write page 3's
// folder into page 4's field.
TEST_F(ChooserTest, TwoOpenChoosersEachWriteTheFieldOfThePageThatOpenedThem) {
  app::Topen_frm* for_page3 = Open(3);
  ASSERT_NE(for_page3, nullptr);
  // The main window comes back from the tray while the first chooser is still open.
  window->show();
  app::Topen_frm* for_page4 = Open(4);
  ASSERT_NE(for_page4, nullptr);
  for_page3->AHMExplorerTree1->SetDirectory(Path("Icons"));
  for_page4->AHMExplorerTree1->SetDirectory(Path("Icons Out"));
  // The chooser opened first is finished first, while the target of the later one is current. Page
  // 4's field must still hold the default folder afterwards.
  Click(for_page3->FlatSpeedButton1);
  EXPECT_EQ(S(window->path_lab->text()), S(Form("Icons")));
  EXPECT_EQ(S(window->path_edt->text()), S(Default()));
  Click(for_page4->FlatSpeedButton1);
  EXPECT_EQ(S(window->path_lab->text()), S(Form("Icons")));
  EXPECT_EQ(S(window->path_edt->text()), S(Form("Icons Out")));
}

// Elsewhere a folder is written with a slash added at its end. The root already ends in one, so
// the field must hold "/" and not "//".
TEST_F(ChooserTest, DoneAtTheRootOfTheFileSystemWritesTheRoot) {
  window->chooser_root = QStringLiteral("/");
  app::Topen_frm* chooser = Open(3);
  ASSERT_NE(chooser, nullptr);
  chooser->AHMExplorerTree1->SetDirectory(QStringLiteral("/"));
  chooser->FlatSpeedButton1->Click();
  EXPECT_EQ(S(window->path_lab->text()), "/");
}

TEST_F(ChooserTest, AClickInTheTreeSelectsAndRemembersTheFolder) {
  app::Topen_frm* chooser = Open(3);
  ASSERT_NE(chooser, nullptr);
  TAHMExplorerTree& tree = *chooser->AHMExplorerTree1;
  // Selecting Icons first opens the root, which makes its neighbour visible, and ensures that the
  // click on Icons Out is a real change of selection.
  tree.SetDirectory(Path("Icons"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tree.Idle(); }, 10000));  // the root's listing
  const QRect row = tree.visualRect(tree.IndexOf(Path("Icons Out")));
  ASSERT_TRUE(row.isValid());
  // visualRect gives viewport coordinates, so the click goes to the viewport and not to the tree
  // widget itself.
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, row.center());
  EXPECT_EQ(S(tree.Directory()), S(Form("Icons Out")));
  EXPECT_EQ(S(chooser->selected_path), S(Form("Icons Out")));
  EXPECT_EQ(S(chooser->restore_path), S(Form("Icons Out")));
}

// The main window is visible again by the time Click returns, so the order cannot be seen from the
// final state. It is proved by what the message recorder noted while the message was being shown.
TEST_F(ChooserTest, CancelGoesFirstThenTellsTheDefaultFolderThenBringsTheMainWindowBack) {
  for (const int page : {3, 4}) {
    SCOPED_TRACE(page);
    messages.shown.clear();
    app::Topen_frm* done = Open(page);
    ASSERT_NE(done, nullptr);
    // A first chooser puts Icons into the field. Without that the field would hold the default
    // folder from the start, and the check at the end could not show that cancel writes it.
    done->AHMExplorerTree1->SetDirectory(Path("Icons"));
    done->FlatSpeedButton1->Click();
    ASSERT_EQ(S(Field(page)->text()), S(Form("Icons")));

    app::Topen_frm* chooser = Open(page);
    ASSERT_NE(chooser, nullptr);
    // This selection is dropped by cancel: neither it nor the earlier Icons remains in the field.
    chooser->AHMExplorerTree1->SetDirectory(Path("Icons Out"));
    Click(chooser->cancel_btn);
    ASSERT_EQ(messages.shown.size(), 1u);
    const WatchedMessages::Shown& shown = messages.shown[0];
    EXPECT_EQ(shown.text, "你没有选择保存路径，文件将会保存在默认路径：“" + S(Default()) + "”中！");
    EXPECT_EQ(shown.owner, chooser);
    EXPECT_FALSE(shown.owner_visible) << "the chooser is gone before the message";
    EXPECT_FALSE(shown.main_visible) << "the main window comes back after it";
    EXPECT_EQ(S(Field(page)->text()), S(Default()));
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(chooser->isVisible());
  }
}

TEST_F(ChooserTest, DoneWithNoFolderSelectedIsCancel) {
  app::Topen_frm* chooser = Open(4);
  ASSERT_NE(chooser, nullptr);
  // The field is changed only after the opening. Set before, it would have given the chooser a
  // selected folder, and done would have confirmed that instead of acting as cancel.
  window->path_edt->setText(Form("Icons"));
  chooser->FlatSpeedButton1->Click();
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{"你没有选择保存路径，文件将会保存在默认路径：“" + S(Default()) + "”中！"});
  EXPECT_EQ(S(window->path_edt->text()), S(Default()));
  EXPECT_TRUE(window->isVisible());
}

TEST_F(ChooserTest, ClosedByTheDesktopItActsAsCancel) {
  app::Topen_frm* chooser = Open(3);
  ASSERT_NE(chooser, nullptr);
  chooser->AHMExplorerTree1->SetDirectory(Path("Icons"));
  chooser->close();
  EXPECT_FALSE(chooser->isVisible());
  // Exactly one message: closing must run the cancel steps once, not once for the close and again
  // for the hiding.
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(S(window->path_lab->text()), S(Default()));
  EXPECT_TRUE(window->isVisible());
}

TEST_F(ChooserTest, ASecondOpeningCarriesNothingOverButTheFieldsFolder) {
  app::Topen_frm* first = Open(3);
  ASSERT_NE(first, nullptr);
  first->AHMExplorerTree1->SetDirectory(Path("Icons/a"));
  // Two folders are selected in turn so that the first tree also has Icons open on the way to
  // Icons/a. A tree used again would still show it expanded in the second chooser.
  first->AHMExplorerTree1->SetDirectory(Path("Nested/Inner"));
  first->new_folder_path = Path("Nested/Inner/x");
  const QPointer<app::Topen_frm> watched = first;
  first->FlatSpeedButton1->Click();
  app::Topen_frm* second = Open(3);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(watched.isNull()) << "the first one is gone";
  // It opens where the field says, as any opening does.
  EXPECT_EQ(S(second->AHMExplorerTree1->Directory()), S(Form("Nested/Inner")));
  EXPECT_EQ(S(second->selected_path), S(Form("Nested/Inner")));
  // restore_path is filled by the opening itself, from the same field text as selected_path.
  // new_folder_path has no such source and starts empty, although the first chooser had one.
  EXPECT_EQ(S(second->restore_path), S(Form("Nested/Inner")));
  EXPECT_TRUE(second->new_folder_path.isEmpty());
  TAHMExplorerTree& tree = *second->AHMExplorerTree1;
  EXPECT_FALSE(tree.isExpanded(tree.IndexOf(Path("Icons")))) << "a tree built anew";
  EXPECT_EQ(S(window->path_lab->text()), S(Form("Nested/Inner"))) << "the field keeps what was written";
}

// After the deletion the selection goes to the tree's root and not to A, the parent, which still
// exists. The tree, selected_path and restore_path must all move together, so that none of them
// still names the deleted folder.
TEST_F(ChooserTest, DeleteRemovesAnEmptyFolderAndFallsToTheRoot) {
  app::Topen_frm* chooser = Open(3);
  ASSERT_NE(chooser, nullptr);
  chooser->AHMExplorerTree1->SetDirectory(Path("A/B"));
  services.confirm.Script({ui::Answer::Ok});
  chooser->N2->trigger();
  ASSERT_EQ(services.confirm.asked.size(), 1u);
  EXPECT_EQ(services.confirm.asked[0].owner, chooser);
  EXPECT_EQ(S(services.confirm.asked[0].caption), "确定删除");
  EXPECT_EQ(S(services.confirm.asked[0].text), "你确定要要删除该文件夹吗?");
  EXPECT_FALSE(stdfs::exists(root / "A" / "B"));
  EXPECT_TRUE(stdfs::exists(root / "A"));
  EXPECT_EQ(S(chooser->AHMExplorerTree1->Directory()), S(Q(root) + u'/')) << "the root, not the parent";
  EXPECT_EQ(S(chooser->selected_path), S(Q(root) + u'/'));
  EXPECT_EQ(S(chooser->restore_path), S(Q(root) + u'/'));
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_TRUE(chooser->isVisible());
}

TEST_F(ChooserTest, DeleteOfAFolderThatHoldsAnythingOrOfTheRootRemovesNothing) {
  const struct {
    const char* name;
    QString folder;
  } cases[] = {
      {"a folder with a file", Path("Full")},
      {"a folder with a folder", Path("Nested")},
      {"the tree's root", Q(root)},
  };
  // One chooser serves all the cases, which also shows that it can still be used after each
  // refusal.
  app::Topen_frm* chooser = Open(3);
  ASSERT_NE(chooser, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    messages.shown.clear();
    chooser->AHMExplorerTree1->SetDirectory(c.folder);
    // The folder is read back from the tree because Directory returns it with a slash at the end,
    // unlike the path passed in.
    const QString before = chooser->AHMExplorerTree1->Directory();
    const std::vector<std::string> everything = Everything();
    // The question is answered with Ok, so the refusal comes from the deletion and not from the
    // answer. The root gets the same message as any folder that is not empty.
    services.confirm.Script({ui::Answer::Ok});
    chooser->N2->trigger();
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"删除出错,该目录非空！"});
    EXPECT_EQ(messages.shown[0].owner, chooser);
    EXPECT_EQ(Everything(), everything);
    EXPECT_EQ(S(chooser->AHMExplorerTree1->Directory()), S(before));
    EXPECT_TRUE(chooser->isVisible());
  }
}

TEST_F(ChooserTest, DeleteOfTheFileSystemRootRemovesNothing) {
  window->chooser_root = QStringLiteral("/");
  app::Topen_frm* chooser = Open(3);
  ASSERT_NE(chooser, nullptr);
  chooser->AHMExplorerTree1->SetDirectory(QStringLiteral("/"));
  services.confirm.Script({ui::Answer::Ok});
  chooser->N2->trigger();
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"删除出错,该目录非空！"});
  EXPECT_TRUE(stdfs::exists("/"));
}

TEST_F(ChooserTest, DeleteAnsweredCancelChangesNothing) {
  app::Topen_frm* chooser = Open(3);
  ASSERT_NE(chooser, nullptr);
  chooser->AHMExplorerTree1->SetDirectory(Path("A/B"));
  const std::vector<std::string> everything = Everything();
  services.confirm.Script({ui::Answer::Cancel});
  chooser->N2->trigger();
  // That the question was asked once shows that the deletion got as far as the answer, so it is
  // the answer that keeps the folder.
  EXPECT_EQ(services.confirm.asked.size(), 1u);
  EXPECT_EQ(Everything(), everything);
  EXPECT_EQ(S(chooser->AHMExplorerTree1->Directory()), S(Form("A/B")));
  EXPECT_EQ(S(chooser->selected_path), S(Form("A/B")));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ChooserTest, WithNoFolderSelectedNewAndDeleteDoNothing) {
  app::Topen_frm* chooser = Open(3);
  ASSERT_NE(chooser, nullptr);
  const std::vector<std::string> everything = Everything();
  // WithPrompt returns false when no prompt opens, so the empty callback is never run.
  EXPECT_FALSE(WithPrompt(*chooser, [](app::Tinput_frm&) {}));
  chooser->N2->trigger();
  // Deleting stops before the question, not after it; no answer is scripted here.
  EXPECT_TRUE(services.confirm.asked.empty());
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(Everything(), everything);
  EXPECT_TRUE(chooser->isVisible());
}

// All three mouse buttons start a move on the strips and the title, and the move is recorded for
// the chooser window, not for the pressed widget. The tree and the two buttons keep their presses
// for themselves.
TEST_F(ChooserTest, PressesOnTheStripsAndTheTitleMoveTheChooser) {
  app::Topen_frm* chooser = Open(3);
  ASSERT_NE(chooser, nullptr);
  const struct {
    const char* name;
    QWidget* widget;
    bool moves;
  } areas[] = {
      {"title strip", chooser->FlatPanel3, true},
      {"title", chooser->Label1, true},
      {"bottom strip", chooser->FlatPanel4, true},
      {"tree", chooser->AHMExplorerTree1->viewport(), false},
      {"close", chooser->cancel_btn, false},
      {"done", chooser->FlatSpeedButton1, false},
  };
  for (const auto& area : areas) {
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
      if (button == Qt::RightButton && !area.moves) continue;  // the tree's opens its menu
      // The list is emptied before each press, so that the count belongs to one press and release:
      // 1 where the area moves the window, 0 elsewhere.
      services.windows.moves.clear();
      QTest::mousePress(area.widget, button, {}, QPoint(2, 2));
      QTest::mouseRelease(area.widget, button, {}, QPoint(-40, -40));  // beside it: no click
      ASSERT_EQ(services.windows.moves.size(), area.moves ? 1u : 0u) << area.name << " " << button;
      if (area.moves) {
        EXPECT_EQ(services.windows.moves[0], chooser);
      }
    }
  }
  // Had a release counted as a click on the close or done button, the chooser would be hidden by
  // now.
  EXPECT_TRUE(chooser->isVisible());
}

}  // namespace
}  // namespace chooser_test
