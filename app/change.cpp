/*
 * Builds the frameless main window in code and moves it between four pages, group boxes stacked in
 * one rectangle of which one is shown at a time. The constructor makes the controls, the tab order
 * and the notification-area icon, then FormCreate sets up the first page. Clicks reach their
 * handlers through Run; the navigation handlers change page_no and pass it to ShowPage, which
 * takes button states and hints from one table. The exit button, the menu's exit entry and a close
 * asked for by the desktop meet in cancel_btnClick, whose answer closeEvent reads from
 * exit_confirmed_.
 */
#include "app/change.h"

#include <QCloseEvent>
#include <QIcon>
#include <QMenu>
#include <QPixmap>

#include "app/artwork.h"
#include "desktop/ui/error_report.h"
#include "desktop/widgets/graphic_image.h"
#include "desktop/widgets/style.h"

namespace app {

namespace {

using widgets::SetHint;

// Each row: back enabled, back hint, next enabled, next hint; each hint names the page it leads to.
struct PageState {
  bool back_enabled;
  const char* back_hint;
  bool next_enabled;
  const char* next_hint;
};
// Page n uses row n - 1: ShowPage(3) reads row 2, which enables both buttons. The first row
// disables back and the last disables next, so their hints there are empty.
constexpr PageState kPageStates[4] = {
    {false, "", true, "ICO窃取Tarvix！"},
    {true, "关于Korvel软件！", true, "ICO转换Tarvix(ico to bmp)！"},
    {true, "ICO窃取Tarvix!", true, "ICO转换Tarvix(bmp to ico)!"},
    {true, "ICO转换Tarvix(ico to bmp)!", false, ""},
};

constexpr const char* kAboutText =
    "   大家好啊！很高兴通过本软件和你\r\n"
    "相识......\r\n"
    "   ICOTarvixv2.0是一款ICO图标的处理工\r\n"
    "具，它包含图标的提取和位图与图标\r\n"
    "批量互转功能。希望你在使用之后，多\r\n"
    "提意见，本人会积极采纳，并努力做好\r\n"
    "下一版本的制作！谢谢！\r\n"
    "                     作者：Korvel";

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

widgets::FlatSpeedButton* SpeedButton(QWidget* parent, int left, const char* glyph, const char* hint) {
  auto* button = new widgets::FlatSpeedButton(parent);
  button->Place(left, 6, 25, 25);
  button->SetGlyph(LoadGlyph(glyph));
  SetHint(button, Text(hint));
  return button;
}

// Every page gets the same rectangle, so exactly one may be visible; ShowPage and FormCreate see
// to that.
widgets::FlatGroupBox* Page(QWidget* parent, const char* caption, QColor caption_color, bool transparent) {
  auto* page = new widgets::FlatGroupBox(parent);
  page->Place(4, 32, 221, 137);
  page->SetCaption(Text(caption));
  page->SetCaptionFont(widgets::SongFont(13));
  page->SetCaptionColor(caption_color);
  page->SetTransparent(transparent);
  return page;
}

}  // namespace

// The order of the calls matters: the tab order needs the controls of all pages, the tray icon
// needs PopupMenu1, and FormCreate hides pages that must exist by then. Without a hint_timer,
// FlatHint makes its own default.
Tmain_frm::Tmain_frm(ui::Services services, std::unique_ptr<widgets::HintTimer> hint_timer)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool), services_(services) {
  setWindowTitle(ui::ApplicationTitle());
  setFixedSize(229, 189);
  setPalette(widgets::FacePalette());  // the fixed text colours need the light one on any desktop
  setAcceptDrops(true);
  setFont(widgets::BaseFont());
  FlatHint1 = hint_timer ? std::make_unique<widgets::FlatHint>(std::move(hint_timer))
                         : std::make_unique<widgets::FlatHint>();
  CreateControls();
  SetTabOrder();
  CreateTrayIcon();
  FormCreate();
}

// The icon was given PopupMenu1, a child of this window. Children are deleted later, in QWidget's
// destructor, so the icon goes before its menu.
Tmain_frm::~Tmain_frm() {
  CoolTrayIcon1.reset();  // the icon leaves the notification area with the window
}

