/*
 * Converts between palettes, stored red first, and colour tables, stored blue first. The bitmap
 * overload reads its table through a memory DC and passes it to the span overload; missing or
 * empty input gives an empty palette or a count of 0. Two further helpers change their argument in
 * place.
 */
#include "imaging/palette_table.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

#include "platform/gdi/gdi.h"

namespace imaging {

OwnedPalette PaletteFromColorTable(gdi::HBITMAP section) {
  std::array<gdi::RGBQUAD, 256> table{};
  gdi::UINT count = 0;
  {
    const MemoryDC dc(gdi::CreateCompatibleDC(gdi::HDC{}));
    if (!dc) return {};
    const SelectedObject selected(dc.get(), section);
    // The count stays 0 if the selection fails or the bitmap has no table, and the result is then
    // empty.
    if (selected) count = gdi::GetDIBColorTable(dc.get(), 0, table);
  }
  return PaletteFromColorTable(std::span<const gdi::RGBQUAD>(table).first(count));
}

OwnedPalette PaletteFromColorTable(std::span<const gdi::RGBQUAD> table) {
  // The device has no 16-colour system palette to stand in for a 16-entry table.
  if (table.empty()) return {};
  std::vector<gdi::PALETTEENTRY> entries;
  entries.reserve(table.size());
  for (const gdi::RGBQUAD& q : table) entries.push_back({q.rgbRed, q.rgbGreen, q.rgbBlue, 0});
  return OwnedPalette(gdi::CreatePalette(gdi::LOGPALETTE{0x300, entries}));
}

int ColorTableFromPalette(gdi::HPALETTE palette, std::span<gdi::RGBQUAD> table, int highest_index) {
  if (!palette || highest_index < 0) return 0;
  const gdi::UINT available = gdi::GetPaletteEntries(palette, 0, {});
  // An index of 15 asks for 16 entries, cut to what the palette has and the table can hold.
  const std::size_t count =
      std::min<std::size_t>({available, static_cast<std::size_t>(highest_index) + 1, table.size()});
  if (count == 0) return 0;
  std::vector<gdi::PALETTEENTRY> entries(count);
  const gdi::UINT read = gdi::GetPaletteEntries(palette, 0, entries);
  for (gdi::UINT i = 0; i < read; ++i)
    table[i] = {entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
  return static_cast<int>(read);
}

OwnedPalette CopyPalette(gdi::HPALETTE palette) {
  if (!palette) return {};
  std::vector<gdi::PALETTEENTRY> entries(gdi::GetPaletteEntries(palette, 0, {}));
  if (entries.empty()) return {};
  // The first call only counted; entries that this one does not read are dropped.
  entries.resize(gdi::GetPaletteEntries(palette, 0, entries));
  return OwnedPalette(gdi::CreatePalette(gdi::LOGPALETTE{0x300, entries}));
}

void DefaultColorMasks(gdi::DIBSECTION& dib) {
  // Leaves BI_RGB, which is 0, and masks already set as they are.
  if ((dib.dsBmih.biCompression & 3) == 0 || dib.dsBitfields[0] != 0) return;
  if (dib.dsBmih.biBitCount == 16) {
    dib.dsBitfields = {0xF800, 0x07E0, 0x001F};
  } else if (dib.dsBmih.biBitCount == 32) {
    dib.dsBitfields = {0xFF0000, 0x00FF00, 0x0000FF};
  }
}

void TriplesToQuads(std::span<std::uint8_t> table, std::size_t count) {
  // Dividing the size, instead of multiplying the count, cannot overflow.
  if (count > table.size() / 4) throw std::out_of_range("colour table too small for its entries");
  // From the last entry down, so that no triple is overwritten before it is moved.
  for (std::size_t i = count; i-- > 0;) {
    // All three are read before any write because the places overlap: entry 1 moves from bytes 3
    // to 5 into 4 to 7.
    const std::uint8_t blue = table[3 * i], green = table[3 * i + 1], red = table[3 * i + 2];
    table[4 * i] = blue;
    table[4 * i + 1] = green;
    table[4 * i + 2] = red;
    table[4 * i + 3] = 0;
  }
}

}  // namespace imaging
