// The scaler's rounded quotients against plain division: divisors of every kind (powers of two,
// either side of them, the largest weights a scale can make) and, for each, sums at the edges of
// every rounding step.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/extract/divider.h"

namespace {

using extract::detail::Divider;

TEST(DividerTest, EveryQuotientIsThatOfPlainDivision) {
  std::vector<std::uint64_t> divisors = {1, 2, 3, 5, 6, 7, 9, 255, 257, 1000, 65535, 65537,
                                         48 * 48, 100 * 37, 728 * 90, 32768ull * 32768, 32767ull * 32769};
  for (int k = 2; k <= 40; ++k) {
    const std::uint64_t p = std::uint64_t{1} << k;
    divisors.insert(divisors.end(), {p - 1, p, p + 1, p + p / 2 + 1});
  }
  for (const std::uint64_t by : divisors) {
    const Divider divider(by);
    const std::uint64_t half = by / 2;
    // Each mean 0 to 255 from just below its rounding step to just above it, and the largest sum.
    std::vector<std::uint64_t> sums = {0, 1, 255 * by, 255 * by + half};
    for (std::uint64_t q = 0; q <= 255; ++q) {
      const std::uint64_t step = q * by + (by - half);  // the least sum that rounds to q + 1
      for (const std::uint64_t s : {q * by, step - 1, step, step + 1}) {
        if (s <= 255 * by + half) sums.push_back(s);
      }
    }
    // As three planes of pixels: the sums, then the same sums shifted by one and by two.
    const std::size_t n = sums.size();
    std::vector<std::uint64_t> planes(3 * n);
    for (std::size_t c = 0; c < 3; ++c)
      for (std::size_t i = 0; i < n; ++i) planes[c * n + i] = sums[(i + c) % n];
    std::vector<std::uint8_t> out(4 * n, 7);
    divider.Pixels(planes.data(), n, n, out.data());
    for (std::size_t i = 0; i < n; ++i) {
      const auto expected = [&](std::size_t c) { return std::uint8_t((sums[(i + c) % n] + half) / by); };
      ASSERT_EQ(divider(sums[i]), expected(0)) << sums[i] << " / " << by;
      for (std::size_t c = 0; c < 3; ++c) ASSERT_EQ(out[4 * i + c], expected(c)) << sums[(i + c) % n] << " / " << by;
      ASSERT_EQ(out[4 * i + 3], 7);  // left alone
    }
  }
  EXPECT_EQ(Divider(0)(12345), 0);
}

}  // namespace
