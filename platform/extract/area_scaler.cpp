#include "platform/extract/area_scaler.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/extract/divider.h"
#include "platform/extract/source_rows.h"

namespace extract::detail {
namespace {

using rows::AddBytes;
using rows::AddTo;
using rows::ByAlpha;
using rows::Colors;
using rows::ForEach;
using rows::Indexes;
using rows::kLaneMask;
using rows::MaskBytes;
using rows::Packed;
using rows::Stacked;
using rows::Unpacked;
using rows::Values;

// Source pixels [a, b) of an axis of `from` pixels onto one of `to`: calls `use(target, weight)`
// for every target they reach. Shrinking, measured in units of 1/(from * to) of the axis, target i
// covers [i * from, (i + 1) * from) and source j covers [j * to, (j + 1) * to): the weight is their
// overlap, and every target's weights add up to `from`. Growing, target i takes source
// i * from / to with weight 1.
template <class Use>
void Spread(std::int64_t from, std::int64_t to, std::int64_t a, std::int64_t b, Use use) {
  if (a >= b) return;
  if (from > to) {
    const std::int64_t low = a * to, high = b * to;
    for (std::int64_t i = low / from; i * from < high; ++i)
      use(int(i), std::uint64_t(std::min(high, (i + 1) * from) - std::max(low, i * from)));
  } else {
    for (std::int64_t i = (a * to + from - 1) / from, end = (b * to + from - 1) / from; i < end; ++i)
      use(int(i), 1);
  }
}

// The planes of a set of row sums.
constexpr std::size_t kWeight = 0, kColors = 1, kByAlpha = 4, kMask = 8, kPlanes = 9;

}  // namespace

AreaScaler::AreaScaler(int from_width, int from_height, int to_width, int to_height, bool keep_alpha,
                       bool streamed)
    : from_width_(from_width),
      from_height_(from_height),
      to_width_(to_width),
      to_height_(to_height),
      keep_alpha_(keep_alpha),
      // A growing height spreads a source row over many target rows.
      streamed_(streamed && from_height >= to_height) {
  const std::size_t width = std::size_t(to_width);
  if (from_width <= to_width) {
    sources_.resize(width);
    for (std::size_t i = 0; i < width; ++i) sources_[i] = int(std::int64_t(i) * from_width / to_width);
  }
  for (RowSums* sums : {&built_, &scratch_, &gathered_}) sums->planes.assign(kPlanes * width, 0);
  const std::size_t rows =
      streamed_ ? std::min<std::size_t>(kStreamedRows, std::size_t(to_height)) : std::size_t(to_height);
  target_colors_.assign(rows * 4 * width, 0);
  row_weights_.assign(rows, 0);
  if (streamed_) {
    out_.width = to_width;
    out_.height = to_height;
    out_.alpha = keep_alpha;
    out_.bgra.resize(std::size_t(to_height) * width * 4);
    out_.mask.resize(std::size_t(to_height) * width);
  }
  if (from_width > to_width) {
    // A target column covers [i * from, (i + 1) * from) and source column x [x * to, (x + 1) * to).
    const std::int64_t from = from_width, to = to_width;
    boxes_.reserve(width);
    for (std::int64_t i = 0; i < to; ++i) {
      const std::int64_t low = i * from, high = low + from;
      // Its first and last source pixels, with the part of each it covers.
      const std::int64_t first = low / to, last = (high - 1) / to;
      const std::int64_t first_weight = std::min(high, (first + 1) * to) - low;
      const std::int64_t last_weight = last != first ? high - last * to : 0;
      Box box;
      box.whole = int(first);
      box.end = int(last) + 1;
      if (first_weight < to) {
        box.left = int(first);
        box.left_weight = std::uint32_t(first_weight);
        ++box.whole;
      }
      if (last != first && last_weight < to) {
        box.right = int(last);
        box.right_weight = std::uint32_t(last_weight);
        --box.end;
      }
      boxes_.push_back(box);
    }
    stack_ = from_height >= 4 * to_height;
  }
}

void AreaScaler::SetPalette(std::span<const SourcePixel> colors) {
  const std::size_t n = std::min<std::size_t>(colors.size(), 256);
  palette_.assign(256, 0);
  for (std::size_t i = 0; i < n; ++i) palette_[i] = Packed(colors[i]);
  palette_bytes_bits_ = 0;
}

void AreaScaler::AddPixel(RowSums& sums, int i, const SourcePixel& p, std::uint64_t w) {
  const std::size_t width = std::size_t(to_width_);
  std::uint64_t* planes = sums.planes.data() + std::size_t(i);
  planes[kWeight * width] += w;
  sums.parts = true;
  for (std::size_t c = 0; c < 3; ++c) planes[(kColors + c) * width] += w * p.bgra[c];
  if (keep_alpha_ && p.bgra[3] != 0) {
    for (std::size_t c = 0; c < 3; ++c) planes[(kByAlpha + c) * width] += w * p.bgra[3] * p.bgra[c];
    planes[(kByAlpha + 3) * width] += w * p.bgra[3];
    sums.alpha = true;
    any_alpha_ = true;
  }
  if (p.mask != 0) {
    planes[kMask * width] += w * p.mask;
    sums.mask = true;
  }
  sums.empty = false;
}

void AreaScaler::Pixel(int x, const SourcePixel& p) {
  if (x < 0 || x >= from_width_) return;
  if (boxes_.empty()) return Span(x, x + 1, p);
  if (columns_.empty()) {
    // A shrinking source pixel is narrower than a target pixel, so it reaches two at most.
    columns_.resize(std::size_t(from_width_));
    for (int c = 0; c < from_width_; ++c) {
      Tap& tap = columns_[std::size_t(c)];
      tap.first = -1;
      Spread(from_width_, to_width_, c, c + 1, [&](int i, std::uint64_t w) {
        if (tap.first < 0) {
          tap.first = i;
          tap.weight = std::uint32_t(w);
        } else {
          tap.next = std::uint32_t(w);
        }
      });
    }
  }
  const Tap& tap = columns_[std::size_t(x)];
  AddPixel(built_, tap.first, p, tap.weight);
  if (tap.next) AddPixel(built_, tap.first + 1, p, tap.next);
}

void AreaScaler::Span(int x0, int x1, const SourcePixel& p) {
  x0 = std::max(x0, 0);
  x1 = std::min(x1, from_width_);
  if (x0 >= x1) return;
  Spread(from_width_, to_width_, x0, x1, [&](int i, std::uint64_t w) { AddPixel(built_, i, p, w); });
}

template <class Source>
void AreaScaler::Across(const Source& source, std::uint64_t* planes) const {
  constexpr std::size_t n = Source::kSums;
  const std::size_t width = std::size_t(to_width_);
  if (boxes_.empty()) {
    for (std::size_t i = 0; i < width; ++i) {
      const Values<n> v = source.At(sources_[i]);
      ForEach<n>([&](std::size_t k) { planes[k * width + i] += v[k]; });
    }
    return;
  }
  const std::uint64_t to = std::uint64_t(to_width_);
  if constexpr (requires { source.PackedAt(0); }) {
    // A box's weights add up to from_width_: where 255 times that fits a lane, the whole box,
    // edges and all, is summed as one packed integer.
    if (std::uint64_t(from_width_) * 255 <= kLaneMask) {
      for (std::size_t i = 0; i < width; ++i) {
        const Box& box = boxes_[i];
        std::uint64_t s = to * source.PackedSum(box.whole, box.end);
        if (box.left >= 0) s += box.left_weight * source.PackedAt(box.left);
        if (box.right >= 0) s += box.right_weight * source.PackedAt(box.right);
        const Values<3> v = Unpacked(s);
        ForEach<3>([&](std::size_t k) { planes[k * width + i] += v[k]; });
      }
      return;
    }
  }
  for (std::size_t i = 0; i < width; ++i) {
    const Box& box = boxes_[i];
    // The pixels wholly inside the box as plain sums, weighted once; its edges by their part.
    Values<n> s = source.Sum(box.whole, box.end);
    ForEach<n>([&](std::size_t k) { s[k] *= to; });
    if (box.left >= 0) {
      const Values<n> left = source.At(box.left);
      ForEach<n>([&](std::size_t k) { s[k] += left[k] * box.left_weight; });
    }
    if (box.right >= 0) {
      const Values<n> right = source.At(box.right);
      ForEach<n>([&](std::size_t k) { s[k] += right[k] * box.right_weight; });
    }
    ForEach<n>([&](std::size_t k) { planes[k * width + i] += s[k]; });
  }
}

AreaScaler::RowSums& AreaScaler::SumsOfRow(int y) {
  if (from_height_ > to_height_) {
    const std::int64_t from = from_height_, to = to_height_;
    const std::int64_t first = y * to / from, last = ((y + 1) * to - 1) / from;
    if (first == last) {
      if (gathered_row_ != int(first)) {
        FlushGathered();
        gathered_row_ = int(first);
      }
      return gathered_;
    }
  }
  return scratch_;
}

template <class Source>
void AreaScaler::WholeRow(int y, const Source& colors, const std::uint8_t* mask, const std::uint8_t* by_alpha) {
  if (y < 0 || y >= from_height_) return;
  if (streamed_) {
    const int first = int(std::int64_t(y) * to_height_ / from_height_);
    if (first < finished_rows_) return;  // not top to bottom after all: its rows are finished
    FinishRowsAbove(first);
  }
  std::uint32_t mask_seen = 0;
  if (mask)
    for (int x = 0; x < from_width_; ++x) mask_seen |= mask[x];
  RowSums& sums = SumsOfRow(y);
  const std::size_t width = std::size_t(to_width_);
  std::uint64_t* planes = sums.planes.data();
  // The weights of a whole row are those of its target columns: from_width_ each where the width
  // shrinks, 1 where it grows.
  sums.whole += boxes_.empty() ? 1 : std::uint64_t(from_width_);
  bool stacked = false;
  if constexpr (requires { Source::kBytes; }) {
    if (stack_ && &sums == &gathered_) {
      Stack(colors.row, Source::kBytes);
      stacked = true;
    }
  }
  if (!stacked) Across(colors, planes + kColors * width);
  if (by_alpha) {
    Across(ByAlpha{by_alpha}, planes + kByAlpha * width);
    sums.alpha = true;
  }
  if (mask_seen != 0) {
    Across(MaskBytes{mask}, planes + kMask * width);
    sums.mask = true;
  }
  sums.empty = false;
  if (&sums == &scratch_) {
    Spread(from_height_, to_height_, y, y + 1, [&](int i, std::uint64_t w) { AddToTarget(i, scratch_, w); });
    Clear(scratch_);
  }
}

void AreaScaler::Row(int y, const std::uint8_t* bgra, const std::uint8_t* mask) {
  // Sums a row without alpha cannot change are left out.
  std::uint32_t alpha_seen = 0;
  if (keep_alpha_)
    for (int x = 0; x < from_width_; ++x) alpha_seen |= bgra[4 * std::size_t(x) + 3];
  any_alpha_ |= alpha_seen != 0;
  WholeRow(y, Colors<4>{bgra}, mask, alpha_seen != 0 ? bgra : nullptr);
}

void AreaScaler::BgrRow(int y, const std::uint8_t* bgr, const std::uint8_t* mask) {
  WholeRow(y, Colors<3>{bgr}, mask, nullptr);
}

void AreaScaler::IndexRow(int y, const std::uint8_t* indexes, int bits, const std::uint8_t* mask) {
  if (palette_.empty()) palette_.assign(256, 0);
  // Only a shrinking width sums whole bytes.
  if (bits < 8 && !boxes_.empty() && palette_bytes_bits_ != bits) {
    const int per_byte = 8 / bits;
    const unsigned low = (1u << bits) - 1;
    palette_bytes_.assign(256, 0);
    for (unsigned byte = 0; byte < 256; ++byte)
      for (int i = 0; i < per_byte; ++i) palette_bytes_[byte] += palette_[(byte >> (8 - bits * (i + 1))) & low];
    palette_bytes_bits_ = bits;
  }
  const auto with = [&](const auto& source) { WholeRow(y, source, mask, nullptr); };
  const std::uint64_t* colors = palette_.data();
  switch (bits) {
    case 1: return with(Indexes<1>{indexes, colors, palette_bytes_.data(), nullptr});
    case 2: return with(Indexes<2>{indexes, colors, palette_bytes_.data(), nullptr});
    case 4: return with(Indexes<4>{indexes, colors, palette_bytes_.data(), nullptr});
    default: return with(Indexes<8>{indexes, colors, nullptr, nullptr});
  }
}

void AreaScaler::AddToTarget(int row, RowSums& sums, std::uint64_t w) {
  const std::size_t width = std::size_t(to_width_), at = Slot(row) * width;
  row_weights_[Slot(row)] += sums.whole * w;
  // The weights of pixels given one by one, and the colours.
  const std::size_t first = sums.parts ? kWeight : kColors;
  const std::uint64_t* from = sums.planes.data() + first * width;
  std::uint64_t* to = target_colors_.data() + 4 * at + first * width;
  for (std::size_t k = 0; k < (4 - first) * width; ++k) to[k] += from[k] * w;
  if (sums.alpha) {
    if (target_alpha_.empty()) target_alpha_.assign(target_colors_.size(), 0);
    to = target_alpha_.data() + 4 * at;
    from = sums.planes.data() + kByAlpha * width;
    for (std::size_t k = 0; k < 4 * width; ++k) to[k] += from[k] * w;
  }
  if (sums.mask) {
    if (target_mask_.empty()) target_mask_.assign(row_weights_.size() * width, 0);
    to = target_mask_.data() + at;
    from = sums.planes.data() + kMask * width;
    for (std::size_t k = 0; k < width; ++k) to[k] += from[k] * w;
  }
}

void AreaScaler::Clear(RowSums& sums) const {
  const std::size_t width = std::size_t(to_width_);
  const auto planes = sums.planes.begin();
  if (sums.parts)
    std::fill_n(planes, 4 * width, 0);
  else
    std::fill_n(planes + std::ptrdiff_t(kColors * width), 3 * width, 0);
  if (sums.alpha) std::fill_n(planes + std::ptrdiff_t(kByAlpha * width), 4 * width, 0);
  if (sums.mask) std::fill_n(planes + std::ptrdiff_t(kMask * width), width, 0);
  sums.alpha = sums.mask = sums.parts = false;
  sums.whole = 0;
  sums.empty = true;
}

void AreaScaler::Stack(const std::uint8_t* row, int stride) {
  // A lane holds 257 bytes of 255.
  constexpr int kMaxRows = 257;
  if (stacked_stride_ != stride || stacked_rows_ == kMaxRows) FoldStack();
  const std::size_t count = std::size_t(stride) * std::size_t(from_width_);
  if (stacked_.size() != count) stacked_.assign(count, 0);
  AddBytes(row, count, stacked_.data());
  stacked_stride_ = stride;
  ++stacked_rows_;
}

void AreaScaler::FoldStack() {
  if (stacked_rows_ == 0) return;
  std::uint64_t* planes = gathered_.planes.data() + kColors * std::size_t(to_width_);
  if (stacked_stride_ == 3)
    Across(Stacked<3>{stacked_.data()}, planes);
  else
    Across(Stacked<4>{stacked_.data()}, planes);
  std::fill(stacked_.begin(), stacked_.end(), 0);
  stacked_rows_ = 0;
}

void AreaScaler::FlushGathered() {
  if (gathered_row_ < 0) return;
  FoldStack();
  // Each row gathered lies wholly inside the target row: its weight is to_height_.
  AddToTarget(gathered_row_, gathered_, std::uint64_t(to_height_));
  Clear(gathered_);
  gathered_row_ = -1;
}

void AreaScaler::EndRows(int y0, int y1) {
  y0 = std::max(y0, 0);
  y1 = std::min(y1, from_height_);
  if (built_.empty) return;
  if (streamed_) {
    // Row by row, each reaching two target rows at most; the weights add up to the range's.
    for (int y = y0; y < y1; ++y) {
      const int first = int(std::int64_t(y) * to_height_ / from_height_);
      if (first < finished_rows_) continue;  // not top to bottom after all: its rows are finished
      FinishRowsAbove(first);
      Spread(from_height_, to_height_, y, y + 1, [&](int i, std::uint64_t w) { AddToTarget(i, built_, w); });
    }
    Clear(built_);
    return;
  }
  Spread(from_height_, to_height_, y0, y1, [&](int i, std::uint64_t w) { AddToTarget(i, built_, w); });
  Clear(built_);
}

void AreaScaler::FinishRowsAbove(int row) {
  if (row <= finished_rows_) return;
  // Whole rows gathered for a row above are all there are: they go in before it is finished.
  if (gathered_row_ >= 0 && gathered_row_ < row) FlushGathered();
  const std::size_t width = std::size_t(to_width_);
  for (; finished_rows_ < row; ++finished_rows_) {
    FinishRow(finished_rows_, keep_alpha_, out_);
    const std::size_t slot = Slot(finished_rows_);
    std::fill_n(target_colors_.begin() + std::ptrdiff_t(4 * slot * width), 4 * width, 0);
    if (!target_alpha_.empty())
      std::fill_n(target_alpha_.begin() + std::ptrdiff_t(4 * slot * width), 4 * width, 0);
    if (!target_mask_.empty()) std::fill_n(target_mask_.begin() + std::ptrdiff_t(slot * width), width, 0);
    row_weights_[slot] = 0;
  }
}

void AreaScaler::FinishRow(int target_row, bool alpha, Image& out) {
  const std::size_t width = std::size_t(to_width_), row = std::size_t(target_row), slot = Slot(target_row);
  const std::uint64_t* colors = target_colors_.data() + 4 * slot * width;
  const std::uint64_t* by_alpha = target_alpha_.empty() ? nullptr : target_alpha_.data() + 4 * slot * width;
  const std::uint64_t* mask = target_mask_.empty() ? nullptr : target_mask_.data() + slot * width;
  const std::uint64_t row_weight = row_weights_[slot];
  Divider& by_weight = finish_weight_;
  std::uint8_t* bgra = out.bgra.data() + 4 * row * width;
  // Whole rows give every pixel the same weight: without alpha, a row's means are then quotients
  // by one divisor. The alpha of such pixels, a mean of nothing, stays 0.
  bool uniform = true;
  for (std::size_t x = 1; x < width; ++x) uniform &= colors[x] == colors[0];
  if (uniform && !(alpha && by_alpha)) {
    if (colors[0] + row_weight != by_weight.By()) by_weight = Divider(colors[0] + row_weight);
    by_weight.Pixels(colors + width, width, width, bgra);
  } else {
    for (std::size_t x = 0; x < width; ++x) {
      const std::uint64_t weight = colors[x] + row_weight;
      if (weight != by_weight.By()) by_weight = Divider(weight);
      const std::uint64_t alpha_sum = by_alpha ? by_alpha[3 * width + x] : 0;
      std::uint8_t* p = bgra + 4 * x;
      if (alpha && alpha_sum != 0) {
        const Divider by_alpha_sum(alpha_sum);
        for (std::size_t c = 0; c < 3; ++c) p[c] = by_alpha_sum(by_alpha[c * width + x]);
      } else {
        for (std::size_t c = 0; c < 3; ++c) p[c] = by_weight(colors[(1 + c) * width + x]);
      }
      p[3] = alpha ? by_weight(alpha_sum) : 0;
    }
  }
  // What no source pixel reached stays transparent; the rest where the rounded mean of the
  // mask, (sum + weight / 2) / weight, is 128 or more.
  std::uint8_t* masked = out.mask.data() + row * width;
  if (!mask && uniform) {
    // Without a mask the mean is 0 wherever a pixel was reached.
    std::fill_n(masked, width, colors[0] + row_weight == 0 ? 255 : 0);
    return;
  }
  for (std::size_t x = 0; x < width; ++x) {
    const std::uint64_t weight = colors[x] + row_weight, mask_sum = mask ? mask[x] : 0;
    masked[x] = weight == 0 || mask_sum + weight / 2 >= 128 * weight ? 255 : 0;
  }
}

Image AreaScaler::Finish(bool alpha) {
  FlushGathered();
  if (streamed_) {
    FinishRowsAbove(to_height_);
    return std::move(out_);
  }
  Image out;
  out.width = to_width_;
  out.height = to_height_;
  out.alpha = alpha;
  out.bgra.resize(std::size_t(to_height_) * std::size_t(to_width_) * 4);
  out.mask.resize(std::size_t(to_height_) * std::size_t(to_width_));
  for (int row = 0; row < to_height_; ++row) FinishRow(row, alpha, out);
  return out;
}

}  // namespace extract::detail
