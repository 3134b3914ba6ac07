// The extraction page: opening files through the real extractor, stepping through their icons and
// saving the one shown, with scripted file dialogs.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <fstream>
#include <memory>
#include <vector>

#include "app/change.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/testing.h"
#include "desktop/ui/scripted_services.h"
#include "desktop/widgets/style.h"
#include "tests/platform/extract/program_builders.h"

namespace {

using app::Tmain_frm;
using namespace extract_test;

// Each icon of a test program gets a colour of its own, so one sampled pixel tells which icon is
// on show.
constexpr std::uint32_t kRed = Rgb(255, 0, 0);
constexpr std::uint32_t kGreen = Rgb(0, 255, 0);
constexpr std::uint32_t kBlue = Rgb(0, 0, 255);
constexpr std::uint32_t kYellow = Rgb(255, 255, 0);

// The group and its one image share the id. The directory entry says 32 x 32 while the image is 8
// x 8, but the image is one colour throughout, so the pixel that ShownColor samples does not
// depend on scaling.
std::vector<Resource> SolidGroup(std::uint16_t id, std::uint32_t color) {
  return IconGroup(Name{id, {}}, {Entry{32, 32, 32, id, SolidIconImage(8, 8, color)}});
}

// Groups 1, 2 and 3 become icons 0, 1 and 2, in the order red, green, blue.
Bytes ThreeIconProgram() {
  std::vector<Resource> resources;
  // Only the first pair names its type; the braces after it take their type from that one. Its ids
  // are plain ints, hence the cast below.
  for (auto [id, color] : {std::pair{1, kRed}, {2, kGreen}, {3, kBlue}}) {
    Add(resources, SolidGroup(std::uint16_t(id), color));
  }
  return BuildPe(resources).bytes;
}

// One icon whose image the group names is missing: counted, but its handle is zero.
Bytes ProgramWithABrokenIcon() {
  std::vector<Resource> resources = SolidGroup(1, kRed);
  // The image stands last, behind its group. Renumbering it to 9 leaves the group still naming
  // image 1, which the file no longer holds.
  resources.back().name.id = 9;
  return BuildPe(resources).bytes;
}

// An icon file with two images still holds one icon.
Bytes OneIconFile() {
  // Both images are yellow, so the colour on show is the same whichever of the two sizes is drawn.
  return IcoFile({Entry{16, 16, 32, 0, SolidIconImage(16, 16, kYellow)},
                  Entry{32, 32, 32, 0, SolidIconImage(32, 32, kYellow)}});
}

Bytes TextFile() {
  const std::string text = "no icons in here\n";
  return Bytes(text.begin(), text.end());
}

// A file that cannot be opened reads as empty, so a test that expects content fails on a missing
// file too.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every test starts with its own folder, its own scripted services and a window already turned to
// page 2. The tests queue a dialog's answer, click a button and then read the window's fields and
// the files in the folder.
class ThiefPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    // Taken before the window exists, so that a test can destroy the window and check that the
    // count of icon handles comes back to this number.
    icons_before_window = LiveIcons();
    window = std::make_unique<Tmain_frm>(services.Get());
    window->show();
    window->Image1->Rendered();  // the logo's handle is made when it is first drawn
    // The second baseline already includes the window's own icons, so IconsAlive counts just what
    // the page adds by opening files.
    icons_at_start = LiveIcons();
    Click(window->next_btn);
    ASSERT_EQ(window->page_no, 2);
  }

  // The point (12, 12) lies inside the page's buttons, which are 41 x 25. A disabled button
  // ignores the click, so tests check the enabled state separately.
  static void Click(widgets::FlatButtonBase* button) {
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(12, 12));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(12, 12));
  }

  // The name is UTF-8 and may be Chinese. The stream is a temporary, so the file is flushed and
  // closed before the path is returned and the window can open it at once.
  QString Write(const char* name, const Bytes& bytes) {
    const QString path = folder.filePath(QString::fromUtf8(name));
    std::ofstream(path.toStdString(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  // The answer has to be queued first: the dialog runs while the click is handled, and takes its
  // answer there.
  void Open(const QString& path) {
    services.dialogs.Choose({path});
    Click(window->FlatButton1);
  }
  // This leaves the file type alone. Tests that need another form call ChooseAs with the index of
  // the filter entry instead.
  void SaveAs(const QString& path) {
    services.dialogs.Choose({path});
    Click(window->FlatButton3);
  }

  // The image the picture of ico_img shares; none when it holds no icon.
  const imaging::TIconImage* Shown() {
    // The cast gives null both for an empty picture and for a graphic of another kind. Returning
    // the image's address lets tests prove that the picture shares the image of an entry in icons
    // and does not hold a copy.
    auto* icon = dynamic_cast<imaging::TIcon*>(window->ico_img->Picture().Graphic());
    return icon ? &icon->Image() : nullptr;
  }
  // The colour ico_img draws in the middle of its icon.
  QColor ShownColor() { return window->ico_img->Rendered().pixelColor(16, 16); }
  // The count covers the whole process, not one window, so tests compare differences from a
  // baseline.
  static std::size_t LiveIcons() { return gdi::testing::LiveObjects(gdi::testing::Kind::Icon); }
  // Icon handles made since the window was whole.
  std::size_t IconsAlive() { return LiveIcons() - icons_at_start; }
  QString Caption() { return window->lab->Caption(); }
  bool NextEnabled() { return window->FlatButton2->isEnabled(); }
  bool SaveEnabled() { return window->FlatButton3->isEnabled(); }

  QTemporaryDir folder;
  std::size_t icons_before_window = 0;
  std::size_t icons_at_start = 0;
  // Declared before window, so the window is destroyed first and the services it was given outlive
  // it.
  ui::ScriptedServices services;
  std::unique_ptr<Tmain_frm> window;
};

TEST_F(ThiefPageTest, StartsWithOnlyOpenEnabled) {
  const struct {
    QWidget* control;
    QRect place;
  } places[] = {
      {window->Shape1, {8, 16, 81, 65}},       {window->ico_img, {32, 32, 32, 32}},
      {window->AHMLabel5, {96, 24, 121, 41}},  {window->edit1, {96, 80, 121, 19}},
      {window->lab, {8, 88, 81, 17}},          {window->AHMLabel4, {8, 112, 89, 17}},
      {window->FlatButton1, {96, 104, 41, 25}}, {window->FlatButton2, {136, 104, 41, 25}},
      {window->FlatButton3, {176, 104, 41, 25}},
  };
  // The places are relative to thief_grp, so the parent is checked along with the geometry.
  for (const auto& p : places) {
    EXPECT_EQ(p.control->parentWidget(), window->thief_grp);
    EXPECT_EQ(p.control->geometry(), p.place);
  }
  EXPECT_EQ(window->AHMLabel5->Lines(), (QStringList{QStringLiteral("哈哈，当一回窃贼吧！"),
                                                    QStringLiteral("请选择想要窃取的对象"),
                                                    QStringLiteral("文件（.exe等）：")}));
  // Before the first file the caption holds no number; after an open it reads like 共有:3图标！ with
  // the count inside.
  EXPECT_EQ(Caption(), QStringLiteral("共有： 图标"));
  EXPECT_EQ(window->AHMLabel4->Caption(), QStringLiteral("ICO图标浏览区"));
  for (widgets::Label* label : {window->AHMLabel5, window->lab, window->AHMLabel4}) {
    EXPECT_EQ(label->Color(), widgets::kRed);
    EXPECT_EQ(label->font().pixelSize(), 12);
  }
  const struct {
    widgets::FlatButton* button;
    const char* caption;
    const char* hint;
    bool enabled;
  } buttons[] = {{window->FlatButton1, "打开", "打开窃取对象！", true},
                 {window->FlatButton2, "下一个", "下一个图标！", false},
                 {window->FlatButton3, "保存", "保存窃取成果！", false}};
  for (const auto& b : buttons) {
    EXPECT_EQ(b.button->Caption(), QString::fromUtf8(b.caption));
    EXPECT_EQ(widgets::Hint(b.button), QString::fromUtf8(b.hint));
    EXPECT_EQ(b.button->isEnabled(), b.enabled);
    EXPECT_EQ(b.button->font().pixelSize(), 13);
  }
  EXPECT_TRUE(window->edit1->isReadOnly());
  EXPECT_TRUE(window->edit1->text().isEmpty());
  EXPECT_EQ(window->Shape1->PenColor(), widgets::kAccent);
  EXPECT_EQ(Shown(), nullptr);
}

TEST_F(ThiefPageTest, DialogsAreSetUpOnceAndOpenWhereTheLastChoiceWas) {
  // The dialogs set up by now are the only ones allowed: the four runs below must add no further
  // options.
  const std::size_t made = services.dialogs.open_options.size() + services.dialogs.save_options.size();
  const QString path = Write("three.exe", ThreeIconProgram());
  Open(path);
  // The cancelled runs matter as much as the chosen ones, because a run records the folder its
  // dialog opened in. That is how the folder remembered from the choice before becomes visible.
  services.dialogs.Cancel();
  Click(window->FlatButton1);
  SaveAs(folder.filePath(QStringLiteral("sub.ico")));
  services.dialogs.Cancel();
  Click(window->FlatButton3);
  EXPECT_EQ(services.dialogs.open_options.size() + services.dialogs.save_options.size(), made);

  const std::vector<ui::FileDialogRun>& runs = services.dialogs.runs;
  ASSERT_EQ(runs.size(), 4u);
  // Runs 0 and 1 are the open dialog, runs 2 and 3 the save dialog; the same number within a pair
  // means that the dialog was used again.
  EXPECT_EQ(runs[0].dialog, runs[1].dialog);
  EXPECT_EQ(runs[2].dialog, runs[3].dialog);
  // Nothing has been chosen yet, so the first run names no folder; the second starts where
  // three.exe was picked.
  EXPECT_EQ(runs[0].folder, QString());
  EXPECT_EQ(runs[1].folder, folder.path());
  EXPECT_EQ(runs[3].folder, folder.path());
  const ui::OpenDialogOptions& open = services.dialogs.open_options.at(runs[0].dialog);
  EXPECT_EQ(open.filter, QStringLiteral("所有文件(*.*)|*.*"));
  EXPECT_FALSE(open.multi_select);
  EXPECT_FALSE(open.show_read_only);
  ASSERT_TRUE(runs[2].save);
  const ui::SaveDialogOptions& save = services.dialogs.save_options.at(runs[2].dialog);
  // 图标文件, the 16-colour icon, first: the dialog opens on it.
  EXPECT_EQ(save.filter, QString::fromUtf8("图标文件(*.ico)|*.ico|原始图标文件(*.ico)|*.ico|PNG图片(*.png)|*.png"));
  EXPECT_EQ(save.default_extension, QStringLiteral("ico"));
  EXPECT_TRUE(save.extension_from_filter);
  EXPECT_TRUE(save.overwrite_prompt) << "a typed name of a file there asks before replacing it";
  EXPECT_TRUE(save.show_read_only);
  EXPECT_FALSE(save.resolve_links);
}

TEST_F(ThiefPageTest, ThreeIconsAreShownInTurnAndWrapAround) {
  const QString path = Write("三个.exe", ThreeIconProgram());
  Open(path);
  ASSERT_EQ(services.dialogs.runs.size(), 1u);
  EXPECT_EQ(services.dialogs.runs[0].owner, window.get());
  EXPECT_FALSE(services.dialogs.runs[0].save);
  EXPECT_EQ(window->edit1->text(), path);
  EXPECT_EQ(Caption(), QStringLiteral("共有:3图标！"));
  EXPECT_EQ(window->icon_count, 3);
  ASSERT_EQ(window->icons.size(), 3u);
  EXPECT_TRUE(NextEnabled());
  EXPECT_TRUE(SaveEnabled());
  EXPECT_EQ(IconsAlive(), 3u);

  const QColor colors[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};
  // Each round checks the icon on show and then presses Next, so the press made at icon 2 is the
  // one that wraps round to icon 0.
  for (int expected : {0, 1, 2, 0, 1}) {
    SCOPED_TRACE(expected);
    EXPECT_EQ(window->icon_index, expected);
    // Comparing addresses shows that the picture uses the very image held in icons.
    EXPECT_EQ(Shown(), &window->icons[expected]->Image());
    EXPECT_EQ(ShownColor(), colors[expected]);
    Click(window->FlatButton2);
  }
  EXPECT_TRUE(services.error_report.shown.empty());
}

TEST_F(ThiefPageTest, OpeningTheNextFileReleasesTheIconsOfTheLastOne) {
  const QString three = Write("three.exe", ThreeIconProgram());
  const QString one = Write("one.ico", OneIconFile());
  const QString none = Write("none.txt", TextFile());

  Open(three);
  // Moving on to icon 1 first makes the check for index 0 below meaningful: it can only pass if
  // opening a file resets the index.
  Click(window->FlatButton2);

  // One icon after three: Next off, Save on, icon 0 of the new file.
  Open(one);
  EXPECT_EQ(Caption(), QStringLiteral("共有:1图标！"));
  ASSERT_EQ(window->icons.size(), 1u);
  EXPECT_EQ(window->icon_index, 0);
  EXPECT_FALSE(NextEnabled());
  EXPECT_TRUE(SaveEnabled());
  EXPECT_EQ(Shown(), &window->icons[0]->Image());
  EXPECT_EQ(ShownColor(), QColor(255, 255, 0));
  // The three handles of the last file are gone and one new one stands in their place.
  EXPECT_EQ(IconsAlive(), 1u);

  // None after icons: both off, and no icon of the last file stands under the count of 0.
  Open(three);
  Click(window->FlatButton2);
  ASSERT_EQ(ShownColor(), QColor(0, 255, 0));
  Open(none);
  EXPECT_EQ(window->edit1->text(), none);
  EXPECT_EQ(Caption(), QStringLiteral("共有:0图标！"));
  EXPECT_EQ(window->icon_count, 0);
  EXPECT_TRUE(window->icons.empty());
  EXPECT_FALSE(NextEnabled());
  EXPECT_FALSE(SaveEnabled());
  EXPECT_EQ(Shown(), nullptr);
  EXPECT_EQ(window->ico_img->Picture().Graphic(), nullptr);
  EXPECT_EQ(window->ico_img->Rendered().pixelColor(16, 16).alpha(), 0) << "nothing drawn";
  EXPECT_EQ(IconsAlive(), 0u);

  // An icon is loaded again so that the window is destroyed while it holds one. The count must
  // then fall to the number from before the window, logo included.
  Open(one);
  EXPECT_EQ(IconsAlive(), 1u);
  window.reset();
  EXPECT_EQ(LiveIcons(), icons_before_window);
}

TEST_F(ThiefPageTest, CancelledOpenKeepsEverything) {
  const QString path = Write("three.exe", ThreeIconProgram());
  Open(path);
  // The page stands on icon 1, so a cancelled dialog that reset the index would be noticed.
  Click(window->FlatButton2);
  const imaging::TIconImage* shown = Shown();
  // The address of the first icon is kept to show that the list was left alone, not rebuilt with
  // equal content.
  const imaging::TIcon* first = window->icons[0].get();

  services.dialogs.Cancel();
  Click(window->FlatButton1);
  EXPECT_EQ(services.dialogs.runs.size(), 2u);
  EXPECT_EQ(window->edit1->text(), path);
  EXPECT_EQ(Caption(), QStringLiteral("共有:3图标！"));
  ASSERT_EQ(window->icons.size(), 3u);
  EXPECT_EQ(window->icons[0].get(), first);
  EXPECT_EQ(window->icon_index, 1);
  EXPECT_EQ(Shown(), shown);
  EXPECT_TRUE(NextEnabled());
  EXPECT_TRUE(SaveEnabled());
}

TEST_F(ThiefPageTest, SavesTheIconShownAsASixteenColourIconFile) {
  Open(Write("three.exe", ThreeIconProgram()));
  const QString first = folder.filePath(QStringLiteral("first.ico"));
  const QString again = folder.filePath(QStringLiteral("again.ico"));
  const QString second = folder.filePath(QStringLiteral("second.ico"));
  // The same icon is saved twice and then its neighbour: equal bytes for the first two show that
  // saving is repeatable, different bytes for the third show that it follows Next.
  SaveAs(first);
  SaveAs(again);
  Click(window->FlatButton2);
  SaveAs(second);

  ASSERT_TRUE(services.error_report.shown.empty()) << services.error_report.shown[0].text.toStdString();
  const QByteArray bytes = ReadAll(first);
  // 6 bytes of header, 16 of directory entry, 40 of bitmap header, 64 for 16 palette colours, 512
  // of pixels at 4 bits and 128 of mask make 766.
  ASSERT_EQ(bytes.size(), 766);
  // Reserved 0, type 1 for an icon and a count of 1, as little-endian 16-bit numbers.
  EXPECT_EQ(bytes.left(6), QByteArray("\0\0\1\0\1\0", 6));
  EXPECT_EQ(bytes.mid(6, 3), QByteArray("\x20\x20\x10", 3));  // 32 x 32, 16 colours
  EXPECT_EQ(ReadAll(again), bytes);
  EXPECT_EQ(ReadAll(second).size(), 766);
  EXPECT_NE(ReadAll(second), bytes);
  ASSERT_EQ(services.dialogs.runs.size(), 4u);
  EXPECT_TRUE(services.dialogs.runs[1].save);
  EXPECT_EQ(services.dialogs.runs[1].owner, window.get());
  EXPECT_TRUE(services.confirm.asked.empty());
}

// A group of three kinds of image: 16 x 16 at 4 bits, a half-transparent 32 x 32 and a 64 x 64 PNG.
std::vector<Entry> ThreeKinds() {
  Dib four;
  four.width = four.height = 16;
  four.bpp = 4;
  // All 16 palette entries hold one colour, so the image is that colour whatever indexes its
  // pixels have.
  four.table.assign(16, Rgb(0, 0, 128));
  Entry sixteen{16, 16, 4, 11, IconImage(four)};
  return {sixteen, Entry{32, 32, 32, 12, SolidIconImage(32, 32, Argb(0x80, 255, 0, 0))},
          Entry{64, 64, 32, 13, SolidPng(64, 64, Argb(0x40, 0, 0, 255))}};
}

TEST_F(ThiefPageTest, SavesInTheFormOfTheChosenFileType) {
  // The red group comes first and the three kinds second, so one press of Next brings up the icon
  // to be saved. Its images have the ids 11 to 13 and do not clash with image 1 of the red group.
  std::vector<Resource> resources = SolidGroup(1, kRed);
  Add(resources, IconGroup(Name{2, {}}, ThreeKinds()));
  Open(Write("two.exe", BuildPe(resources).bytes));
  Click(window->FlatButton2);

  // The number is the index in the save filter: 0 the 16-colour icon, 1 the stored icon, 2 PNG.
  // The names are typed without an extension, so the chosen type has to supply .ico or .png.
  services.dialogs.ChooseAs(folder.filePath(QStringLiteral("icon16")), 0);
  Click(window->FlatButton3);
  services.dialogs.ChooseAs(folder.filePath(QStringLiteral("stored")), 1);
  Click(window->FlatButton3);
  services.dialogs.ChooseAs(folder.filePath(QStringLiteral("largest")), 2);
  Click(window->FlatButton3);
  ASSERT_TRUE(services.error_report.shown.empty()) << services.error_report.shown[0].text.toStdString();

  EXPECT_EQ(ReadAll(folder.filePath(QStringLiteral("icon16.ico"))).size(), 766);
  // The stored form is compared with an icon file built from the same entries, so every image must
  // come through byte for byte.
  const Bytes stored = IcoFile(ThreeKinds());
  EXPECT_EQ(ReadAll(folder.filePath(QStringLiteral("stored.ico"))),
            QByteArray(reinterpret_cast<const char*>(stored.data()), qsizetype(stored.size())));
  const QImage png(folder.filePath(QStringLiteral("largest.png")), "PNG");
  // The 64 x 64 image is the largest of the three, and its alpha of 0x40 must survive.
  ASSERT_FALSE(png.isNull());
  EXPECT_EQ(png.size(), QSize(64, 64));
  EXPECT_EQ(png.pixelColor(10, 10), QColor(0, 0, 255, 0x40));
}

TEST_F(ThiefPageTest, PictureHasNoStoredFormsToSave) {
  Dib picture;
  picture.width = picture.height = 32;
  picture.bpp = 24;
  Open(Write("picture.bmp", BmpFile(picture)));
  // Forms 1 and 2 both need images stored in the file, and a bitmap turned into an icon has none.
  // Form 0 is left out because it does not depend on them.
  for (int form : {1, 2}) {
    const QString target = folder.filePath(QStringLiteral("out%1").arg(form));
    services.dialogs.ChooseAs(target, form);
    Click(window->FlatButton3);
    EXPECT_FALSE(QFile::exists(target + (form == 1 ? QStringLiteral(".ico") : QStringLiteral(".png"))));
  }
  ASSERT_EQ(services.error_report.shown.size(), 2u);
  EXPECT_EQ(services.error_report.shown[0].text, QStringLiteral("Icon image is not valid."));
}

TEST_F(ThiefPageTest, SaveTargets) {
  Open(Write("three.exe", ThreeIconProgram()));
  const struct {
    const char* typed;
    const char* written;
    bool exists_before;
  } cases[] = {
      {"loot", "loot.ico", false},
      {"loot.bmp", "loot.bmp", false},
      {"战利品.ico", "战利品.ico", true},  // replaced without a question
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const QString written = folder.filePath(QString::fromUtf8(c.written));
    // The old file is longer than the icon, so a size of 766 afterwards also proves that nothing
    // of its 3,000 bytes was left behind the new content.
    if (c.exists_before) Write(c.written, Bytes(3000, 0xAB));
    SaveAs(folder.filePath(QString::fromUtf8(c.typed)));
    EXPECT_EQ(ReadAll(written).size(), 766);
  }
  // The extension was added to the typed name, so no file may stand under the bare one.
  EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("loot"))));
  EXPECT_TRUE(services.confirm.asked.empty());
  EXPECT_TRUE(services.error_report.shown.empty());
}

