// A batch's files opened ahead on another thread: each Take gives what opening the path then would,
// whatever happened to the file after it was opened ahead.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/extract/sources_ahead.h"
#include "platform/extract/testing.h"
#include "tests/platform/extract/extract_test_support.h"

namespace extract_test {
namespace {

constexpr std::uint32_t kRed = Rgb(255, 0, 0);
constexpr std::uint32_t kGreen = Rgb(0, 255, 0);
constexpr std::uint32_t kBlue = Rgb(0, 0, 255);

Bytes Picture(std::uint32_t color, int width = 8) {
  Dib dib;
  dib.width = width;
  dib.height = 8;
  dib.bpp = 24;
  dib.pixel = [color](int, int) { return color; };
  return BmpFile(dib);
}

class SourcesAheadTest : public FolderTest {
 protected:
  // Waits until `files` more files have been opened than `before`: those the thread opens ahead.
  static void AwaitOpened(std::uint64_t before, std::uint64_t files) {
    for (int i = 0; i < 10000 && extract::testing::FilesOpened() < before + files; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(extract::testing::FilesOpened(), before + files);
  }

  // The count and the first icon's colour of a source.
  static std::pair<unsigned, std::uint32_t> Seen(const extract::Source& source) {
    const unsigned count = source.Count();
    if (count == 0) return {0, 0};
    IconOwner icon(source.Extract(0));
    return {count, IconColor(icon.get())};
  }
};

TEST_F(SourcesAheadTest, GivesWhatEachPathHoldsInBatchOrder) {
  Dib mixed;
  mixed.bpp = 24;
  mixed.pixel = [](int x, int) { return x < 16 ? kRed : kBlue; };
  const std::vector<std::string> paths = {
      Write("red.bmp", Picture(kRed)),
      (dir_ / "missing.bmp").string(),
      Write("icon.ico", IcoFile({Entry{32, 32, 32, 0, SolidIconImage(32, 32, kGreen)}})),
      Write("junk.bmp", Bytes(100, 0x42)),
      dir_.string(),  // a folder
      Write("mixed.bmp", BmpFile(mixed)),
      Write("blue.bmp", Picture(kBlue, 300)),
      Write("red-again.bmp", Picture(kRed)),
  };
  extract::SourcesAhead ahead(paths);
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const auto source = ahead.Take(path);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(Seen(*source), Seen(extract::Source(path)));
  }
  EXPECT_EQ(Seen(*extract::SourcesAhead(paths).Take(paths[0])), std::pair(1u, kRed));
  EXPECT_EQ(Seen(*extract::SourcesAhead(paths).Take(paths[1])), std::pair(0u, 0u));
  EXPECT_EQ(Seen(*extract::SourcesAhead(paths).Take(paths[6])).second, kBlue);
}

TEST_F(SourcesAheadTest, FileChangedAfterItWasOpenedAheadIsOpenedAgain) {
  const std::string first = Write("first.bmp", Picture(kRed));
  const std::string renamed = Write("renamed.bmp", Picture(kRed));
  const std::string rewritten = Write("rewritten.bmp", Picture(kRed));
  const std::string appeared = (dir_ / "appeared.bmp").string();
  const std::uint64_t before = extract::testing::FilesOpened();
  extract::SourcesAhead ahead({first, renamed, rewritten, appeared});
  AwaitOpened(before, 3);  // the missing one is tried, not opened
  // Replaced by a rename, as the safe writer replaces files.
  const std::string fresh = Write("fresh.bmp", Picture(kBlue));
  ASSERT_EQ(::rename(fresh.c_str(), renamed.c_str()), 0);
  // Rewritten in place: the same file and size, another time.
  Write("rewritten.bmp", Picture(kGreen));
  const timespec times[2] = {{0, UTIME_OMIT}, {1000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, rewritten.c_str(), times, 0), 0);
  Write("appeared.bmp", Picture(kBlue));

  EXPECT_EQ(Seen(*ahead.Take(first)), std::pair(1u, kRed));
  EXPECT_EQ(Seen(*ahead.Take(renamed)), std::pair(1u, kBlue));
  EXPECT_EQ(Seen(*ahead.Take(rewritten)), std::pair(1u, kGreen));
  EXPECT_EQ(Seen(*ahead.Take(appeared)), std::pair(1u, kBlue));
}

TEST_F(SourcesAheadTest, PathsOutsideTheBatchOrOutOfTurnAreOpenedWhenTaken) {
  const std::string red = Write("red.bmp", Picture(kRed));
  const std::string green = Write("green.bmp", Picture(kGreen));
  const std::string blue = Write("blue.bmp", Picture(kBlue));
  extract::SourcesAhead ahead({red, green, blue});
  EXPECT_EQ(Seen(*ahead.Take(blue)).second, kBlue);   // out of turn
  EXPECT_EQ(Seen(*ahead.Take(red)).second, kRed);     // the batch goes on
  EXPECT_EQ(Seen(*ahead.Take(red)).second, kRed);     // again, out of turn
  EXPECT_EQ(Seen(*ahead.Take(green)).second, kGreen);
  EXPECT_EQ(Seen(*ahead.Take(blue)).second, kBlue);
  EXPECT_EQ(Seen(*ahead.Take(blue)).second, kBlue);   // past the batch's end

  extract::SourcesAhead none({});
  EXPECT_EQ(Seen(*none.Take(green)).second, kGreen);
}

TEST_F(SourcesAheadTest, PicturesOpenedAheadAreNotHeldFromWriters) {
  const std::string first = Write("first.bmp", Picture(kRed));
  const std::string second = Write("second.bmp", Picture(kGreen));
  const std::uint64_t before = extract::testing::FilesOpened();
  extract::SourcesAhead ahead({first, second});
  AwaitOpened(before, 2);
  // Their icons are made while they are parsed: nothing is left to read, so no lock is kept.
  for (const std::string& path : {first, second}) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << path;
    ::close(fd);
  }
  EXPECT_EQ(Seen(*ahead.Take(first)), std::pair(1u, kRed));
  EXPECT_EQ(Seen(*ahead.Take(second)), std::pair(1u, kGreen));
}

TEST_F(SourcesAheadTest, StopsWithFilesNotTaken) {
  std::vector<std::string> paths;
  for (int i = 0; i < 64; ++i) paths.push_back(Write(std::to_string(i) + ".bmp", Picture(kRed, 200)));
  {
    extract::SourcesAhead untouched(paths);
  }
  extract::SourcesAhead ahead(paths);
  EXPECT_EQ(Seen(*ahead.Take(paths[0])).second, kRed);
  EXPECT_EQ(Seen(*ahead.Take(paths[1])).second, kRed);
  // Leaving now stops the thread after its file; the ones it opened close.
}

}  // namespace
}  // namespace extract_test
