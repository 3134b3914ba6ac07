// Pages 3 and 4: the controls, picking files, the queue, the gauge, completion and a stopped run.
#include <QAction>
#include <cstdlib>
#include <fstream>

#include "platform/fs/path.h"
#include "desktop/widgets/style.h"
#include "tests/app/convert_support.h"

namespace convert_test {
namespace {

// Three inputs of the page's kind under in/.
std::vector<std::string> ThreeInputs(ConvertTest& t, int page) {
  // The order matters to the callers: they take element 0 as the file that is done first and
  // element 1 as the one to spoil. Inputs of both pages share their stems, but the outputs differ
  // by extension and can lie in one folder.
  if (page == 3)
    return {t.Put("a.ico", SolidIco(9)), t.Put("b.ico", SolidIco(10)), t.Put("c.ico", SolidIco(12))};
  const auto bmp = Bmp24([](int, int) { return gdi::RGB(255, 0, 0); });
  return {t.Put("a.bmp", bmp), t.Put("b.bmp", bmp), t.Put("c.bmp", bmp)};
}

// One expected control: its place inside the parent, its caption as read from the widget, and its
// hint. A null hint means that the hint is not checked, while an empty string demands that there
// is none.
struct ControlRow {
  const char* name;
  QWidget* widget;
  QRect place;
  QString text;
  const char* hint;
};

TEST_F(ConvertTest, PagesHoldTheirControls) {
  auto* w = window.get();
  auto caption = [](widgets::FlatButton* b) { return b->Caption(); };
  auto label = [](widgets::Label* l) { return l->Caption(); };
  // Seven rows for page 3, then seven for page 4 in the same order of roles. The loop below relies
  // on this for the parent and for the caption, so a new row has to go into both halves.
  const ControlRow rows[] = {
      {"AHMLabel6", w->AHMLabel6, {8, 16, 65, 17}, label(w->AHMLabel6), nullptr},
      {"AHMLabel7", w->AHMLabel7, {96, 16, 121, 17}, label(w->AHMLabel7), nullptr},
      {"AHMLabel8", w->AHMLabel8, {108, 32, 77, 17}, label(w->AHMLabel8), nullptr},
      {"list_clb", w->list_clb, {4, 32, 101, 100}, {}, ""},
      {"FlatButton6",
       w->FlatButton6,
       {112, 75, 105, 20},
       caption(w->FlatButton6),
       "选择处理后的位图文件存放主路径！"},
      {"FlatButton5",
       w->FlatButton5,
       {112, 94, 105, 20},
       caption(w->FlatButton5),
       "打开要处理的文件（可打开多个）！"},
      {"FlatButton4",
       w->FlatButton4,
       {112, 112, 105, 20},
       caption(w->FlatButton4),
       "开始将图标文件转换成位图文件！"},
      {"AHMLabel9", w->AHMLabel9, {8, 16, 65, 17}, label(w->AHMLabel9), nullptr},
      {"AHMLabel10", w->AHMLabel10, {96, 16, 121, 17}, label(w->AHMLabel10), nullptr},
      {"AHMLabel11", w->AHMLabel11, {108, 32, 77, 17}, label(w->AHMLabel11), nullptr},
      {"icolist_clb", w->icolist_clb, {3, 32, 102, 100}, {}, ""},
      {"FlatButton10",
       w->FlatButton10,
       {112, 75, 105, 20},
       caption(w->FlatButton10),
       "选择处理后的图标文件存放主路径！"},
      {"FlatButton9",
       w->FlatButton9,
       {112, 94, 105, 20},
       caption(w->FlatButton9),
       "打开要处理的文件（可打开多个）！"},
      {"FlatButton8", w->FlatButton8, {112, 112, 105, 20}, caption(w->FlatButton8), ""},
  };
  // Captions shared by both pages, picked with i % 7: row 11, FlatButton10, takes entry 4. The
  // null at entry 3 stands for the list, which has no caption to compare.
  const char* texts[] = {"转换列表：",     "打开文件（支持批量）", "目标文件夹：", nullptr,
                         "选择目标文件夹", "打开处理对象",         "开始转换"};
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const ControlRow& row = rows[i];
    SCOPED_TRACE(row.name);
    // Rows 0 to 6 belong to the group of page 3, the rest to that of page 4.
    EXPECT_EQ(row.widget->parentWidget(), i < 7 ? w->change_grp : w->change1_grp);
    EXPECT_EQ(row.widget->geometry(), row.place);
    if (const char* text = texts[i % 7]) {
      EXPECT_EQ(row.text, Q(text));
    }
    if (row.hint) {
      EXPECT_EQ(widgets::Hint(row.widget), Q(row.hint));
    }
    // The cast singles out the label rows; for the lists and buttons it gives null and the style
    // checks are passed over.
    if (auto* l = dynamic_cast<widgets::Label*>(row.widget)) {
      EXPECT_EQ(l->Color(), widgets::kRed);
      EXPECT_EQ(l->font().pixelSize(), 12);
    }
  }
  for (widgets::FlatEdit* field : {w->path_lab, w->path_edt}) {
    EXPECT_EQ(field->geometry(), QRect(112, 48, 105, 19));
    EXPECT_TRUE(field->isReadOnly());
  }
  EXPECT_EQ(widgets::Hint(w->path_lab), Q("选择处理后的位图文件存放主路径！"));
  EXPECT_EQ(widgets::Hint(w->path_edt), Q("选择处理后的图标文件存放主路径！"));
  // The first flag follows the queue: false while nothing waits, true once files are picked. The
  // other two stay true throughout these tests.
  for (int page : {3, 4}) ExpectButtons(page, false, true, true);
  EXPECT_TRUE(w->ico_queue.empty());
  EXPECT_TRUE(w->bmp_queue.empty());
  // The hidden images: the template in Image2, nothing yet in Image3.
  EXPECT_FALSE(w->Image2->isVisibleTo(w));
  EXPECT_FALSE(w->Image3->isVisibleTo(w));
  // The cast also proves the kind of graphic: anything but a TBitmap, or no graphic at all, gives
  // null and ends the test before the size is read.
  auto* bitmap = dynamic_cast<imaging::TBitmap*>(w->Image2->Picture().Graphic());
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Width(), 32);
  EXPECT_EQ(bitmap->Height(), 32);
  EXPECT_EQ(w->Image3->Picture().Graphic(), nullptr);
}

