// The new-folder prompt: asks for a name, makes the folder inside the chooser's selected folder
// and selects it there.
#pragma once

#include <QDialog>
#include <functional>

#include "desktop/widgets/controls.h"

namespace app {

class Topen_frm;

class Tinput_frm final : public QDialog {
 public:
  // A new prompt owned by `chooser`, with an empty name; exec() shows it modally.
  explicit Tinput_frm(Topen_frm& chooser);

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

  Topen_frm& chooser_;
};

}  // namespace app
