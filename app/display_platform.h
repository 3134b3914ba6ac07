// Which of Qt's display back-ends the program asks for before the application object exists.
#pragma once

#include <optional>
#include <string>

namespace app {

struct DisplayEnvironment {
  std::optional<std::string> qt_platform;   // QT_QPA_PLATFORM
  std::optional<std::string> session_type;  // XDG_SESSION_TYPE
  std::optional<std::string> wayland;       // WAYLAND_DISPLAY
  std::optional<std::string> x11;           // DISPLAY
};

DisplayEnvironment CurrentDisplayEnvironment();

// "xcb" on a Wayland session with XWayland there: frameless windows that stay on top and place
// themselves need X11. Nothing where the user chose a back-end or no X display is there (the
// program then runs on Wayland with what Wayland allows).
std::optional<std::string> PlatformToAsk(const DisplayEnvironment& environment);

}  // namespace app
