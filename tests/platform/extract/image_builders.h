// Writers of icon images and the small files around them, for the extractor's tests, seeds and
// benchmarks: DIB icon images, PNG images (through libpng), group directories, .ico and .bmp files.
#pragma once

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/file_layouts.h"

namespace extract_test {

using test_layouts::Append;
using test_layouts::Bytes;
using test_layouts::DibStride;
using test_layouts::Put16;
using test_layouts::Put32;
inline void Patch16(Bytes& bytes, std::size_t at, std::uint32_t v) {
  bytes.at(at) = std::uint8_t(v);
  bytes.at(at + 1) = std::uint8_t(v >> 8);
}
inline void Patch32(Bytes& bytes, std::size_t at, std::uint32_t v) {
  Patch16(bytes, at, v & 0xFFFF);
  Patch16(bytes, at + 2, v >> 16);
}
inline std::uint32_t Read32(const Bytes& bytes, std::size_t at) {
  return std::uint32_t(bytes.at(at)) | std::uint32_t(bytes.at(at + 1)) << 8 | std::uint32_t(bytes.at(at + 2)) << 16 |
         std::uint32_t(bytes.at(at + 3)) << 24;
}

// 0xAARRGGBB, the order a 32-bit DIB pixel reads in as a little-endian number.
constexpr std::uint32_t Argb(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return std::uint32_t(a) << 24 | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b;
}
constexpr std::uint32_t Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return Argb(0, r, g, b); }

// A DIB. `pixel` gives the stored value of a pixel: a table index up to 8 bits, the raw
// little-endian number above (0xRRGGBB at 24 bits, 0xAARRGGBB at 32 bits without bit fields).
struct Dib {
  int width = 16;
  int height = 16;
  int bpp = 32;
  std::vector<std::uint32_t> table;  // 0xRRGGBB entries; written as given
  std::function<std::uint32_t(int x, int y)> pixel = [](int, int) { return 0u; };
  std::function<bool(int x, int y)> transparent = [](int, int) { return false; };  // the AND mask
  bool bitfields = false;
  std::uint32_t masks[3] = {0, 0, 0};  // red, green, blue
  std::uint32_t header_size = 40;
  std::uint32_t colors_used = 0;
};

inline void AppendRows(Bytes& out, int width, int height, int bpp, const std::function<std::uint32_t(int, int)>& value,
                       bool top_down = false) {
  test_layouts::AppendDibRows(out, width, height, bpp, value, top_down);
}

inline Bytes DibHeader(const Dib& dib, std::int32_t stored_height) {
  test_layouts::DibFields f;
  f.header_size = dib.header_size;
  f.width = dib.width;
  f.height = stored_height;
  f.bit_count = std::uint16_t(dib.bpp);
  f.compression = dib.bitfields ? 3 : 0;
  f.colors_used = dib.colors_used;
  if (dib.bitfields || dib.header_size >= 52) f.masks.assign(std::begin(dib.masks), std::end(dib.masks));
  Bytes out = test_layouts::DibHeader(f);
  std::vector<std::uint32_t> table;
  for (std::uint32_t c : dib.table) table.push_back(c & 0xFFFFFF);
  test_layouts::AppendTable(out, table, false);
  return out;
}

// An icon image: header with the height doubled, table, colour rows, AND rows.
inline Bytes IconImage(const Dib& dib) {
  Bytes out = DibHeader(dib, dib.height * 2);
  AppendRows(out, dib.width, dib.height, dib.bpp, dib.pixel);
  AppendRows(out, dib.width, dib.height, 1, [&](int x, int y) { return dib.transparent(x, y) ? 1u : 0u; });
  return out;
}

// A .bmp file of the DIB (no mask).
inline Bytes BmpFile(const Dib& dib, bool top_down = false) {
  Bytes pixels;
  AppendRows(pixels, dib.width, dib.height, dib.bpp, dib.pixel, top_down);
  return test_layouts::BmpFile(DibHeader(dib, top_down ? -dib.height : dib.height), pixels);
}

// A 12-byte core header (16-bit sides, planes, bit count) and its table of 3-byte entries.
inline Bytes CoreHeader(const Dib& dib, std::uint32_t stored_height) {
  test_layouts::DibFields f;
  f.header_size = 12;
  f.width = dib.width;
  f.height = std::int32_t(stored_height);
  f.bit_count = std::uint16_t(dib.bpp);
  Bytes out = test_layouts::DibHeader(f);
  test_layouts::AppendTable(out, dib.table, true);
  return out;
}

