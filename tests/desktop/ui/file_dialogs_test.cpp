// The Qt file dialogs, driven through their own widgets, and the scripted doubles the window
// tests rely on behaving like them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "desktop/ui/qt_file_dialogs.h"
#include "desktop/ui/scripted_file_dialogs.h"

namespace {

using ui::OpenDialogOptions;
using ui::SaveDialogOptions;

// What the dialog showed when it opened, and the message box it raised on the way out, if any.
struct DialogSeen {
  // Stays false when the timer found no file dialog; the other fields then keep their defaults and
  // say nothing about a dialog.
  bool opened = false;
  QString folder;
  QStringList name_filters;
  QFileDialog::Options options;
  QFileDialog::FileMode file_mode = QFileDialog::AnyFile;
  bool read_only_box = false;
  // Kept for comparing addresses; it is not owned here.
  QWidget* parent = nullptr;
  // Empty means that no message box was answered, which is how the overwrite test tells the two
  // cases apart.
  QString box_text;
  QRect geometry;  // the dialog's frame, once shown
  QRect screen;    // the available part of its screen
};

// Runs `execute`; the dialog it opens gets `typed` in its name field and is accepted, or is
// rejected when `typed` is empty. A message box on the way out is answered Yes.
DialogSeen Drive(const std::function<void()>& execute, const QString& typed) {
  DialogSeen seen;
  // The timer is queued before execute() because that call blocks in the dialog's own event loop,
  // and it is this loop that fires the timer while the dialog is the active modal widget.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      ADD_FAILURE() << "no file dialog open";
      return;
    }
    seen.opened = true;
    seen.folder = dialog->directory().absolutePath();
    seen.name_filters = dialog->nameFilters();
    seen.options = dialog->options();
    seen.file_mode = dialog->fileMode();
    // Looked up by object name, so another check box in the dialog would not be mistaken for it.
    seen.read_only_box = dialog->findChild<QCheckBox*>(QLatin1String(ui::kReadOnlyBoxName)) != nullptr;
    seen.parent = dialog->parentWidget();
    // The frame includes the window's title bar and borders, which have to fit on the screen too.
    seen.geometry = dialog->frameGeometry();
    seen.screen = dialog->screen()->availableGeometry();
    if (typed.isEmpty()) {
      dialog->reject();
      return;
    }
    // Queued before the accept below, since a message box raised by accept blocks there in a
    // further event loop and could otherwise not be answered. When no box is up, the cast gives
    // null and nothing happens.
    QTimer::singleShot(0, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        seen.box_text = box->text();
        box->button(QMessageBox::Yes)->click();
      }
    });
    // This is the object name Qt gives the name field of its own dialog, so driving it this way
    // depends on the native dialog being switched off.
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
    // accept is protected in QFileDialog, so it is called by name through the meta-object; the
    // direct connection runs it before this line returns.
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);  // what the Open or Save button does
  });
  execute();
  return seen;
}

void Touch(const QString& path) {
  QFile file(path);
  // A failed ASSERT returns from this helper only; the calling test goes on with the failure
  // recorded.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("x");
}

class QtFileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    owner.show();
  }
  QString In(const QString& name) const { return folder.filePath(name); }

  // Removes itself and its contents when the fixture is destroyed, so each test starts in an empty
  // folder.
  QTemporaryDir folder;
  QWidget owner;
  ui::QtFileDialogFactory factory;
};

