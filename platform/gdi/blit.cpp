#include "platform/gdi/blit.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/pixel_format.h"

namespace gdi::detail {
namespace {

// The source pixels [first, last) that destination pixel i of n covers, from a span of m.
struct Range {
  int first;
  int last;
};
Range Cover(int origin, int i, int n, int m) {
  int first = origin + int(std::int64_t(i) * m / n);
  int last = origin + int(std::int64_t(i + 1) * m / n);
  return {first, std::max(last, first + 1)};
}

std::vector<Range> Covers(int origin, int from, int to, int n, int m) {
  std::vector<Range> out;
  out.reserve(std::size_t(std::max(0, to - from)));
  for (int i = from; i < to; ++i) out.push_back(Cover(origin, i, n, m));
  return out;
}

// Walks the destination pixels inside both surfaces and hands each its source rectangle,
// already cut to the source.
template <class Fn>
void ForEachMapped(BitmapObj& dst, int x, int y, int w, int h, const BitmapObj& src, int sx, int sy, int sw,
                   int sh, Fn fn) {
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
  int col0 = std::max(0, -x), col1 = std::min(w, dst.width - x);
  int row0 = std::max(0, -y), row1 = std::min(h, dst.height - y);
  if (col0 >= col1 || row0 >= row1) return;
  std::vector<Range> cols = Covers(sx, col0, col1, w, sw);
  for (Range& c : cols) c = {std::max(c.first, 0), std::min(c.last, src.width)};
  for (int i = row0; i < row1; ++i) {
    Range r = Cover(sy, i, h, sh);
    r = {std::max(r.first, 0), std::min(r.last, src.height)};
    if (r.first >= r.last) continue;
    BYTE* row = dst.row(y + i);
    for (int j = col0; j < col1; ++j) {
      const Range& c = cols[std::size_t(j - col0)];
      if (c.first < c.last) fn(row, x + j, r, c);
    }
  }
}

Pixel ApplyRop(DWORD rop, Pixel s, Pixel d, Pixel mask) {
  switch (rop) {
    case SRCAND: return s & d;
    case SRCINVERT: return s ^ d;
    case SRCPAINT: return s | d;
    case NOTSRCCOPY: return ~s & mask;
    case BLACKNESS: return 0;
    case WHITENESS: return mask;
    default: return s;
  }
}

}  // namespace

bool IsSupportedRop(DWORD rop) {
  return rop == SRCCOPY || rop == SRCAND || rop == SRCINVERT || rop == SRCPAINT || rop == NOTSRCCOPY ||
         rop == BLACKNESS || rop == WHITENESS;
}

void Blit(BitmapObj& dst, int x, int y, int w, int h, const BitmapObj& src, int sx, int sy, int sw, int sh,
          DWORD rop, int stretch_mode, const BlitColors& colors) {
  const PixelAccess& get = AccessFor(src.bpp);
  const PixelAccess& put = AccessFor(dst.bpp);
  const bool mono_src = src.monochrome_ddb();
  const bool mono_dst = dst.monochrome_ddb();
  const Pixel mask = PixelMask(dst.bpp);
  // Monochrome sources keep their bits until the end, so ANDing keeps black as black.
  const Pixel text = FromArgb(dst, ArgbOf(colors.dest_text));
  const Pixel bk = FromArgb(dst, ArgbOf(colors.dest_bk));
  const Argb src_bk = ArgbOf(colors.src_bk);

  ForEachMapped(dst, x, y, w, h, src, sx, sy, sw, sh, [&](BYTE* row, int dx, Range r, Range c) {
    auto sample = [&](int px, int py) -> Pixel {
      Pixel v = get.get(src.row(py), px);
      return mono_src ? v : ToArgb(src, v);
    };
    Pixel s = sample(c.first, r.first);
    if (stretch_mode == BLACKONWHITE || stretch_mode == WHITEONBLACK) {
      for (int py = r.first; py < r.last; ++py)
        for (int px = c.first; px < c.last; ++px)
          s = stretch_mode == BLACKONWHITE ? s & sample(px, py) : s | sample(px, py);
    }
    Pixel value;
    if (mono_src)
      value = mono_dst ? s : (s ? bk : text);
    else
      value = mono_dst ? Pixel((s & 0x00FFFFFFu) == src_bk) : FromArgb(dst, s);
    put.put(row, dx, ApplyRop(rop, value, put.get(row, dx), mask));
  });
}

void AlphaBlit(BitmapObj& dst, int x, int y, int w, int h, const BitmapObj& src, int sw, int sh) {
  const PixelAccess& get = AccessFor(src.bpp);
  const PixelAccess& put = AccessFor(dst.bpp);
  ForEachMapped(dst, x, y, w, h, src, 0, 0, sw, sh, [&](BYTE* row, int dx, Range r, Range c) {
    Argb s = ToArgb(src, get.get(src.row(r.first), c.first));
    unsigned a = AlphaOf(s);
    if (a == 0) return;
    Argb d = ToArgb(dst, put.get(row, dx));
    Argb out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      unsigned sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
      out |= Argb((sc * a + dc * (255 - a) + 127) / 255) << shift;
    }
    unsigned da = AlphaOf(d);
    out |= Argb(a + (da * (255 - a) + 127) / 255) << 24;
    put.put(row, dx, FromArgb(dst, out));
  });
}

}  // namespace gdi::detail

