/*
 * Keeps the last-error code and maps the known codes to message texts; a code stays until the next
 * SetLastError on the same thread, as reading it does not reset it.
 */
#include "platform/gdi/errors.h"

namespace gdi {
namespace {
// Each thread has its own copy, starting at ERROR_SUCCESS, so a code set on one is not seen on
// another.
thread_local std::uint32_t last_error = ERROR_SUCCESS;
}

std::uint32_t GetLastError() { return last_error; }
void SetLastError(std::uint32_t code) { last_error = code; }

std::string ErrorMessageText(std::uint32_t code) {
  switch (code) {
    case ERROR_INVALID_HANDLE: return "The handle is invalid.";
    case ERROR_NOT_ENOUGH_MEMORY: return "Not enough memory resources are available to process this command.";
    case ERROR_INVALID_PARAMETER: return "The parameter is incorrect.";
    case ERROR_BUSY: return "The requested resource is in use.";
    case ERROR_INVALID_ICON_HANDLE: return "Invalid icon handle.";
    case ERROR_RESOURCE_TYPE_NOT_FOUND: return "The specified resource type cannot be found in the image file.";
    case ERROR_INVALID_PIXEL_FORMAT: return "The pixel format is invalid.";
    case ERROR_DC_NOT_FOUND: return "Invalid device context (DC) handle.";
    default: return {};
  }
}

}  // namespace gdi