TEST_F(ConvertTest, OpenDialogsAreMultiSelectWithTheirFilters) {
  struct Dialog {
    int page;
    const char* filter;
  };
  for (const Dialog& d : {Dialog{3, "图标文件(*.ico)|*.ico"}, Dialog{4, "位图文件(*.bmp)|*.bmp"}}) {
    SCOPED_TRACE(d.page);
    // The list of dialog runs goes on growing over both pages, so the test compares with the count
    // before opening.
    const std::size_t runs = services.dialogs.runs.size();
    Open(d.page);
    ASSERT_EQ(services.dialogs.runs.size(), runs + 1);
    const ui::FileDialogRun& run = services.dialogs.runs.back();
    EXPECT_FALSE(run.save);
    EXPECT_EQ(run.owner, window.get());
    // The options are looked up by the dialog that was really run, and at() throws if none were
    // recorded for it.
    const ui::OpenDialogOptions& options = services.dialogs.open_options.at(run.dialog);
    EXPECT_EQ(options.filter, Q(d.filter));
    EXPECT_TRUE(options.multi_select);
    EXPECT_FALSE(options.show_read_only);
  }
}

TEST_F(ConvertTest, DefaultTargetIsTheHomeFolder) {
  const char* saved = std::getenv("HOME");
  // Copied before setenv, because changing the variable may invalidate the pointer from getenv.
  // Afterwards saved is merely tested for null, which tells an unset variable from an empty one.
  const std::string keep = saved ? saved : "";
  ::setenv("HOME", "/home//alice", 1);
  // A second window is needed because the one of the fixture was built before HOME changed. HOME
  // is put back straight after construction, ahead of the checks, so a failure cannot leave it
  // altered.
  app::Tmain_frm other(services.Get());
  if (saved)
    ::setenv("HOME", keep.c_str(), 1);
  else
    ::unsetenv("HOME");
  // The doubled slash is folded into one and a closing slash is added.
  EXPECT_EQ(other.path_lab->text(), Q("/home/alice/"));
  EXPECT_EQ(other.path_edt->text(), Q("/home/alice/"));
}

