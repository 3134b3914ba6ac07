// The device's last-error code and the message texts of the codes it sets.
#pragma once

#include <cstdint>
#include <string>

namespace gdi {

constexpr std::uint32_t ERROR_SUCCESS = 0;
constexpr std::uint32_t ERROR_INVALID_HANDLE = 6;
constexpr std::uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr std::uint32_t ERROR_BUSY = 170;
constexpr std::uint32_t ERROR_INVALID_ICON_HANDLE = 1414;
constexpr std::uint32_t ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr std::uint32_t ERROR_INVALID_PIXEL_FORMAT = 2000;
constexpr std::uint32_t ERROR_DC_NOT_FOUND = 1425;

std::uint32_t GetLastError();
void SetLastError(std::uint32_t code);

// The text of a code the device sets; empty for codes it does not know (and for 0).
std::string ErrorMessageText(std::uint32_t code);

}  // namespace gdi
