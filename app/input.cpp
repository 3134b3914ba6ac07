/*
 * Asks for a folder name in a small frameless dialog, creates that folder under the chooser's
 * selected path and selects it in the chooser's tree. The paths it works on are the chooser's own
 * strings, reached through the references in place_. Success or cancel ends the dialog; an empty
 * name or a failed step leaves it open for another try.
 */
#include "app/input.h"

#include <QFile>
#include <exception>

#include "platform/fs/folder.h"
#include "desktop/ui/error_report.h"
#include "desktop/ui/qt_services.h"
#include "desktop/widgets/style.h"

namespace app {
namespace {

using widgets::SetHint;

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

// Red is the lowest byte of the value: 207 * 65536 + 162 * 256 + 3 = 13607427.
constexpr gdi::COLORREF kStripRef = 13607427;  // RGB(3,162,207)

widgets::FlatButton* Button(QWidget* parent, int top, const char* caption, const char* hint) {
  auto* button = new widgets::FlatButton(parent);
  button->Place(166, top, 57, 20);
  button->SetCaption(Text(caption));
  SetHint(button, Text(hint));
  // Reached by Tab but not by a click, so pressing a button with the mouse leaves the focus in the
  // name field.
  button->setFocusPolicy(Qt::TabFocus);
  return button;
}

}  // namespace

// place_ is a copy of the struct, but its members are still references, so the chooser must
// outlive the prompt.
Tinput_frm::Tinput_frm(const PromptPlace& place)
    : QDialog(&place.chooser, Qt::Dialog | Qt::FramelessWindowHint), place_(place) {
  setFixedSize(225, 71);
  // Set before the controls are made: CreateControls reads this palette for the name field's
  // background.
  setPalette(widgets::FacePalette());
  setFont(widgets::BaseFont());
  CreateControls();
}

void Tinput_frm::CreateControls() {
  auto drag = [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint at) {
    Run([&] { FlatPanel2MouseDown(button, shift, at.x(), at.y()); });
  };

  FlatPanel1 = new widgets::FlatPanel(this);
  FlatPanel1->Place(0, 0, 225, 71);
  FlatPanel1->setFont(widgets::SongFont(13));

  AHMLabel1 = new widgets::Label(FlatPanel1);
  AHMLabel1->Place(2, 16, 167, 17);
  AHMLabel1->SetCaption(Text("请输入要创建的文件夹名称："));

  const QColor strip = widgets::FromColorRef(kStripRef);
  for (widgets::FlatPanel** panel : {&FlatPanel2, &FlatPanel3}) {
    *panel = new widgets::FlatPanel(FlatPanel1);
    QPalette colours = (*panel)->palette();
    colours.setColor(QPalette::Window, strip);
    (*panel)->setPalette(colours);
    SetHint(*panel, Text("拖动窗口区！"));
    (*panel)->SetOnMouseDown(drag);
  }
  FlatPanel2->Place(0, 0, 225, 15);
  FlatPanel3->Place(0, 56, 225, 15);

  FlatButton1 = Button(FlatPanel1, 16, "确定", "确定文件夹的创建！");
  FlatButton1->SetOnClick([this] { Run([this] { FlatButton1Click(); }); });
  FlatButton2 = Button(FlatPanel1, 35, "取消", "取消文件夹创建！");
  FlatButton2->SetOnClick([this] { Run([this] { FlatButton2Click(); }); });

  filename_edt = new widgets::FlatEdit(FlatPanel1);
  filename_edt->setGeometry(2, 35, 159, 20);
  // The flat field takes the face colour, not the edit's usual white.
  filename_edt->SetExtraStyle(QStringLiteral("background: %1;").arg(palette().color(QPalette::Button).name()));
  connect(filename_edt, &QLineEdit::returnPressed, this, [this] { FlatButton1->Click(); });

  setTabOrder(FlatButton1, FlatButton2);
  setTabOrder(FlatButton2, filename_edt);
  filename_edt->setFocus();
}

void Tinput_frm::Run(const std::function<void()>& handler) {
  ui::RunReported(place_.services.error_report, this, handler);
}

void Tinput_frm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ui::CentreOnScreen(this);
}

// False sends FlatButton1Click down the same path as a failed creation. The chooser's change
// handler writes selected_path and restore_path but not new_folder_path, so the path to select
// survives a selection change during the rebuild.
bool Tinput_frm::SelectCreated() {
  try {
    place_.tree.Rebuild();
    place_.tree.SetDirectory(place_.new_folder_path);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void Tinput_frm::FlatButton1Click() {
  const QString name = filename_edt->text();
  ui::Services& services = place_.services;
  if (name.isEmpty()) {
    services.message.Show(this, Text("请输入要创建的文件夹名称！"));
    return;
  }
  // Copied because the next line overwrites selected_path, while the creation below still needs
  // the old value. The two parts are joined with nothing between them, so "/tmp/" and "new" give
  // "/tmp/new".
  const QString parent = place_.selected_path;
  place_.selected_path = parent + name;
  place_.new_folder_path = place_.selected_path;
  // Made inside the selected folder only: a name cannot climb out of it or follow a link away.
  const bool created =
      fs::CreateFolderIn(QFile::encodeName(parent).toStdString(), QFile::encodeName(name).toStdString()) == 0;
  if (created && SelectCreated()) {
    accept();
    return;
  }
  services.message.Show(this, Text("对不起，该文件夹已经存在，请重新建立！"));
  filename_edt->clear();
  place_.selected_path = place_.restore_path;
  place_.tree.Rebuild();
  place_.tree.SetDirectory(place_.restore_path);
}

void Tinput_frm::FlatButton2Click() { reject(); }

void Tinput_frm::FlatPanel2MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  place_.services.windows.StartMove(this);
}

}  // namespace app