// The text is a row of label|pattern pairs. The label is kept whole, even with its own
// parentheses, and the pattern follows in a last pair, with semicolons turned into spaces. *.*
// becomes *, because Qt would otherwise match only names that contain a dot. A label without a
// pattern, or with an empty one, is dropped without disturbing the pairs around it.
TEST(QtNameFiltersTest, PairsBecomeQtFilters) {
  const struct {
    const char* filter;
    QStringList expected;
  } cases[] = {
      {"所有文件(*.*)|*.*", {QStringLiteral("所有文件(*.*) (*)")}},
      {"图标文件(*.ico)|*.ico", {QStringLiteral("图标文件(*.ico) (*.ico)")}},
      {"Pictures|*.bmp;*.ico|All|*", {QStringLiteral("Pictures (*.bmp *.ico)"), QStringLiteral("All (*)")}},
      {"Icons|*.ico|Dangling", {QStringLiteral("Icons (*.ico)")}},
      {"NoPattern||Icons|*.ico", {QStringLiteral("Icons (*.ico)")}},
      {"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::QtNameFilters(QString::fromUtf8(c.filter)), c.expected) << c.filter;
  }
}

// Only the last part of the path is searched for a dot: in /tmp/a.b/loot the folder's dot does not
// count and .ico is added. A dot at the start or end of the name does count, so .hidden and loot.
// stay as typed, and an empty extension adds nothing, not even a dot.
TEST(WithDefaultExtensionTest, AppendsOnlyToANameWithoutADot) {
  const struct {
    const char* path;
    const char* extension;
    const char* expected;
  } cases[] = {
      {"/tmp/loot", "ico", "/tmp/loot.ico"},
      {"/tmp/loot.bmp", "ico", "/tmp/loot.bmp"},
      {"/tmp/loot.", "ico", "/tmp/loot."},
      {"/tmp/.hidden", "ico", "/tmp/.hidden"},
      {"/tmp/a.b/loot", "ico", "/tmp/a.b/loot.ico"},
      {"/tmp/战利品", "ico", "/tmp/战利品.ico"},
      {"/tmp/loot", "", "/tmp/loot"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::WithDefaultExtension(QString::fromUtf8(c.path), QString::fromUtf8(c.extension)),
              QString::fromUtf8(c.expected))
        << c.path;
  }
}

TEST_F(QtFileDialogTest, OpenDialogShowsItsFiltersAndReturnsTheChosenFile) {
  // The file has to exist, because the dialog is expected in ExistingFile mode, which does not
  // accept the name of a missing file.
  Touch(In(QStringLiteral("a.ico")));
  OpenDialogOptions options;
  options.filter = QStringLiteral("所有文件(*.*)|*.*");
  const auto dialog = factory.CreateOpen(options);
  std::optional<QStringList> chosen;
  const DialogSeen seen = Drive([&] { chosen = dialog->Execute(&owner); }, In(QStringLiteral("a.ico")));
  // Checked first, as the remaining fields mean something only if a dialog was really seen.
  ASSERT_TRUE(seen.opened);
  EXPECT_EQ(seen.parent, &owner);
  EXPECT_EQ(seen.name_filters, QStringList{QStringLiteral("所有文件(*.*) (*)")});
  EXPECT_TRUE(seen.options.testFlag(QFileDialog::DontUseNativeDialog));
  EXPECT_TRUE(seen.options.testFlag(QFileDialog::HideNameFilterDetails));
  EXPECT_FALSE(seen.options.testFlag(QFileDialog::DontResolveSymlinks));
  EXPECT_EQ(seen.file_mode, QFileDialog::ExistingFile);
  // The options leave show_read_only alone, so this fixes the default for opening: no box. The
  // save test below finds the opposite default.
  EXPECT_FALSE(seen.read_only_box);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, QStringList{In(QStringLiteral("a.ico"))});
}

TEST_F(QtFileDialogTest, OpenDialogOpensWhereTheLastConfirmedChoiceWas) {
  ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("first")));
  ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("second")));
  const QString a = In(QStringLiteral("first/a.ico"));
  const QString b = In(QStringLiteral("second/b.ico"));
  Touch(a);
  Touch(b);
  OpenDialogOptions options;
  options.multi_select = true;
  options.show_read_only = true;
  // One dialog object serves all four runs, since the remembered folder is carried from one
  // Execute to the next.
  const auto dialog = factory.CreateOpen(options);
  std::optional<QStringList> chosen;
  const auto run = [&] { chosen = dialog->Execute(&owner); };

  // Several names are typed in Qt's own form, each in double quotes with a space between. The two
  // files lie in different folders on purpose, to show which of them decides the remembered one.
  DialogSeen seen = Drive(run, QStringLiteral("\"%1\" \"%2\"").arg(a, b));
  EXPECT_EQ(seen.file_mode, QFileDialog::ExistingFiles);
  EXPECT_TRUE(seen.read_only_box);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, (QStringList{a, b}));

  // The folder of the first file, and a cancel does not move it.
  seen = Drive(run, QString());
  EXPECT_EQ(seen.folder, In(QStringLiteral("first")));
  // chosen still held the two files from the run before, so this shows that the cancelled Execute
  // returned an empty optional.
  EXPECT_FALSE(chosen);
  // This run still opens in first, and only its confirmed choice moves the folder to second, which
  // the cancelled run after it reveals.
  seen = Drive(run, b);
  EXPECT_EQ(seen.folder, In(QStringLiteral("first")));
  seen = Drive(run, QString());
  EXPECT_EQ(seen.folder, In(QStringLiteral("second")));
}

