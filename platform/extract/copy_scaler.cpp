/*
 * Fills a target at least as large as its source by copying pixels, with no averaging. Whole rows
 * are written into the target as they arrive; single pixels and spans gather in a row buffer that
 * EndRows then writes to one or more source rows. Both ways go through Rows, which turns a source
 * row into the target rows it covers. A palette has to be set before the index rows that use it,
 * and Finish comes last because it gives the picture away.
 */
#include "platform/extract/copy_scaler.h"

#include <algorithm>
#include <utility>

#include "platform/byte_order.h"
#include "platform/extract/source_rows.h"

namespace extract::detail {
namespace {

using rows::Colors;
using rows::Indexes;

// A mask byte as a target of one source pixel has it: masked where the pixel is more than half.
std::uint8_t Masked(std::uint8_t m) { return std::uint8_t(0 - (m >> 7)); }

// Without a mask the pixels written become opaque (0), replacing the 255 the target starts with.
// `sources` is read only when the widths differ.
void CopyMask(const std::uint8_t* mask, const int* sources, bool same, std::size_t width, std::uint8_t* out) {
  if (!mask) {
    std::fill_n(out, width, 0);
  } else if (same) {
    std::size_t x = 0;
    // The shift also brings in bits of the neighbouring byte, which the AND drops. Each byte is
    // then 0 or 1, so the product with 0xFF cannot carry into the next: 0x80 gives 0xFF, 0x7F
    // gives 0.
    for (; x + 8 <= width; x += 8) {
      // Eight at a time: each byte's top bit spread over the byte.
      const std::uint64_t v = ((platform::LoadLE64(mask + x) >> 7) & 0x0101010101010101u) * 0xFF;
      platform::StoreLE64(out + x, v);
    }
    for (; x < width; ++x) out[x] = Masked(mask[x]);
  } else {
    for (std::size_t x = 0; x < width; ++x) out[x] = Masked(mask[sources[x]]);
  }
}

}  // namespace

CopyScaler::CopyScaler(int from_width, int from_height, int to_width, int to_height, bool keep_alpha)
    : from_width_(from_width),
      from_height_(from_height),
      to_width_(to_width),
      to_height_(to_height),
      keep_alpha_(keep_alpha) {
  const std::size_t width = std::size_t(to_width);
  sources_.resize(width);
  // Multiplied in 64 bits, as the product of two widths can overflow an int. From 2 columns to 5
  // this gives 0, 0, 0, 1, 1.
  for (std::size_t i = 0; i < width; ++i) sources_[i] = int(std::int64_t(i) * from_width / to_width);
  // Every target pixel is one source pixel: until it is given, transparent.
  const std::size_t pixels = width * std::size_t(to_height);
  picture_.width = to_width;
  picture_.height = to_height;
  picture_.bgra.assign(4 * pixels, 0);
  picture_.mask.assign(pixels, 255);
}

void CopyScaler::SetPalette(std::span<const SourcePixel> colors) {
  // The table has 256 entries however short the palette is, so an 8-bit index beyond the palette's
  // end still reads within it, as black.
  const std::size_t n = std::min<std::size_t>(colors.size(), 256);
  // As the pixels of the target: blue, green, red and an alpha of 0.
  palette_.assign(4 * 256, 0);
  for (std::size_t i = 0; i < n; ++i) std::copy_n(colors[i].bgra.begin(), 3, palette_.begin() + std::ptrdiff_t(4 * i));
}

void CopyScaler::Put(int x, const SourcePixel& p) {
  if (row_.empty()) {
    row_.resize(std::size_t(from_width_));
    given_columns_.resize(std::size_t(from_width_));
  }
  row_[std::size_t(x)] = p;
  // Noted whatever keep_alpha_ says, because EndRows copies all four bytes and Finish must know
  // whether there is alpha to clear.
  picture_alpha_ |= p.bgra[3] != 0;
  // A column given twice is listed once, and row_ holds its last pixel.
  if (!given_columns_[std::size_t(x)]) {
    given_columns_[std::size_t(x)] = 1;
    given_.push_back(x);
  }
  any_alpha_ |= keep_alpha_ && p.bgra[3] != 0;
}

void CopyScaler::Pixel(int x, const SourcePixel& p) {
  if (x < 0 || x >= from_width_) return;
  Put(x, p);
}

void CopyScaler::Span(int x0, int x1, const SourcePixel& p) {
  x0 = std::max(x0, 0);
  x1 = std::min(x1, from_width_);
  for (int x = x0; x < x1; ++x) Put(x, p);
}

template <class Write>
void CopyScaler::Rows(int y, Write write) {
  if (y < 0 || y >= from_height_) return;
  // Target row i takes source row i * from / to, as the sums of a growing axis do.
  const std::int64_t from = from_height_, to = to_height_;
  // Both bounds are rounded up, which inverts the rounded-down i * from / to. From 2 rows to 5,
  // row 0 makes target rows 0 to 2 and row 1 makes 3 and 4; neighbouring ranges meet without gap
  // or overlap.
  const std::size_t first = std::size_t((y * to + from - 1) / from), end = std::size_t(((y + 1) * to + from - 1) / from);
  if (first >= end) return;
  const std::size_t width = std::size_t(to_width_);
  std::uint8_t* bgra = picture_.bgra.data() + 4 * first * width;
  std::uint8_t* mask = picture_.mask.data() + first * width;
  write(bgra, mask);
  // Copies the full width, even when `write` set only some columns: the first row still holds what
  // earlier pieces put there, so the copies stay equal to it.
  for (std::size_t row = first + 1; row < end; ++row) {
    std::copy_n(bgra, 4 * width, bgra + 4 * (row - first) * width);
    std::copy_n(mask, width, mask + (row - first) * width);
  }
}

template <class Source>
void CopyScaler::WholeRow(int y, const Source& colors, const std::uint8_t* mask) {
  const bool same = from_width_ == to_width_;
  const int* sources = sources_.data();
  Rows(y, [&](std::uint8_t* out, std::uint8_t* out_mask) {
    const std::size_t width = std::size_t(to_width_);
    if (same) {
      colors.PutRow(to_width_, out);
    } else {
      for (std::size_t x = 0; x < width; ++x) colors.Put(sources[x], out + 4 * x);
    }
    CopyMask(mask, sources, same, width, out_mask);
  });
}

void CopyScaler::Row(int y, const std::uint8_t* bgra, const std::uint8_t* mask) {
  std::uint32_t alpha_seen = 0;
  if (keep_alpha_)
    for (int x = 0; x < from_width_; ++x) alpha_seen |= bgra[4 * std::size_t(x) + 3];
  any_alpha_ |= alpha_seen != 0;
  // Set without looking at the pixels, since their alpha bytes are copied as they are; at worst
  // Finish makes a needless pass.
  picture_alpha_ = true;
  const bool same = from_width_ == to_width_;
  const int* sources = sources_.data();
  Rows(y, [&](std::uint8_t* out, std::uint8_t* out_mask) {
    const std::size_t width = std::size_t(to_width_);
    if (same) {
      std::copy_n(bgra, 4 * width, out);
    } else {
      for (std::size_t x = 0; x < width; ++x) std::copy_n(bgra + 4 * std::size_t(sources[x]), 4, out + 4 * x);
    }
    CopyMask(mask, sources, same, width, out_mask);
  });
}

void CopyScaler::BgrRow(int y, const std::uint8_t* bgr, const std::uint8_t* mask) { WholeRow(y, Colors<3>{bgr}, mask); }

void CopyScaler::IndexRow(int y, const std::uint8_t* indexes, int bits, const std::uint8_t* mask) {
  // Index rows that come before a palette read as black rather than from an empty table.
  if (palette_.empty()) palette_.assign(4 * 256, 0);
  const std::uint8_t* pixels = palette_.data();
  switch (bits) {
    case 1: return WholeRow(y, Indexes<1>{indexes, nullptr, nullptr, pixels}, mask);
    case 2: return WholeRow(y, Indexes<2>{indexes, nullptr, nullptr, pixels}, mask);
    case 4: return WholeRow(y, Indexes<4>{indexes, nullptr, nullptr, pixels}, mask);
    default: return WholeRow(y, Indexes<8>{indexes, nullptr, nullptr, pixels}, mask);
  }
}

// Writes the gathered pixels to each source row in [y0, y1), then starts a new gathering. Columns
// not given keep what the target already has, so a row can be ended in several pieces.
void CopyScaler::EndRows(int y0, int y1) {
  y0 = std::max(y0, 0);
  y1 = std::min(y1, from_height_);
  if (given_.empty()) return;
  const auto put = [&](std::size_t x, const SourcePixel& p, std::uint8_t* out, std::uint8_t* out_mask) {
    std::copy(p.bgra.begin(), p.bgra.end(), out + 4 * x);
    out_mask[x] = Masked(p.mask);
  };
  for (int y = y0; y < y1; ++y) {
    Rows(y, [&](std::uint8_t* out, std::uint8_t* out_mask) {
      if (from_width_ == to_width_) {
        for (const int x : given_) put(std::size_t(x), row_[std::size_t(x)], out, out_mask);
        return;
      }
      // One source column may feed several target columns, so here the target is walked and each
      // column asks whether its source was given.
      for (std::size_t x = 0; x < std::size_t(to_width_); ++x) {
        const std::size_t from = std::size_t(sources_[x]);
        if (given_columns_[from]) put(x, row_[from], out, out_mask);
      }
    });
  }
  // Only the flags of listed columns are reset, which keeps short pieces cheap. row_ keeps its old
  // pixels, unread until their column is given again.
  for (const int x : given_) given_columns_[std::size_t(x)] = 0;
  given_.clear();
}

Image CopyScaler::Finish(bool alpha) {
  Image out = std::move(picture_);
  out.alpha = alpha;
  if (!alpha && picture_alpha_)
    for (std::size_t i = 3; i < out.bgra.size(); i += 4) out.bgra[i] = 0;
  return out;
}

}  // namespace extract::detail