TEST_F(ConvertTest, ThreeFilesStepTheGaugeAndCompleteInThePagesOrder) {
  for (int page : {3, 4}) {
    SCOPED_TRACE(page);
    const auto inputs = ThreeInputs(*this, page);
    Pick(page, inputs);
    const QString pick_hint = Q("共有3个待处理文件！");
    const QString done_hint = Q("已完成3个文件的转换！");
    EXPECT_EQ(widgets::Hint(Page(page).list), pick_hint);
    EXPECT_EQ(Rows(page), (QStringList{Q(page == 3 ? "a.ico" : "a.bmp"), Q(page == 3 ? "b.ico" : "b.bmp"),
                                       Q(page == 3 ? "c.ico" : "c.bmp")}));
    EXPECT_EQ(*Page(page).queue, std::deque<std::string>(inputs.begin(), inputs.end()));
    // 500 / 3 is 166 in whole numbers. Three steps reach 498, and the last two units come from the
    // fill at completion.
    EXPECT_EQ(window->gauge_step, 166);
    ExpectButtons(page, true, true, true);

    // Messages pile up over both pages, so the shots are compared with the count before this run.
    const std::size_t messages = services.message.shown.size();
    const auto watch = WatchGauge(page);
    Start(page);
    // Page 3 fills the gauge before the message; page 4 after the message and the hint.
    const std::vector<GaugeShot> expected = {
        {166, messages, pick_hint},
        {332, messages, pick_hint},
        {498, messages, pick_hint},
        page == 3 ? GaugeShot{500, messages, pick_hint} : GaugeShot{500, messages + 1, done_hint},
    };
    // A shot holds the gauge value, the number of messages shown by then and the hint of the list.
    // Comparing the three together pins down the order of the gauge, message and hint at the end
    // of a run.
    EXPECT_EQ(watch->shots, expected);
    ASSERT_EQ(services.message.shown.size(), messages + 1);
    EXPECT_EQ(services.message.shown.back().text, Q("完成转换!"));
    EXPECT_EQ(services.message.shown.back().owner, window.get());
    EXPECT_EQ(widgets::Hint(Page(page).list), done_hint);
    EXPECT_EQ(window->FlatGauge1->Progress(), 500);
    EXPECT_EQ(Page(page).list->count(), 0);
    EXPECT_TRUE(Page(page).queue->empty());
    ExpectButtons(page, false, true, true);
    EXPECT_TRUE(services.error_report.shown.empty());
  }
  // One folder takes the outputs of both pages without a clash, since a.BMP and a.ico are
  // different names.
  EXPECT_EQ(OutputNames(), (std::vector<std::string>{"a.BMP", "a.ico", "b.BMP", "b.ico", "c.BMP", "c.ico"}));
}

TEST_F(ConvertTest, StepIsFiveHundredOverTheFilesCutToAWholeNumber) {
  struct Case {
    int files;
    int step;
    std::vector<int> gauge;
  };
  // After the first case each run starts by taking the gauge back from 500 to 0.
  const Case cases[] = {{1, 500, {500}}, {2, 250, {0, 250, 500}}, {501, 0, {0, 500}}};
  // The watch lists changes of the gauge. With 501 files the step is 500 / 501 = 0, so the steps
  // leave no trace and the fill to 500 stands alone after the reset. With 2 files the steps reach
  // 500 themselves, and the fill adds no second entry.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files);
    std::vector<std::string> inputs;
    for (int i = 0; i < c.files; ++i) inputs.push_back(Put("many/" + std::to_string(i) + ".ico", SolidIco()));
    Pick(3, inputs);
    EXPECT_EQ(window->gauge_step, c.step);
    EXPECT_EQ(widgets::Hint(window->list_clb), Q("共有") + QString::number(c.files) + Q("个待处理文件！"));
    const auto watch = WatchGauge(3);
    Start(3);
    EXPECT_EQ(watch->Progress(), c.gauge);
    EXPECT_EQ(widgets::Hint(window->list_clb), Q("已完成") + QString::number(c.files) + Q("个文件的转换！"));
    // The next case writes 0.BMP again; an old one left here would raise the overwrite question.
    std::filesystem::remove_all(Out());
    std::filesystem::create_directory(Out());
  }
}

