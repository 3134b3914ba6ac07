// The confined process the thumbnailer decodes in: made before its input is known, handed that
// input whole, and seeing nothing opened after it was made.
#include "cli/confine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ConfinedProcessTest, InputGoesInWholeAndTheResultComesBack) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{3} << 20}) {
    SCOPED_TRACE(size);
    Bytes input(size);
    std::iota(input.begin(), input.end(), std::uint8_t{7});
    cli::ConfinedProcess process(
        [](std::span<const std::uint8_t> in, Bytes& out) -> std::optional<std::string> {
          out.assign(in.rbegin(), in.rend());
          out.push_back(0xAB);  // so that an empty input still has a result
          return std::nullopt;
        });
    Bytes out;
    ASSERT_EQ(process.Run(input, out), std::nullopt);
    Bytes expected(input.rbegin(), input.rend());
    expected.push_back(0xAB);
    EXPECT_EQ(out, expected);
  }
}

TEST(ConfinedProcessTest, SeesNothingOpenedAfterItWasMade) {
  // The input names the descriptor and the file the parent opened once the process was made.
  struct Opened {
    int fd;
    dev_t device;
    ino_t inode;
  };
  cli::ConfinedProcess process(
      [](std::span<const std::uint8_t> in, Bytes& out) -> std::optional<std::string> {
        Opened opened{};
        if (in.size() != sizeof opened) return std::string("no descriptor named");
        std::memcpy(&opened, in.data(), sizeof opened);
        struct stat info {};
        const bool seen =
            ::fstat(opened.fd, &info) == 0 && info.st_dev == opened.device && info.st_ino == opened.inode;
        out.assign(1, std::uint8_t(seen));
        return std::nullopt;
      });
  const int later = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(later, 0);
  struct stat info {};
  ASSERT_EQ(::fstat(later, &info), 0);
  const Opened opened{later, info.st_dev, info.st_ino};
  Bytes input(sizeof opened);
  std::memcpy(input.data(), &opened, sizeof opened);
  Bytes out;
  const auto failure = process.Run(input, out);
  ::close(later);
  ASSERT_EQ(failure, std::nullopt) << *failure;
  EXPECT_EQ(out, Bytes{0});
}

TEST(ConfinedProcessTest, WorkThatFailsSaysWhy) {
  cli::ConfinedProcess process([](std::span<const std::uint8_t>, Bytes&) -> std::optional<std::string> {
    return std::string("not a picture");
  });
  Bytes out;
  EXPECT_EQ(process.Run(Bytes(100, 1), out), std::optional<std::string>("not a picture"));
  EXPECT_TRUE(out.empty());
}

}  // namespace
