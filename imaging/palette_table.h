// Palettes made from colour tables and back, and the completion of colour descriptions read
// from files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/gdi_handles.h"
#include "platform/gdi/types.h"

namespace imaging {

// A palette of the section's colour table; none when it has no table (more than 8 bits a pixel)
// or cannot be selected. The section must not be selected into any context.
OwnedPalette PaletteFromColorTable(gdi::HBITMAP section);
// A palette of the entries (blue, green, red, reserved); none for no entries.
OwnedPalette PaletteFromColorTable(std::span<const gdi::RGBQUAD> table);

// Writes the palette's colours, at most highest_index + 1 and at most table.size(), into
// `table`; returns how many. 0 for no palette.
int ColorTableFromPalette(gdi::HPALETTE palette, std::span<gdi::RGBQUAD> table, int highest_index);

// A palette of the same entries, owned separately; none for none.
OwnedPalette CopyPalette(gdi::HPALETTE palette);

// Bit-field images whose first mask is 0 get the usual masks: 5-6-5 at 16 bits, 8-8-8 at 32.
void DefaultColorMasks(gdi::DIBSECTION& dib);

// Widens the `count` 3-byte entries (blue, green, red) at the start of `table` in place to
// 4-byte entries (blue, green, red, 0); `table` must have room for them.
void TriplesToQuads(std::span<std::uint8_t> table, std::size_t count);

}  // namespace imaging
