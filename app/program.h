// The start of the program after its application object: one running instance, the main window
// shown with the start's files, later starts handed to it, and the desktop's logging out.
#pragma once

#include <QStringList>
#include <memory>

#include "app/change.h"
#include "desktop/ui/services.h"
#include "desktop/ui/single_instance.h"

namespace app {

class Program {
 public:
  Program(ui::Services services, ui::SingleInstance& instance);

  // False when another instance runs and took `files`: this start ends. Otherwise the main window
  // is made, centred, shown and given `files`; a window that cannot be made is reported (false).
  bool Start(const QStringList& files);
  Tmain_frm* Window() const { return window_.get(); }
  bool HandedOver() const { return handed_over_; }
  // The windows go, and with them the notification-area icon.
  void End() { window_.reset(); }

 private:
  ui::Services services_;
  ui::SingleInstance& instance_;
  std::unique_ptr<Tmain_frm> window_;
  bool handed_over_ = false;
};

}  // namespace app
