// The new-folder prompt, opened from the chooser's "新建" over a scratch folder tree.
#include "tests/app/chooser_support.h"

namespace chooser_test {
namespace {

// Tests start with a chooser whose tree stands on Icons and whose selected_path already agrees, so
// later checks for a moved or restored selection have a known starting point.
class PromptTest : public ChooserTest {
 protected:
  void SetUp() override {
    ChooserTest::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so the tests use chooser without
    // a null check of their own.
    chooser = Open(3);
    ASSERT_NE(chooser, nullptr);
    chooser->AHMExplorerTree1->SetDirectory(Path("Icons"));
    ASSERT_EQ(S(chooser->selected_path), S(Form("Icons")));
  }

  // Enters `name` in a new prompt and clicks OK; notes what stood right after.
  struct After {
    bool prompt_open = false;
    std::string field;
  };
  // The click and the reads both happen inside the callback, while the prompt is still in hand,
  // and the results are copied out. If WithPrompt reports false, its expectation fails and, when
  // the callback never ran, the defaults come back: a closed prompt and an empty field.
  After CreateNamed(const QString& name) {
    After after;
    EXPECT_TRUE(WithPrompt(*chooser, [&](app::Tinput_frm& prompt) {
      prompt.filename_edt->insert(name);  // as typed (key clicks know no Chinese)
      Click(prompt.FlatButton1);
      after.prompt_open = prompt.isVisible();
      after.field = S(prompt.filename_edt->text());
    }));
    return after;
  }

  // Filled by SetUp from Open; the fixture never deletes it.
  app::Topen_frm* chooser = nullptr;
};

TEST_F(PromptTest, ANewNameMakesTheFolderClosesThePromptAndSelectsIt) {
  const struct {
    const char* name;
    const char* made;  // below the root
  } cases[] = {
      {"New", "Icons/New"},
      {"   ", "Icons/   "},  // spaces alone are a name
      {"新 文件夹", "Icons/新 文件夹"},
      {"a/b", "Icons/a/b"},  // inside the existing a
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A successful creation moves the tree to the new folder. Without this step back to Icons, the
    // second name would be made inside Icons/New instead of beside it.
    chooser->AHMExplorerTree1->SetDirectory(Path("Icons"));
    messages.shown.clear();
    const After after = CreateNamed(T(c.name));
    EXPECT_FALSE(after.prompt_open);
    EXPECT_TRUE(stdfs::is_directory(root / c.made));
    EXPECT_EQ(S(chooser->AHMExplorerTree1->Directory()), S(Form(c.made)));
    EXPECT_EQ(S(chooser->selected_path), S(Form(c.made)));
    EXPECT_EQ(S(chooser->restore_path), S(Form(c.made)));
    // This one is compared with the Path spelling, the tree and the two selection fields above
    // with the Form one, so the two helpers must not be swapped here.
    EXPECT_EQ(S(chooser->new_folder_path), S(Path(c.made)));
    EXPECT_TRUE(messages.shown.empty());
    const widgets::TAHMExplorerTree& tree = *chooser->AHMExplorerTree1;
    EXPECT_TRUE(tree.isExpanded(tree.IndexOf(Path(c.made)).parent())) << "its parent is open";
  }
}

// Six different causes must end in the same message. The loop does not set the tree back between
// cases: a failure is itself expected to leave it on Icons, so one case going wrong can upset
// those after it.
TEST_F(PromptTest, AFailedCreationSaysSoEmptiesTheFieldRestoresTheSelectionAndStaysOpen) {
  const struct {
    const char* case_name;
    // A QString rather than a literal, so that the last case can be built as 300 repeated letters,
    // past the 255 bytes that common file systems allow for one name.
    QString name;
  } cases[] = {
      {"an existing folder", T("Existing")},
      {"a missing parent", T("missing/b")},
      {"a step out of the folder", T("../escape")},
      {"a link away", T("link/x")},
      {"a name that cannot be", T("..")},
      {"a name too long", QString(300, u'n')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.case_name);
    messages.shown.clear();
    // Listed before the attempt and again after it; equal lists show that a refused name left
    // nothing half made.
    const std::vector<std::string> everything = Everything();
    const After after = CreateNamed(c.name);
    EXPECT_TRUE(after.prompt_open);
    EXPECT_EQ(after.field, "");
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"对不起，该文件夹已经存在，请重新建立！"});
    // The empty() half only keeps shown[0] from being read when no message came; the comparison
    // above has already failed by then.
    EXPECT_TRUE(messages.shown.empty() || messages.shown[0].owner_visible) << "owned by the open prompt";
    EXPECT_EQ(Everything(), everything);
    EXPECT_EQ(S(chooser->AHMExplorerTree1->Directory()), S(Form("Icons")));
    EXPECT_EQ(S(chooser->selected_path), S(Form("Icons")));
    EXPECT_EQ(S(chooser->restore_path), S(Form("Icons")));
  }
}

