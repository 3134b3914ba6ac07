// BMP files for the bitmap tests, the conversion template, and readers of what a bitmap holds.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/bitmap_canvas.h"
#include "platform/byte_order.h"
#include "imaging/gdi_handles.h"
#include "imaging/stream.h"
#include "platform/gdi/gdi.h"
#include "resources/embedded.h"
#include "tests/imaging/ico_builder.h"

namespace imaging_test {

// The fields of a BMP file, written as given; sizes and offsets follow from the parts.
struct BmpFields {
  std::uint32_t header_size = 40;  // 12: a core header
  std::int32_t width = 4;
  std::int32_t height = 2;
  std::uint16_t planes = 1;
  std::uint16_t bit_count = 8;
  std::uint32_t compression = 0;
  std::uint32_t image_size = 0;
  std::int32_t x_per_metre = 0;
  std::int32_t y_per_metre = 0;
  std::uint32_t colors_used = 0;
  std::uint32_t colors_important = 0;
  std::vector<std::uint32_t> masks;  // after the header
  std::vector<gdi::RGBQUAD> table;   // 4 bytes an entry, 3 after a core header
  Bytes pixels;
};

inline Bytes BmpBytes(const BmpFields& fields) {
  test_layouts::DibFields dib;
  dib.header_size = fields.header_size;
  dib.width = fields.width;
  dib.height = fields.height;
  dib.planes = fields.planes;
  dib.bit_count = fields.bit_count;
  dib.compression = fields.compression;
  dib.image_size = fields.image_size;
  dib.x_pels_per_meter = fields.x_per_metre;
  dib.y_pels_per_meter = fields.y_per_metre;
  dib.colors_used = fields.colors_used;
  dib.colors_important = fields.colors_important;
  Bytes body = test_layouts::DibHeader(dib);
  for (std::uint32_t mask : fields.masks) test_layouts::Put32(body, mask);
  std::vector<std::uint32_t> table;
  for (const gdi::RGBQUAD& q : fields.table)
    table.push_back(std::uint32_t(q.rgbReserved) << 24 | std::uint32_t(q.rgbRed) << 16 | std::uint32_t(q.rgbGreen) << 8 | q.rgbBlue);
  test_layouts::AppendTable(body, table, fields.header_size == 12);
  return test_layouts::BmpFile(body, fields.pixels);
}

inline gdi::RGBQUAD Quad(gdi::COLORREF c) {
  return {gdi::GetBValue(c), gdi::GetGValue(c), gdi::GetRValue(c), 0};
}

// The template's colour table: ten colours at each end, black between.
inline std::array<gdi::RGBQUAD, 256> TemplateTable() {
  constexpr std::array<gdi::COLORREF, 10> low = {
      gdi::RGB(0, 0, 0),      gdi::RGB(128, 0, 0),    gdi::RGB(0, 128, 0),   gdi::RGB(128, 128, 0),
      gdi::RGB(0, 0, 128),    gdi::RGB(128, 0, 128),  gdi::RGB(0, 128, 128), gdi::RGB(192, 192, 192),
      gdi::RGB(89, 151, 100), gdi::RGB(162, 200, 169)};
  constexpr std::array<gdi::COLORREF, 10> high = {
      gdi::RGB(208, 227, 211), gdi::RGB(160, 160, 164), gdi::RGB(128, 128, 128), gdi::RGB(255, 0, 0),
      gdi::RGB(0, 255, 0),     gdi::RGB(255, 255, 0),   gdi::RGB(0, 0, 255),     gdi::RGB(255, 0, 255),
      gdi::RGB(0, 255, 255),   gdi::RGB(255, 255, 255)};
  std::array<gdi::RGBQUAD, 256> table{};
  for (std::size_t i = 0; i < 10; ++i) {
    table[i] = Quad(low[i]);
    table[246 + i] = Quad(high[i]);
  }
  return table;
}

// The stored picture data of the template, as the program embeds it.
inline Bytes TemplateFormData() {
  const auto found = resources::Find("template.dfmdata");
  EXPECT_TRUE(found.has_value());
  return found ? Bytes(found->begin(), found->end()) : Bytes();
}

inline void ReadBitmap(imaging::TBitmap& bitmap, const Bytes& bytes) {
  imaging::TMemoryStream in(bytes);
  bitmap.ReadFromStream(in);
}

inline Bytes WrittenBitmap(imaging::TBitmap& bitmap) {
  imaging::TMemoryStream out;
  bitmap.WriteToStream(out);
  return Bytes(out.Data().begin(), out.Data().end());
}

inline void ReadTemplate(imaging::TBitmap& bitmap) {
  const Bytes data = TemplateFormData();
  imaging::TMemoryStream in(Bytes(data.begin() + 8, data.end()));  // past the class name
  bitmap.ReadData(in);
}

// The colour table of a DIB section, read as the writer does: a canvas holding it gives it up.
inline std::vector<gdi::RGBQUAD> SectionTable(gdi::HBITMAP section) {
  imaging::ReleaseCanvasesOf(section);
  const imaging::MemoryDC dc(gdi::CreateCompatibleDC(gdi::HDC{}));
  const imaging::SelectedObject selected(dc.get(), section);
  std::array<gdi::RGBQUAD, 256> table{};
  const gdi::UINT count = gdi::GetDIBColorTable(dc.get(), 0, table);
  return {table.begin(), table.begin() + count};
}

inline std::vector<gdi::PALETTEENTRY> PaletteEntries(gdi::HPALETTE palette) {
  std::vector<gdi::PALETTEENTRY> entries(gdi::GetPaletteEntries(palette, 0, {}));
  gdi::GetPaletteEntries(palette, 0, entries);
  return entries;
}

// The pixel bytes of a bitmap's DIB section, in stored order.
inline Bytes SectionBits(const imaging::TBitmap& bitmap) {
  const gdi::DIBSECTION& dib = bitmap.Image().dib;
  const auto* bits = static_cast<const std::uint8_t*>(dib.dsBm.bmBits);
  if (bits == nullptr) return {};
  return Bytes(bits, bits + dib.dsBmih.biSizeImage);
}

// The colour index at (x, y), top row 0, of a written 8-bit, 32 x 32, bottom-up BMP file.
inline std::uint8_t TemplatePixel(const Bytes& bmp, int x, int y) {
  return bmp.at(static_cast<std::size_t>(1078 + (31 - y) * 32 + x));
}

// Takes at most `limit` bytes, then refuses.
class LimitedStream final : public imaging::TStream {
 public:
  explicit LimitedStream(std::size_t limit) : limit_(limit) {}
  std::size_t Read(std::span<std::uint8_t>) override { return 0; }
  std::size_t Write(std::span<const std::uint8_t> data) override {
    const std::size_t taken = std::min(data.size(), limit_ - bytes.size());
    bytes.insert(bytes.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(taken));
    return taken;
  }
  std::int64_t Seek(std::int64_t, imaging::SeekOrigin) override {
    return static_cast<std::int64_t>(bytes.size());
  }
  Bytes bytes;

 private:
  std::size_t limit_;
};

}  // namespace imaging_test
