// Builds .ico bytes for the reader tests: entry bitmaps and the file around them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/byte_order.h"
#include "platform/gdi/types.h"

namespace imaging_test {

using Bytes = std::vector<std::uint8_t>;

// The device's colours of a 4-bit read without a palette, in table order.
inline constexpr std::array<gdi::COLORREF, 16> kDeviceColors = {
    gdi::RGB(0, 0, 0),       gdi::RGB(128, 0, 0),   gdi::RGB(0, 128, 0),   gdi::RGB(128, 128, 0),
    gdi::RGB(0, 0, 128),     gdi::RGB(128, 0, 128), gdi::RGB(0, 128, 128), gdi::RGB(128, 128, 128),
    gdi::RGB(192, 192, 192), gdi::RGB(255, 0, 0),   gdi::RGB(0, 255, 0),   gdi::RGB(255, 255, 0),
    gdi::RGB(0, 0, 255),     gdi::RGB(255, 0, 255), gdi::RGB(0, 255, 255), gdi::RGB(255, 255, 255)};

// The bitmap of one entry. Pixels are table indexes up to 8 bits, the stored 5-5-5 value at 16 bits,
// colours (COLORREF) above, with the alpha of 32-bit pixels in the top byte.
struct Dib {
  int width = 32;
  int height = 32;
  int bit_count = 4;
  std::function<std::uint32_t(int x, int y)> pixel = [](int, int) { return 0u; };
  std::function<bool(int x, int y)> transparent = [](int, int) { return false; };
  std::uint32_t colors_used = 0;  // 0: the full table
};

// Entry i of the table DibBytes writes for a bit count.
inline gdi::COLORREF TableColor(int bit_count, int i) {
  return bit_count == 1 ? (i == 0 ? gdi::RGB(0, 0, 0) : gdi::RGB(255, 255, 255)) : kDeviceColors[static_cast<std::size_t>(i % 16)];
}

// Packs rows bottom row first, first pixel in the high bits, each row padded to 4 bytes.
inline void AppendRows(Bytes& out, int width, int height, int bits, const std::function<std::uint32_t(int, int)>& value) {
  const int row_bytes = ((width * bits + 31) / 32) * 4;
  for (int y = height - 1; y >= 0; --y) {
    Bytes row(static_cast<std::size_t>(row_bytes));
    for (int x = 0; x < width; ++x) {
      const std::uint32_t v = value(x, y);
      if (bits < 8) {
        const int bit = x * bits;
        row[bit / 8] |= static_cast<std::uint8_t>(v << (8 - bits - bit % 8));
      } else if (bits == 8) {
        row[x] = static_cast<std::uint8_t>(v);
      } else if (bits == 16) {
        row[2 * static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(v);
        row[2 * static_cast<std::size_t>(x) + 1] = static_cast<std::uint8_t>(v >> 8);
      } else {
        const std::size_t at = static_cast<std::size_t>(x) * (bits / 8);
        row[at] = gdi::GetBValue(v);
        row[at + 1] = gdi::GetGValue(v);
        row[at + 2] = gdi::GetRValue(v);
        if (bits == 32) row[at + 3] = static_cast<std::uint8_t>(v >> 24);  // alpha
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
}

// Header (height doubled), colour table, colour rows, mask rows.
inline Bytes DibBytes(const Dib& dib) {
  using platform::AppendLE16;
  using platform::AppendLE32;
  Bytes out;
  AppendLE32(out, 40);
  AppendLE32(out, static_cast<std::uint32_t>(dib.width));
  AppendLE32(out, static_cast<std::uint32_t>(dib.height * 2));
  AppendLE16(out, 1);
  AppendLE16(out, static_cast<std::uint16_t>(dib.bit_count));
  for (int i = 0; i < 4; ++i) AppendLE32(out, 0);
  AppendLE32(out, dib.colors_used);
  AppendLE32(out, 0);
  const int full = dib.bit_count == 1 ? 2 : dib.bit_count == 4 ? 16 : dib.bit_count == 8 ? 256 : 0;
  const int entries = dib.colors_used != 0 ? static_cast<int>(dib.colors_used) : full;
  for (int i = 0; i < entries; ++i) {
    const gdi::COLORREF c = TableColor(dib.bit_count, i);
    out.insert(out.end(), {gdi::GetBValue(c), gdi::GetGValue(c), gdi::GetRValue(c), 0});
  }
  AppendRows(out, dib.width, dib.height, dib.bit_count, dib.pixel);
  AppendRows(out, dib.width, dib.height, 1, [&](int x, int y) { return dib.transparent(x, y) ? 1u : 0u; });
  return out;
}

struct Entry {
  std::uint8_t width = 32;
  std::uint8_t height = 32;
  std::uint16_t color_word = 16;
  Bytes data;
  std::optional<std::uint32_t> size;    // default: data.size()
  std::optional<std::uint32_t> offset;  // default: where the data is put
};

// A square entry, header and directory alike, every pixel of table index `index`.
inline Entry SolidEntry(int side, std::uint8_t index, std::uint16_t color_word = 16, int bit_count = 4) {
  Dib dib{.width = side, .height = side, .bit_count = bit_count, .pixel = [index](int, int) { return index; }};
  Entry entry;
  entry.width = entry.height = static_cast<std::uint8_t>(side);
  entry.color_word = color_word;
  entry.data = DibBytes(dib);
  return entry;
}

inline Bytes IcoBytes(const std::vector<Entry>& entries, std::uint16_t type = 1,
                      std::optional<std::uint16_t> count = std::nullopt) {
  using platform::AppendLE16;
  using platform::AppendLE32;
  Bytes out;
  AppendLE16(out, 0);
  AppendLE16(out, type);
  AppendLE16(out, count.value_or(static_cast<std::uint16_t>(entries.size())));
  std::uint32_t next = static_cast<std::uint32_t>(6 + 16 * entries.size());
  for (const Entry& e : entries) {
    out.insert(out.end(), {e.width, e.height});
    AppendLE16(out, e.color_word);
    AppendLE16(out, 1);
    AppendLE16(out, 0);
    AppendLE32(out, e.size.value_or(static_cast<std::uint32_t>(e.data.size())));
    AppendLE32(out, e.offset.value_or(next));
    next += static_cast<std::uint32_t>(e.data.size());
  }
  for (const Entry& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
  return out;
}

}  // namespace imaging_test
