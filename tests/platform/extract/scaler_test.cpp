// The scaler's readings of whole rows (4-byte pixels with and without alpha, 3-byte pixels, indexes
// of 1 to 8 bits) and of rows given pixel by pixel, with gaps, against a plain area average
// computed here pixel by pixel: every source pixel times the overlap of its footprint with the
// target pixel's, on both axes. Targets that shrink on neither axis take the scaler's direct way;
// the same average is their expectation.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/extract/scaler.h"

namespace {

using extract::detail::Image;
using extract::detail::Scaler;
using extract::detail::SourcePixel;

std::uint32_t Hash(std::uint32_t v) {
  v ^= v >> 16;
  v *= 0x7FEB352Du;
  v ^= v >> 15;
  v *= 0x846CA68Bu;
  return v ^ (v >> 16);
}

enum class Form { kBgra, kBgraWithAlpha, kBgr, kIndex1, kIndex2, kIndex4, kIndex8 };
enum class Order { kTopDown, kBottomUp, kOddRowsFirst };

int IndexBits(Form form) {
  switch (form) {
    case Form::kIndex1: return 1;
    case Form::kIndex2: return 2;
    case Form::kIndex4: return 4;
    case Form::kIndex8: return 8;
    default: return 0;
  }
}

struct Source {
  int width = 0, height = 0;
  std::vector<SourcePixel> pixels;  // what each pixel means, row after row
  std::vector<bool> given;          // whether each pixel is given at all (a gap counts for nothing)
  std::vector<std::uint8_t> indexes;
  std::vector<SourcePixel> palette;
};

// A picture whose pixels all differ; some masked when `masked`, with alpha when `form` has it.
Source MakeSource(int width, int height, Form form, bool masked) {
  Source s;
  s.width = width;
  s.height = height;
  const int bits = IndexBits(form);
  for (int i = 0; i < 256; ++i) {
    const std::uint32_t h = Hash(std::uint32_t(i) + 977);
    s.palette.push_back({{std::uint8_t(h), std::uint8_t(h >> 8), std::uint8_t(h >> 16), 0}, 0});
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t h = Hash(std::uint32_t(y * 65536 + x));
      SourcePixel p;
      if (bits) {
        const unsigned index = h % (1u << bits);
        s.indexes.push_back(std::uint8_t(index));
        p = s.palette[index];
      } else {
        p.bgra = {std::uint8_t(h), std::uint8_t(h >> 8), std::uint8_t(h >> 16), 0};
        // Runs of transparent pixels, so that a mean of alpha may be 0.
        if (form == Form::kBgraWithAlpha) p.bgra[3] = (h >> 29) == 0 ? 0 : std::uint8_t(h >> 24);
      }
      // Mostly wholly masked or not, some either side of half.
      constexpr std::uint8_t kMasks[] = {255, 255, 127, 128, 0, 0};
      if (masked) p.mask = kMasks[(h >> 26) % 6];
      s.pixels.push_back(p);
      s.given.push_back(true);
    }
  }
  return s;
}

// The overlaps of the source pixels of an axis with target pixel i: of from * to units, target i
// covers [i * from, (i + 1) * from) and source pixel j [j * to, (j + 1) * to) where the axis
// shrinks; where it grows (or keeps its size), target i takes source i * from / to alone.
std::vector<std::uint64_t> Weights(int from, int to, int i) {
  std::vector<std::uint64_t> w(std::size_t(from), 0);
  if (from <= to) {
    w[std::size_t(std::int64_t(i) * from / to)] = 1;
    return w;
  }
  for (int j = 0; j < from; ++j) {
    const std::int64_t low = std::max<std::int64_t>(std::int64_t(i) * from, std::int64_t(j) * to);
    const std::int64_t high = std::min<std::int64_t>(std::int64_t(i + 1) * from, std::int64_t(j + 1) * to);
    if (high > low) w[std::size_t(j)] = std::uint64_t(high - low);
  }
  return w;
}

std::uint8_t Rounded(std::uint64_t sum, std::uint64_t by) { return by ? std::uint8_t((sum + by / 2) / by) : 0; }

