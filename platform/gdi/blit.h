// The pixel-moving core behind StretchBlt, FillRect and icon drawing.
#pragma once

#include "platform/gdi/object_table.h"

namespace gdi::detail {

// The colours a format change between monochrome and colour goes through.
struct BlitColors {
  COLORREF dest_text = RGB(0, 0, 0);  // a 0 bit of a monochrome source
  COLORREF dest_bk = RGB(255, 255, 255);  // a 1 bit of a monochrome source
  COLORREF src_bk = RGB(255, 255, 255);  // the colour that becomes a 1 bit on a monochrome destination
};

bool IsSupportedRop(DWORD rop);

// Stretches [sx, sx + sw) x [sy, sy + sh) of `src` onto [x, x + w) x [y, y + h) of `dst`, clipped to
// both surfaces. Shrinking in BLACKONWHITE mode ANDs the pixels it drops (WHITEONBLACK ORs them).
void Blit(BitmapObj& dst, int x, int y, int w, int h, const BitmapObj& src, int sx, int sy, int sw, int sh,
          DWORD rop, int stretch_mode, const BlitColors& colors);

// Blends a 32-bit source with straight alpha over the destination, stretched as Blit does.
void AlphaBlit(BitmapObj& dst, int x, int y, int w, int h, const BitmapObj& src, int sw, int sh);

// Draws an icon at its own size onto an 8-bit surface with a colour table, a row at a time, clipped
// as Blit clips: with `alpha`, its 32-bit colour image blended over the colours of the indexes
// below as AlphaBlit blends; otherwise its mask ANDed and its image XORed on the indexes, as the
// two Blits of DrawIconEx do. The pixels Blit and AlphaBlit would give, without their passes.
void DrawIconOn8(BitmapObj& dst, int x, int y, const BitmapObj& color, const BitmapObj& mask, bool alpha);

}  // namespace gdi::detail