TEST_F(ConvertTest, CancelledDialogChangesNothing) {
  for (int page : {3, 4}) {
    SCOPED_TRACE(page);
    // The cancel has to be scripted before the dialog opens, as the answer is taken while it runs.
    services.dialogs.Cancel();
    Open(page);
    ExpectButtons(page, false, true, true);
    EXPECT_EQ(widgets::Hint(Page(page).list), QString());
    EXPECT_EQ(Page(page).list->count(), 0);
    EXPECT_EQ(window->gauge_step, 0);

    const auto inputs = ThreeInputs(*this, page);
    // Second half: a cancel while files are waiting must keep the queue, rows, hint and step, and
    // the run afterwards must still convert the three files.
    Pick(page, inputs);
    services.dialogs.Cancel();
    Click(Page(page).open);
    EXPECT_EQ(*Page(page).queue, std::deque<std::string>(inputs.begin(), inputs.end()));
    EXPECT_EQ(Page(page).list->count(), 3);
    EXPECT_EQ(widgets::Hint(Page(page).list), Q("共有3个待处理文件！"));
    EXPECT_EQ(window->gauge_step, 166);
    Start(page);
    EXPECT_EQ(widgets::Hint(Page(page).list), Q("已完成3个文件的转换！"));
    // The step belongs to the window and not to a page. Without this the next pass would find 166
    // where it expects 0.
    window->gauge_step = 0;
  }
}

TEST_F(ConvertTest, NewPickAppendsBehindTheWaitingFilesAndCountsThemAll) {
  const std::string first = Put("one/x.ico", SolidIco());
  const std::string second = Put("one/y.ico", SolidIco());
  const std::string third = Put("two/z.ico", SolidIco());
  Pick(3, {first, second});
  Pick(3, {third, first});
  // Files are not merged: the path picked twice stands twice in the queue and gets two rows. Four
  // entries make the step 500 / 4 = 125.
  EXPECT_EQ(window->ico_queue, (std::deque<std::string>{first, second, third, first}));
  EXPECT_EQ(Rows(3), (QStringList{"x.ico", "y.ico", "z.ico", "x.ico"}));
  EXPECT_EQ(widgets::Hint(window->list_clb), Q("共有4个待处理文件！"));
  EXPECT_EQ(window->gauge_step, 125);
  // The second opening starts where the first pick was.
  ASSERT_EQ(services.dialogs.runs.size(), 2u);
  // Each record tells where its dialog started. The first had no folder yet; the second got the
  // folder of the first pick, even though its own files then came from elsewhere.
  EXPECT_EQ(services.dialogs.runs[0].folder, QString());
  EXPECT_EQ(services.dialogs.runs[1].folder, QString::fromStdString((In() / "one").string()));

  services.confirm.Script({ui::Answer::Ok});  // x.BMP meets itself at the fourth entry
  const auto watch = WatchGauge(3);
  Start(3);
  EXPECT_EQ(watch->Progress(), (std::vector<int>{125, 250, 375, 500}));
  // The fourth entry is the first file again, so it meets the x.BMP written earlier in the same
  // run. The other three names are new.
  EXPECT_EQ(services.confirm.asked.size(), 1u);
  EXPECT_EQ(widgets::Hint(window->list_clb), Q("已完成4个文件的转换！"));
}

TEST_F(ConvertTest, EachRunSetsTheStepFromItsOwnQueue) {
  Pick(3, ThreeInputs(*this, 3));
  Pick(4, {Put("one.bmp", Bmp24([](int, int) { return gdi::RGB(0, 0, 255); }))});
  // Page 4 was picked last and has overwritten the step of 166 that page 3 had set.
  EXPECT_EQ(window->gauge_step, 500);
  const auto watch = WatchGauge(3);
  Start(3);
  // Had the run used the stored step, the gauge would have jumped to 500 at the first of the three
  // files. It works out 166 again from its own queue.
  EXPECT_EQ(watch->Progress(), (std::vector<int>{166, 332, 498, 500}));
}