Image Reference(const Source& s, int to_width, int to_height, bool alpha) {
  Image out;
  out.width = to_width;
  out.height = to_height;
  out.alpha = alpha;
  for (int ty = 0; ty < to_height; ++ty) {
    const auto wy = Weights(s.height, to_height, ty);
    for (int tx = 0; tx < to_width; ++tx) {
      const auto wx = Weights(s.width, to_width, tx);
      std::uint64_t weight = 0, a = 0, m = 0;
      std::array<std::uint64_t, 3> c{}, ca{};
      for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
          const std::uint64_t w = wx[std::size_t(x)] * wy[std::size_t(y)];
          if (w == 0 || !s.given[std::size_t(y) * std::size_t(s.width) + std::size_t(x)]) continue;
          const SourcePixel& p = s.pixels[std::size_t(y) * std::size_t(s.width) + std::size_t(x)];
          weight += w;
          for (int k = 0; k < 3; ++k) {
            c[std::size_t(k)] += w * p.bgra[std::size_t(k)];
            ca[std::size_t(k)] += w * p.bgra[3] * p.bgra[std::size_t(k)];
          }
          a += w * p.bgra[3];
          m += w * p.mask;
        }
      }
      for (int k = 0; k < 3; ++k)
        out.bgra.push_back(alpha && a ? Rounded(ca[std::size_t(k)], a) : Rounded(c[std::size_t(k)], weight));
      out.bgra.push_back(alpha ? Rounded(a, weight) : 0);
      out.mask.push_back(weight == 0 || Rounded(m, weight) >= 128 ? 255 : 0);
    }
  }
  return out;
}

// The rows through the scaler in `order`, each in a buffer of its own exact size, so that a read
// past a row's end is a read past its buffer; told that they come top to bottom with `rows`.
Image Scaled(const Source& s, Form form, bool masked, Order order, int to_width, int to_height,
             Scaler::Rows rows_told = Scaler::Rows::kAnyOrder) {
  const bool alpha = form == Form::kBgraWithAlpha;
  Scaler scaler(s.width, s.height, to_width, to_height,
                alpha ? Scaler::Alpha::kKept : Scaler::Alpha::kIgnored, rows_told);
  const int bits = IndexBits(form);
  if (bits) scaler.SetPalette(s.palette);
  std::vector<int> rows;
  for (int y = 0; y < s.height; ++y) rows.push_back(order == Order::kBottomUp ? s.height - 1 - y : y);
  if (order == Order::kOddRowsFirst)
    std::stable_partition(rows.begin(), rows.end(), [](int y) { return y % 2 == 1; });
  for (const int y : rows) {
    const std::size_t w = std::size_t(s.width), at = std::size_t(y) * w;
    std::vector<std::uint8_t> mask(w);
    for (std::size_t x = 0; x < w; ++x) mask[x] = s.pixels[at + x].mask;
    const std::uint8_t* row_mask = masked ? mask.data() : nullptr;
    if (bits) {
      std::vector<std::uint8_t> packed((w * std::size_t(bits) + 7) / 8, 0);
      for (std::size_t x = 0; x < w; ++x) {
        const std::size_t bit = x * std::size_t(bits);
        packed[bit / 8] |= std::uint8_t(s.indexes[at + x] << (8 - bits - int(bit % 8)));
      }
      scaler.IndexRow(y, packed.data(), bits, row_mask);
    } else if (form == Form::kBgr) {
      std::vector<std::uint8_t> bgr;
      for (std::size_t x = 0; x < w; ++x) bgr.insert(bgr.end(), s.pixels[at + x].bgra.begin(), s.pixels[at + x].bgra.begin() + 3);
      scaler.BgrRow(y, bgr.data(), row_mask);
    } else {
      std::vector<std::uint8_t> bgra;
      for (std::size_t x = 0; x < w; ++x) bgra.insert(bgra.end(), s.pixels[at + x].bgra.begin(), s.pixels[at + x].bgra.end());
      scaler.Row(y, bgra.data(), row_mask);
    }
  }
  return scaler.Finish(alpha);
}

struct Size {
  int from_width, from_height, to_width, to_height;
};

