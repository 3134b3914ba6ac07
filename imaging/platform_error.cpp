#include "imaging/exception.h"
#include "platform/gdi/errors.h"

namespace imaging {

void RaiseLastGraphicsError() {
  const std::uint32_t code = gdi::GetLastError();
  std::string message = code == gdi::ERROR_SUCCESS ? std::string() : gdi::ErrorMessageText(code);
  if (message.empty()) message = text::kOutOfResources;
  throw EOutOfResources(message);
}

}  // namespace imaging
