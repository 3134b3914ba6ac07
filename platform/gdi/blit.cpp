/*
 * Moves pixels between surfaces: stretched copies with raster operations, alpha blending, icons on
 * 8-bit surfaces and brush fills. The public calls look up handles, check arguments and choose
 * colours, then pass plain bitmaps to the core. There a stretch is first cut to both surfaces as a
 * mapping of columns, after which each destination row finds its source rows, is read into vectors
 * of pixels, converted, combined and written back. The core reports no errors: a stretch that is
 * clipped away entirely just draws nothing.
 */
#include "platform/gdi/blit.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/byte_order.h"
#include "platform/gdi/colors.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/pixel_format.h"

namespace gdi::detail {
namespace {

// The source pixels [first, last) that destination pixel i of n covers, from a span of m.
struct Range {
  int first;
  int last;
};
// Needs n above 0, which Map and the row loops ensure. The product is taken in 64 bits so that
// large sizes do not overflow. Shrinking 10 to 4, pixel 1 covers [2, 5); growing 2 to 4, pixel 0
// would get [0, 0), and the max makes it [0, 1) so that there is always a pixel to read.
Range Cover(int origin, int i, int n, int m) {
  int first = origin + int(std::int64_t(i) * m / n);
  int last = origin + int(std::int64_t(i + 1) * m / n);
  return {first, std::max(last, first + 1)};
}

// The index i counts from the unclipped start of the stretch, so clipping the destination does not
// shift which source pixels the remaining columns take.
std::vector<Range> Covers(int origin, int from, int to, int n, int m) {
  std::vector<Range> out;
  out.reserve(std::size_t(std::max(0, to - from)));
  for (int i = from; i < to; ++i) out.push_back(Cover(origin, i, n, m));
  return out;
}

// The part of a stretch that lies inside both surfaces, row by row: destination columns
// [col0, col1) (relative to x) take source columns `cols` (already cut to the source); all of them
// lie in the source span [span0, span1). Columns cut away entirely are only ever at the two ends.
struct Mapping {
  int col0 = 0, col1 = 0;
  int row0 = 0, row1 = 0;
  int span0 = 0, span1 = 0;
  std::vector<Range> cols;
  bool empty() const { return col0 >= col1 || row0 >= row1; }
};

// Does the column work once for all rows. Each early return leaves col0 and col1 at 0, which
// empty() reports, even if the rows are already set; sizes of zero or less end that way too.
Mapping Map(const BitmapObj& dst, int x, int y, int w, int h, const BitmapObj& src, int sx, int sw) {
  Mapping m;
  if (w <= 0 || h <= 0 || sw <= 0) return m;
  int col0 = std::max(0, -x), col1 = std::min(w, dst.width - x);
  m.row0 = std::max(0, -y);
  m.row1 = std::min(h, dst.height - y);
  if (col0 >= col1 || m.row0 >= m.row1) return m;
  std::vector<Range> cols = Covers(sx, col0, col1, w, sw);
  // A range outside the source comes out with first not below last, as [-3, -1) becomes [0, -1).
  // The loops below trim such ranges, so every column kept has at least one source pixel.
  for (Range& c : cols) c = {std::max(c.first, 0), std::min(c.last, src.width)};
  // Source columns grow with the destination column, so the ones left are one run.
  std::size_t first = 0, last = cols.size();
  while (first < last && cols[first].first >= cols[first].last) ++first;
  while (last > first && cols[last - 1].first >= cols[last - 1].last) --last;
  if (first == last) return m;
  m.col0 = col0 + int(first);
  m.col1 = col0 + int(last);
  m.cols.assign(cols.begin() + std::ptrdiff_t(first), cols.begin() + std::ptrdiff_t(last));
  m.span0 = m.cols.front().first;
  m.span1 = m.cols.back().last;
  return m;
}

// The source rows of destination row i, cut to the source; empty when none is left.
Range RowsOf(int i, int sy, int h, int sh, const BitmapObj& src) {
  Range r = Cover(sy, i, h, sh);
  return {std::max(r.first, 0), std::min(r.last, src.height)};
}

// Must list every operation for which ApplyRop uses d. For the others Blit neither reads the
// destination nor passes its pixels, and may copy a finished row instead of computing it.
bool ReadsDestination(DWORD rop) { return rop == SRCAND || rop == SRCINVERT || rop == SRCPAINT; }

// Works on whole stored pixels, not channel by channel. Inverting s also sets the bits above the
// destination's depth, so mask cuts them off.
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

// One channel of `source` over `below` at alpha `a` (straight, 0 to 255), rounded to nearest.
unsigned Blend(unsigned source, unsigned below, unsigned a) { return (source * a + below * (255 - a) + 127) / 255; }

}  // namespace

// ApplyRop treats an unknown code as a plain copy and Blit does not check it, so callers have to
// ask here first.
bool IsSupportedRop(DWORD rop) {
  return rop == SRCCOPY || rop == SRCAND || rop == SRCINVERT || rop == SRCPAINT || rop == NOTSRCCOPY ||
         rop == BLACKNESS || rop == WHITENESS;
}

void Blit(BitmapObj& dst, int x, int y, int w, int h, const BitmapObj& src, int sx, int sy, int sw, int sh,
          DWORD rop, int stretch_mode, const BlitColors& colors) {
  // Map is not given the source height, so it is tested here, before RowsOf scales by it.
  if (sh <= 0) return;
  const Mapping m = Map(dst, x, y, w, h, src, sx, sw);
  if (m.empty()) return;
  const bool mono_src = src.monochrome_ddb();
  const bool mono_dst = dst.monochrome_ddb();
  const Pixel mask = PixelMask(dst.bpp);
  // Monochrome sources keep their bits until the end, so ANDing keeps black as black.
  const Pixel text = FromArgb(dst, ArgbOf(colors.dest_text));
  const Pixel bk = FromArgb(dst, ArgbOf(colors.dest_bk));
  const Argb src_bk = ArgbOf(colors.src_bk);
  // Shrinking in these modes combines every source pixel a destination pixel covers.
  const bool and_all = stretch_mode == BLACKONWHITE;
  const bool combine = and_all || stretch_mode == WHITEONBLACK;
  // At equal widths Cover gives each column exactly one source pixel, so the loop that combines
  // columns can be skipped.
  const bool identity = sw == w;  // column j takes source column span0 + j - col0

  const int span = m.span1 - m.span0;
  const int n = m.col1 - m.col0;
  // A row passes through these in order: samples and line hold source pixels, one per column of
  // the span; mapped holds one converted pixel per destination column; values is what gets
  // written. dest is filled only for operations that read the destination.
  std::vector<Pixel> line(static_cast<std::size_t>(span)), samples(static_cast<std::size_t>(span)),
      mapped(static_cast<std::size_t>(n)), values(static_cast<std::size_t>(n)), dest(static_cast<std::size_t>(n));
  // Rows that take the same source rows take the same values; when the raster operation ignores
  // the destination and the run covers whole bytes, they are the previous row's bytes.
  Range previous{-1, -1};
  const BYTE* previous_row = nullptr;
  // On a 1-bit surface, columns 8 to 24 are exactly bytes 1 and 2 and can be copied. Columns 3 to
  // 24 share byte 0 with pixels outside the run, which a byte copy would overwrite.
  const std::int64_t first_bit = std::int64_t(x + m.col0) * dst.bpp, end_bit = std::int64_t(x + m.col1) * dst.bpp;
  const bool whole_bytes = first_bit % 8 == 0 && end_bit % 8 == 0;
  for (int i = m.row0; i < m.row1; ++i) {
    const Range r = RowsOf(i, sy, h, sh, src);
    if (r.first >= r.last) continue;
    BYTE* row = dst.row(y + i);
    // Growing 2 rows to 4, rows 0 and 1 both take source row 0. Even when the bytes cannot be
    // copied, the contents of mapped are still right for such a row and are used again.
    const bool same = r.first == previous.first && r.last == previous.last;
    if (same && whole_bytes && previous_row && !ReadsDestination(rop)) {
      std::memcpy(row + first_bit / 8, previous_row + first_bit / 8, std::size_t((end_bit - first_bit) / 8));
      previous_row = row;
      continue;
    }
    if (!same) {
      // Modes that do not combine use just the first of the source rows covered.
      const int rows_used = combine ? r.last : r.first + 1;
      for (int py = r.first; py < rows_used; ++py) {
        // The first row goes straight into samples, and each later one is read into line and
        // folded into samples.
        Pixel* into = py == r.first ? samples.data() : line.data();
        ReadRow(src.bpp, src.row(py), m.span0, span, into);
        // Colour rows are converted before they are combined, so the AND or OR works on colours
        // and not on stored values such as palette indexes.
        if (!mono_src) ToArgbRow(src, into, span);
        if (py == r.first) continue;
        for (int k = 0; k < span; ++k)
          samples[std::size_t(k)] = and_all ? samples[std::size_t(k)] & line[std::size_t(k)]
                                            : samples[std::size_t(k)] | line[std::size_t(k)];
      }
      for (int j = 0; j < n; ++j) {
        const Range& c = m.cols[std::size_t(j)];
        Pixel s = samples[std::size_t(c.first - m.span0)];
        // The rows are already folded together, so folding the covered columns here completes the
        // block of source pixels behind one destination pixel.
        if (combine && !identity)
          for (int px = c.first + 1; px < c.last; ++px)
            s = and_all ? s & samples[std::size_t(px - m.span0)] : s | samples[std::size_t(px - m.span0)];
        mapped[std::size_t(j)] = s;
      }
      // Between two monochrome bitmaps the bits pass through unchanged, and the DC colours play no
      // part.
      if (mono_src) {
        if (!mono_dst)
          for (Pixel& v : mapped) v = v ? bk : text;
      } else if (mono_dst) {
        // Only an exact match with the source background gives a 1 bit; a colour one step away
        // gives 0. The top byte is left out of the comparison.
        for (Pixel& v : mapped) v = Pixel((v & 0x00FFFFFFu) == src_bk);
      } else {
        FromArgbRow(dst, mapped.data(), n);
      }
      // Set only after mapped has been rebuilt, because it names the source rows that mapped
      // holds.
      previous = r;
    }
    // Read for every row, even when mapped is reused, since the destination differs from row to
    // row.
    if (ReadsDestination(rop)) {
      ReadRow(dst.bpp, row, x + m.col0, n, dest.data());
      for (int j = 0; j < n; ++j)
        values[std::size_t(j)] = ApplyRop(rop, mapped[std::size_t(j)], dest[std::size_t(j)], mask);
    } else {
      for (int j = 0; j < n; ++j) values[std::size_t(j)] = ApplyRop(rop, mapped[std::size_t(j)], 0, mask);
    }
    WriteRow(dst.bpp, row, x + m.col0, n, values.data());
    previous_row = row;
  }
}

// Takes the first source pixel of each covered range and combines nothing when shrinking. Each
// destination row is kept in two forms: raw as stored, and under as colours to blend with.
void AlphaBlit(BitmapObj& dst, int x, int y, int w, int h, const BitmapObj& src, int sw, int sh) {
  if (sh <= 0) return;
  const Mapping m = Map(dst, x, y, w, h, src, 0, sw);
  if (m.empty()) return;
  const int span = m.span1 - m.span0;
  const int n = m.col1 - m.col0;
  std::vector<Pixel> samples(static_cast<std::size_t>(span)), raw(static_cast<std::size_t>(n)),
      under(static_cast<std::size_t>(n)), out(static_cast<std::size_t>(n));
  for (int i = m.row0; i < m.row1; ++i) {
    const Range r = RowsOf(i, 0, h, sh, src);
    if (r.first >= r.last) continue;
    ReadRow(src.bpp, src.row(r.first), m.span0, span, samples.data());
    ToArgbRow(src, samples.data(), span);
    BYTE* row = dst.row(y + i);
    ReadRow(dst.bpp, row, x + m.col0, n, raw.data());
    std::copy(raw.begin(), raw.end(), under.begin());
    ToArgbRow(dst, under.data(), n);
    bool any = false;
    for (int j = 0; j < n; ++j) {
      const Argb s = samples[std::size_t(m.cols[std::size_t(j)].first - m.span0)];
      const unsigned a = AlphaOf(s);
      if (a == 0) {
        out[std::size_t(j)] = under[std::size_t(j)];  // left as it is below
        continue;
      }
      // Stays false when the whole row is transparent, and the row is then not written at all.
      any = true;
      const Argb d = under[std::size_t(j)];
      Argb blended = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        unsigned sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
        // At alpha 128, a channel of 200 over 100 gives (25600 + 12700 + 127) / 255, which is 150.
        blended |= Argb(Blend(sc, dc, a)) << shift;
      }
      const unsigned da = AlphaOf(d);
      // The share of the alpha below is at most 255 - a, so the sum stays within a byte: 128 over
      // an opaque pixel gives 128 + 127 = 255.
      out[std::size_t(j)] = blended | Argb(a + Blend(0, da, a)) << 24;
    }
    if (!any) continue;
    // Converts the transparent pixels as well. A surface with fewer colours, or with the same
    // colour at two indexes, might not give their old value back, hence the loop that restores
    // them from raw.
    FromArgbRow(dst, out.data(), n);
    // Untouched pixels go back exactly as they were stored.
    for (int j = 0; j < n; ++j)
      if (AlphaOf(samples[std::size_t(m.cols[std::size_t(j)].first - m.span0)]) == 0)
        out[std::size_t(j)] = raw[std::size_t(j)];
    WriteRow(dst.bpp, row, x + m.col0, n, out.data());
  }
}