void Tmain_frm::CreateControls() {
  FlatPanel1 = new widgets::FlatPanel(this);
  FlatPanel1->Place(0, 0, 229, 189);
  FlatPanel1->SetColors(widgets::kAccent, widgets::kAccent);
  // One handler shared by the panel, the logo and two labels, so that the window, which has no
  // title bar, can be dragged by any of them.
  auto drag = [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint at) {
    Run([&] { Image1MouseDown(button, shift, at.x(), at.y()); });
  };
  FlatPanel1->SetOnMouseDown(drag);

  Image1 = new widgets::ImageControl(FlatPanel1);
  Image1->Place(0, 0, 33, 33);
  {
    const std::unique_ptr<imaging::TIcon> logo = LoadIcon("logo.ico");
    Image1->Picture().AssignGraphic(logo.get());
    setWindowIcon(QIcon(QPixmap::fromImage(widgets::RenderWithAlpha(*logo))));
  }
  Image1->SetOnMouseDown(drag);

  AHMLabel1 = new widgets::Label(FlatPanel1);
  AHMLabel1->Place(32, 2, 97, 31);
  AHMLabel1->SetCaption(Text("Korvel软件\r\n之ICOTarvixv2.0！"));
  AHMLabel1->SetColor(widgets::kBlue);
  AHMLabel1->setFont(widgets::SongFont(13));
  AHMLabel1->SetOnMouseDown(drag);

  back_btn = SpeedButton(FlatPanel1, 128, "arrow_left.bmp", "");
  // FormCreate does not call ShowPage, so the buttons get the state of page 1 here: back disabled,
  // and next with the hint of the table's first row. Keep the two in step.
  back_btn->setEnabled(false);
  back_btn->SetOnClick([this] { Run([this] { back_btnClick(); }); });
  min_btn = SpeedButton(FlatPanel1, 152, "arrow_down.bmp", "隐藏！");
  min_btn->SetOnClick([this] { Run([this] { min_btnClick(); }); });
  next_btn = SpeedButton(FlatPanel1, 176, "arrow_right.bmp", "ICO窃取Tarvix！");
  next_btn->SetOnClick([this] { Run([this] { next_btnClick(); }); });
  cancel_btn = SpeedButton(FlatPanel1, 200, "exit.bmp", "退出！");
  cancel_btn->SetOnClick([this] { Run([this] { cancel_btnClick(); }); });

  // Read from the palette the constructor has already set, so it follows FacePalette and not the
  // desktop's theme.
  const QColor window_text = palette().color(QPalette::WindowText);
  about_grp = Page(FlatPanel1, "关于Korvel软件", Qt::black, true);
  thief_grp = Page(FlatPanel1, "ICO窃取Tarvix", window_text, true);
  change_grp = Page(FlatPanel1, "ICO转换Tarvix(ICO TO BMP)", window_text, false);
  change1_grp = Page(FlatPanel1, "ICO转换Tarvix(BMP TO ICO)", window_text, false);

  FlatGauge1 = new widgets::FlatGauge(FlatPanel1);
  FlatGauge1->Place(4, 170, 109, 17);
  // The conversion pages divide 500 by the number of waiting files to get the step. Three files
  // give 166 each and end at 498, so completion sets 500 itself.
  FlatGauge1->SetRange(0, 500);
  FlatGauge1->SetProgress(0);
  FlatGauge1->SetBorderColor(widgets::kAccent);

  AHMLabel3 = new widgets::Label(FlatPanel1);
  AHMLabel3->Place(118, 168, 110, 17);
  AHMLabel3->SetCaption(Text("Korvel软件 2002-4-23"));
  AHMLabel3->SetOnMouseDown(drag);

  AHMLabel2 = new widgets::Label(about_grp);
  AHMLabel2->Place(8, 16, 209, 97);
  AHMLabel2->SetCaption(Text(kAboutText));
  AHMLabel2->SetColor(Qt::black);
  AHMLabel2->setFont(widgets::SongFont(12));

  AHMCommandLabel1 = new widgets::LinkLabel(about_grp);
  AHMCommandLabel1->Place(104, 120, 108, 12);
  AHMCommandLabel1->SetCaption(Text("作者主页：Dunmere"));
  AHMCommandLabel1->setFont(widgets::SongFont(12));
  AHMCommandLabel1->SetUnderline(false);
  AHMCommandLabel1->SetColors(widgets::kRed, widgets::kRed, widgets::kRed);
  AHMCommandLabel1->SetCaptionValue(Text(kAuthorPage));
  SetHint(AHMCommandLabel1, Text("欢迎访问Korvel的主页——Dunmere！"));
  AHMCommandLabel1->SetOnOpen([this](const QString& address) { Run([&] { services_.web.Open(address); }); });

  CreateThiefPage();
  CreateIcoToBmpPage();
  CreateBmpToIcoPage();
  // These buttons are made by the two page functions just called; wiring them any earlier would
  // use pointers not yet set.
  FlatButton6->SetOnClick([this] { Run([this] { FlatButton6Click(); }); });
  FlatButton10->SetOnClick([this] { Run([this] { FlatButton10Click(); }); });

  PopupMenu1 = new QMenu(this);
  N1 = PopupMenu1->addAction(Text("窗口还原"));
  N2 = PopupMenu1->addSeparator();
  N5 = PopupMenu1->addAction(Text("关于Tarvix"));
  N4 = PopupMenu1->addSeparator();
  N3 = PopupMenu1->addAction(Text("退出Tarvix"));
  connect(N1, &QAction::triggered, this, [this] { Run([this] { N1Click(); }); });
  connect(N5, &QAction::triggered, this, [this] { Run([this] { N5Click(); }); });
  connect(N3, &QAction::triggered, this, [this] { Run([this] { N3Click(); }); });
}

