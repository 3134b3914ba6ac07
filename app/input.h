// The new-folder prompt: asks for a name, makes the folder inside the chooser's selected folder
// and selects it there.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "desktop/ui/services.h"
#include "desktop/widgets/controls.h"
#include "desktop/widgets/explorer_tree.h"

namespace app {

// What the prompt works on, all of it the folder chooser's: the chooser itself (the prompt's
// parent), its services, its folder tree and its remembered paths.
struct PromptPlace {
  QWidget& chooser;
  ui::Services& services;
  widgets::TAHMExplorerTree& tree;
  QString& selected_path;
  QString& new_folder_path;
  const QString& restore_path;
};

class Tinput_frm final : public QDialog {
 public:
  // A new prompt owned by the chooser, with an empty name; exec() shows it modally.
  explicit Tinput_frm(const PromptPlace& place);

  void FlatButton1Click();
  void FlatButton2Click();
  void FlatPanel2MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

  widgets::FlatPanel* FlatPanel1;
  widgets::Label* AHMLabel1;
  widgets::FlatPanel* FlatPanel2;
  widgets::FlatPanel* FlatPanel3;
  widgets::FlatButton* FlatButton1;
  widgets::FlatButton* FlatButton2;
  widgets::FlatEdit* filename_edt;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CreateControls();
  // Every handler runs through the application's error report.
  void Run(const std::function<void()>& handler);
  // Steps taken after the folder was made; false when one of them failed.
  bool SelectCreated();

  PromptPlace place_;
};

}  // namespace app
