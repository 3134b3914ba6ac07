// Builds .ico bytes for the reader tests: entry bitmaps and the file around them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/byte_order.h"
#include "platform/gdi/types.h"
#include "tests/support/file_layouts.h"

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

// Rows bottom row first; colours (COLORREF, alpha in the top byte) become the stored blue, green,
// red and alpha bytes, indexes and 16-bit values are stored as given.
inline void AppendRows(Bytes& out, int width, int height, int bits, const std::function<std::uint32_t(int, int)>& value) {
  test_layouts::AppendDibRows(out, width, height, bits, [&](int x, int y) -> std::uint32_t {
    const std::uint32_t v = value(x, y);
    if (bits < 24) return v;
    return std::uint32_t(gdi::GetBValue(v)) | std::uint32_t(gdi::GetGValue(v)) << 8 |
           std::uint32_t(gdi::GetRValue(v)) << 16 | (v & 0xFF000000u);
  });
}

// Header (height doubled), colour table, colour rows, mask rows.
inline Bytes DibBytes(const Dib& dib) {
  test_layouts::DibFields fields;
  fields.width = dib.width;
  fields.height = dib.height * 2;
  fields.bit_count = static_cast<std::uint16_t>(dib.bit_count);
  fields.colors_used = dib.colors_used;
  Bytes out = test_layouts::DibHeader(fields);
  const int full = dib.bit_count == 1 ? 2 : dib.bit_count == 4 ? 16 : dib.bit_count == 8 ? 256 : 0;
  const int entries = dib.colors_used != 0 ? static_cast<int>(dib.colors_used) : full;
  std::vector<std::uint32_t> table;
  for (int i = 0; i < entries; ++i) {
    const gdi::COLORREF c = TableColor(dib.bit_count, i);
    table.push_back(std::uint32_t(gdi::GetRValue(c)) << 16 | std::uint32_t(gdi::GetGValue(c)) << 8 | gdi::GetBValue(c));
  }
  test_layouts::AppendTable(out, table, false);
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
  std::vector<test_layouts::DirectoryEntry> stored;
  for (const Entry& e : entries) {
    test_layouts::DirectoryEntry& d = stored.emplace_back();
    d.width = e.width;
    d.height = e.height;
    d.colors = static_cast<std::uint8_t>(e.color_word);
    d.reserved = static_cast<std::uint8_t>(e.color_word >> 8);
    d.bit_count = 0;
    d.size = e.size;
    d.offset = e.offset;
    d.image = e.data;
  }
  return test_layouts::IcoFile(stored, {0, type, count});
}

}  // namespace imaging_test