void Tmain_frm::SetTabOrder() {
  // The chrome, then each page's controls in reading order; hidden and disabled ones are passed by.
  QWidget* const order[] = {back_btn, min_btn, next_btn, cancel_btn, AHMCommandLabel1,
                                  FlatButton1, FlatButton2, FlatButton3, edit1,
                                  list_clb, path_lab, FlatButton6, FlatButton5, FlatButton4,
                                  icolist_clb, path_edt, FlatButton10, FlatButton9, FlatButton8};
  // Links neighbours in pairs, so the loop stops one short of the end: 19 controls give 18 links.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
    setTabOrder(order[i], order[i + 1]);
  }
}

void Tmain_frm::CreateTrayIcon() {
  // No tip text, no handler for clicks: only the right button's menu acts.
  CoolTrayIcon1 = services_.tray.Create();
  const std::unique_ptr<imaging::TIcon> icon = LoadIcon("tray.ico");
  CoolTrayIcon1->SetIcon(QIcon(QPixmap::fromImage(widgets::RenderWithAlpha(*icon))));
  CoolTrayIcon1->SetToolTip(QString());
  CoolTrayIcon1->SetContextMenu(PopupMenu1);
  CoolTrayIcon1->SetVisible(true);
}

void Tmain_frm::Run(const std::function<void()>& handler) {
  ui::RunReported(services_.error_report, this, handler);
}

void Tmain_frm::FormCreate() {
  page_no = 1;
  about_grp->show();
  thief_grp->hide();
  change_grp->hide();
  change1_grp->hide();
  FlatGauge1->hide();
  // The window flags already keep the window off the taskbar.
}

void Tmain_frm::ShowPage(std::int32_t n) {
  if (n < 1 || n > 4) return;
  const PageState& state = kPageStates[n - 1];
  back_btn->setEnabled(state.back_enabled);
  next_btn->setEnabled(state.next_enabled);
  // Showing a page counts as seeing its new files, so its count no longer appears in the hints of
  // other pages. The array is indexed by page number itself, leaving slot 0 unused.
  arrived_[n] = 0;
  SetNavigationHints(n);
  widgets::FlatGroupBox* const pages[4] = {about_grp, thief_grp, change_grp, change1_grp};
  for (int i = 0; i < 4; ++i) pages[i]->setVisible(i == n - 1);
  // Only the conversion pages, 3 and 4, use the gauge; it starts empty each time one of them is
  // shown.
  if (n <= 2) {
    FlatGauge1->hide();
  } else {
    FlatGauge1->SetProgress(0);
    FlatGauge1->show();
  }
}

