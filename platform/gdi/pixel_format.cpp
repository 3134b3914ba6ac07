/*
 * Reads and writes raw pixel values at each depth and converts them to and from 32-bit colours. A
 * blit typically goes from ReadRow through ToArgbRow to colours, and back through FromArgbRow and
 * WriteRow. Raw access needs only the depth, while conversion needs the bitmap, since its colour
 * table or masks decide what a value means. The row converters work in place and repeat the rules
 * of ToArgb and FromArgb with the per-bitmap work done once, so a change to one must be made in
 * the other.
 */
#include "platform/gdi/pixel_format.h"

#include <bit>

#include "platform/gdi/colors.h"
#include "platform/gdi/widen.h"

namespace gdi::detail {
namespace {

// The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
Pixel Get1(const BYTE* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1u; }
// Rewrites the whole byte but changes one bit, so the other seven pixels survive.
void Put1(BYTE* row, int x, Pixel v) {
  BYTE bit = BYTE(0x80u >> (x & 7));
  row[x >> 3] = BYTE((v & 1) ? row[x >> 3] | bit : row[x >> 3] & ~bit);
}
// Two pixels share a byte, the even x in the high half.
Pixel Get4(const BYTE* row, int x) { return (x & 1) ? row[x >> 1] & 0x0Fu : row[x >> 1] >> 4; }
void Put4(BYTE* row, int x, Pixel v) {
  BYTE& b = row[x >> 1];
  b = (x & 1) ? BYTE((b & 0xF0) | (v & 0x0F)) : BYTE((b & 0x0F) | ((v & 0x0F) << 4));
}
Pixel Get8(const BYTE* row, int x) { return row[x]; }
void Put8(BYTE* row, int x, Pixel v) { row[x] = BYTE(v); }
// Built byte by byte, low byte first, so the result depends on neither the alignment of the row
// nor the byte order of the machine.
Pixel Get16(const BYTE* row, int x) { return Pixel(row[2 * x]) | (Pixel(row[2 * x + 1]) << 8); }
void Put16(BYTE* row, int x, Pixel v) {
  row[2 * x] = BYTE(v);
  row[2 * x + 1] = BYTE(v >> 8);
}
Pixel Get24(const BYTE* row, int x) {
  const BYTE* p = row + 3 * x;
  return Pixel(p[0]) | (Pixel(p[1]) << 8) | (Pixel(p[2]) << 16);
}
void Put24(BYTE* row, int x, Pixel v) {
  BYTE* p = row + 3 * x;
  p[0] = BYTE(v);
  p[1] = BYTE(v >> 8);
  p[2] = BYTE(v >> 16);
}
Pixel Get32(const BYTE* row, int x) {
  const BYTE* p = row + 4 * x;
  return Pixel(p[0]) | (Pixel(p[1]) << 8) | (Pixel(p[2]) << 16) | (Pixel(p[3]) << 24);
}
void Put32(BYTE* row, int x, Pixel v) {
  BYTE* p = row + 4 * x;
  p[0] = BYTE(v);
  p[1] = BYTE(v >> 8);
  p[2] = BYTE(v >> 16);
  p[3] = BYTE(v >> 24);
}

constexpr PixelAccess kAccess1{Get1, Put1}, kAccess4{Get4, Put4}, kAccess8{Get8, Put8}, kAccess16{Get16, Put16},
    kAccess24{Get24, Put24}, kAccess32{Get32, Put32};

constexpr std::array<DWORD, 3> kMasks555{0x7C00, 0x03E0, 0x001F};
BYTE Channel(Pixel value, DWORD mask) {
  // An empty mask has no lowest bit: countr_zero would give 32, and shifting a 32-bit value by
  // that much is undefined.
  if (!mask) return 0;
  int shift = std::countr_zero(mask);
  return WidenChannel((value & mask) >> shift, std::popcount(mask));
}

// Keeps the top bits of the channel. For c = 200 and mask 0x07E0 there are 6 bits at shift 5: 200
// >> 2 is 50, stored as 0x0640. Masks wider than 8 bits shift the value up instead. The mask's
// bits are taken to be contiguous.
Pixel Pack(BYTE c, DWORD mask) {
  if (!mask) return 0;
  int shift = std::countr_zero(mask);
  int bits = std::popcount(mask);
  Pixel v = bits >= 8 ? Pixel(c) << (bits - 8) : Pixel(c) >> (8 - bits);
  return (v << shift) & mask;
}

// The nearer of black (0) and white (1): white's squared distance is the smaller exactly when
// 510 (r + g + b) > 3 x 65025, and the sum of integers never ties at 382.5.
Pixel BlackOrWhite(Argb color) {
  // Alpha is left out of the sum. 128 + 128 + 127 is 383 and gives white; one less gives black.
  return Pixel((color >> 16 & 0xFFu) + (color >> 8 & 0xFFu) + (color & 0xFFu) >= 383u);
}

}  // namespace

bool PlainBgra(const BitmapObj& b) { return b.bpp == 32 && (!b.is_dib || b.pixel_masks == kMasks888); }

const PixelAccess& AccessFor(int bpp) {
  switch (bpp) {
    case 1: return kAccess1;
    case 4: return kAccess4;
    case 8: return kAccess8;
    case 16: return kAccess16;
    case 24: return kAccess24;
    default: return kAccess32;
  }
}

Argb ToArgb(const BitmapObj& b, Pixel value) {
  if (b.monochrome_ddb()) return value ? 0x00FFFFFFu : 0u;
  // An index past the end of a short table reads as black rather than beyond the vector.
  if (b.bpp <= 8) return value < b.table.size() ? ArgbOf(ColorOf(b.table[value])) : 0u;
  if (b.bpp == 24 || PlainBgra(b)) return value;
  const auto& m = b.pixel_masks;
  // Masks are ordered red, green, blue, while the colour has blue lowest, hence the reversed
  // indexes. Alpha comes out 0.
  return Argb(Channel(value, m[2])) | (Argb(Channel(value, m[1])) << 8) | (Argb(Channel(value, m[0])) << 16);
}

Pixel FromArgb(const BitmapObj& b, Argb color) {
  if (b.monochrome_ddb()) return BlackOrWhite(color);
  if (b.bpp <= 8) return b.Matcher().Match(color);
  if (b.bpp == 24) return color & 0x00FFFFFFu;
  // Passes the colour through whole, which is how alpha reaches a 32-bit surface.
  if (PlainBgra(b)) return color;
  const auto& m = b.pixel_masks;
  return Pack(BYTE(color >> 16), m[0]) | Pack(BYTE(color >> 8), m[1]) | Pack(BYTE(color), m[2]);
}

namespace {

// The accessor is a template argument, so it is fixed at compile time for each depth instead of
// being called through a pointer for each pixel as with AccessFor.
template <Pixel (*Get)(const BYTE*, int)>
void ReadWith(const BYTE* row, int x, int n, Pixel* out) {
  for (int i = 0; i < n; ++i) out[i] = Get(row, x + i);
}
template <void (*Put)(BYTE*, int, Pixel)>
void WriteWith(BYTE* row, int x, int n, const Pixel* in) {
  for (int i = 0; i < n; ++i) Put(row, x + i, in[i]);
}

}  // namespace

void ReadRow(int bpp, const BYTE* row, int x, int n, Pixel* out) {
  switch (bpp) {
    case 1: return ReadWith<Get1>(row, x, n, out);
    case 4: return ReadWith<Get4>(row, x, n, out);
    case 8: return ReadWith<Get8>(row, x, n, out);
    case 16: return ReadWith<Get16>(row, x, n, out);
    case 24: return ReadWith<Get24>(row, x, n, out);
    default: return ReadWith<Get32>(row, x, n, out);
  }
}

void WriteRow(int bpp, BYTE* row, int x, int n, const Pixel* in) {
  switch (bpp) {
    case 1: return WriteWith<Put1>(row, x, n, in);
    case 4: return WriteWith<Put4>(row, x, n, in);
    case 8: return WriteWith<Put8>(row, x, n, in);
    case 16: return WriteWith<Put16>(row, x, n, in);
    case 24: return WriteWith<Put24>(row, x, n, in);
    default: return WriteWith<Put32>(row, x, n, in);
  }
}

void ToArgbRow(const BitmapObj& b, Pixel* values, int n) {
  if (b.monochrome_ddb()) {
    for (int i = 0; i < n; ++i) values[i] = ToArgb(b, values[i]);
    return;
  }
  if (b.bpp > 8) {
    if (b.bpp == 24 || PlainBgra(b)) return;  // stored as the colour
    // Each channel's place and width, found once for the row.
    struct Place {
      DWORD mask;
      int shift, bits;
    };
    Place places[3];
    for (int c = 0; c < 3; ++c) {
      const DWORD mask = b.pixel_masks[std::size_t(c)];
      // The shift is forced to 0 for an empty mask; the lambda below then returns 0 without
      // shifting.
      places[c] = {mask, mask ? std::countr_zero(mask) : 0, std::popcount(mask)};
    }
    const auto channel = [](Pixel value, const Place& p) -> Argb {
      return p.mask ? WidenChannel((value & p.mask) >> p.shift, p.bits) : 0u;
    };
    for (int i = 0; i < n; ++i) {
      const Pixel v = values[i];
      values[i] = channel(v, places[2]) | channel(v, places[1]) << 8 | channel(v, places[0]) << 16;
    }
    return;
  }
  const std::size_t entries = b.table.size();
  for (int i = 0; i < n; ++i) values[i] = values[i] < entries ? ArgbOf(ColorOf(b.table[values[i]])) : 0u;
}

void FromArgbRow(const BitmapObj& b, Pixel* values, int n) {
  if (b.monochrome_ddb()) {
    for (int i = 0; i < n; ++i) values[i] = BlackOrWhite(values[i]);
    return;
  }
  if (b.bpp > 8) {
    if (PlainBgra(b)) return;
    if (b.bpp == 24) {
      // A 24-bit pixel has no alpha byte, so it is cleared to give the same value as FromArgb.
      for (int i = 0; i < n; ++i) values[i] &= 0x00FFFFFFu;
      return;
    }
    for (int i = 0; i < n; ++i) values[i] = FromArgb(b, values[i]);
    return;
  }
  // Fetched once for the row; the first use on a bitmap may have to build it.
  const ColorMatcher& matcher = b.Matcher();
  // Neighbours are often the same colour (a plain background, a flat area).
  Pixel last_in = 0, last_out = 0;
  bool have_last = false;
  for (int i = 0; i < n; ++i) {
    // Alpha is removed before comparing, so neighbours that differ only in alpha share one match.
    const Pixel in = values[i] & 0x00FFFFFFu;
    // The flag is needed because 0 is a real colour. Without it, a row starting with black would
    // take index 0 without asking the matcher.
    if (!have_last || in != last_in) {
      last_in = in;
      last_out = matcher.Match(in);
      have_last = true;
    }
    values[i] = last_out;
  }
}

// Keeps two sets: `masks` as the caller gave them, which GetObjectA reports, and `pixel_masks`,
// which conversion uses. The depth must be set beforehand, since the fallback depends on it.
void SetPixelMasks(BitmapObj& b, bool bitfields, const std::array<DWORD, 3>& masks) {
  b.bitfields = bitfields;
  b.masks = bitfields ? masks : std::array<DWORD, 3>{};
  // One nonzero mask is enough for all three to be taken as given. With none, a 16-bit bitmap gets
  // 5-6-5 if bitfields were announced and 5-5-5 if not.
  bool given = bitfields && (masks[0] | masks[1] | masks[2]) != 0;
  if (given)
    b.pixel_masks = masks;
  else if (b.bpp == 16)
    b.pixel_masks = bitfields ? std::array<DWORD, 3>{0xF800, 0x07E0, 0x001F} : kMasks555;
  else
    b.pixel_masks = kMasks888;
}

}  // namespace gdi::detail
