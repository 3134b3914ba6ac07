// Keeping a tool window off the desktop's taskbar. Taskbars differ on tool windows (tint2, for
// one, lists them), so the window also asks for no entry (_NET_WM_STATE_SKIP_TASKBAR on X11).
#pragma once

class QWidget;

namespace ui {

// Before `window` is shown the state is written on the window, for the window manager to read when
// it maps it; once shown it is asked of the window manager, which may already have read the state
// of a window made anew. Nothing off X11.
void AskForNoTaskbarEntry(QWidget* window);

// Before `window`, hidden, is shown again after the window manager restored it from minimised: the
// minimised start state Qt wrote when it was minimised is still on it, and the window manager would
// map it minimised again, out of sight with no entry to click. Nothing off X11.
void ForgetMinimised(QWidget* window);

}  // namespace ui