namespace gdi {
using namespace detail;

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int src_x, int src_y, int src_width,
                int src_height, DWORD rop) {
  auto* dc = Lookup<DcObj>(dest.value, ERROR_DC_NOT_FOUND);
  if (!dc) return 0;
  BitmapObj* surface = Surface(*dc);
  if (!surface || !IsSupportedRop(rop) || width < 0 || height < 0 || src_width < 0 || src_height < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (rop == BLACKNESS || rop == WHITENESS) {
    Blit(*surface, x, y, width, height, *surface, 0, 0, surface->width, surface->height, rop, COLORONCOLOR, {});
    return 1;
  }
  auto* sdc = Lookup<DcObj>(src.value, ERROR_DC_NOT_FOUND);
  if (!sdc) return 0;
  const BitmapObj* source = Surface(*sdc);
  if (!source) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  BlitColors colors{dc->text_color, dc->bk_color, sdc->bk_color};
  if (source == surface) {
    // Overlapping copies read from a snapshot.
    BitmapObj copy = *source;
    Blit(*surface, x, y, width, height, copy, src_x, src_y, src_width, src_height, rop, dc->stretch_mode, colors);
  } else {
    Blit(*surface, x, y, width, height, *source, src_x, src_y, src_width, src_height, rop, dc->stretch_mode,
         colors);
  }
  return 1;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int src_x, int src_y, DWORD rop) {
  return StretchBlt(dest, x, y, width, height, src, src_x, src_y, width, height, rop);
}

int FillRect(HDC dc, const RECT& rect, HBRUSH brush) {
  auto* context = Lookup<DcObj>(dc.value, ERROR_DC_NOT_FOUND);
  if (!context) return 0;
  auto* b = Lookup<BrushObj>(brush.value);
  if (!b) return 0;
  BitmapObj* surface = Surface(*context);
  if (!surface) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (b->style == BS_NULL) return 1;
  int left = std::max(rect.left, 0), right = std::min(rect.right, surface->width);
  int top = std::max(rect.top, 0), bottom = std::min(rect.bottom, surface->height);
  const PixelAccess& put = AccessFor(surface->bpp);
  const Pixel fore = FromArgb(*surface, ArgbOf(b->color));
  const Pixel back = FromArgb(*surface, ArgbOf(context->bk_color));
  const bool opaque = context->bk_mode == OPAQUE;
  auto hatched = [&](int px, int py) {
    bool h = (py & 7) == 0, v = (px & 7) == 0;
    bool f = ((px - py) & 7) == 0, k = ((px + py) & 7) == 7;
    switch (b->hatch) {
      case HS_HORIZONTAL: return h;
      case HS_VERTICAL: return v;
      case HS_FDIAGONAL: return f;
      case HS_BDIAGONAL: return k;
      case HS_CROSS: return h || v;
      default: return f || k;
    }
  };
  for (int py = top; py < bottom; ++py) {
    BYTE* row = surface->row(py);
    for (int px = left; px < right; ++px) {
      if (b->style == BS_SOLID || hatched(px, py))
        put.put(row, px, fore);
      else if (opaque)
        put.put(row, px, back);
    }
  }
  return 1;
}

}  // namespace gdi
