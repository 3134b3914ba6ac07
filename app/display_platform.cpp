/*
 * Takes the display variables from the process environment and works out from them alone whether
 * Qt has to be told which back-end to load.
 */
#include "app/display_platform.h"

#include <cstdlib>

namespace app {
namespace {

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// An empty value counts as unset, so an empty QT_QPA_PLATFORM does not block the choice.
bool Set(const std::optional<std::string>& value) { return value && !value->empty(); }

}  // namespace

DisplayEnvironment CurrentDisplayEnvironment() {
  return {Variable("QT_QPA_PLATFORM"), Variable("XDG_SESSION_TYPE"), Variable("WAYLAND_DISPLAY"),
          Variable("DISPLAY")};
}

std::optional<std::string> PlatformToAsk(const DisplayEnvironment& environment) {
  if (Set(environment.qt_platform)) return std::nullopt;
  const bool wayland = Set(environment.wayland) || environment.session_type == "wayland";
  if (!wayland || !Set(environment.x11)) return std::nullopt;
  return "xcb";
}

}  // namespace app
