/*
 * Turns rows of DIB pixels into 4-byte blue, green, red, alpha pixels in two steps. The first
 * reads the bitmap's format once and fills a single lookup vector; the second walks a row and only
 * indexes that vector, so it never needs the bitmap again. For indexed formats the vector is the
 * palette, and for masked 16 and 32-bit formats it is three runs of widened channel values laid
 * end to end.
 */
#include "platform/gdi/bgra_rows.h"

#include <bit>
#include <cstring>

#include "platform/gdi/colors.h"
#include "platform/gdi/pixel_format.h"
#include "platform/gdi/widen.h"

namespace gdi::detail {
namespace {

// Writes the low byte first by shifting, so the result depends neither on the machine's byte order
// nor on how out is aligned.
void Put(BYTE* out, std::uint32_t v) {
  out[0] = BYTE(v);
  out[1] = BYTE(v >> 8);
  out[2] = BYTE(v >> 16);
  out[3] = BYTE(v >> 24);
}

}  // namespace

std::optional<BgraRows> BgraRows::For(const BitmapObj& from) {
  BgraRows rows;
  rows.bpp_ = from.bpp;
  switch (from.bpp) {
    case 1:
    case 4:
    case 8: {
      // Sized for every value a pixel can hold, so Convert can index without a check. A 4-bit
      // format with 10 table entries leaves indexes 10 to 15 at 0.
      rows.colors_.assign(std::size_t{1} << from.bpp, 0);
      for (std::size_t i = 0; i < rows.colors_.size() && i < from.table.size(); ++i)
        rows.colors_[i] = ArgbOf(ColorOf(from.table[i]));
      return rows;
    }
    case 24: return rows;
    case 32:
      if (PlainBgra(from)) {
        rows.copy_ = true;  // its own bytes, alpha too
        return rows;
      }
      [[fallthrough]];
    case 16: {
      // Red, green and blue as the masks place them; each channel's widened values at hand.
      for (std::size_t c = 0; c < 3; ++c) {
        const DWORD mask = from.pixel_masks[c];
        const int bits = std::popcount(mask);
        const int shift = mask ? std::countr_zero(mask) : 0;
        // A mask with gaps gives values past its table: the general way takes it.
        if (bits > 8 || (mask >> shift) != (1u << bits) - 1) return std::nullopt;
        Channel& channel = rows.channels_[c];
        channel.mask = mask;
        channel.shift = shift;
        channel.at = rows.colors_.size();
        for (std::uint32_t v = 0; v < (1u << bits); ++v) rows.colors_.push_back(WidenChannel(v, bits));
      }
      return rows;
    }
    default: return std::nullopt;
  }
}

void BgraRows::Convert(const BYTE* row, int width, BYTE* out) const {
  const std::uint32_t* colors = colors_.data();
  switch (bpp_) {
    case 1:
      // The leftmost pixel is the highest bit: x = 10 takes bit 5 of row[1].
      for (int x = 0; x < width; ++x) Put(out + 4 * x, colors[(row[x >> 3] >> (7 - (x & 7))) & 1]);
      return;
    case 4:
      for (int x = 0; x < width; ++x) Put(out + 4 * x, colors[x & 1 ? row[x >> 1] & 0x0F : row[x >> 1] >> 4]);
      return;
    case 8:
      for (int x = 0; x < width; ++x) Put(out + 4 * x, colors[row[x]]);
      return;
    case 24:
      for (int x = 0; x < width; ++x, row += 3, out += 4) {
        out[0] = row[0];
        out[1] = row[1];
        out[2] = row[2];
        out[3] = 0;
      }
      return;
    default: {
      if (copy_) {
        std::memcpy(out, row, 4 * std::size_t(width));
        return;
      }
      const int bytes = bpp_ / 8;
      const auto widened = [&](std::uint32_t v, const Channel& c) -> std::uint32_t {
        return c.mask ? colors[c.at + ((v & c.mask) >> c.shift)] : 0u;
      };
      for (int x = 0; x < width; ++x, row += bytes) {
        std::uint32_t v = std::uint32_t(row[0]) | std::uint32_t(row[1]) << 8;
        if (bytes == 4) v |= std::uint32_t(row[2]) << 16 | std::uint32_t(row[3]) << 24;
        Put(out + 4 * x, widened(v, channels_[2]) | widened(v, channels_[1]) << 8 | widened(v, channels_[0]) << 16);
      }
    }
  }
}

}  // namespace gdi::detail
