// Little-endian loads from and stores into byte buffers, for every layer that reads or writes file
// structures; file data is never cast to structs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace platform {

using ByteSpan = std::span<const std::uint8_t>;

// True when [offset, offset + length) lies inside a buffer of `size` bytes, without overflow.
constexpr bool Fits(std::uint64_t size, std::uint64_t offset, std::uint64_t length) {
  return offset <= size && length <= size - offset;
}

// The caller has checked the bounds; the check here only keeps a mistake from reading past them.
inline void RequireBytes(ByteSpan bytes, std::size_t at, std::size_t count) {
  if (!Fits(bytes.size(), at, count)) throw std::out_of_range("byte buffer read past its end");
}

inline std::uint16_t LoadLE16(ByteSpan bytes, std::size_t at) {
  RequireBytes(bytes, at, 2);
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

inline std::uint32_t LoadLE32(ByteSpan bytes, std::size_t at) {
  RequireBytes(bytes, at, 4);
  return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

inline std::int32_t LoadLEI32(ByteSpan bytes, std::size_t at) { return static_cast<std::int32_t>(LoadLE32(bytes, at)); }

inline void AppendLE16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void AppendLE32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace platform
