// The DIB header in every size the readers take (the 12-byte core header, the 40-byte information
// header and its 52-, 56-, 108- and 124-byte successors), with the colour masks and the colour
// table that follow it: where each part lies, before a pixel is read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/byte_order.h"

namespace formats {

using platform::ByteSpan;

constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
// The largest header, its masks and a full table: all a reader needs before the pixels.
constexpr std::size_t kDibHeadLimit = 124 + 12 + 256 * 4;

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiJpeg = 4;
constexpr std::uint32_t kBiPng = 5;

// An image of an icon keeps its AND mask below its colour rows, and its height counts both.
enum class DibUse { kIconImage, kPicture };

struct DibHeader {
  std::uint32_t header_size = 0;
  bool core = false;  // 16-bit sides, 3-byte table entries, no compression
  std::int32_t stored_width = 0;   // as stored (a core header's 16 bits widened)
  std::int32_t stored_height = 0;  // as stored: negative for rows top first, doubled for an icon image
  int width = 0;   // once checked by ParseDibHeader
  int height = 0;  // of the colour image, always positive
  bool top_down = false;
  std::uint16_t planes = 0;
  int bit_count = 0;
  std::uint32_t compression = kBiRgb;
  std::uint32_t image_size = 0;  // as stored; the length of compressed data
  std::int32_t x_pels_per_meter = 0;
  std::int32_t y_pels_per_meter = 0;
  std::uint32_t colors_used = 0;  // as stored
  std::uint32_t colors_important = 0;
  // Red, green, blue and alpha of 16- and 32-bit pixels: the stored bit fields, or the defaults
  // (5-5-5 at 16 bits, 8-8-8-8 at 32). A 32-bit pixel whose fields leave the top byte free keeps
  // alpha there.
  std::array<std::uint32_t, 4> masks{};
  bool bitfields = false;  // the masks are stored
  std::size_t table_at = 0;  // from the header's start: after the header and stored masks
  std::uint32_t table_entries = 0;  // stored; of 3 bytes in a core header, else 4 (0 above 8 bits)
  std::size_t table_entry_size = 4;
  // Every index a pixel can hold: 2^bit_count up to 8 bits, 0 above.
  std::uint32_t IndexCount() const { return bit_count <= 8 ? 1u << bit_count : 0; }
  // Where the pixels start when they follow the table directly.
  std::size_t PixelsAt() const { return table_at + std::size_t(table_entries) * table_entry_size; }
  bool RunLength() const { return compression == kBiRle8 || compression == kBiRle4; }
};

// The bits a pixel of a DIB may have.
constexpr bool IsDibBitCount(int bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// Bytes of a stored row: padded to 4 bytes.
constexpr std::uint64_t DibStride(std::uint64_t width, int bit_count) { return (width * std::uint64_t(bit_count) + 31) / 32 * 4; }

// The stored fields of the header at the start of `head` (a 12-byte core header, or the 40 fields
// every longer header starts with), nothing checked but that the header's size is one of the
// known ones and those fields are in `head` (a longer header's later fields need not be). For
// readers with rules of their own.
std::optional<DibHeader> LoadDibFields(ByteSpan head);

// The header at the start of `head`, with its masks and table, which must all be in `head`.
// Refused with its cause for a header size, side, bit count, compression or table that no DIB of
// `use` has; the planes of an icon image are not looked at (icon writers have long left them 0).
// Limits on the sides are the caller's.
std::optional<DibHeader> ParseDibHeader(ByteSpan head, DibUse use);

}  // namespace formats
