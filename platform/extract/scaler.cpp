#include "platform/extract/scaler.h"

#include <algorithm>

namespace extract::detail {
namespace {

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

std::uint8_t Divide(std::uint64_t sum, std::uint64_t by) {
  return by ? std::uint8_t((sum + by / 2) / by) : 0;
}

}  // namespace

void Scaler::Sums::Add(const Sums& s, std::uint64_t w) {
  weight += s.weight * w;
  for (int c = 0; c < 3; ++c) {
    color[c] += s.color[c] * w;
    color_by_alpha[c] += s.color_by_alpha[c] * w;
  }
  alpha += s.alpha * w;
  mask += s.mask * w;
}

void Scaler::Sums::Add(const SourcePixel& p, std::uint64_t w) {
  weight += w;
  for (int c = 0; c < 3; ++c) {
    color[c] += w * p.bgra[c];
    color_by_alpha[c] += w * p.bgra[3] * p.bgra[c];
  }
  alpha += w * p.bgra[3];
  mask += w * p.mask;
}

std::optional<std::pair<int, int>> ResolveTarget(int from_width, int from_height, int width, int height) {
  if (width == kOwnSize && height == kOwnSize) {
    if (from_width > kMaxUnscaledSide || from_height > kMaxUnscaledSide) return std::nullopt;
    return std::pair{from_width, from_height};
  }
  if (width <= 0 || height <= 0 || width > kMaxScaledSide || height > kMaxScaledSide) return std::nullopt;
  return std::pair{width, height};
}

Scaler::Scaler(int from_width, int from_height, int to_width, int to_height)
    : from_width_(from_width),
      from_height_(from_height),
      to_width_(to_width),
      to_height_(to_height),
      identity_(from_width == to_width && from_height == to_height) {
  if (identity_) {
    const std::size_t pixels = std::size_t(to_width) * std::size_t(to_height);
    direct_.width = to_width;
    direct_.height = to_height;
    direct_.bgra.assign(4 * pixels, 0);
    direct_.mask.assign(pixels, 255);
    direct_row_.resize(std::size_t(from_width));
    return;
  }
  row_.resize(std::size_t(to_width));
  target_.resize(std::size_t(to_width) * std::size_t(to_height));
  if (from_width <= to_width) {
    for (int i = 0; i < to_width; ++i) sources_.push_back(int(std::int64_t(i) * from_width / to_width));
  } else {
    // A target column covers [i * from, (i + 1) * from) and source column x [x * to, (x + 1) * to).
    const std::int64_t from = from_width, to = to_width;
    for (std::int64_t i = 0; i < to; ++i) {
      const std::int64_t low = i * from, high = low + from;
      Box box;
      box.first = int(low / to);
      box.last = int((high - 1) / to);
      box.first_weight = std::uint32_t(std::min(high, (box.first + 1) * to) - low);
      if (box.last != box.first) box.last_weight = std::uint32_t(high - box.last * to);
      boxes_.push_back(box);
    }
    // A shrinking source pixel is narrower than a target pixel, so it reaches two at most.
    columns_.resize(std::size_t(from_width));
    for (int x = 0; x < from_width; ++x) {
      Tap& tap = columns_[std::size_t(x)];
      tap.first = -1;
      Spread(from_width, to_width, x, x + 1, [&](int i, std::uint64_t w) {
        if (tap.first < 0) {
          tap.first = i;
          tap.weight = std::uint32_t(w);
        } else {
          tap.next = std::uint32_t(w);
        }
      });
    }
  }
}

void Scaler::Put(int x, const SourcePixel& p) {
  direct_row_[std::size_t(x)] = p;
  given_.push_back(x);
  any_alpha_ |= p.bgra[3] != 0;
  row_empty_ = false;
}

void Scaler::Pixel(int x, const SourcePixel& p) {
  if (x < 0 || x >= from_width_) return;
  if (identity_) return Put(x, p);
  if (columns_.empty()) return Span(x, x + 1, p);
  const Tap& tap = columns_[std::size_t(x)];
  row_[std::size_t(tap.first)].Add(p, tap.weight);
  if (tap.next) row_[std::size_t(tap.first) + 1].Add(p, tap.next);
  any_alpha_ |= p.bgra[3] != 0;
  row_empty_ = false;
}

void Scaler::Row(int y, const std::uint8_t* bgra, const std::uint8_t* mask) {
  const auto pixel = [&](int x) {
    const std::uint8_t* p = bgra + 4 * std::size_t(x);
    return SourcePixel{{p[0], p[1], p[2], p[3]}, mask[x]};
  };
  std::uint32_t alpha_seen = 0;
  if (identity_) {
    if (y < 0 || y >= to_height_) return;
    const std::size_t at = std::size_t(y) * std::size_t(to_width_);
    std::copy_n(bgra, 4 * std::size_t(to_width_), direct_.bgra.begin() + std::ptrdiff_t(4 * at));
    std::copy_n(mask, std::size_t(to_width_), direct_.mask.begin() + std::ptrdiff_t(at));
    for (int x = 0; x < to_width_; ++x) alpha_seen |= bgra[4 * std::size_t(x) + 3];
    any_alpha_ |= alpha_seen != 0;
    return;
  }
  if (boxes_.empty()) {
    for (int i = 0; i < to_width_; ++i) {
      const int x = sources_[std::size_t(i)];
      row_[std::size_t(i)].Add(pixel(x), 1);
      alpha_seen |= bgra[4 * std::size_t(x) + 3];
    }
  } else {
    // Sums a row without alpha or mask cannot change are left out.
    std::uint32_t mask_seen = 0;
    for (int x = 0; x < from_width_; ++x) {
      alpha_seen |= bgra[4 * std::size_t(x) + 3];
      mask_seen |= mask[x];
    }
    if (alpha_seen != 0)
      mask_seen != 0 ? ShrinkRow<true, true>(bgra, mask) : ShrinkRow<true, false>(bgra, mask);
    else
      mask_seen != 0 ? ShrinkRow<false, true>(bgra, mask) : ShrinkRow<false, false>(bgra, mask);
  }
  any_alpha_ |= alpha_seen != 0;
  row_empty_ = false;
  EndRows(y, y + 1);
}

template <bool kAlpha, bool kMask>
void Scaler::ShrinkRow(const std::uint8_t* bgra, const std::uint8_t* mask) {
  for (int i = 0; i < to_width_; ++i) {
    const Box& box = boxes_[std::size_t(i)];
    // Sums of at most 32,768 pixels in registers: 255 * 255 * 32,768 fits 32 bits.
    std::uint32_t count = 0, b = 0, g = 0, r = 0, ab = 0, ag = 0, ar = 0, a = 0, m = 0;
    for (int x = box.first + 1; x < box.last; ++x) {
      const std::uint8_t* p = bgra + 4 * std::size_t(x);
      ++count;
      b += p[0];
      g += p[1];
      r += p[2];
      if constexpr (kAlpha) {
        ab += std::uint32_t(p[3]) * p[0];
        ag += std::uint32_t(p[3]) * p[1];
        ar += std::uint32_t(p[3]) * p[2];
        a += p[3];
      }
      if constexpr (kMask) m += mask[x];
    }
    const std::uint64_t w = std::uint64_t(to_width_);
    std::uint64_t weight = w * count, sb = w * b, sg = w * g, sr = w * r, sab = w * ab, sag = w * ag, sar = w * ar,
                  sa = w * a, sm = w * m;
    // The edge pixels, which the box covers only in part.
    const auto edge = [&](int x, std::uint64_t part) {
      const std::uint8_t* p = bgra + 4 * std::size_t(x);
      weight += part;
      sb += part * p[0];
      sg += part * p[1];
      sr += part * p[2];
      if constexpr (kAlpha) {
        sab += part * p[3] * p[0];
        sag += part * p[3] * p[1];
        sar += part * p[3] * p[2];
        sa += part * p[3];
      }
      if constexpr (kMask) sm += part * mask[x];
    };
    edge(box.first, box.first_weight);
    if (box.last_weight) edge(box.last, box.last_weight);
    Sums& s = row_[std::size_t(i)];
    s.weight += weight;
    s.color[0] += sb;
    s.color[1] += sg;
    s.color[2] += sr;
    s.color_by_alpha[0] += sab;
    s.color_by_alpha[1] += sag;
    s.color_by_alpha[2] += sar;
    s.alpha += sa;
    s.mask += sm;
  }
}

void Scaler::Span(int x0, int x1, const SourcePixel& p) {
  x0 = std::max(x0, 0);
  x1 = std::min(x1, from_width_);
  if (x0 >= x1) return;
  if (identity_) {
    for (int x = x0; x < x1; ++x) Put(x, p);
    return;
  }
  Spread(from_width_, to_width_, x0, x1, [&](int i, std::uint64_t w) { row_[std::size_t(i)].Add(p, w); });
  any_alpha_ |= p.bgra[3] != 0;
  row_empty_ = false;
}

void Scaler::EndRows(int y0, int y1) {
  if (row_empty_) return;
  y0 = std::max(y0, 0);
  y1 = std::min(y1, from_height_);
  if (identity_) {
    for (int y = y0; y < y1; ++y) {
      for (const int x : given_) {
        const SourcePixel& p = direct_row_[std::size_t(x)];
        const std::size_t at = std::size_t(y) * std::size_t(to_width_) + std::size_t(x);
        std::copy(p.bgra.begin(), p.bgra.end(), direct_.bgra.begin() + std::ptrdiff_t(4 * at));
        direct_.mask[at] = p.mask;
      }
    }
    given_.clear();
    row_empty_ = true;
    return;
  }
  Spread(from_height_, to_height_, y0, y1, [&](int i, std::uint64_t w) {
    Sums* out = target_.data() + std::size_t(i) * std::size_t(to_width_);
    for (int c = 0; c < to_width_; ++c) out[c].Add(row_[std::size_t(c)], w);
  });
  std::fill(row_.begin(), row_.end(), Sums{});
  row_empty_ = true;
}

Image Scaler::Finish(bool alpha) const {
  if (identity_) {
    Image out = direct_;
    out.alpha = alpha;
    if (!alpha)
      for (std::size_t i = 3; i < out.bgra.size(); i += 4) out.bgra[i] = 0;
    return out;
  }
  Image out;
  out.width = to_width_;
  out.height = to_height_;
  out.alpha = alpha;
  out.bgra.resize(target_.size() * 4);
  out.mask.resize(target_.size());
  for (std::size_t at = 0; at < target_.size(); ++at) {
    const Sums& s = target_[at];
    std::uint8_t* p = out.bgra.data() + 4 * at;
    const bool by_alpha = alpha && s.alpha != 0;
    for (int c = 0; c < 3; ++c)
      p[c] = by_alpha ? Divide(s.color_by_alpha[c], s.alpha) : Divide(s.color[c], s.weight);
    p[3] = alpha ? Divide(s.alpha, s.weight) : 0;
    // What no source pixel reached stays transparent.
    out.mask[at] = s.weight == 0 || Divide(s.mask, s.weight) >= 128 ? 255 : 0;
  }
  return out;
}

}  // namespace extract::detail
