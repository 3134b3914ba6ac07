/*
 * The constructor notes the window and its focused control in guarded pointers, which the
 * destructor checks before restoring either.
 */
#include "desktop/ui/focus_return.h"

namespace ui {

FocusReturn::FocusReturn(QWidget* owner) {
  if (owner == nullptr) return;
  window_ = owner->window();
  control_ = window_->focusWidget();
}

FocusReturn::~FocusReturn() {
  if (window_ == nullptr || !window_->isVisible()) return;
  // A control since moved to another window is skipped.
  if (control_ != nullptr && control_->window() == window_) control_->setFocus(Qt::ActiveWindowFocusReason);
  window_->activateWindow();
}

}  // namespace ui
