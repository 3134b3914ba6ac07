// What a DIB description asks for, checked before any pixel is touched.
#pragma once

#include <optional>

#include "platform/gdi/object_table.h"

namespace gdi::detail {

struct DibLayout {
  int width = 0;
  int height = 0;  // positive
  bool top_down = false;
  int bpp = 0;
  int stride = 0;  // rows padded to 4 bytes
  std::int64_t size = 0;  // bytes of all rows
  int colors = 0;  // colour-table entries (up to 8 bits)
  bool bitfields = false;
  std::array<DWORD, 3> masks{};
};

// Checks depth (1, 4, 8, 16, 24, 32), compression (none, or bit fields at 16 and 32 bits),
// planes, dimensions and size; sets the last error and gives nullopt when it cannot be served.
std::optional<DibLayout> ParseDib(const BITMAPINFO& info);

// A DIB-section bitmap with the layout's table and masks and zero-filled pixels.
BitmapObj MakeDib(const DibLayout& layout, const BITMAPINFO& info);

// Converts the rows of a DIB that the caller holds (`rows` covers layout.size bytes) onto `to`,
// every pixel both have, through its colour.
void ConvertDibRows(const DibLayout& layout, const BITMAPINFO& info, std::span<const BYTE> rows, BitmapObj& to);

}  // namespace gdi::detail