TEST_F(ConvertTest, SecondRunNeedsANewPick) {
  Pick(4, {Put("one.bmp", Bmp24([](int, int) { return gdi::RGB(0, 0, 255); }))});
  Start(4);
  ExpectButtons(4, false, true, true);
  // With an empty queue the start button is disabled, so this click must do nothing and the
  // message count stays at 1.
  Click(window->FlatButton8);
  EXPECT_EQ(services.message.shown.size(), 1u);
}

// A run stopped by a failing file: the files before it are done, it stays first.
struct StopCase {
  // Also names the test instance, so it has to be unique in the table and made of letters, digits
  // or underscores.
  const char* name;
  int page;
  // Makes the second of the three files fail; returns the error text.
  std::function<QString(ConvertTest&, const std::vector<std::string>& inputs)> spoil;
  // Undoes it so that the run can go on.
  std::function<void(ConvertTest&, const std::vector<std::string>& inputs)> mend;
};

// GoogleTest finds this through the namespace of StopCase and uses it to print the parameter;
// otherwise it would fall back to dumping raw bytes.
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

// Joins the fixture of the other tests with a parameter, so a stop case has the same window,
// services and helpers at hand.
class ConvertStopTest : public ConvertTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(ConvertStopTest, StopsAtTheFailingFileAndGoesOnFromItLater) {
  const StopCase& c = GetParam();
  const int page = c.page;
  const auto inputs = ThreeInputs(*this, page);
  Pick(page, inputs);
  // Spoiled after picking, so the file fails when its turn comes in the run and not while it
  // enters the queue.
  const QString error = c.spoil(*this, inputs);
  const auto watch = WatchGauge(page);
  Start(page);
  ASSERT_EQ(services.error_report.shown.size(), 1u);
  EXPECT_EQ(services.error_report.shown[0].text, error);
  // One step of 500 / 3 for the first file. The failing file adds none, and the gauge is not
  // filled up.
  EXPECT_EQ(watch->Progress(), std::vector<int>{166});
  EXPECT_EQ(window->FlatGauge1->Progress(), 166);
  EXPECT_EQ(*Page(page).queue, (std::deque<std::string>{inputs[1], inputs[2]}));
  EXPECT_EQ(Rows(page).size(), 2);
  EXPECT_EQ(Rows(page).front(), QString::fromStdString(std::filesystem::path(inputs[1]).filename()));
  // The hint still tells the number picked, although two entries are left.
  EXPECT_EQ(widgets::Hint(Page(page).list), Q("共有3个待处理文件！"));
  ExpectButtons(page, true, true, true);
  EXPECT_TRUE(services.message.shown.empty());

  // The first output is not written again: a marker put in its place survives the second run.
  const std::string first_out = (Out() / (page == 3 ? "a.BMP" : "a.ico")).string();
  ASSERT_TRUE(std::filesystem::exists(first_out));
  // If the first file were converted again, the marker would be overwritten or, as the output
  // exists, a question would be asked. Both are checked below.
  imaging_test::WriteFile(first_out, {'m'});
  c.mend(*this, inputs);
  const auto again = WatchGauge(page);
  Start(page);
  // The list was not cleared, so a count still at 1 means that the second run reported nothing
  // new.
  EXPECT_EQ(services.error_report.shown.size(), 1u);
  // The step is worked out afresh for the two files left: 500 / 2 = 250.
  EXPECT_EQ(again->Progress(), (std::vector<int>{0, 250, 500}));  // from 0 at the start
  EXPECT_EQ(imaging_test::ReadFile(first_out), Bytes{'m'});
  EXPECT_TRUE(services.confirm.asked.empty());
  // The count goes on from the stopped run: one file done before the stop and two after it make 3.
  EXPECT_EQ(widgets::Hint(Page(page).list), Q("已完成3个文件的转换！"));
  ExpectButtons(page, false, true, true);
}

// The reported text is the bare error message with a full stop behind it.
QString Reported(const std::string& text) { return QString::fromStdString(text + "."); }