TEST_F(QtFileDialogTest, SaveDialogAppendsTheDefaultExtensionToANameWithoutADot) {
  // The folder must exist so that a.b/loot can be accepted; its dot must not pass for an extension
  // of loot.
  ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("a.b")));
  SaveDialogOptions options;
  options.filter = QStringLiteral("图标文件(*.ico)|*.ico");
  options.default_extension = QStringLiteral("ico");
  // Turned into Qt's DontResolveSymlinks flag, which is checked for each name below.
  options.resolve_links = false;
  const auto dialog = factory.CreateSave(options);
  const struct {
    const char* typed;
    const char* written;
  } cases[] = {
      {"loot", "loot.ico"},
      {"loot.bmp", "loot.bmp"},
      {"loot.ICO", "loot.ICO"},
      {"loot.", "loot."},
      {"a.b/loot", "a.b/loot.ico"},
      {"战利品", "战利品.ico"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    std::optional<QString> chosen;
    const DialogSeen seen = Drive([&] { chosen = dialog->Execute(&owner); }, In(QString::fromUtf8(c.typed)));
    EXPECT_EQ(seen.name_filters, QStringList{QStringLiteral("图标文件(*.ico) (*.ico)")});
    // show_read_only was not set here, so a save dialog shows the box unless told otherwise.
    EXPECT_TRUE(seen.read_only_box);
    EXPECT_TRUE(seen.options.testFlag(QFileDialog::DontResolveSymlinks));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, In(QString::fromUtf8(c.written)));
  }
}

// Drive does not pick a file type, so this test queues its own timer that selects the filter
// before typing the name. With filter 2, loot becomes loot.png although the default extension is
// ico, so the chosen type outranks the default.
TEST_F(QtFileDialogTest, SaveDialogTellsTheChosenFileTypeAndAppendsItsExtension) {
  SaveDialogOptions options;
  options.filter = QString::fromUtf8("图标文件(*.ico)|*.ico|原始图标文件(*.ico)|*.ico|PNG图片(*.png)|*.png");
  options.default_extension = QStringLiteral("ico");
  options.show_read_only = false;
  options.extension_from_filter = true;
  const auto dialog = factory.CreateSave(options);
  for (int filter : {2, 1, 0}) {
    SCOPED_TRACE(filter);
    std::optional<QString> chosen;
    QTimer::singleShot(0, [&] {
      auto* open = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(open, nullptr);
      // Qt selects by the filter's full text. Filters 0 and 1 share the pattern *.ico but differ
      // in their labels, so they can still be told apart.
      open->selectNameFilter(open->nameFilters().at(filter));
      open->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(In(QStringLiteral("loot")));
      QMetaObject::invokeMethod(open, "accept", Qt::DirectConnection);
    });
    chosen = dialog->Execute(&owner);
    ASSERT_TRUE(chosen);
    // The index counts label and pattern pairs from 0. It is what separates filters 1 and 0 for
    // the caller, as both return loot.ico.
    EXPECT_EQ(dialog->FilterIndex(), filter);
    EXPECT_EQ(*chosen, In(filter == 2 ? QStringLiteral("loot.png") : QStringLiteral("loot.ico")));
  }
}

// With several patterns the first one decides, so *.png;*.PNG gives png. Indexes also count from
// 0: the text holds four pairs, so 4 is just past the end, and it gives an empty string like -1
// does.
TEST(FilterExtensionTest, ThePatternsOwnExtension) {
  const QString filter = QString::fromUtf8("图标文件(*.ico)|*.ico|PNG图片(*.png)|*.png;*.PNG|所有文件(*.*)|*.*|x|*");
  EXPECT_EQ(ui::FilterExtension(filter, 0), QStringLiteral("ico"));
  EXPECT_EQ(ui::FilterExtension(filter, 1), QStringLiteral("png"));
  EXPECT_EQ(ui::FilterExtension(filter, 2), QString());  // any file names no type
  EXPECT_EQ(ui::FilterExtension(filter, 3), QString());
  EXPECT_EQ(ui::FilterExtension(filter, 4), QString());
  EXPECT_EQ(ui::FilterExtension(filter, -1), QString());
}

TEST_F(QtFileDialogTest, SaveDialogAsksAboutAnExistingFileOnlyWhenToldTo) {
  const QString existing = In(QStringLiteral("old.ico"));
  Touch(existing);
  for (bool prompt : {false, true}) {
    SCOPED_TRACE(prompt);
    SaveDialogOptions options;
    options.default_extension = QStringLiteral("ico");
    options.overwrite_prompt = prompt;
    options.show_read_only = false;
    const auto dialog = factory.CreateSave(options);
    std::optional<QString> chosen;
    // The name is typed without its extension. The question can therefore come up only if old is
    // completed to old.ico before the check for an existing file.
    const DialogSeen seen = Drive([&] { chosen = dialog->Execute(&owner); }, In(QStringLiteral("old")));
    EXPECT_FALSE(seen.read_only_box);
    // Without the prompt there must be no box at all; with it, Drive answers Yes. The same path is
    // returned in both cases.
    EXPECT_EQ(!seen.box_text.isEmpty(), prompt) << seen.box_text.toStdString();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, existing);
  }
}

