// End to end: batches of both conversion pages written into a folder chosen and made through the
// folder chooser and its prompt.
#include <QFileInfo>

#include "tests/app/chooser_support.h"
#include "tests/app/convert_support.h"

namespace convert_test {
namespace {

using chooser_test::ChoosersOf;
using chooser_test::WithPrompt;

class FolderBatchTest : public ConvertTest {
 protected:
  // The chooser that the page's folder button opens.
  app::Topen_frm* OpenChooser(int page) {
    GoTo(page);
    Click(Page(page).folder);
    const QList<app::Topen_frm*> choosers = ChoosersOf(*window);
    for (app::Topen_frm* chooser : choosers) {
      if (chooser->isVisible()) return chooser;
    }
    ADD_FAILURE() << "no chooser";
    return nullptr;
  }
  // Opens the folder above `path` and clicks its row, as the user would.
  static void ClickRow(widgets::TAHMExplorerTree& tree, const QString& path) {
    tree.expand(tree.IndexOf(QFileInfo(path).path()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree.Idle(); }, 10000));  // a guard, not a measurement
    const QRect row = tree.visualRect(tree.IndexOf(path));
    ASSERT_TRUE(row.isValid()) << path.toStdString();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, row.center());
  }
  std::vector<std::string> NamesIn(const std::filesystem::path& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(FolderBatchTest, BothPagesWriteIntoAFolderMadeThroughTheChooser) {
  const std::filesystem::path top = std::filesystem::path(temp.File("")).parent_path();
  window->chooser_root = QString::fromStdString(top.string());
  const QString out = QString::fromStdString(Out().string());
  const std::filesystem::path made = Out() / "批量 输出";
  const QString made_form = QString::fromStdString(made.string()) + u'/';

  // Page 3: pick, choose out/, make a folder in it, done, convert.
  Pick(3, {Put("one.ico", SolidIco(9)), Put("two.ico", SolidIco(12))});
  app::Topen_frm* chooser = OpenChooser(3);
  ASSERT_NE(chooser, nullptr);
  EXPECT_FALSE(window->isVisible());
  ClickRow(*chooser->AHMExplorerTree1, out);
  ASSERT_EQ(chooser->selected_path.toStdString(), out.toStdString() + '/');
  EXPECT_TRUE(WithPrompt(*chooser, [](app::Tinput_frm& prompt) {
    prompt.filename_edt->insert(Q("批量 输出"));
    Click(prompt.FlatButton1);
  }));
  EXPECT_EQ(chooser->selected_path.toStdString(), made_form.toStdString());
  Click(chooser->FlatSpeedButton1);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->path_lab->text().toStdString(), made_form.toStdString());
  Start(3);

  // Page 4: pick, choose the folder made above, done, convert.
  const Bytes bmp = Bmp24([](int x, int) { return x < 16 ? gdi::RGB(255, 0, 0) : gdi::RGB(0, 0, 255); });
  Pick(4, {Put("three.bmp", bmp), Put("four.bmp", bmp)});
  chooser = OpenChooser(4);
  ASSERT_NE(chooser, nullptr);
  ClickRow(*chooser->AHMExplorerTree1, out);
  ClickRow(*chooser->AHMExplorerTree1, QString::fromStdString(made.string()));
  Click(chooser->FlatSpeedButton1);
  EXPECT_EQ(window->path_edt->text().toStdString(), made_form.toStdString());
  Start(4);

  EXPECT_EQ(NamesIn(made), (std::vector<std::string>{"four.ico", "one.BMP", "three.ico", "two.BMP"}));
  EXPECT_EQ(std::filesystem::file_size(made / "one.BMP"), 2102u);
  EXPECT_GT(std::filesystem::file_size(made / "three.ico"), 0u);
  EXPECT_EQ(NamesIn(Out()), std::vector<std::string>{"批量 输出"}) << "nothing beside the folder";
  EXPECT_TRUE(services.error_report.shown.empty());
  ASSERT_EQ(services.message.shown.size(), 2u);
  EXPECT_EQ(services.message.shown[0].text, Q("完成转换!"));
  EXPECT_EQ(services.message.shown[1].text, Q("完成转换!"));
}

}  // namespace
}  // namespace convert_test
