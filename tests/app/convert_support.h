// The conversion pages with scripted services and real files in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <QEvent>
#include <QtTest/QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/change.h"
#include "desktop/ui/scripted_services.h"
#include "tests/imaging/bitmap_fixtures.h"
#include "tests/imaging/icon_fixtures.h"

namespace convert_test {

using imaging_test::Bytes;

// One page's controls, so that a case runs on either page.
struct PageControls {
  int page;
  widgets::FlatListBox* list;
  std::deque<std::string>* queue;
  widgets::FlatEdit* folder_field;
  widgets::FlatButton* start;
  widgets::FlatButton* open;
  widgets::FlatButton* folder;
};

// What the gauge showed each time it was drawn during a run, and what else stood then.
struct GaugeShot {
  int progress;
  std::size_t messages;  // completion messages shown so far
  QString list_hint;
  friend bool operator==(const GaugeShot&, const GaugeShot&) = default;
};

inline void PrintTo(const GaugeShot& s, std::ostream* os) {
  *os << "{" << s.progress << ", " << s.messages << ", " << s.list_hint.toStdString() << "}";
}

class GaugeWatch final : public QObject {
 public:
  GaugeWatch(widgets::FlatGauge* gauge, std::function<GaugeShot()> shot) : shot_(std::move(shot)) {
    gauge->installEventFilter(this);
  }
  std::vector<int> Progress() const {
    std::vector<int> values;
    for (const GaugeShot& s : shots) values.push_back(s.progress);
    return values;
  }
  std::vector<GaugeShot> shots;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) shots.push_back(shot_());
    return false;
  }

 private:
  std::function<GaugeShot()> shot_;
};

class ConvertTest : public ::testing::Test {
 public:
  void SetUp() override {
    window = std::make_unique<app::Tmain_frm>(services.Get());
    window->show();
    // The gauge is drawn at once only in a window on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    std::filesystem::create_directory(In());
    std::filesystem::create_directory(Out());
    SetTarget(Out().string() + "/");
  }
  void TearDown() override { window.reset(); }

  PageControls Page(int page) {
    if (page == 3) {
      return {3,
              window->list_clb,
              &window->ico_queue,
              window->path_lab,
              window->FlatButton4,
              window->FlatButton5,
              window->FlatButton6};
    }
    return {4,
            window->icolist_clb,
            &window->bmp_queue,
            window->path_edt,
            window->FlatButton8,
            window->FlatButton9,
            window->FlatButton10};
  }

  static void Click(widgets::FlatButtonBase* button) {
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(10, 10));
  }
  void GoTo(int page) {
    while (window->page_no < page) Click(window->next_btn);
    while (window->page_no > page) Click(window->back_btn);
  }

  std::filesystem::path In() const { return std::filesystem::path(temp.File("in")); }
  std::filesystem::path Out() const { return std::filesystem::path(temp.File("out")); }
  // What the folder chooser would write into both target fields.
  void SetTarget(const std::string& folder) {
    window->path_lab->setText(QString::fromStdString(folder));
    window->path_edt->setText(QString::fromStdString(folder));
  }

  // A file under in/ (sub-folders are made as needed); returns its full path.
  std::string Put(const std::string& name, const Bytes& bytes) {
    const std::filesystem::path path = In() / name;
    std::filesystem::create_directories(path.parent_path());
    imaging_test::WriteFile(path.string(), bytes);
    return path.string();
  }

  // Chooses `paths` in the page's open dialog.
  void Pick(int page, const std::vector<std::string>& paths) {
    QStringList chosen;
    for (const std::string& p : paths) chosen.push_back(QString::fromStdString(p));
    services.dialogs.Choose(chosen);
    Open(page);
  }
  // Opens the page's dialog with what is scripted (nothing: it is cancelled).
  void Open(int page) {
    GoTo(page);
    Click(Page(page).open);
  }
  void Start(int page) {
    GoTo(page);
    Click(Page(page).start);
  }

  std::unique_ptr<GaugeWatch> WatchGauge(int page) {
    widgets::FlatListBox* list = Page(page).list;
    return std::make_unique<GaugeWatch>(window->FlatGauge1, [this, list] {
      return GaugeShot{window->FlatGauge1->Progress(), services.message.shown.size(), widgets::Hint(list)};
    });
  }

  QStringList Rows(int page) {
    QStringList rows;
    for (int i = 0; i < Page(page).list->count(); ++i) rows.push_back(Page(page).list->item(i)->text());
    return rows;
  }
  std::vector<std::string> OutputNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Out()))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Buttons start / open / folder.
  void ExpectButtons(int page, bool start, bool open, bool folder) {
    SCOPED_TRACE(page);
    EXPECT_EQ(Page(page).start->isEnabled(), start);
    EXPECT_EQ(Page(page).open->isEnabled(), open);
    EXPECT_EQ(Page(page).folder->isEnabled(), folder);
  }

  imaging_test::TempDir temp;
  ui::ScriptedServices services;
  std::unique_ptr<app::Tmain_frm> window;
};

// A 32 x 32 16-colour icon file of one colour index.
inline Bytes SolidIco(std::uint8_t index = 9) {
  return imaging_test::IcoBytes({imaging_test::SolidEntry(32, index)});
}

// A 32 x 32 24-bit bitmap file, bottom row first.
inline Bytes Bmp24(const std::function<gdi::COLORREF(int, int)>& color) {
  imaging_test::BmpFields fields;
  fields.width = 32;
  fields.height = 32;
  fields.bit_count = 24;
  Bytes pixels;
  for (int y = 31; y >= 0; --y) {
    for (int x = 0; x < 32; ++x) {
      const gdi::COLORREF c = color(x, y);
      pixels.insert(pixels.end(), {gdi::GetBValue(c), gdi::GetGValue(c), gdi::GetRValue(c)});
    }
  }
  fields.pixels = pixels;
  return imaging_test::BmpBytes(fields);
}

inline QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace convert_test