// Shrinking by whole and by fractional steps, growing, each axis its own way, boxes wider than a
// pass of lane sums, one row and one column, many rows to a target row (stacked before they are
// summed across), and rows too wide for a box of palette colours to be summed packed.
const Size kSizes[] = {
    {48, 48, 32, 32}, {100, 37, 32, 32}, {33, 31, 32, 32}, {16, 16, 32, 32}, {256, 9, 32, 3},
    {7, 5, 3, 2},     {5, 7, 2, 3},      {97, 61, 13, 11}, {1, 1, 3, 3},     {13, 1, 1, 1},
    {1, 13, 1, 1},    {1500, 2, 2, 1},   {9, 6, 9, 6},     {40, 300, 32, 4}, {3, 600, 2, 1},
    {5, 3, 13, 7},    {7, 5, 7, 12},     {3, 9, 10, 9},    {1, 1, 1, 1},     {2, 3, 256, 256},
    {9000, 2, 7, 1},
};

const Form kForms[] = {Form::kBgra, Form::kBgraWithAlpha, Form::kBgr, Form::kIndex1,
                       Form::kIndex2, Form::kIndex4, Form::kIndex8};

TEST(ScalerRowsTest, EveryReadingMatchesThePlainAreaAverage) {
  for (const Size& size : kSizes) {
    for (const Form form : kForms) {
      for (const bool masked : {false, true}) {
        const Source source = MakeSource(size.from_width, size.from_height, form, masked);
        const bool alpha = form == Form::kBgraWithAlpha;
        const Image expected = Reference(source, size.to_width, size.to_height, alpha);
        // Rows told to come top to bottom are finished as they go, with the same means.
        for (const auto& [order, told] : {std::pair{Order::kTopDown, Scaler::Rows::kAnyOrder},
                                          std::pair{Order::kBottomUp, Scaler::Rows::kAnyOrder},
                                          std::pair{Order::kOddRowsFirst, Scaler::Rows::kAnyOrder},
                                          std::pair{Order::kTopDown, Scaler::Rows::kTopDown}}) {
          const Image got = Scaled(source, form, masked, order, size.to_width, size.to_height, told);
          SCOPED_TRACE(std::to_string(size.from_width) + "x" + std::to_string(size.from_height) + " -> " +
                       std::to_string(size.to_width) + "x" + std::to_string(size.to_height) + ", form " +
                       std::to_string(int(form)) + ", masked " + std::to_string(masked) + ", order " +
                       std::to_string(int(order)) + ", told top-down " +
                       std::to_string(told == Scaler::Rows::kTopDown));
          EXPECT_EQ(got.width, expected.width);
          EXPECT_EQ(got.height, expected.height);
          EXPECT_EQ(got.alpha, expected.alpha);
          EXPECT_EQ(got.bgra, expected.bgra);
          EXPECT_EQ(got.mask, expected.mask);
        }
      }
    }
  }
}

// Rows given as decoders of compressed and interlaced pictures give them: pixel by pixel and in
// runs, some pixels never given, every third row the same as the one before and ended with it,
// and rows of another third in two pieces, even columns and then odd ones, each ended on its own.
Source WithGaps(Source s) {
  const std::size_t w = std::size_t(s.width);
  for (std::size_t y = 0; y < std::size_t(s.height); ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      const std::size_t at = y * w + x;
      if (y % 3 == 2) {
        s.pixels[at] = s.pixels[at - w];
        s.given[at] = s.given[at - w];
      } else if (x % 4 != 0 && (x / 4) % 3 == 1) {
        s.pixels[at] = s.pixels[at - 1];  // a run of four alike
        s.given[at] = s.given[at - 1];
      } else {
        s.given[at] = Hash(std::uint32_t(at) * 31 + 7) % 5 != 0;
      }
    }
  }
  return s;
}