// Reads color as 4 bytes a pixel and mask as 1 bit a pixel, and writes one byte a pixel, without
// checking the formats. The clipping uses the size of color alone, so without alpha the mask must
// cover at least the same area.
void DrawIconOn8(BitmapObj& dst, int x, int y, const BitmapObj& color, const BitmapObj& mask, bool alpha) {
  const int col0 = std::max(0, -x), col1 = std::min(color.width, dst.width - x);
  const int row0 = std::max(0, -y), row1 = std::min(color.height, dst.height - y);
  if (col0 >= col1 || row0 >= row1) return;
  const ColorMatcher& matcher = dst.Matcher();
  // Neighbours are often the same colour; the answer for the last one is kept.
  Argb last_in = 0xFFFFFFFFu;  // no colour has alpha bits here
  BYTE last_out = 0;
  const auto match = [&](Argb rgb) {
    // The first call always runs the matcher, because callers clear the top byte and so never pass
    // the starting value.
    if (rgb != last_in) {
      last_in = rgb;
      last_out = BYTE(matcher.Match(rgb));
    }
    return last_out;
  };
  if (alpha) {
    // The table's colours at hand, for blending over; an index past its end stands for black.
    std::array<Argb, 256> colour_of{};
    for (std::size_t i = 0; i < std::min<std::size_t>(dst.table.size(), 256); ++i)
      colour_of[i] = ArgbOf(ColorOf(dst.table[i]));
    for (int i = row0; i < row1; ++i) {
      const BYTE* src = color.row(i);
      BYTE* out = dst.row(y + i);
      for (int j = col0; j < col1; ++j) {
        const Argb s = platform::LoadLE32(src + 4 * j);
        const unsigned a = s >> 24;
        if (a == 0) continue;  // left as it is below
        Argb blended = s & 0x00FFFFFFu;  // what full alpha gives
        // At alpha 255 the blend would return the source unchanged, so the table lookup and the
        // arithmetic are skipped.
        if (a != 255) {
          // The destination holds an index, so its colour is fetched for blending and the result
          // is matched back to an index.
          const Argb d = colour_of[out[x + j]];
          blended = 0;
          for (int c = 0; c < 3; ++c) blended |= Argb(Blend((s >> (8 * c)) & 0xFF, (d >> (8 * c)) & 0xFF, a)) << (8 * c);
        }
        out[x + j] = match(blended);
      }
    }
    return;
  }
  // These are the indexes that stand for black and white in this table. Where they are 0 and 255,
  // ANDing with white keeps the index below and ANDing with black clears it for the XOR.
  const BYTE black = BYTE(matcher.Match(0)), white = BYTE(matcher.Match(0x00FFFFFFu));
  for (int i = row0; i < row1; ++i) {
    const BYTE* src = color.row(i);
    const BYTE* m = mask.row(i);
    BYTE* out = dst.row(y + i);
    for (int j = col0; j < col1; ++j) {
      // The leftmost pixel is the high bit: j = 10 shifts byte 1 left by 2 and so tests its bit 5.
      const BYTE keep = (m[j >> 3] << (j & 7)) & 0x80 ? white : black;
      out[x + j] = BYTE((out[x + j] & keep) ^ match(platform::LoadLE32(src + 4 * j) & 0x00FFFFFFu));
    }
  }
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
  // These two need no source, so src is not even looked up. The surface stands in as its own
  // source, at full size so that clipping to the source removes nothing, and its pixels do not
  // affect the result.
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
  // The colours for a monochrome source come from the destination DC, while the one that decides
  // the bits of a monochrome destination comes from the source DC.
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
  // A null brush counts as success and leaves the surface untouched, as does a rectangle that lies
  // outside it.
  if (b->style == BS_NULL) return 1;
  int left = std::max(rect.left, 0), right = std::min(rect.right, surface->width);
  int top = std::max(rect.top, 0), bottom = std::min(rect.bottom, surface->height);
  const PixelAccess& put = AccessFor(surface->bpp);
  const Pixel fore = FromArgb(*surface, ArgbOf(b->color));
  const Pixel back = FromArgb(*surface, ArgbOf(context->bk_color));
  const bool opaque = context->bk_mode == OPAQUE;
  // The pattern repeats every 8 pixels from the surface's origin, not the rectangle's, so
  // neighbouring fills join without a seam. Pixel (3, 11) lies on the falling diagonal, as -8 & 7
  // is 0, and (3, 4) on the rising one, as their sum is 7.
  auto hatched = [&](int px, int py) {
    bool h = (py & 7) == 0, v = (px & 7) == 0;
    bool f = ((px - py) & 7) == 0, k = ((px + py) & 7) == 7;
    switch (b->hatch) {
      case HS_HORIZONTAL: return h;
      case HS_VERTICAL: return v;
      case HS_FDIAGONAL: return f;
      case HS_BDIAGONAL: return k;
      case HS_CROSS: return h || v;
      // Any other hatch value draws both diagonals.
      default: return f || k;
    }
  };
  if (b->style == BS_SOLID) {
    // Without this an empty width would turn negative and become a huge vector size. An empty
    // height needs no test, since the loop does not run.
    if (left >= right) return 1;
    const std::vector<Pixel> line(std::size_t(right - left), fore);
    for (int py = top; py < bottom; ++py)
      WriteRow(surface->bpp, surface->row(py), left, right - left, line.data());
    return 1;
  }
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
