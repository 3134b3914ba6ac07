// The main window: the chrome around four stacked pages, the About page, the page navigation,
// dragging, hiding, the exit confirmation and the notification-area icon with its menu.
#pragma once

#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "imaging/icon.h"
#include "desktop/ui/services.h"
#include "desktop/widgets/controls.h"
#include "desktop/widgets/hint.h"
#include "desktop/widgets/image_control.h"
#include "desktop/widgets/shape.h"

class QAction;
class QMenu;

namespace app {

// The web page the About page links to ("http://" is put in front).
inline constexpr const char* kAuthorPage = "www.example.com";

class Tmain_frm final : public QWidget {
 public:
  // Creates every control of the window and its four pages, adds the notification-area icon and
  // runs FormCreate. The window stays hidden until it is shown.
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
  // The folder buttons of pages 3 and 4: a new folder chooser for the page's target field.
  void FlatButton6Click();
  void FlatButton10Click();
  // The conversion pages: pick files (appended behind those still waiting), start the run.
  void FlatButton5Click();
  void FlatButton4Click();
  void FlatButton9Click();
  void FlatButton8Click();
  // The extraction page: open a file and list its icons, show the next one, save the one shown.
  void FlatButton1Click();
  void FlatButton2Click();
  void FlatButton3Click();

  // Files from the desktop (arguments, a later start, a drop): a program, library or icon to take
  // icons from is opened on page 2; .ico files join page 3's queue and .bmp files page 4's (one
  // .ico alone is opened on page 2); the page of the first file is shown. While a dialog or a
  // conversion runs they wait for it to end.
  void TakeFiles(const QStringList& paths);
  // A later start of the program: the window shows itself, then takes the start's files.
  void Arrived(const QStringList& paths);