// The file header before `info`, its pixels of `pixels` bytes to follow.
inline Bytes FileHeaderBefore(const Bytes& info, std::size_t pixels) {
  Bytes out = test_layouts::BmpFile(info, {});
  Patch32(out, 2, std::uint32_t(14 + info.size() + pixels));
  return out;
}

// A .bmp file of the DIB with a core header.
inline Bytes CoreBmpFile(const Dib& dib) {
  const Bytes info = CoreHeader(dib, std::uint32_t(dib.height));
  Bytes out = FileHeaderBefore(info, std::size_t(DibStride(dib.width, dib.bpp)) * dib.height);
  AppendRows(out, dib.width, dib.height, dib.bpp, dib.pixel);
  return out;
}

// An icon image with a core header.
inline Bytes CoreIconImage(const Dib& dib) {
  Bytes out = CoreHeader(dib, std::uint32_t(dib.height * 2));
  AppendRows(out, dib.width, dib.height, dib.bpp, dib.pixel);
  AppendRows(out, dib.width, dib.height, 1, [&](int x, int y) { return dib.transparent(x, y) ? 1u : 0u; });
  return out;
}

// A .bmp file of run-length codes as given: RLE8 for 8 bits, RLE4 for 4 bits.
inline Bytes RleBmpFile(int width, int height, int bpp, const std::vector<std::uint32_t>& table, const Bytes& codes,
                        bool top_down = false) {
  Dib dib;
  dib.width = width;
  dib.height = height;
  dib.bpp = bpp;
  dib.table = table;
  dib.colors_used = std::uint32_t(table.size());
  Bytes info = DibHeader(dib, top_down ? -height : height);
  Patch32(info, 16, bpp == 8 ? 1 : 2);
  Patch32(info, 20, std::uint32_t(codes.size()));
  Bytes out = FileHeaderBefore(info, codes.size());
  Append(out, codes);
  return out;
}

// A 32-bit icon image of one colour (0xAARRGGBB), opaque through its mask.// A 32-bit icon image of one colour (0xAARRGGBB), opaque through its mask.
inline Bytes SolidIconImage(int width, int height, std::uint32_t argb) {
  Dib dib;
  dib.width = width;
  dib.height = height;
  dib.pixel = [=](int, int) { return argb; };
  return IconImage(dib);
}

// A PNG. `sample(x, y, channel)` gives each channel's value at the bit depth; palette entries are
// 0xRRGGBB, palette_alpha their tRNS alphas.
struct Png {
  int width = 16;
  int height = 16;
  int color_type = PNG_COLOR_TYPE_RGB_ALPHA;
  int bit_depth = 8;
  bool interlaced = false;
  std::vector<std::uint32_t> palette;
  std::vector<std::uint8_t> palette_alpha;
  std::function<std::uint32_t(int x, int y, int channel)> sample = [](int, int, int) { return 0u; };
};

namespace png_writer {
[[noreturn]] inline void OnError(png_structp, png_const_charp message) {
  std::fprintf(stderr, "test PNG writer: %s\n", message);
  std::abort();  // the writer is only given valid images
}
inline void OnWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
inline void OnFlush(png_structp) {}
}  // namespace png_writer

inline Bytes PngBytes(const Png& image) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_writer::OnError, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, png_writer::OnWrite, png_writer::OnFlush);
  png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), image.bit_depth, image.color_type,
               image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  for (std::uint32_t c : image.palette) palette.push_back({png_byte(c >> 16), png_byte(c >> 8), png_byte(c)});
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
  if (!image.palette_alpha.empty())
    png_set_tRNS(png, info, image.palette_alpha.data(), int(image.palette_alpha.size()), nullptr);
  png_write_info(png, info);

  const int channels = png_get_channels(png, info);
  const int bits = channels * image.bit_depth;
  std::vector<Bytes> rows(std::size_t(image.height), Bytes(std::size_t(image.width * bits + 7) / 8, 0));
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      for (int c = 0; c < channels; ++c) {
        const std::uint32_t v = image.sample(x, y, c);
        const int bit = (x * channels + c) * image.bit_depth;
        Bytes& row = rows[std::size_t(y)];
        if (image.bit_depth < 8) {
          row[bit / 8] |= std::uint8_t(v << (8 - image.bit_depth - bit % 8));
        } else if (image.bit_depth == 8) {
          row[bit / 8] = std::uint8_t(v);
        } else {
          row[bit / 8] = std::uint8_t(v >> 8);
          row[bit / 8 + 1] = std::uint8_t(v);
        }
      }
    }
  }
  std::vector<png_bytep> pointers;
  for (Bytes& row : rows) pointers.push_back(row.data());
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// An 8-bit RGBA PNG of one colour (0xAARRGGBB).
inline Bytes SolidPng(int width, int height, std::uint32_t argb) {
  Png png;
  png.width = width;
  png.height = height;
  png.sample = [=](int, int, int c) { return (argb >> (c == 3 ? 24 : 16 - 8 * c)) & 0xFF; };
  return PngBytes(png);
}

