/*
 * Lets the user pick, create or delete a folder in a tree and writes the choice into the main
 * window's field for the page that asked. OpenFolderChooser shows this window and hides the main
 * one; the done and cancel handlers write the field, close the chooser and show the main window
 * again. Selection changes in the tree keep selected_path and restore_path current, and the
 * new-folder prompt works on those same strings.
 */
#include "app/open.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QDir>
#include <QFile>
#include <QMenu>

#include "app/artwork.h"
#include "app/change.h"
#include "app/input.h"
#include "platform/fs/folder.h"
#include "platform/fs/path.h"
#include "desktop/ui/error_report.h"
#include "desktop/ui/qt_services.h"
#include "desktop/widgets/style.h"

namespace app {
namespace {

using widgets::SetHint;
using widgets::TAHMExplorerTree;

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

// Changes one role in a copy of the widget's palette, so the other roles keep their colours.
void Colour(QWidget* widget, QPalette::ColorRole role, QColor colour) {
  QPalette palette = widget->palette();
  palette.setColor(role, colour);
  widget->setPalette(palette);
}

widgets::FlatPanel* Panel(QWidget* parent, int left, int top, int width, int height, QColor colour) {
  auto* panel = new widgets::FlatPanel(parent);
  panel->Place(left, top, width, height);
  Colour(panel, QPalette::Window, colour);
  return panel;
}

}  // namespace

// target_ is fixed here, so a later change of the owner's chooser_target does not redirect an open
// chooser. Qt::Window makes this a window of its own although the main window is its parent.
Topen_frm::Topen_frm(Tmain_frm& owner, ui::Services services, const QString& root)
    : QWidget(&owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      owner_(owner),
      services_(services),
      target_(owner.chooser_target) {
  setWindowTitle(Text("保存路径选择窗口"));
  setFixedSize(233, 188);
  setPalette(widgets::FacePalette());
  setFont(widgets::BaseFont());
  CreateControls(root);
}

void Topen_frm::CreateControls(const QString& root) {
  // Shared by the title strip, its label and the bottom strip. The label lies over the title strip
  // and needs the handler itself for a drag that starts on the text.
  auto drag = [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint at) {
    Run([&] { FlatPanel3MouseDown(button, shift, at.x(), at.y()); });
  };

  FlatPanel1 = Panel(this, 0, 0, 233, 169, Qt::white);

  AHMExplorerTree1 = new TAHMExplorerTree(FlatPanel1, root);
  AHMExplorerTree1->setGeometry(1, 24, 231, 144);
  SetHint(AHMExplorerTree1, Text("请选择或创建文件夹！"));
  AHMExplorerTree1->SetOnChange([this](const QString& node) { Run([&] { AHMExplorerTree1Change(node); }); });

  // Made after the tree and so stacked above it: the strip covers rows 0 to 24, the tree starts at
  // row 24, and the strip wins the shared row.
  FlatPanel2 = Panel(FlatPanel1, 0, 0, 233, 25, widgets::kPurple);
  FlatPanel3 = Panel(FlatPanel2, 0, 0, 233, 25, widgets::kPurple);
  SetHint(FlatPanel3, Text("移动窗口区！"));
  FlatPanel3->SetOnMouseDown(drag);

  Label1 = new widgets::Label(FlatPanel3);
  QFont title = widgets::SongFont(13);
  title.setBold(true);
  Label1->setFont(title);
  Label1->SetCaption(Text("保存路径选择窗口"));
  Label1->SetColor(Qt::white);
  const QFontMetrics metrics(title);
  // Measured with the bold font the label uses and from the caption already set, so both must come
  // before this line.
  Label1->Place(8, 8, metrics.horizontalAdvance(Label1->Caption()) + 1, metrics.height());
  Label1->SetOnMouseDown(drag);

  cancel_btn = new widgets::FlatSpeedButton(FlatPanel3);
  cancel_btn->Place(208, 0, 25, 25);
  cancel_btn->SetGlyph(LoadGlyph("exit.bmp"));
  Colour(cancel_btn, QPalette::Button, widgets::kPurple);
  SetHint(cancel_btn, Text("关闭！"));
  cancel_btn->SetOnClick([this] { Run([this] { cancel_btnClick(); }); });
  cancel_btn->SetFocusColor(Qt::white);

  FlatPanel4 = Panel(this, 0, 168, 233, 20, widgets::kPurple);
  SetHint(FlatPanel4, Text("移动窗口区！"));
  FlatPanel4->SetOnMouseDown(drag);

  FlatSpeedButton1 = new widgets::FlatButton(FlatPanel4);
  FlatSpeedButton1->Place(176, 0, 57, 20);
  FlatSpeedButton1->SetCaption(Text("完成"));
  FlatSpeedButton1->SetCaptionColor(Qt::white);
  FlatSpeedButton1->setFont(widgets::SongFont(13));
  Colour(FlatSpeedButton1, QPalette::Button, widgets::kPurple);
  SetHint(FlatSpeedButton1, Text("创建完成！"));
  FlatSpeedButton1->SetOnClick([this] { Run([this] { FlatSpeedButton1Click(); }); });
  FlatSpeedButton1->SetFocusColor(Qt::white);
  // From the keyboard: the tree, then done, then the close button.
  setTabOrder(AHMExplorerTree1, FlatSpeedButton1);
  setTabOrder(FlatSpeedButton1, cancel_btn);

  PopupMenu1 = new QMenu(this);
  N1 = PopupMenu1->addAction(Text("新建"));
  N2 = PopupMenu1->addAction(Text("删除"));
  connect(N1, &QAction::triggered, this, [this] { Run([this] { N1Click(); }); });
  connect(N2, &QAction::triggered, this, [this] { Run([this] { N2Click(); }); });
  // Without this policy Qt does not emit customContextMenuRequested, and the menu below would not
  // open.
  AHMExplorerTree1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(AHMExplorerTree1, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
    // A scroll area reports this position in its viewport's coordinates, so the viewport does the
    // mapping, not the tree widget.
    PopupMenu1->popup(AHMExplorerTree1->viewport()->mapToGlobal(at));
  });
}

void Topen_frm::Run(const std::function<void()>& handler) {
  ui::RunReported(services_.error_report, this, handler);
}

void Topen_frm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ui::CentreOnScreen(this);
}

