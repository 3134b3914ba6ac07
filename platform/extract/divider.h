// Rounded quotients by one divisor, many of them: the means of the scaler's sums.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace extract::detail {

// (sum + by / 2) / by, 0 when `by` is 0, for sums and divisors below 2^62, without a division
// each. A power of two (1 among them) is a shift. Any other `by` lies between 2^k and 2^(k + 1):
// with m = floor(2^(64 + k) / by) + 1, which fits 64 bits, m * by = 2^(64 + k) + e with
// 0 < e <= by, and for n = q * by + r below 2^63,
//   n * m / 2^(64 + k) = q + r / by + n * e / (by * 2^(64 + k)),
// whose last term is below 1 / by (n * by < 2^63 * 2^(k + 1)) while r / by is at most
// 1 - 1 / by: the floor is q, the high half of one 128-bit product shifted by k.
class Divider {
 public:
  explicit Divider(std::uint64_t by)
      : by_(by),
        half_(by / 2),
        power_(std::has_single_bit(by)),
        shift_(power_ ? std::countr_zero(by) : std::bit_width(by) - 1) {
#ifdef __SIZEOF_INT128__
    if (by != 0 && !power_) reciprocal_ = std::uint64_t((Wide(1) << (64 + shift_)) / by) + 1;
#endif
  }
  std::uint64_t By() const { return by_; }
  std::uint8_t operator()(std::uint64_t sum) const {
    if (by_ == 0) return 0;
    return power_ ? Shifted(sum) : Multiplied(sum);
  }
  // The quotients of three planes of `count` sums each, `stride` apart, as the first three bytes
  // of each four of `out`, a pixel at a time; the fourth bytes are left alone.
  void Pixels(const std::uint64_t* sums, std::size_t stride, std::size_t count, std::uint8_t* out) const {
    const auto each = [&](auto quotient) {
      for (std::size_t i = 0; i < count; ++i, out += 4) {
        out[0] = quotient(sums[i]);
        out[1] = quotient(sums[stride + i]);
        out[2] = quotient(sums[2 * stride + i]);
      }
    };
    if (by_ == 0) {
      each([](std::uint64_t) { return std::uint8_t{0}; });
    } else if (power_) {
      each([&](std::uint64_t sum) { return Shifted(sum); });
    } else {
      each([&](std::uint64_t sum) { return Multiplied(sum); });
    }
  }

 private:
  std::uint8_t Shifted(std::uint64_t sum) const { return std::uint8_t((sum + half_) >> shift_); }
#ifdef __SIZEOF_INT128__
  __extension__ using Wide = unsigned __int128;
  std::uint8_t Multiplied(std::uint64_t sum) const {
    return std::uint8_t(std::uint64_t(Wide(sum + half_) * reciprocal_ >> 64) >> shift_);
  }
#else
  std::uint8_t Multiplied(std::uint64_t sum) const { return std::uint8_t((sum + half_) / by_); }
#endif

  std::uint64_t by_, half_;
  bool power_;
  int shift_;                     // of a power of two its exponent, else k
  std::uint64_t reciprocal_ = 0;  // m
};

}  // namespace extract::detail
