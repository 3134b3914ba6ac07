// Keyboard focus after a modal dialog: window managers leave it with the dialog that is gone (a
// frameless tool window is not given it back), so Tab and Space reach nothing until a click.
#pragma once

#include <QPointer>
#include <QWidget>

namespace ui {

// Made before a dialog of `owner` opens; when it goes, the window that opened the dialog is active
// again with the focus on the control that had it.
class FocusReturn {
 public:
  explicit FocusReturn(QWidget* owner);
  ~FocusReturn();
  FocusReturn(const FocusReturn&) = delete;
  FocusReturn& operator=(const FocusReturn&) = delete;

 private:
  QPointer<QWidget> window_;
  QPointer<QWidget> control_;
};

}  // namespace ui
