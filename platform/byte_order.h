// Little-endian loads from and stores into byte buffers (and the big-endian load PNG needs), for every layer that reads or writes file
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

// PNG's numbers are big-endian: the first byte highest.
inline std::uint32_t LoadBE32(ByteSpan bytes, std::size_t at) {
  RequireBytes(bytes, at, 4);
  return (static_cast<std::uint32_t>(bytes[at]) << 24) | (static_cast<std::uint32_t>(bytes[at + 1]) << 16) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 8) | static_cast<std::uint32_t>(bytes[at + 3]);
}

// Four or eight bytes from `p` on, the first lowest, for loops over pixels whose bounds the caller has
// checked; spelled out, so that it is one load (and StoreLE64 one store) where that is the
// machine's order.
inline std::uint32_t LoadLE32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

inline std::uint64_t LoadLE64(const std::uint8_t* p) {
  return std::uint64_t(p[0]) | std::uint64_t(p[1]) << 8 | std::uint64_t(p[2]) << 16 | std::uint64_t(p[3]) << 24 |
         std::uint64_t(p[4]) << 32 | std::uint64_t(p[5]) << 40 | std::uint64_t(p[6]) << 48 | std::uint64_t(p[7]) << 56;
}

inline void StoreLE64(std::uint8_t* p, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void AppendLE16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void AppendLE32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace platform
