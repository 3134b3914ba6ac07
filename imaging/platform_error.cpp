/*
 * Turns system error codes into exceptions; RaiseLastGraphicsError throws its own, while
 * Win32Error returns one for the caller to throw.
 */
#include "imaging/exception.h"

#include <string>

#include "platform/gdi/errors.h"

namespace imaging {

void RaiseLastGraphicsError() {
  // Read before anything else, since later system calls may overwrite the code.
  const std::uint32_t code = gdi::GetLastError();
  std::string message = code == gdi::ERROR_SUCCESS ? std::string() : gdi::ErrorMessageText(code);
  if (message.empty()) message = text::kOutOfResources;
  throw EOutOfResources(message);
}

EWin32Error Win32Error(std::uint32_t code) {
  return EWin32Error("Win32 Error.  Code: " + std::to_string(code) + ".\n" + gdi::ErrorMessageText(code), code);
}

}  // namespace imaging
