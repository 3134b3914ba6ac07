// Little-endian fields of buffers whose length the caller has already checked.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

namespace extract::detail {

using ByteSpan = std::span<const std::uint8_t>;

// True when [offset, offset + length) lies inside a buffer of `size` bytes, without overflow.
constexpr bool Fits(std::uint64_t size, std::uint64_t offset, std::uint64_t length) {
  return offset <= size && length <= size - offset;
}

inline std::uint16_t U16(ByteSpan b, std::size_t at) {
  assert(Fits(b.size(), at, 2));
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

inline std::uint32_t U32(ByteSpan b, std::size_t at) {
  assert(Fits(b.size(), at, 4));
  return std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8) | (std::uint32_t(b[at + 2]) << 16) |
         (std::uint32_t(b[at + 3]) << 24);
}

inline std::int32_t I32(ByteSpan b, std::size_t at) { return static_cast<std::int32_t>(U32(b, at)); }

}  // namespace extract::detail
