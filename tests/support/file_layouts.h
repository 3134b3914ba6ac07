// The one writer of the byte layouts every suite builds its files from: DIB rows and headers,
// icon directories of .ico files and group resources, .ico and .bmp files. The suites' own
// builders (pixels as colours or as stored values, solid images, PNG entries) stand on these.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/byte_order.h"

namespace test_layouts {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& out, std::uint32_t v) { platform::AppendLE16(out, std::uint16_t(v)); }
inline void Put32(Bytes& out, std::uint32_t v) { platform::AppendLE32(out, v); }
inline void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

inline int DibStride(int width, int bits) { return (width * bits + 31) / 32 * 4; }

// Rows bottom row first (or top row first), each padded to 4 bytes; `value` is the stored value:
// an index packed from the high bits of a byte below 8 bits, else the pixel as a little-endian number.
inline void AppendDibRows(Bytes& out, int width, int height, int bits, const std::function<std::uint32_t(int, int)>& value,
                          bool top_down = false) {
  const int stride = DibStride(width, bits);
  for (int i = 0; i < height; ++i) {
    const int y = top_down ? i : height - 1 - i;
    Bytes row(std::size_t(stride), 0);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t v = value(x, y);
      if (bits < 8) {
        const int bit = x * bits;
        row[std::size_t(bit / 8)] |= std::uint8_t(v << (8 - bits - bit % 8));
      } else {
        for (int b = 0; b < bits / 8; ++b) row[std::size_t(x) * std::size_t(bits / 8) + std::size_t(b)] = std::uint8_t(v >> (8 * b));
      }
    }
    Append(out, row);
  }
}

// A DIB header's fields as stored. A core header (12 bytes) keeps 16-bit sides and no more; a
// longer one is padded with zeros to its size, and `masks` follow it as given.
struct DibFields {
  std::uint32_t header_size = 40;
  std::int32_t width = 0;
  std::int32_t height = 0;  // as stored: doubled for an icon image, negative for rows top first
  std::uint16_t planes = 1;
  std::uint16_t bit_count = 0;
  std::uint32_t compression = 0;
  std::uint32_t image_size = 0;
  std::int32_t x_pels_per_meter = 0;
  std::int32_t y_pels_per_meter = 0;
  std::uint32_t colors_used = 0;
  std::uint32_t colors_important = 0;
  std::vector<std::uint32_t> masks;
};

inline Bytes DibHeader(const DibFields& f) {
  Bytes out;
  Put32(out, f.header_size);
  if (f.header_size == 12) {
    Put16(out, std::uint32_t(f.width));
    Put16(out, std::uint32_t(f.height));
    Put16(out, f.planes);
    Put16(out, f.bit_count);
  } else {
    Put32(out, std::uint32_t(f.width));
    Put32(out, std::uint32_t(f.height));
    Put16(out, f.planes);
    Put16(out, f.bit_count);
    Put32(out, f.compression);
    Put32(out, f.image_size);
    Put32(out, std::uint32_t(f.x_pels_per_meter));
    Put32(out, std::uint32_t(f.y_pels_per_meter));
    Put32(out, f.colors_used);
    Put32(out, f.colors_important);
    const bool masks_inside = f.header_size >= 52;
    if (masks_inside)
      for (std::uint32_t m : f.masks) Put32(out, m);
    if (out.size() < f.header_size) out.resize(f.header_size, 0);
    if (!masks_inside)
      for (std::uint32_t m : f.masks) Put32(out, m);
  }
  return out;
}

// Colour-table entries of 0xRRGGBB (the top byte kept as the reserved byte), 3 bytes each after a
// core header.
inline void AppendTable(Bytes& out, const std::vector<std::uint32_t>& colors, bool core) {
  for (std::uint32_t c : colors) {
    out.insert(out.end(), {std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16)});
    if (!core) out.push_back(std::uint8_t(c >> 24));
  }
}

// An entry of an icon directory, as stored.
struct DirectoryEntry {
  std::uint8_t width = 32;  // 0 is 256
  std::uint8_t height = 32;
  std::uint8_t colors = 0;
  std::uint8_t reserved = 0;
  std::uint16_t planes = 1;
  std::uint16_t bit_count = 32;
  std::optional<std::uint32_t> size;  // default: the image's length
  std::optional<std::uint32_t> offset;  // of a file, default: where the image is put; of a group: the number
  Bytes image;  // of a file: placed after the directory in order
};

struct DirectoryHeader {
  std::uint16_t reserved = 0;
  std::uint16_t type = 1;
  std::optional<std::uint16_t> count;  // default: the entries'
};

inline void AppendDirectoryHeader(Bytes& out, const DirectoryHeader& h, std::size_t entries) {
  Put16(out, h.reserved);
  Put16(out, h.type);
  Put16(out, h.count.value_or(std::uint16_t(entries)));
}

inline void AppendEntryStart(Bytes& out, const DirectoryEntry& e) {
  out.insert(out.end(), {e.width, e.height, e.colors, e.reserved});
  Put16(out, e.planes);
  Put16(out, e.bit_count);
  Put32(out, e.size.value_or(std::uint32_t(e.image.size())));
}

// An .ico file: header, 16-byte entries, then the images in order.
inline Bytes IcoFile(const std::vector<DirectoryEntry>& entries, const DirectoryHeader& header = {}) {
  Bytes out;
  AppendDirectoryHeader(out, header, entries.size());
  std::uint32_t at = std::uint32_t(6 + 16 * entries.size());
  for (const DirectoryEntry& e : entries) {
    AppendEntryStart(out, e);
    Put32(out, e.offset.value_or(at));
    at += std::uint32_t(e.image.size());
  }
  for (const DirectoryEntry& e : entries) Append(out, e.image);
  return out;
}

// A group-icon resource: header and 14-byte entries, each naming its image by number.
inline Bytes GroupDirectory(const std::vector<DirectoryEntry>& entries, const DirectoryHeader& header = {}) {
  Bytes out;
  AppendDirectoryHeader(out, header, entries.size());
  for (const DirectoryEntry& e : entries) {
    AppendEntryStart(out, e);
    Put16(out, e.offset.value_or(0));
  }
  return out;
}

// A .bmp file: the 14-byte file header before `dib` (header, masks, table) and `pixels`; the
// pixels said to start right after `dib` unless `pixels_at` says otherwise.
inline Bytes BmpFile(const Bytes& dib, const Bytes& pixels, std::optional<std::uint32_t> pixels_at = std::nullopt) {
  Bytes out = {'B', 'M'};
  Put32(out, std::uint32_t(14 + dib.size() + pixels.size()));
  Put32(out, 0);
  Put32(out, pixels_at.value_or(std::uint32_t(14 + dib.size())));
  Append(out, dib);
  Append(out, pixels);
  return out;
}

}  // namespace test_layouts
