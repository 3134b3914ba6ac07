// The main window: the chrome around four stacked pages, the About page, the page navigation,
// dragging, hiding, the exit confirmation and the notification-area icon with its menu.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "imaging/icon.h"
#include "platform/ui/services.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/hint.h"
#include "platform/widgets/image_control.h"

class QAction;
class QMenu;

namespace app {

// The web page the About page links to ("http://" is put in front).
inline constexpr const char* kAuthorPage = "www.example.com";

class Tmain_frm final : public QWidget {
 public:
  // Creates every control of the window description, adds the notification-area icon and runs
  // FormCreate. The window stays hidden until it is shown.
  explicit Tmain_frm(ui::Services services, std::unique_ptr<widgets::HintTimer> hint_timer = nullptr);
  ~Tmain_frm() override;

  // Runs after the window was closed (the confirmed exit); the program entry ends its loop there.
  void SetOnClosed(std::function<void()> handler) { on_closed_ = std::move(handler); }

  void FormCreate();
  // Puts the chrome and the pages into the state of page n (1 to 4); any other n changes nothing.
  void ShowPage(std::int32_t n);

  void next_btnClick();
  void back_btnClick();
  void min_btnClick();
  void cancel_btnClick();
  void Image1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void N1Click();
  void N5Click();
  void N3Click();

  // Fields shared by the pages, in the order of the window description.
  std::int32_t page_no = 0;
  std::int32_t icon_index = 0;
  std::int32_t icon_count = 0;
  std::int32_t gauge_step = 0;
  std::vector<std::unique_ptr<imaging::TIcon>> icons;
  std::int32_t chooser_target = 0;

  // The chrome.
  widgets::FlatPanel* FlatPanel1;
  widgets::ImageControl* Image1;
  widgets::Label* AHMLabel1;
  widgets::FlatSpeedButton* back_btn;
  widgets::FlatSpeedButton* min_btn;
  widgets::FlatSpeedButton* next_btn;
  widgets::FlatSpeedButton* cancel_btn;
  widgets::FlatGroupBox* about_grp;
  widgets::FlatGroupBox* thief_grp;
  widgets::FlatGroupBox* change_grp;
  widgets::FlatGroupBox* change1_grp;
  widgets::FlatGauge* FlatGauge1;
  widgets::Label* AHMLabel3;
  // The About page.
  widgets::Label* AHMLabel2;
  widgets::LinkLabel* AHMCommandLabel1;
  // Components.
  std::unique_ptr<widgets::FlatHint> FlatHint1;
  QMenu* PopupMenu1;
  QAction* N1;
  QAction* N2;
  QAction* N5;
  QAction* N4;
  QAction* N3;
  std::unique_ptr<ui::TrayIcon> CoolTrayIcon1;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  void CreateTrayIcon();
  // Every handler runs through the application's error report.
  void Run(const std::function<void()>& handler);

  ui::Services services_;
  std::function<void()> on_closed_;
  bool exit_confirmed_ = false;
};

// The one main window, reachable from the other windows; none while it does not exist.
extern Tmain_frm* main_frm;

}  // namespace app
