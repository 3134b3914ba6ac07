// The folder chooser: picks the target folder of a conversion page from a folder tree, and creates
// and deletes folders on the way.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "desktop/ui/services.h"
#include "desktop/widgets/controls.h"
#include "desktop/widgets/explorer_tree.h"

class QAction;
class QMenu;

namespace app {

class Tmain_frm;

class Topen_frm final : public QWidget {
 public:
  // A new chooser owned by `owner`, whose `chooser_target` now says which field done and cancel
  // write; later openings from the other page do not change that.
  // `root` is the top of the tree. The chooser stays hidden until it is shown.
  Topen_frm(Tmain_frm& owner, ui::Services services, const QString& root);

  void AHMExplorerTree1Change(const QString& node);
  void FlatSpeedButton1Click();
  void cancel_btnClick();
  void N1Click();
  void N2Click();
  void FlatPanel3MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

  // The remembered paths; the new-folder prompt works on them too.
  QString selected_path;
  QString new_folder_path;
  QString restore_path;

  widgets::FlatPanel* FlatPanel1;
  widgets::TAHMExplorerTree* AHMExplorerTree1;
  widgets::FlatPanel* FlatPanel2;
  widgets::FlatPanel* FlatPanel3;
  widgets::Label* Label1;
  widgets::FlatSpeedButton* cancel_btn;
  widgets::FlatPanel* FlatPanel4;
  widgets::FlatButton* FlatSpeedButton1;  // a FlatButton, despite its name: 完成
  QMenu* PopupMenu1;
  QAction* N1;
  QAction* N2;

  // Every handler runs through the application's error report.
  void Run(const std::function<void()>& handler);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CreateControls(const QString& root);
  void WriteTarget(const QString& text);
  // Hides the chooser for good; it is released once its handler has run.
  void Close();

  Tmain_frm& owner_;
  ui::Services services_;
  std::int32_t target_;  // the owner's chooser_target when this chooser was opened
  bool closed_ = false;
};

// Opens a new chooser for the owner's `chooser_target` and hides the owner.
void OpenFolderChooser(Tmain_frm& owner, ui::Services services, const QString& root);

}  // namespace app