// Also run on a small screen at scale 2 (FileDialogsOnASmallScreen), where Qt's own size put the
// buttons off the screen.
TEST_F(QtFileDialogTest, DialogsFitTheScreen) {
  OpenDialogOptions open;
  open.filter = QStringLiteral("所有文件(*.*)|*.*");
  const auto opener = factory.CreateOpen(open);
  SaveDialogOptions save;
  save.filter = QString::fromUtf8("图标文件(*.ico)|*.ico|PNG图片(*.png)|*.png");
  save.show_read_only = true;
  const auto saver = factory.CreateSave(save);
  // The empty text makes Drive cancel each dialog once its geometry is noted. Elements of a braced
  // list are evaluated in order, so the first dialog has closed before the second opens.
  const DialogSeen seen[] = {Drive([&] { opener->Execute(&owner); }, {}), Drive([&] { saver->Execute(&owner); }, {})};
  for (const DialogSeen& dialog : seen) {
    ASSERT_TRUE(dialog.opened);
    // True only when the whole frame lies inside the usable screen area; an overlap is not enough.
    EXPECT_TRUE(dialog.screen.contains(dialog.geometry))
        << dialog.geometry.x() << "," << dialog.geometry.y() << " " << dialog.geometry.width() << "x"
        << dialog.geometry.height() << " on " << dialog.screen.width() << "x" << dialog.screen.height();
  }
}

TEST(ScriptedFileDialogTest, AnswersInTurnAndRemembersTheFolderOfItsLastChoice) {
  ui::ScriptedFileDialogFactory factory;
  OpenDialogOptions single;
  OpenDialogOptions multi;
  multi.multi_select = true;
  SaveDialogOptions save;
  save.default_extension = QStringLiteral("ico");
  const auto one = factory.CreateOpen(single);
  const auto many = factory.CreateOpen(multi);
  const auto saver = factory.CreateSave(save);
  // The answers form one queue shared by all dialogs of the factory, taken in the order of the
  // Execute calls, whichever dialog makes them.
  factory.Choose({QStringLiteral("/a/x.ico"), QStringLiteral("/b/y.ico")});
  factory.Choose({QStringLiteral("/c/x.ico"), QStringLiteral("/d/y.ico")});
  factory.Choose({QStringLiteral("/e/loot")});
  factory.Cancel();

  // The answer held two files, but a dialog without multi_select hands back just the first.
  EXPECT_EQ(one->Execute(nullptr), QStringList{QStringLiteral("/a/x.ico")});
  EXPECT_EQ(many->Execute(nullptr), (QStringList{QStringLiteral("/c/x.ico"), QStringLiteral("/d/y.ico")}));
  // The scripted save dialog completes the name as the Qt one does: /e/loot becomes /e/loot.ico.
  EXPECT_EQ(saver->Execute(nullptr), QStringLiteral("/e/loot.ico"));
  EXPECT_EQ(many->Execute(nullptr), std::nullopt);
  EXPECT_EQ(one->Execute(nullptr), std::nullopt);  // nothing left: cancelled

  // An ASSERT, because the loop below indexes runs and must not go past its end.
  ASSERT_EQ(factory.runs.size(), 5u);
  // Each pair is the dialog's number and the folder it opened in, noted before its answer was
  // applied. Open and save dialogs are numbered separately, so the third run is save dialog 0, not
  // the first open dialog. Folders are kept per dialog: many comes back to /c, the folder of its
  // first file, and one to /a.
  const std::vector<std::pair<std::size_t, QString>> expected = {
      {0, QString()}, {1, QString()}, {0, QString()}, {1, QStringLiteral("/c")}, {0, QStringLiteral("/a")}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(factory.runs[i].dialog, expected[i].first);
    EXPECT_EQ(factory.runs[i].folder, expected[i].second);
  }
  EXPECT_TRUE(factory.runs[2].save);
  EXPECT_EQ(factory.open_options.size(), 2u);
  EXPECT_TRUE(factory.open_options[1].multi_select);
  EXPECT_EQ(factory.save_options.at(0).default_extension, QStringLiteral("ico"));
}

}  // namespace
