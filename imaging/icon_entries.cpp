/*
 * Encodes square RGBA pictures as icon images and joins such images into an .ico file.
 * EncodeIconEntry checks a picture and passes it to the PNG encoder or to EncodeDib, which lays
 * out a header, a colour table for the indexed forms, the colour rows and the mask rows.
 * EncodeIcoFile copies the bytes of its entries unexamined, so a PNG made elsewhere can be an
 * entry too; it works out only the directory.
 */
#include "imaging/icon_entries.h"

#include <array>

#include "imaging/exception.h"
#include "imaging/png_writer.h"
#include "platform/byte_order.h"
#include "platform/gdi/color_match.h"
#include "platform/gdi/colors.h"

namespace imaging {
namespace {

constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::size_t kIcoHeaderSize = 6;
constexpr std::size_t kIcoEntrySize = 16;

// Rows are padded to whole 32-bit units: 17 pixels at 4 bits are 68 bits, so (68 + 31) / 32 = 3
// units, or 12 bytes.
std::size_t Stride(int side, int bits) { return (std::size_t(side) * std::size_t(bits) + 31) / 32 * 4; }

int BitsOf(EntryForm form) {
  switch (form) {
    case EntryForm::kDib8:
      return 8;
    case EntryForm::kDib4:
      return 4;
    default:
      // PNG entries count as 32-bit too, which is the depth EncodeIcoFile writes for them in the
      // directory.
      return 32;
  }
}

std::vector<gdi::RGBQUAD> TableOf(EntryForm form) {
  if (form == EntryForm::kDib4) {
    const auto& vga = gdi::detail::Vga16Colors();
    return {vga.begin(), vga.end()};
  }
  std::vector<gdi::RGBQUAD> table;
  if (form == EntryForm::kDib8)
    for (const gdi::PALETTEENTRY& e : gdi::detail::HalftoneColors()) table.push_back(gdi::detail::QuadOf(e));
  // Empty for the 32-bit form, for which EncodeDib then writes no table and asks for no matcher.
  return table;
}

// The header of an icon image: its height counts the colour rows and the mask rows below them.
void AppendInfoHeader(std::vector<std::uint8_t>& out, int side, int bits, std::uint32_t image_size) {
  platform::AppendLE32(out, kInfoHeaderSize);
  platform::AppendLE32(out, std::uint32_t(side));
  platform::AppendLE32(out, std::uint32_t(2 * side));
  platform::AppendLE16(out, 1);
  platform::AppendLE16(out, std::uint16_t(bits));
  platform::AppendLE32(out, 0);  // uncompressed
  platform::AppendLE32(out, image_size);
  for (int i = 0; i < 4; ++i)
    platform::AppendLE32(out, 0);  // resolution, colours used and important: all of the table
}

std::vector<std::uint8_t> EncodeDib(const extract::RgbaImage& picture, EntryForm form) {
  const int side = picture.width;
  const int bits = BitsOf(form);
  const std::vector<gdi::RGBQUAD> table = TableOf(form);
  const std::size_t color_stride = Stride(side, bits), mask_stride = Stride(side, 1);
  // A 32-pixel picture at 32 bits has 128 * 32 = 4096 bytes of colour and 4 * 32 = 128 of mask,
  // 4224 together.
  const std::size_t color_size = color_stride * std::size_t(side),
                    mask_size = mask_stride * std::size_t(side);
  std::vector<std::uint8_t> out;
  out.reserve(kInfoHeaderSize + 4 * table.size() + color_size + mask_size);
  AppendInfoHeader(out, side, bits, std::uint32_t(color_size + mask_size));
  for (const gdi::RGBQUAD& q : table) out.insert(out.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, 0});
  const std::size_t colors_at = out.size();
  // The zeros matter: mask bits and 4-bit indices are ORed in, and masked pixels and row padding
  // are never written. The pointers below are taken after this resize because it may move the
  // buffer.
  out.resize(colors_at + color_size + mask_size, 0);
  std::uint8_t* colors = out.data() + colors_at;
  std::uint8_t* mask = colors + color_size;
  std::shared_ptr<const gdi::detail::ColorMatcher> matcher;
  if (!table.empty()) matcher = gdi::detail::MatcherFor(table);
  // Rows bottom-up, as DIBs keep them.
  for (int y = 0; y < side; ++y) {
    // For a side of 16, y = 0 starts at byte 4 * 16 * 15 = 960, the picture's last row.
    const std::uint8_t* in = picture.rgba.data() + 4 * std::size_t(side) * std::size_t(side - 1 - y);
    std::uint8_t* color_row = colors + color_stride * std::size_t(y);
    std::uint8_t* mask_row = mask + mask_stride * std::size_t(y);
    for (int x = 0; x < side; ++x, in += 4) {
      const bool masked = in[3] < kMaskAlpha;
      // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
      if (masked) mask_row[x / 8] |= std::uint8_t(0x80u >> (x % 8));
      if (bits == 32) {
        // A pixel of no alpha stays black, so that drawing by the mask alone shows nothing there.
        if (in[3] != 0) {
          // RGBA becomes BGRA. A pixel of alpha 1 to 127 is masked yet keeps its colour and alpha,
          // for drawing that blends by alpha.
          std::uint8_t* to = color_row + 4 * std::size_t(x);
          to[0] = in[2];
          to[1] = in[1];
          to[2] = in[0];
          to[3] = in[3];
        }
        continue;
      }
      if (masked) continue;  // index 0, black in both tables
      // Alpha is left out of the match, so from 128 up a pixel becomes fully opaque in the indexed
      // forms.
      const std::uint32_t index =
          matcher->Match(std::uint32_t(in[0]) << 16 | std::uint32_t(in[1]) << 8 | in[2]);
      // At 4 bits the left pixel of a pair takes the high half: indices 9 and 3 at x = 4 and 5
      // make byte 2 0x93.
      if (bits == 8)
        color_row[x] = std::uint8_t(index);
      else
        color_row[x / 2] |= std::uint8_t(x % 2 == 0 ? index << 4 : index);
    }
  }
  return out;
}

}  // namespace