// An 8-bit RGBA PNG of one colour whose one IDAT chunk inflates to the rows and then `extra`
// more zero bytes, as a file that costs far more to inflate than its image needs. With `keep`
// the file ends after that many bytes of the chunk's data (its length still names all of it).
inline Bytes OverlongPng(int side, std::uint32_t argb, std::uint64_t extra, std::size_t keep = 0) {
  const auto big_endian = [](Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
  };
  const auto chunk = [&](Bytes& out, const char* type, const Bytes& data, std::size_t cut) {
    big_endian(out, std::uint32_t(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    const std::uint32_t crc = std::uint32_t(crc32(0, typed.data(), uInt(typed.size())));
    out.insert(out.end(), typed.begin(), typed.begin() + std::ptrdiff_t(cut ? 4 + cut : typed.size()));
    if (!cut) big_endian(out, crc);
  };
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  big_endian(header, std::uint32_t(side));
  big_endian(header, std::uint32_t(side));
  header.insert(header.end(), {8, 6, 0, 0, 0});
  chunk(out, "IHDR", header, 0);

  Bytes rows;
  for (int y = 0; y < side; ++y) {
    rows.push_back(0);  // no filter
    for (int x = 0; x < side; ++x)
      rows.insert(rows.end(), {std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb), std::uint8_t(argb >> 24)});
  }
  z_stream z{};
  if (deflateInit(&z, 9) != Z_OK) std::abort();
  Bytes compressed;
  const Bytes zeros(1 << 16, 0);
  std::uint8_t buffer[1 << 16];
  const auto feed = [&](const std::uint8_t* data, std::size_t size, int flush) {
    z.next_in = const_cast<std::uint8_t*>(data);
    z.avail_in = uInt(size);
    do {
      z.next_out = buffer;
      z.avail_out = sizeof buffer;
      deflate(&z, flush);
      compressed.insert(compressed.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    } while (z.avail_out == 0);
  };
  feed(rows.data(), rows.size(), Z_NO_FLUSH);
  for (std::uint64_t left = extra; left > 0;) {
    const std::size_t piece = std::size_t(std::min<std::uint64_t>(left, zeros.size()));
    feed(zeros.data(), piece, Z_NO_FLUSH);
    left -= piece;
  }
  feed(nullptr, 0, Z_FINISH);
  deflateEnd(&z);
  chunk(out, "IDAT", compressed, keep);
  if (!keep) chunk(out, "IEND", {}, 0);
  return out;
}

// One image of an icon as its directory lists it; a side of 256 is stored as 0.
struct Entry {
  int width = 32;
  int height = 32;
  int depth = 32;
  std::uint16_t id = 0;  // group directories: the icon resource's number
  Bytes image;  // .ico files: the image bytes
  int colors = 0;
};

// An entry of the given size and depth with no image yet.
inline Entry Sized(int width, int height, int depth, int colors = 0) {
  Entry e;
  e.width = width;
  e.height = height;
  e.depth = depth;
  e.colors = colors;
  return e;
}

inline test_layouts::DirectoryEntry Stored(const Entry& e) {
  test_layouts::DirectoryEntry d;
  d.width = std::uint8_t(e.width & 0xFF);
  d.height = std::uint8_t(e.height & 0xFF);
  d.colors = std::uint8_t(e.colors);
  d.bit_count = std::uint16_t(e.depth);
  d.image = e.image;
  return d;
}

inline Bytes GroupDirectory(const std::vector<Entry>& entries) {
  std::vector<test_layouts::DirectoryEntry> stored;
  for (const Entry& e : entries) {
    stored.push_back(Stored(e));
    stored.back().offset = e.id;
  }
  return test_layouts::GroupDirectory(stored);
}

inline Bytes IcoFile(const std::vector<Entry>& entries) {
  std::vector<test_layouts::DirectoryEntry> stored;
  for (const Entry& e : entries) stored.push_back(Stored(e));
  return test_layouts::IcoFile(stored);
}

}  // namespace extract_test