Image GivenByPixels(const Source& s, bool alpha, int to_width, int to_height, Scaler::Rows rows_told) {
  Scaler scaler(s.width, s.height, to_width, to_height,
                alpha ? Scaler::Alpha::kKept : Scaler::Alpha::kIgnored, rows_told);
  const std::size_t w = std::size_t(s.width);
  for (int y = 0; y < s.height; ++y) {
    if (y % 3 == 2) continue;  // ended with the row before
    if (y % 3 == 0) {
      for (const std::size_t parity : {0u, 1u}) {
        for (std::size_t x = parity; x < w; x += 2) {
          const std::size_t at = std::size_t(y) * w + x;
          if (s.given[at]) scaler.Pixel(int(x), s.pixels[at]);
        }
        scaler.EndRows(y, y + 1);
      }
      continue;
    }
    for (std::size_t x = 0; x < w; ++x) {
      const std::size_t at = std::size_t(y) * w + x;
      if (!s.given[at]) continue;
      if (x % 4 == 0 && (x / 4) % 3 == 1) {
        scaler.Span(int(x), int(std::min(x + 4, w)), s.pixels[at]);
        x = std::min(x + 4, w) - 1;
      } else {
        scaler.Pixel(int(x), s.pixels[at]);
      }
    }
    scaler.EndRows(y, y + 2);
  }
  return scaler.Finish(alpha);
}

TEST(ScalerRowsTest, PixelsGivenOneByOneMatchThePlainAreaAverage) {
  for (const Size& size : kSizes) {
    for (const Form form : {Form::kBgra, Form::kBgraWithAlpha}) {
      for (const bool masked : {false, true}) {
        const Source source = WithGaps(MakeSource(size.from_width, size.from_height, form, masked));
        const bool alpha = form == Form::kBgraWithAlpha;
        const Image expected = Reference(source, size.to_width, size.to_height, alpha);
        for (const Scaler::Rows told : {Scaler::Rows::kAnyOrder, Scaler::Rows::kTopDown}) {
          const Image got = GivenByPixels(source, alpha, size.to_width, size.to_height, told);
          SCOPED_TRACE(std::to_string(size.from_width) + "x" + std::to_string(size.from_height) + " -> " +
                       std::to_string(size.to_width) + "x" + std::to_string(size.to_height) + ", alpha " +
                       std::to_string(alpha) + ", masked " + std::to_string(masked) + ", told top-down " +
                       std::to_string(told == Scaler::Rows::kTopDown));
          EXPECT_EQ(got.width, expected.width);
          EXPECT_EQ(got.height, expected.height);
          EXPECT_EQ(got.bgra, expected.bgra);
          EXPECT_EQ(got.mask, expected.mask);
        }
      }
    }
  }
}

// Sums taken in lanes a pass at a time: one target pixel of the brightest colours, from a row of
// 20,000 pixels and from a column of 20,000 rows, as indexes, 3-byte and 4-byte pixels; and from
// rows and columns just past a pass of lanes, with pixels left after the last group of four.
TEST(ScalerRowsTest, LongRunsDoNotOverflowTheirLanes) {
  const std::vector<std::uint8_t> expected = {255, 254, 253, 0};
  for (const auto& [width, height] :
       {std::pair{20000, 1}, std::pair{2, 20000}, std::pair{257, 1}, std::pair{1027, 3}, std::pair{5, 1031}}) {
    for (const int bits : {1, 4, 8}) {
      Scaler scaler(width, height, 1, 1, Scaler::Alpha::kIgnored);
      scaler.SetPalette(std::vector<SourcePixel>(256, SourcePixel{{255, 254, 253, 0}, 0}));
      const std::vector<std::uint8_t> row((std::size_t(width) * std::size_t(bits) + 7) / 8, 0xFF);
      for (int y = 0; y < height; ++y) scaler.IndexRow(y, row.data(), bits, nullptr);
      EXPECT_EQ(scaler.Finish(false).bgra, expected) << width << " " << bits;
    }
    for (const int bytes : {3, 4}) {
      Scaler scaler(width, height, 1, 1, Scaler::Alpha::kIgnored);
      std::vector<std::uint8_t> row;
      for (int x = 0; x < width; ++x) row.insert(row.end(), expected.begin(), expected.begin() + bytes);
      for (int y = 0; y < height; ++y) bytes == 3 ? scaler.BgrRow(y, row.data(), nullptr) : scaler.Row(y, row.data(), nullptr);
      EXPECT_EQ(scaler.Finish(false).bgra, expected) << width << " " << bytes;
    }
  }
}

}  // namespace