IconEntry EncodeIconEntry(const extract::RgbaImage& picture, EntryForm form) {
  const int side = picture.width;
  // EncodeDib indexes the pixels without checks of its own and relies on this one. The side is
  // tested first, so a negative one is never converted to an unsigned size.
  if (side < 1 || side > 256 || picture.height != side ||
      picture.rgba.size() != 4 * std::size_t(side) * std::size_t(side))
    throw EInvalidGraphic(text::kBitmapInvalid);
  IconEntry entry;
  entry.side = side;
  entry.form = form;
  entry.bytes = form == EntryForm::kPng ? EncodePng(side, side, picture.rgba) : EncodeDib(picture, form);
  return entry;
}

std::vector<std::uint8_t> EncodeIcoFile(std::span<const IconEntry> entries) {
  if (entries.empty() || entries.size() > 0xFFFF) throw EInvalidGraphic(text::kIconInvalid);
  std::size_t total = kIcoHeaderSize + kIcoEntrySize * entries.size();
  for (const IconEntry& e : entries) total += e.bytes.size();
  // Bounding the whole file bounds each 32-bit size and offset written below.
  if (total > 0xFFFFFFFFu) throw EInvalidGraphic(text::kIconInvalid);
  std::vector<std::uint8_t> out;
  out.reserve(total);
  platform::AppendLE16(out, 0);
  platform::AppendLE16(out, 1);  // icons
  platform::AppendLE16(out, std::uint16_t(entries.size()));
  // Images begin right after the directory: with three entries the first is at 6 + 3 * 16 = 54,
  // and if it has 1000 bytes the second is at 1054.
  std::uint32_t offset = std::uint32_t(kIcoHeaderSize + kIcoEntrySize * entries.size());
  for (const IconEntry& e : entries) {
    // Entries need not come from EncodeIconEntry, so the side is tested again; narrowed to a byte,
    // 300 would pass for 44.
    if (e.side < 1 || e.side > 256) throw EInvalidGraphic(text::kIconInvalid);
    // A byte cannot hold 256, so the directory stores it as 0.
    const std::uint8_t side_byte = e.side == 256 ? 0 : std::uint8_t(e.side);
    const int bits = BitsOf(e.form);
    out.insert(out.end(), {side_byte, side_byte, std::uint8_t(bits == 4 ? 16 : 0), 0});
    platform::AppendLE16(out, 1);  // planes
    platform::AppendLE16(out, std::uint16_t(bits));
    platform::AppendLE32(out, std::uint32_t(e.bytes.size()));
    platform::AppendLE32(out, offset);
    offset += std::uint32_t(e.bytes.size());
  }
  // The same order as the directory and no gaps, as the offsets above assume.
  for (const IconEntry& e : entries) out.insert(out.end(), e.bytes.begin(), e.bytes.end());
  return out;
}

}  // namespace imaging