// Starts from the table's hints and adds a line for each other page with new files, to back for
// lower pages and to next for higher ones. On page 2 with arrived_[4] at 3, next also gives page
// 4's caption and the number 3. Page 2's line carries no number, and page 1 is never mentioned.
void Tmain_frm::SetNavigationHints(std::int32_t n) {
  if (n < 1 || n > 4) return;
  QString back = Text(kPageStates[n - 1].back_hint);
  QString next = Text(kPageStates[n - 1].next_hint);
  for (std::int32_t page = 2; page <= 4; ++page) {
    if (arrived_[page] == 0 || page == n) continue;
    QString& hint = page < n ? back : next;
    hint += page == 2 ? Text("\nICO窃取Tarvix：已打开新文件！")
                      : Text("\n") + (page == 3 ? change_grp : change1_grp)->Caption() + Text("：新加入") +
                            QString::number(arrived_[page]) + Text("个文件！");
  }
  SetHint(back_btn, back);
  SetHint(next_btn, next);
}

// ShowPage ignores a number outside 1 to 4 but does not put page_no back; the button being
// disabled on page 4 keeps clicks in range.
void Tmain_frm::next_btnClick() {
  page_no += 1;
  ShowPage(page_no);
}

void Tmain_frm::back_btnClick() {
  page_no -= 1;
  ShowPage(page_no);
}

void Tmain_frm::min_btnClick() {
  // Hidden only where the notification area's icon brings it back; else it waits in the taskbar.
  if (CoolTrayIcon1 != nullptr && CoolTrayIcon1->InNotificationArea()) {
    services_.windows.Hide(this);
  } else {
    services_.windows.Minimise(this);
  }
}

void Tmain_frm::cancel_btnClick() {
  // One question at a time: the desktop may ask to close while it is open.
  if (asking_exit_) return;
  asking_exit_ = true;
  const ui::Answer answer = [&] {
    try {
      return services_.confirm.Ask(this, Text("确定退出"), Text("你确定要退出ICOTarvix吗?"));
    } catch (...) {
      // Without this reset, a failed question would make every later exit request return at once.
      asking_exit_ = false;
      throw;
    }
  }();
  asking_exit_ = false;
  if (answer == ui::Answer::Ok) {
    exit_confirmed_ = true;
    // Here close() enters closeEvent again, which finds exit_confirmed_ set and does not ask a
    // second time.
    if (!in_close_event_) close();  // inside a close the desktop asked for, that close goes on
  }
}

void Tmain_frm::Image1MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  services_.windows.StartMove(this);
}

void Tmain_frm::N1Click() { services_.windows.Show(this); }

void Tmain_frm::N5Click() {
  services_.windows.Show(this);
  // ShowPage does not store the page, so page_no is set here too; otherwise the next arrow click
  // would count from the page left behind.
  page_no = 1;
  ShowPage(1);
}

void Tmain_frm::N3Click() { cancel_btn->Click(); }

void Tmain_frm::closeEvent(QCloseEvent* event) {
  // A close asked for by the desktop (Alt+F4, the window manager, logging out) is the exit
  // button's: it closes only when the question is answered with OK.
  if (!exit_confirmed_) {
    in_close_event_ = true;
    Run([this] { cancel_btnClick(); });
    in_close_event_ = false;
  }
  // Also reached when the question was already open from the exit button: cancel_btnClick returned
  // at once, so this close is refused, and an OK given later calls close() itself.
  if (!exit_confirmed_) {
    event->ignore();
    return;
  }
  event->accept();
  // The application does not quit when its last window closes, so this handler is what tells the
  // program of the exit.
  if (on_closed_) on_closed_();
}

}  // namespace app
