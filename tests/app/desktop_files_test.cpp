// Files from the desktop (arguments, a later start, a drop) reach the page that works on them;
// one running instance; the display back-end asked for on Wayland.
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "app/display_platform.h"
#include "app/program.h"
#include "desktop/ui/scripted_instance.h"
#include "tests/app/convert_support.h"

namespace convert_test {
namespace {

using FilesTest = ConvertTest;

// fromStdString decodes UTF-8, so a path compares equal to the window's text only while the
// std::string holds UTF-8.
QString Named(const std::string& path) { return QString::fromStdString(path); }

// A lone icon file is opened on page 2 like a program, while two fill page 3's list. The first
// file alone decides which page is shown, but the others are still placed: {bmp, exe, ico, ico2}
// ends on page 4 with the program open on page 2 and both icons listed on page 3.
TEST_F(FilesTest, EachKindOfFileGoesToItsPage) {
  const std::string exe = Put("tool.exe", imaging_test::Bytes{'M', 'Z'});
  const std::string ico = Put("a.ico", SolidIco());
  // The capitals here and in q.Bmp check that a file's kind is found whatever the case of its
  // extension.
  const std::string ico2 = Put("B.ICO", SolidIco());
  const std::string bmp = Put("p.bmp", Bmp24([](int, int) { return gdi::COLORREF{0}; }));
  const std::string bmp2 = Put("q.Bmp", Bmp24([](int, int) { return gdi::COLORREF{0}; }));
  const struct {
    const char* name;
    std::vector<std::string> files;
    int page;               // shown afterwards
    QString opened;         // on page 2
    QStringList ico_rows;   // page 3's list
    QStringList bmp_rows;   // page 4's list
  } cases[] = {
      {"a program", {exe}, 2, Named(exe), {}, {}},
      {"one icon file: its icons", {ico}, 2, Named(ico), {}, {}},
      {"icon files", {ico, ico2}, 3, {}, {Q("a.ico"), Q("B.ICO")}, {}},
      {"one bitmap", {bmp}, 4, {}, {}, {Q("p.bmp")}},
      {"bitmaps", {bmp, bmp2}, 4, {}, {}, {Q("p.bmp"), Q("q.Bmp")}},
      {"all kinds: the first decides the page", {bmp, exe, ico, ico2}, 4, Named(exe), {Q("a.ico"), Q("B.ICO")},
       {Q("p.bmp")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row needs a new window, because the lists and the opened path of the row before would
    // otherwise still be there. The new window is built before the old one is destroyed, so for a
    // moment both use the same services.
    window = std::make_unique<app::Tmain_frm>(services.Get());
    window->show();
    QStringList files;
    for (const std::string& f : c.files) files << Named(f);
    window->TakeFiles(files);
    EXPECT_EQ(window->page_no, c.page);
    EXPECT_EQ(window->edit1->text(), c.opened);
    EXPECT_EQ(Rows(3), c.ico_rows);
    EXPECT_EQ(Rows(4), c.bmp_rows);
    // The buttons follow their lists, not the page shown: in the last row FlatButton4 is enabled
    // although page 4 is in front.
    EXPECT_EQ(window->FlatButton4->isEnabled(), !c.ico_rows.isEmpty());
    EXPECT_EQ(window->FlatButton8->isEnabled(), !c.bmp_rows.isEmpty());
  }
  // A program opened so counts its icons as the open button would.
  window = std::make_unique<app::Tmain_frm>(services.Get());
  window->TakeFiles({Named(ico)});
  EXPECT_EQ(window->lab->Caption(), Q("共有:1图标！"));
  EXPECT_TRUE(window->FlatButton3->isEnabled());
}

// A file given to page 2 that cannot be read is not only counted 0: the user is told why.
TEST_F(FilesTest, AFileThatCannotBeReadSaysWhy) {
  // A folder named like a program: its extension sends it to page 2, and the message must then
  // name the real reason.
  std::filesystem::create_directories(In() / "folder.exe");
  const struct {
    std::string path;
    const char* why;  // nothing: a readable file without icons, only counted
  } cases[] = {
      {(In() / "missing.exe").string(), "文件不存在"},
      {(In() / "gone" / "missing.exe").string(), "文件不存在"},
      {(In() / "folder.exe").string(), "是文件夹"},
      {Put("empty.exe", {}), "空文件"},
      {Put("text.exe", Bytes(100, 't')), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // One window and one set of services serve all the rows, so the record is emptied to let the
    // size check below count this row's message alone.
    services.message.shown.clear();
    window->TakeFiles({Named(c.path)});
    EXPECT_EQ(window->page_no, 2);
    // The count is 0 in every row, so only the message tells a failed read from a readable file
    // without icons.
    EXPECT_EQ(window->lab->Caption(), Q("共有:0图标！"));
    if (c.why == nullptr) {
      EXPECT_TRUE(services.message.shown.empty());
      // Nothing was recorded for this row, so reading shown[0] below would be out of range.
      continue;
    }
    ASSERT_EQ(services.message.shown.size(), 1u);
    EXPECT_EQ(services.message.shown[0].owner, window.get());
    EXPECT_EQ(services.message.shown[0].text, Q("无法读取文件“") + Named(c.path) + Q("”：") + Q(c.why) + Q("！"));
  }
}

// Files that go to a page other than the one shown are noted in the hint of the button that leads
// there, until that page is shown.
TEST_F(FilesTest, FilesForAnotherPageSaySoInTheHint) {
  const std::string exe = Put("tool.exe", imaging_test::Bytes{'M', 'Z'});
  const std::string ico = Put("a.ico", SolidIco());
  const std::string ico2 = Put("b.ico", SolidIco());
  const std::string bmp = Put("p.bmp", Bmp24([](int, int) { return gdi::COLORREF{0}; }));
  // The program comes first, so page 2 is shown. The bitmap then counts 1 for page 4 and the icons
  // 2 for page 3. Both pages lie beyond page 2, so both notes go to next_btn, in page order and
  // not in the order of the files.
  window->TakeFiles({Named(exe), Named(bmp), Named(ico), Named(ico2)});
  ASSERT_EQ(window->page_no, 2);
  EXPECT_EQ(widgets::Hint(window->next_btn),
            Q("ICO转换Tarvix(ico to bmp)！\nICO转换Tarvix(ICO TO BMP)：新加入2个文件！\n"
              "ICO转换Tarvix(BMP TO ICO)：新加入1个文件！"));
  EXPECT_EQ(widgets::Hint(window->back_btn), Q("关于Korvel软件！"));
  // Showing page 3 drops its own note, while page 4's stays on next_btn, which still leads towards
  // it.
  GoTo(3);
  EXPECT_EQ(widgets::Hint(window->next_btn), Q("ICO转换Tarvix(bmp to ico)!\nICO转换Tarvix(BMP TO ICO)：新加入1个文件！"));
  EXPECT_EQ(widgets::Hint(window->back_btn), Q("ICO窃取Tarvix!"));
  GoTo(4);
  GoTo(3);
  EXPECT_EQ(widgets::Hint(window->next_btn), Q("ICO转换Tarvix(bmp to ico)!")) << "page 4 was seen";
  // Page 2 gets a new file while page 3 is shown.
  window->TakeFiles({Named(exe)});
  EXPECT_EQ(window->page_no, 2) << "the first file's page is shown";
  // The bitmap brings page 4 to the front and the program goes to page 2, two steps back. The note
  // still stands on back_btn, so a hint covers all pages in its direction and not just the
  // neighbour. Page 2's note gives no count.
  window->TakeFiles({Named(bmp), Named(exe)});
  EXPECT_EQ(window->page_no, 4);
  EXPECT_EQ(widgets::Hint(window->back_btn), Q("ICO转换Tarvix(ico to bmp)!\nICO窃取Tarvix：已打开新文件！"));
}

TEST_F(FilesTest, FilesDroppedOnTheWindowJoinTheQueue) {
  const std::string ico = Put("a.ico", SolidIco());
  const std::string ico2 = Put("b.ico", SolidIco());
  // The drag events keep only a pointer to the mime data, so it has to outlive them.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(Named(ico)), QUrl::fromLocalFile(Named(ico2)),
                QUrl(QStringLiteral("https://example.com/c.ico"))});
  const QPoint at(100, 100);
  // sendEvent delivers at once, so the event's accepted state can be read on the next line.
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(window->page_no, 3);
  EXPECT_EQ(Rows(3), (QStringList{Q("a.ico"), Q("b.ico")})) << "the web address is no file";

  // Onto a control of the page: the window takes it (the path field is read-only).
  GoTo(2);
  const std::string exe = Put("tool.exe", imaging_test::Bytes{'M', 'Z'});
  QMimeData program;
  program.setUrls({QUrl::fromLocalFile(Named(exe))});
  QDragEnterEvent onto_field(QPoint(5, 5), Qt::CopyAction, &program, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window->edit1, &onto_field);
  EXPECT_TRUE(onto_field.isAccepted());
  QDropEvent dropped_on_field(QPoint(5, 5), Qt::CopyAction, &program, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window->edit1, &dropped_on_field);
  EXPECT_EQ(window->edit1->text(), Named(exe));

  QMimeData text;
  text.setText(QStringLiteral("just text"));
  // Data without addresses is turned down on entering, which is when the desktop learns that a
  // drop is not wanted.
  QDragEnterEvent refused(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &refused);
  EXPECT_FALSE(refused.isAccepted());
}

TEST_F(FilesTest, FilesArrivingDuringARunWaitForItsEnd) {
  const std::string first = Put("first.ico", SolidIco());
  const std::string later = Put("later.ico", SolidIco());
  const std::string later2 = Put("later2.ico", SolidIco());
  Pick(3, {first});
  // Converting first.ico writes first.BMP, so a file of that name has to be there before the run
  // starts.
  imaging_test::WriteFile((Out() / "first.BMP").string(), SolidIco());  // the overwrite question comes
  // A later start hands files over while the run's question is open.
  services.confirm.SetWhileOpen([&] { window->Arrived({Named(later), Named(later2)}); });
  // The answer is scripted before Start, since the question is asked and answered while Start is
  // running.
  services.confirm.Script({ui::Answer::Ok});
  Start(3);
  EXPECT_EQ(services.message.shown.size(), 1u) << "the run completed";
  // The run's own file has left the list and the two late ones are not in it yet: Arrived only
  // kept them, so the run never sees its list change.
  EXPECT_TRUE(Rows(3).isEmpty());
  EXPECT_TRUE(window->FlatButton5->isEnabled());
  // Then the files join the queue.
  for (int i = 0; i < 50 && Rows(3).isEmpty(); ++i) QTest::qWait(20);
  // The loop above lets events run for up to 50 waits of 20 ms, about a second, and stops as soon
  // as a row appears. Both files must have joined together by then.
  EXPECT_EQ(Rows(3), (QStringList{Q("later.ico"), Q("later2.ico")}));
  EXPECT_TRUE(window->FlatButton4->isEnabled());
}

TEST(ProgramTest, ASecondStartHandsItsFilesToTheRunningOne) {
  ui::ScriptedServices services;
  ui::ScriptedInstance running;
  // With this set the scripted instance reports another running program, so Start claims, passes
  // its files on and returns false.
  running.another_running = true;
  app::Program second(services.Get(), running);
  EXPECT_FALSE(second.Start({QStringLiteral("/tmp/x.ico")}));
  EXPECT_TRUE(second.HandedOver());
  EXPECT_EQ(second.Window(), nullptr) << "no window of its own";
  ASSERT_EQ(running.claims.size(), 1u);
  EXPECT_EQ(running.claims[0], QStringList{QStringLiteral("/tmp/x.ico")});

  // Declared before the program that is given it, so it is destroyed after that program.
  ui::ScriptedInstance alone;
  app::Program first(services.Get(), alone);
  ASSERT_TRUE(first.Start({}));
  ASSERT_NE(first.Window(), nullptr);
  EXPECT_TRUE(first.Window()->isVisible());
  EXPECT_EQ(first.Window()->page_no, 1);
  // Hidden into the notification area, it comes back when a later start arrives.
  first.Window()->min_btn->Click();
  ASSERT_FALSE(first.Window()->isVisible());
  // The path does not exist, yet the window comes back, turns to page 2 and shows it, so a bad
  // file does not stop a later start from restoring the window.
  alone.Arrive({QStringLiteral("/nowhere/tool.exe")});
  EXPECT_TRUE(first.Window()->isVisible());
  EXPECT_EQ(first.Window()->page_no, 2);
  EXPECT_EQ(first.Window()->edit1->text(), QStringLiteral("/nowhere/tool.exe"));
  // After End an arrival must no longer reach the window; the call below passes if it does nothing
  // harmful.
  first.End();
  alone.Arrive({QStringLiteral("/nowhere/late.exe")});  // nothing left to reach
}

// PlatformToAsk gets the environment as a value, so the rows need not change the process's real
// variables. The four fields are the user's choice, the session type, the Wayland display and the
// X display. "xcb" is asked for only when there is a sign of Wayland, an X display to use and no
// choice made; an empty string counts as not set, both for the choice and for DISPLAY.
TEST(DisplayPlatformTest, WaylandAsksForXWaylandUnlessTheUserChose) {
  using E = app::DisplayEnvironment;
  const struct {
    const char* name;
    E environment;
    std::optional<std::string> asked;
  } cases[] = {
      {"X11 session", E{std::nullopt, "x11", std::nullopt, ":0"}, std::nullopt},
      {"Wayland with XWayland", E{std::nullopt, "wayland", "wayland-0", ":0"}, "xcb"},
      {"Wayland display alone set", E{std::nullopt, std::nullopt, "wayland-0", ":1"}, "xcb"},
      {"Wayland without XWayland", E{std::nullopt, "wayland", "wayland-0", std::nullopt}, std::nullopt},
      {"Wayland, empty DISPLAY", E{std::nullopt, "wayland", "wayland-0", ""}, std::nullopt},
      {"the user's choice", E{"wayland", "wayland", "wayland-0", ":0"}, std::nullopt},
      {"an empty choice is none", E{"", "wayland", "wayland-0", ":0"}, "xcb"},
  };
  for (const auto& c : cases) EXPECT_EQ(app::PlatformToAsk(c.environment), c.asked) << c.name;
}

}  // namespace
}  // namespace convert_test