// Page 4 has a single cause, because bitmaps that cannot be read are skipped there and named at
// the end instead of stopping the run.
const StopCase kStopCases[] = {
    {"MissingIco", 3,
     [](ConvertTest&, const std::vector<std::string>& in) {
       std::filesystem::remove(in[1]);
       return Reported("Cannot open file " + in[1]);
     },
     [](ConvertTest&, const std::vector<std::string>& in) { imaging_test::WriteFile(in[1], SolidIco()); }},
    {"InvalidIco", 3,
     [](ConvertTest&, const std::vector<std::string>& in) {
       // Forty bytes of the value 7 can be read but form no icon, so the file opens and the
       // failure comes from its content.
       imaging_test::WriteFile(in[1], Bytes(40, 7));
       return Reported("Icon image is not valid");
     },
     [](ConvertTest&, const std::vector<std::string>& in) { imaging_test::WriteFile(in[1], SolidIco()); }},
    {"FolderNamedLikeTheBmp", 3,
     [](ConvertTest& t, const std::vector<std::string>&) {
       // A folder of this name cannot be opened for writing as a file. It raises no overwrite
       // question either, since the test expects none in either run.
       std::filesystem::create_directory(t.Out() / "b.BMP");
       // Page 3 joins folder and name with a slash of its own, so the error shows two in a row.
       // Page 4 shows one in the case below.
       return Reported("Cannot create file " + t.Out().string() + "//b.BMP");
     },
     [](ConvertTest& t, const std::vector<std::string>&) { std::filesystem::remove(t.Out() / "b.BMP"); }},
    {"FolderNamedLikeTheIco", 4,
     [](ConvertTest& t, const std::vector<std::string>&) {
       std::filesystem::create_directory(t.Out() / "b.ico");
       return Reported("Cannot create file " + t.Out().string() + "/b.ico");
     },
     [](ConvertTest& t, const std::vector<std::string>&) { std::filesystem::remove(t.Out() / "b.ico"); }},
};