TEST_F(ThiefPageTest, CancelledSaveWritesNothing) {
  Open(Write("three.exe", ThreeIconProgram()));
  services.dialogs.Cancel();
  Click(window->FlatButton3);
  EXPECT_EQ(services.dialogs.runs.size(), 2u);
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("three.exe")});
  EXPECT_TRUE(services.error_report.shown.empty());
}

// A monochrome icon: one 32 x 32 mask of 1 bit and a 1-bit image, as the device makes it.
std::unique_ptr<imaging::TIcon> MonochromeIcon() {
  // A row of 32 pixels at 1 bit takes 4 bytes, so 32 rows take 128 for each mask. The clear AND
  // mask makes the icon opaque, and 0xF0 gives stripes four pixels wide.
  const std::vector<gdi::BYTE> and_bits(4 * 32, 0x00);
  const std::vector<gdi::BYTE> xor_bits(4 * 32, 0xF0);
  auto icon = std::make_unique<imaging::TIcon>();
  icon->AdoptHandle(gdi::CreateIcon(gdi::HINSTANCE{}, 32, 32, 1, 1, and_bits, xor_bits));
  return icon;
}

TEST_F(ThiefPageTest, SaveFailuresReachTheErrorReportAndChangeNothing) {
  const QString broken = Write("broken.exe", ProgramWithABrokenIcon());
  const QString three = Write("three.exe", ThreeIconProgram());
  // The folder "gone" is never made, so creating a file in it fails.
  const QString missing_folder = folder.filePath(QStringLiteral("gone/loot.ico"));
  const struct {
    const char* name;
    std::function<void()> prepare;
    QString target;
    QString report;
  } cases[] = {
      {"EmptyIcon", [&] { Open(broken); }, folder.filePath(QStringLiteral("a.ico")),
       QStringLiteral("Icon image is not valid.")},
      {"MonochromeIcon",
       [&] {
         Open(three);
         // The icon is swapped directly in the page's list, since ThreeIconProgram yields no
         // monochrome icon.
         window->icons[0] = MonochromeIcon();
       },
       folder.filePath(QStringLiteral("b.ico")), QStringLiteral("Bitmap image is not valid.")},
      {"TargetCannotBeCreated", [&] { Open(three); }, missing_folder,
       QStringLiteral("Cannot create file ") + missing_folder + QLatin1Char('.')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one window and one report list, so the list is emptied to let the count of 1
    // below speak for this case alone.
    services.error_report.shown.clear();
    c.prepare();
    // Save is enabled even for the broken program: its icon is counted although it has no image,
    // and the failure shows only on saving.
    ASSERT_TRUE(SaveEnabled());
    const std::size_t count = window->icons.size();
    SaveAs(c.target);
    ASSERT_EQ(services.error_report.shown.size(), 1u);
    EXPECT_EQ(services.error_report.shown[0].text, c.report);
    EXPECT_EQ(services.error_report.shown[0].caption, QStringLiteral("ICOTarvixv1.0"));
    EXPECT_FALSE(QFile::exists(c.target));
    EXPECT_EQ(window->icons.size(), count);
    EXPECT_TRUE(SaveEnabled());
  }
  EXPECT_EQ(window->page_no, 2);
}

}  // namespace