TEST_F(PromptTest, AnEmptyNameAsksForOneAndChangesNothingElse) {
  const std::vector<std::string> everything = Everything();
  After after;
  EXPECT_TRUE(WithPrompt(*chooser, [&](app::Tinput_frm& prompt) {
    Click(prompt.FlatButton1);
    after.prompt_open = prompt.isVisible();
  }));
  EXPECT_TRUE(after.prompt_open);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"请输入要创建的文件夹名称！"});
  EXPECT_EQ(Everything(), everything);
  EXPECT_EQ(S(chooser->selected_path), S(Form("Icons")));
  // SetUp creates no folder, so the path is still empty unless this click filled it.
  EXPECT_TRUE(chooser->new_folder_path.isEmpty());
}

TEST_F(PromptTest, CancelMakesNothing) {
  const std::vector<std::string> everything = Everything();
  bool closed = false;
  EXPECT_TRUE(WithPrompt(*chooser, [&](app::Tinput_frm& prompt) {
    // A usable name is typed first, so that Cancel has something to discard; with an empty field,
    // an unchanged tree would prove little.
    QTest::keyClicks(prompt.filename_edt, QStringLiteral("New"));
    Click(prompt.FlatButton2);
    closed = !prompt.isVisible();
  }));
  EXPECT_TRUE(closed);
  EXPECT_EQ(Everything(), everything);
  EXPECT_EQ(S(chooser->AHMExplorerTree1->Directory()), S(Form("Icons")));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PromptTest, ThePromptIsAModalChildOfTheChooserWithItsLayout) {
  EXPECT_TRUE(WithPrompt(*chooser, [&](app::Tinput_frm& prompt) {
    EXPECT_EQ(prompt.parentWidget(), chooser);
    EXPECT_TRUE(prompt.isModal());
    EXPECT_TRUE(chooser->isVisible()) << "the chooser stays under it";
    const Qt::WindowFlags flags = prompt.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowStaysOnTopHint));
    // The type is compared under the mask because Qt's window types share bits:
    // testFlag(Qt::Dialog) would also be true for a Qt::Tool window.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_EQ(prompt.size(), QSize(225, 71));
    EXPECT_TRUE(prompt.filename_edt->text().isEmpty());
    // Places are relative to the parent widget. The two drag strips are 15 high, at the top and at
    // 56, and 56 + 15 = 71 is the prompt's full height.
    const struct {
      const char* name;
      QWidget* widget;
      QRect place;
      const char* hint;
    } controls[] = {
        {"FlatPanel1", prompt.FlatPanel1, {0, 0, 225, 71}, ""},
        {"AHMLabel1", prompt.AHMLabel1, {2, 16, 167, 17}, ""},
        {"FlatPanel2", prompt.FlatPanel2, {0, 0, 225, 15}, "拖动窗口区！"},
        {"FlatPanel3", prompt.FlatPanel3, {0, 56, 225, 15}, "拖动窗口区！"},
        {"FlatButton1", prompt.FlatButton1, {166, 16, 57, 20}, "确定文件夹的创建！"},
        {"FlatButton2", prompt.FlatButton2, {166, 35, 57, 20}, "取消文件夹创建！"},
        {"filename_edt", prompt.filename_edt, {2, 35, 159, 20}, ""},
    };
    for (const auto& c : controls) {
      EXPECT_EQ(c.widget->geometry(), c.place) << c.name;
      EXPECT_EQ(S(widgets::Hint(c.widget)), c.hint) << c.name;
    }
    EXPECT_EQ(S(prompt.AHMLabel1->Caption()), "请输入要创建的文件夹名称：");
    EXPECT_EQ(S(prompt.FlatButton1->Caption()), "确定");
    EXPECT_EQ(S(prompt.FlatButton2->Caption()), "取消");
    EXPECT_EQ(prompt.FlatPanel2->palette().color(QPalette::Window), QColor(3, 162, 207));
    // Tab order goes from OK to Cancel to the name field, which differs from their order in the
    // table above.
    EXPECT_EQ(prompt.FlatButton1->nextInFocusChain(), prompt.FlatButton2);
    EXPECT_EQ(prompt.FlatButton2->nextInFocusChain(), prompt.filename_edt);
  }));
}

TEST_F(PromptTest, PressesOnEitherStripMoveThePrompt) {
  EXPECT_TRUE(WithPrompt(*chooser, [&](app::Tinput_frm& prompt) {
    for (QWidget* strip : {static_cast<QWidget*>(prompt.FlatPanel2), static_cast<QWidget*>(prompt.FlatPanel3)}) {
      for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        // Emptied before the press, so a size of 1 afterwards means exactly one move request for
        // this strip and button.
        services.windows.moves.clear();
        QTest::mousePress(strip, button, {}, QPoint(3, 3));
        QTest::mouseRelease(strip, button, {}, QPoint(3, 3));
        ASSERT_EQ(services.windows.moves.size(), 1u);
        EXPECT_EQ(services.windows.moves[0], &prompt);
      }
    }
    services.windows.moves.clear();
    // The counterexample: a press on the label between the strips must not start a move.
    QTest::mousePress(prompt.AHMLabel1, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(services.windows.moves.empty());
  }));
}

}  // namespace
}  // namespace chooser_test