// The generated name replaces the plain index, so a failure names its cause, such as MissingIco.
INSTANTIATE_TEST_SUITE_P(Causes, ConvertStopTest, ::testing::ValuesIn(kStopCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConvertTest, MissingTargetFolderFailsAtTheFirstFileWithTheJoinedPath) {
  struct Case {
    int page;
    const char* shown;  // the output path as the error names it
  };
  for (const Case& c : {Case{3, "/missing//a.BMP"}, Case{4, "/missing/a.ico"}}) {
    SCOPED_TRACE(c.page);
    // The target ends in a slash, which makes the difference in joining visible: page 3 reports
    // //a.BMP and page 4 /a.ico.
    SetTarget(Out().string() + "/missing/");
    Pick(c.page, ThreeInputs(*this, c.page));
    Start(c.page);
    ASSERT_FALSE(services.error_report.shown.empty());
    // The last entry is taken because the error of page 3 is still in the list when page 4 runs.
    EXPECT_EQ(services.error_report.shown.back().text,
              QString::fromStdString("Cannot create file " + Out().string() + c.shown + "."));
    // The first file already fails at its output, so none of the three may leave the queue.
    EXPECT_EQ(Page(c.page).queue->size(), 3u);
    ExpectButtons(c.page, true, true, true);
  }
}

// Finds a menu entry by its caption. If there is none, a failure is recorded and null returned, as
// ADD_FAILURE does not leave the function.
QAction* ListAction(QWidget* list, const char* text) {
  for (QAction* action : list->actions()) {
    if (action->text() == Q(text)) return action;
  }
  ADD_FAILURE() << "no action " << text;
  return nullptr;
}

TEST_F(ConvertTest, DeleteKeyAndListMenuTakeFilesOutOfTheQueue) {
  for (int page : {3, 4}) {
    SCOPED_TRACE(page);
    const std::string ext = page == 3 ? ".ico" : ".bmp";
    const Bytes bytes = page == 3 ? SolidIco() : Bmp24([](int, int) { return gdi::RGB(0, 0, 0); });
    std::vector<std::string> inputs;
    for (const char* name : {"a", "b", "c", "d"}) inputs.push_back(Put(name + ext, bytes));
    Pick(page, inputs);
    widgets::FlatListBox* list = Page(page).list;
    // With this policy Qt builds the context menu from the actions of the widget, so triggering an
    // action here does what choosing the menu entry would do.
    EXPECT_EQ(list->contextMenuPolicy(), Qt::ActionsContextMenu);
    ASSERT_EQ(list->actions().size(), 2);

    // Rows 1 and 3 are not neighbours, and taking out row 1 moves d from row 3 to row 2. Going on
    // with old row numbers would leave the wrong files; a and c must remain.
    list->item(1)->setSelected(true);
    list->item(3)->setSelected(true);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(*Page(page).queue, (std::deque<std::string>{inputs[0], inputs[2]}));
    EXPECT_EQ(Rows(page), (QStringList{Q("a") + QString::fromStdString(ext), Q("c") + QString::fromStdString(ext)}));
    // Unlike a stopped run, a removal counts the waiting files anew in the hint.
    EXPECT_EQ(widgets::Hint(list), Q("共有2个待处理文件！"));
    ExpectButtons(page, true, true, true);

    list->clearSelection();
    ListAction(list, "移除")->trigger();  // nothing selected: nothing goes
    EXPECT_EQ(Page(page).queue->size(), 2u);

    // Emptying needs no selection. It also clears the hint and disables the start button, as
    // before the first pick.
    ListAction(list, "清空")->trigger();
    EXPECT_TRUE(Page(page).queue->empty());
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(widgets::Hint(list), QString());
    ExpectButtons(page, false, true, true);
  }
}

TEST_F(ConvertTest, FileThatStoppedTheRunCanBeRemovedAndTheRestConverted) {
  const std::string bad = Put("bad.ico", Bytes(40, 7));
  const std::string good = Put("good.ico", SolidIco());
  Pick(3, {bad, good});
  Start(3);
  ASSERT_EQ(services.error_report.shown.size(), 1u);
  Start(3);
  // Starting again tries the same file again, so the list of errors grows by one.
  ASSERT_EQ(services.error_report.shown.size(), 2u) << "it stays first";
  // Row 0 is the bad file, since rows and queue keep the same order.
  window->list_clb->item(0)->setSelected(true);
  ListAction(window->list_clb, "移除")->trigger();
  EXPECT_EQ(window->ico_queue, std::deque<std::string>{good});
  EXPECT_EQ(widgets::Hint(window->list_clb), Q("共有1个待处理文件！"));
  Start(3);
  // Still the two errors from before: the run with the good file alone added none.
  EXPECT_EQ(services.error_report.shown.size(), 2u);
  EXPECT_EQ(OutputNames(), std::vector<std::string>{"good.BMP"});
  EXPECT_EQ(widgets::Hint(window->list_clb), Q("已完成1个文件的转换！"));
}

TEST_F(ConvertTest, NothingIsRemovedWhileARunIsGoing) {
  const std::string a = Put("a.ico", SolidIco());
  const std::string b = Put("b.ico", SolidIco());
  // An output that already exists is what makes the run stop and ask at its first file.
  imaging_test::WriteFile((Out() / "a.BMP").string(), {'o'});
  Pick(3, {a, b});
  // The overwrite question is the one moment of a run where the window takes input.
  services.confirm.SetWhileOpen([this] {
    // Each way of removing is tried with both rows selected, so an action that was not blocked
    // would have something to take away.
    window->list_clb->selectAll();
    QTest::keyClick(window->list_clb, Qt::Key_Delete);
    ListAction(window->list_clb, "移除")->trigger();
    ListAction(window->list_clb, "清空")->trigger();
    // Both entries are still there, as the file being asked about leaves the queue after its
    // answer and not before.
    EXPECT_EQ(window->ico_queue.size(), 2u);
  });
  services.confirm.Script({ui::Answer::Ok});
  Start(3);
  EXPECT_TRUE(services.error_report.shown.empty());
  // With Ok given, the run has to finish both files as if nothing had been pressed in between.
  EXPECT_EQ(OutputNames(), (std::vector<std::string>{"a.BMP", "b.BMP"}));
  EXPECT_EQ(widgets::Hint(window->list_clb), Q("已完成2个文件的转换！"));
}

}  // namespace
}  // namespace convert_test