  // Fields shared by the pages.
  std::int32_t page_no = 0;
  std::int32_t icon_index = 0;
  std::int32_t icon_count = 0;
  std::int32_t gauge_step = 0;
  std::vector<std::unique_ptr<imaging::TIcon>> icons;
  std::int32_t chooser_target = 0;
  // The top of the chooser's folder tree: the root in the program, a scratch folder in tests.
  QString chooser_root = QStringLiteral("/");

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
  // The extraction page.
  widgets::Shape* Shape1;
  widgets::ImageControl* ico_img;
  widgets::Label* AHMLabel5;
  widgets::FlatEdit* edit1;
  widgets::Label* lab;
  widgets::Label* AHMLabel4;
  widgets::FlatButton* FlatButton1;
  widgets::FlatButton* FlatButton2;
  widgets::FlatButton* FlatButton3;
  std::unique_ptr<ui::OpenDialog> OpenDialog1;
  std::unique_ptr<ui::SaveDialog> SaveDialog1;
  // Page 3, ICO to BMP: the waiting files (names in the list, full paths in the queue).
  widgets::Label* AHMLabel6;
  widgets::Label* AHMLabel7;
  widgets::Label* AHMLabel8;
  widgets::FlatListBox* list_clb;
  widgets::FlatEdit* path_lab;  // the target folder's edit field, despite its name
  widgets::FlatButton* FlatButton6;
  widgets::FlatButton* FlatButton5;
  widgets::FlatButton* FlatButton4;
  widgets::ImageControl* Image2;  // hidden; holds the conversion template
  std::unique_ptr<ui::OpenDialog> OpenDialog2;
  std::deque<std::string> ico_queue;
  // Page 4, BMP to ICO.
  widgets::Label* AHMLabel9;
  widgets::Label* AHMLabel10;
  widgets::Label* AHMLabel11;
  widgets::FlatListBox* icolist_clb;  // the waiting bitmaps, not icons
  widgets::FlatEdit* path_edt;
  widgets::FlatButton* FlatButton10;
  widgets::FlatButton* FlatButton9;
  widgets::FlatButton* FlatButton8;
  widgets::ImageControl* Image3;  // hidden; the icon is written from its picture
  std::unique_ptr<ui::OpenDialog> openbmp;
  std::deque<std::string> bmp_queue;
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
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateControls();
  void CreateTrayIcon();
  // The conversion pages.
  struct Unconverted {
    std::string name;  // the file's name
    QString reason;    // why it gave nothing to write
  };
  struct ConversionPage {
    widgets::FlatListBox* list;
    std::deque<std::string>& queue;
    std::int32_t& picked;  // the files waiting after the page's latest pick
    widgets::FlatButton* start;
    widgets::FlatButton* open;
    widgets::FlatButton* folder;
    std::int32_t& unwritten;  // of those picked, the files that left without being written
  };
  void CreateIcoToBmpPage();
  void CreateBmpToIcoPage();
  ConversionPage IcoToBmpPage();
  ConversionPage BmpToIcoPage();
  void PickFiles(ui::OpenDialog& dialog, const ConversionPage& page);
  // Appends files behind those waiting on the page, as a pick in its dialog does.
  void QueueFiles(const QStringList& paths, const ConversionPage& page);
  void StartRun(const ConversionPage& page, const std::function<void()>& convert);
  void ConvertIcoToBmp();
  void ConvertBmpToIco();
  // True when nothing is at `target` yet, or the user agrees to replace the file there (or agreed
  // for the rest of the run). A file this run wrote from another input is asked about even after
  // 全部覆盖, which was said of the files there before; 全部跳过 keeps it too. `asked` tells whether
  // the user was asked.
  bool MayWrite(const ConversionPage& page, const std::string& target, bool& asked);
  // `target` was written from `input` in this run.
  void Wrote(const std::string& target, const std::string& input) { run_outputs_[target] = input; }
  // After each file: its entry leaves, the gauge moves; `complete` runs when none is left.
  void FileDone(const ConversionPage& page, const std::function<void()>& complete);
  void SetCompletionHint(const ConversionPage& page);
  // "完成转换!", followed by the names of the files page 4 skipped because they gave no icon.
  QString CompletionMessage() const;
  // The Delete key and the list's context menu take files out of the queue between runs.
  void CreateQueueEditing(ConversionPage (Tmain_frm::*page)());
  void RemoveQueued(const ConversionPage& page, bool all);
  std::int32_t ico_picked_ = 0;
  std::int32_t bmp_picked_ = 0;
  std::int32_t ico_unwritten_ = 0;
  std::int32_t bmp_unwritten_ = 0;
  std::vector<Unconverted> bmp_skipped_;  // the files of this run that gave nothing to write
  bool converting_ = false;
  // The run's answers for every further file already there, and what it wrote from which input.
  bool replace_all_ = false;
  bool skip_all_ = false;
  std::map<std::string, std::string> run_outputs_;
  void CreateThiefPage();
  // The extraction page's other save forms, made from the file opened last: the shown icon's
  // group as stored, and its largest image as a PNG picture with alpha.
  std::vector<std::uint8_t> StoredIconFile() const;
  std::vector<std::uint8_t> LargestImagePng() const;
  std::string thief_file_;  // the file opened last on the extraction page
  void OpenForIcons(const QString& path);
  // The hints of back and next for page n, each followed by what arrived on the pages it leads to.
  void SetNavigationHints(std::int32_t n);
  // Files from the desktop that went to page p (2 to 4) while another page was shown, until p is.
  std::int32_t arrived_[5] = {};
  void SetTabOrder();
  bool Busy() const;
  QStringList waiting_files_;
  bool retry_pending_ = false;
  // Every handler runs through the application's error report.
  void Run(const std::function<void()>& handler);

  ui::Services services_;
  std::function<void()> on_closed_;
  bool exit_confirmed_ = false;
  bool asking_exit_ = false;
  bool in_close_event_ = false;
};

}  // namespace app
