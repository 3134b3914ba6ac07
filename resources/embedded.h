// The program's own files (artwork, stored form data), built into the program.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace resources {

// The bytes of the file of that name in resources/, or nothing when there is no such file.
std::optional<std::span<const std::uint8_t>> Find(std::string_view name);

}  // namespace resources
