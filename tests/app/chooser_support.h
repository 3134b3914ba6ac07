// The main window with its folder chooser over a scratch folder tree, scripted services and a
// message dialog that notes which windows were on the screen when it showed.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QtTest/QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/change.h"
#include "app/input.h"
#include "app/open.h"
#include "desktop/ui/scripted_services.h"

namespace chooser_test {

namespace stdfs = std::filesystem;

inline QString Q(const stdfs::path& path) { return QString::fromStdString(path.string()); }
inline QString T(const char* utf8) { return QString::fromUtf8(utf8); }
inline std::string S(const QString& text) { return text.toStdString(); }

// The choosers the main window owns, closed ones not yet released among them.
inline QList<app::Topen_frm*> ChoosersOf(app::Tmain_frm& window) {
  QList<app::Topen_frm*> choosers;
  for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (auto* chooser = dynamic_cast<app::Topen_frm*>(child)) choosers.push_back(chooser);
  }
  return choosers;
}

// Runs "新建" on `chooser`; `while_open` acts on the prompt, and the prompt is cancelled after
// it if it is still open. Returns whether a prompt was shown.
inline bool WithPrompt(app::Topen_frm& chooser, const std::function<void(app::Tinput_frm&)>& while_open) {
  bool shown = false;
  QTimer opened;  // goes with this call, so it never fires after it
  opened.setSingleShot(true);
  QObject::connect(&opened, &QTimer::timeout, [&] {
    auto* prompt = dynamic_cast<app::Tinput_frm*>(QApplication::activeModalWidget());
    if (prompt == nullptr) return;
    shown = true;
    while_open(*prompt);
    if (prompt->isVisible()) prompt->FlatButton2->Click();
  });
  opened.start(0);
  // A guard against a prompt left open by a failing test, not a measurement.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] {
    if (auto* prompt = dynamic_cast<QDialog*>(QApplication::activeModalWidget())) prompt->reject();
  });
  guard.start(10000);
  chooser.N1->trigger();
  QCoreApplication::processEvents();  // the first timer, when no prompt came
  return shown;
}

class WatchedMessages final : public ui::MessageDialog {
 public:
  struct Shown {
    QWidget* owner;
    std::string text;
    bool owner_visible;
    bool main_visible;
  };
  void Show(QWidget* owner, const QString& text) override {
    shown.push_back({owner, S(text), owner != nullptr && owner->isVisible(), main != nullptr && main->isVisible()});
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const Shown& s : shown) texts.push_back(s.text);
    return texts;
  }
  std::vector<Shown> shown;
  QWidget* main = nullptr;
};

class ChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "chooser_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    scratch = pattern;
    root = scratch / "root";
    for (const char* folder :
         {"Icons/Existing", "Icons/a", "Icons Out", "图标 输出", "Full", "Nested/Inner", "A/B"}) {
      stdfs::create_directories(root / folder);
    }
    std::ofstream(root / "Full" / "file.txt") << "x";
    stdfs::create_directories(scratch / "outside");
    stdfs::create_directory_symlink(scratch / "outside", root / "Icons" / "link");
    stdfs::create_directories(scratch / "home" / "alice");
    if (const char* home = std::getenv("HOME")) saved_home = home;
    ::setenv("HOME", (scratch / "home" / "alice").c_str(), 1);

    const ui::Services scripted = services.Get();
    window = std::make_unique<app::Tmain_frm>(ui::Services{scripted.confirm, messages, scripted.error_report,
                                                           scripted.windows, scripted.tray, scripted.web,
                                                           scripted.dialogs});
    window->chooser_root = Q(root);
    messages.main = window.get();
    window->show();
  }
  void TearDown() override {
    window.reset();
    if (saved_home) {
      ::setenv("HOME", saved_home->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
    stdfs::remove_all(scratch);
  }

  QString Default() const { return Q(scratch / "home" / "alice") + u'/'; }
  QString Path(const char* below_root) const { return Q(root / below_root); }
  // The folder path form of a folder below the root.
  QString Form(const char* below_root) const { return Q(root / below_root) + u'/'; }
  // Every path below the scratch folder, to see that nothing was made or removed anywhere.
  std::vector<std::string> Everything() const {
    std::vector<std::string> paths;
    for (const auto& entry : stdfs::recursive_directory_iterator(scratch)) paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  static void Click(widgets::FlatButtonBase* button) {
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
  }
  void GoTo(int page) {
    while (window->page_no < page) Click(window->next_btn);
    while (window->page_no > page) Click(window->back_btn);
  }
  widgets::FlatEdit* Field(int page) const { return page == 3 ? window->path_lab : window->path_edt; }
  // Closed choosers go once the event loop comes round.
  static void Release() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  QList<app::Topen_frm*> Choosers() const { return ChoosersOf(*window); }
  // Clicks the page's folder button and returns the chooser it opened.
  app::Topen_frm* Open(int page) {
    GoTo(page);
    Release();
    const int before = static_cast<int>(Choosers().size());
    Click(page == 3 ? window->FlatButton6 : window->FlatButton10);
    const QList<app::Topen_frm*> now = Choosers();
    EXPECT_EQ(now.size(), before + 1);
    return now.isEmpty() ? nullptr : now.back();
  }


  stdfs::path scratch;
  stdfs::path root;
  std::optional<std::string> saved_home;
  ui::ScriptedServices services;
  WatchedMessages messages;
  std::unique_ptr<app::Tmain_frm> window;
};

}  // namespace chooser_test
