// Keeping a tool window off the desktop's taskbar. Taskbars differ on tool windows (tint2, for
// one, lists them), so the window also asks for no entry (_NET_WM_STATE_SKIP_TASKBAR on X11).
#pragma once

class QWidget;

namespace ui {

// Before `window` is shown (it must not be on the screen yet); nothing off X11.
void AskForNoTaskbarEntry(QWidget* window);

}  // namespace ui