void Topen_frm::keyPressEvent(QKeyEvent* event) {
  // Esc is the close button, as in a dialog.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    Run([this] { cancel_btnClick(); });
    return;
  }
  QWidget::keyPressEvent(event);
}

void Topen_frm::closeEvent(QCloseEvent* event) {
  // Close() has already run, for example while the message of cancel_btnClick is still up; a
  // second cancel would repeat the message and the write.
  if (closed_) {
    event->accept();
    return;
  }
  // Closed by the desktop: as the close button, so that the main window comes back.
  event->ignore();
  Run([this] { cancel_btnClick(); });
}

// Deletion is put off until control is back in the event loop, because the click handlers call
// this first and go on using the members. closed_ tells closeEvent that the chooser is finished.
void Topen_frm::Close() {
  closed_ = true;
  hide();
  deleteLater();
}

// 1 writes path_lab and 2 writes path_edt, the values set by the two folder buttons; with another
// value nothing is written.
void Topen_frm::WriteTarget(const QString& text) {
  if (target_ == 1) {
    owner_.path_lab->setText(text);
  } else if (target_ == 2) {
    owner_.path_edt->setText(text);
  }
}

// The tree is asked for its directory instead of using the node passed in. Both paths are equal
// after a change; the prompt then alters selected_path and returns to restore_path if it fails.
void Topen_frm::AHMExplorerTree1Change(const QString&) {
  selected_path = AHMExplorerTree1->Directory();
  restore_path = selected_path;
}

void Topen_frm::FlatSpeedButton1Click() {
  const QString directory = AHMExplorerTree1->Directory();
  // Nothing chosen is no folder: the default one, as on cancel.
  if (directory == TAHMExplorerTree::kNil) {
    cancel_btnClick();
    return;
  }
  WriteTarget(directory);
  Close();
  services_.windows.Show(&owner_);
}

// The folder is looked up before Close(), so an exception there leaves the chooser open. The main
// window comes back only after the message has been shown.
void Topen_frm::cancel_btnClick() {
  const QString folder = QString::fromStdString(fs::DefaultTargetFolder());
  Close();
  services_.message.Show(this, Text("你没有选择保存路径，文件将会保存在默认路径：“") + folder + Text("”中！"));
  WriteTarget(folder);
  services_.windows.Show(&owner_);
}

// The prompt gets references to this window's paths and tree, so its result is already in place
// when exec() returns and the return value is not needed.
void Topen_frm::N1Click() {
  if (AHMExplorerTree1->Directory() == TAHMExplorerTree::kNil) return;
  Tinput_frm prompt({*this, services_, *AHMExplorerTree1, selected_path, new_folder_path, restore_path});
  prompt.exec();
}

void Topen_frm::N2Click() {
  if (AHMExplorerTree1->Directory() == TAHMExplorerTree::kNil) return;
  if (services_.confirm.Ask(this, Text("确定删除"), Text("你确定要要删除该文件夹吗?")) != ui::Answer::Ok) return;
  // Read after the question has been answered, so it is the selection of that moment. The test
  // below cleans the path before comparing it with the root: "/tmp/x/" becomes "/tmp/x", while "/"
  // stays "/" and is refused when the root is "/".
  const QString directory = AHMExplorerTree1->Directory();
  // The tree's root stays: in the program it is "/".
  const bool removable = directory != TAHMExplorerTree::kNil &&
                         QDir::cleanPath(directory) != AHMExplorerTree1->Root();
  // Zero means the folder is gone, and the tree is rebuilt to match. A refused folder, another
  // result or a failed rebuild ends at the message below.
  if (removable && fs::RemoveEmptyFolder(QFile::encodeName(directory).toStdString()) == 0) {
    try {
      AHMExplorerTree1->Rebuild();
      return;
    } catch (const std::exception&) {
      // reported below, as a failed removal
    }
  }
  services_.message.Show(this, Text("删除出错,该目录非空！"));
}

void Topen_frm::FlatPanel3MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  services_.windows.StartMove(this);
}

// The caller sets chooser_target first: both the constructor and the field lookup here read it.
void OpenFolderChooser(Tmain_frm& owner, ui::Services services, const QString& root) {
  auto* chooser = new Topen_frm(owner, services, root);  // the owner's child: it goes with it at the latest
  // Where the page writes now: selected, its parents open (a folder outside the tree: nothing).
  const widgets::FlatEdit* field = owner.chooser_target == 1   ? owner.path_lab
                                   : owner.chooser_target == 2 ? owner.path_edt
                                                               : nullptr;
  // Done before the window is shown and after the change handler is connected, so a change the
  // tree reports here reaches selected_path.
  if (field != nullptr && !field->text().isEmpty()) chooser->AHMExplorerTree1->SetDirectory(field->text());
  services.windows.Show(chooser);
  services.windows.Hide(&owner);
}

}  // namespace app
