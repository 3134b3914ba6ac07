// The extractor on paths: kinds told by content, files it cannot read, the shared lock, and one
// parse shared by a count and the icon calls that follow it.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/extract/testing.h"
#include "tests/platform/extract/extract_test_support.h"

namespace extract_test {
namespace {

// Writes small libraries, icon files and bitmaps to a fresh folder and reads their icons back
// through the path-based functions of `extract`. Icons are mostly one solid colour, so the colour
// tells a test which group and which image it received. The counts of files opened, files parsed
// and bytes read only grow, so a test takes the value first and compares the difference. What the
// extractor remembers of the last file carries over between calls, and several tests depend on
// that order.
constexpr std::uint32_t kRed = Rgb(255, 0, 0);
constexpr std::uint32_t kBlue = Rgb(0, 0, 255);

class ExtractFileTest : public FolderTest {};

// A library of `colors.size()` groups of one image each, with `padding` bytes of other data.
Bytes Library(const std::vector<std::uint32_t>& colors, std::size_t padding = 0) {
  // Group i takes number i + 1 and images 2i + 1 and 2i + 2, so no two images share a number: the
  // second group is number 2 with images 3 and 4. The 16 by 16 image has colour 0 in each group,
  // so finding `colors[i]` proves that the 32 by 32 image was taken.
  std::vector<Resource> resources;
  for (std::size_t i = 0; i < colors.size(); ++i)
    Add(resources, IconGroup(Name{std::uint16_t(i + 1), {}},
                             {Entry{16, 16, 32, std::uint16_t(2 * i + 1), SolidIconImage(16, 16, 0)},
                              Entry{32, 32, 32, std::uint16_t(2 * i + 2), SolidIconImage(32, 32, colors[i])}}));
  PeOptions options;
  options.padding = padding;
  return BuildPe(resources, options).bytes;
}

TEST_F(ExtractFileTest, KindIsToldByContentNotName) {
  Dib picture;
  picture.bpp = 24;
  picture.pixel = [](int, int) { return kRed; };
  const std::string bmp_named_ico = Write("picture.ico", BmpFile(picture));
  const std::string pe_named_bmp = Write("library.bmp", Library({kRed, kBlue}));
  const std::string ico_named_exe = Write("icon.exe", IcoFile({Entry{32, 32, 32, 0, SolidIconImage(32, 32, kBlue)}}));
  EXPECT_EQ(extract::CountIcons(bmp_named_ico), 1u);
  EXPECT_EQ(extract::CountIcons(pe_named_bmp), 2u);
  EXPECT_EQ(extract::CountIcons(ico_named_exe), 1u);
  IconOwner icon(extract::ExtractIcon(ico_named_exe, 0));
  EXPECT_EQ(IconColor(icon.get()), kBlue);
}

TEST_F(ExtractFileTest, ClassicEntryCountsWithMinusOneAndOwnsNothing) {
  const std::size_t live = gdi::testing::LiveObjects();
  const std::string path = Write("two.dll", Library({kRed, kBlue}));
  // Index -1 asks for the number of icons, which comes back as the handle's value and is nothing
  // to destroy.
  EXPECT_EQ(extract::ExtractIconA({}, path, -1).value, 2u);
  {
    // The owners end with this block and destroy both icons before the live objects are counted
    // again.
    IconOwner first(extract::ExtractIconA({}, path, 0));
    IconOwner second(extract::ExtractIconA({}, path, 1));
    EXPECT_EQ(IconColor(first.get()), kRed);
    EXPECT_EQ(IconColor(second.get()), kBlue);
    EXPECT_FALSE(extract::ExtractIconA({}, path, 2));
    EXPECT_FALSE(extract::ExtractIconA({}, path, -2));
  }
  EXPECT_EQ(gdi::testing::LiveObjects(), live);
}

struct UnreadableCase {
  const char* name;
  // Called with the test's folder once the test runs, because that folder does not exist yet when
  // the cases are registered.
  std::function<std::string(const std::filesystem::path& dir)> make;
};
void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.name; }

// ExtractFileTest already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class UnreadableFileTest : public ExtractFileTest, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableFileTest, HoldsNoIcons) {
  const std::string path = GetParam().make(dir_);
  EXPECT_EQ(extract::CountIcons(path), 0u);
  EXPECT_FALSE(extract::ExtractIcon(path, 0));
  EXPECT_EQ(extract::ExtractIconA({}, path, -1).value, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, UnreadableFileTest,
    ::testing::Values(
        UnreadableCase{"Missing", [](const auto& dir) { return (dir / "missing.exe").string(); }},
        UnreadableCase{"EmptyPath", [](const auto&) { return std::string(); }},
        UnreadableCase{"Folder", [](const auto& dir) { return dir.string(); }},
        // A pipe with no writer would block a plain read.
        UnreadableCase{"Pipe",
                       [](const auto& dir) {
                         const std::string path = (dir / "pipe").string();
                         return ::mkfifo(path.c_str(), 0600) == 0 ? path : std::string("/nonexistent");
                       }},
        UnreadableCase{"Device", [](const auto&) { return std::string("/dev/zero"); }},
        UnreadableCase{"Empty", [](const auto& dir) {
                         const std::string path = (dir / "empty.ico").string();
                         std::ofstream(path, std::ios::binary);
                         return path;
                       }}),
    [](const auto& info) { return info.param.name; });

TEST_F(ExtractFileTest, FileHeldByAWriterIsNotRead) {
  const std::string path = Write("busy.dll", Library({kRed}));
  // flock locks belong to an open file description, so the lock taken through this separate open
  // conflicts with the extractor's own even within one process.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  EXPECT_EQ(extract::CountIcons(path), 0u);
  ::flock(fd, LOCK_UN);
  // The earlier 0 must not be remembered for the path: with the lock gone, the same unchanged file
  // counts 1.
  EXPECT_EQ(extract::CountIcons(path), 1u);
  // A reader's shared lock does not stand in the way.
  ASSERT_EQ(::flock(fd, LOCK_SH), 0);
  IconOwner icon(extract::ExtractIcon(path, 0));
  EXPECT_TRUE(icon);
  ::close(fd);
}

TEST_F(ExtractFileTest, CountAndEveryIconShareOneParseAndReadLittle) {
  // 8 MB of other data; the icons and the directory are a few kilobytes.
  const std::vector<std::uint32_t> colors = {kRed, kBlue, kRed, kBlue, kRed};
  const std::string path = Write("big.dll", Library(colors, 8 << 20));
  const std::uint64_t parsed = extract::testing::FilesParsed();
  const std::uint64_t read = extract::testing::FileBytesRead();
  const unsigned count = extract::CountIcons(path);
  ASSERT_EQ(count, colors.size());
  for (unsigned i = 0; i < count; ++i) {
    IconOwner icon(extract::ExtractIcon(path, i));
    EXPECT_EQ(IconColor(icon.get()), colors[i]);
  }
  // One count and five icons are six calls, but only one parse.
  EXPECT_EQ(extract::testing::FilesParsed() - parsed, 1u);
  // Under 256 KB of a file above 8 MB, so reading the padding even once would fail here.
  EXPECT_LT(extract::testing::FileBytesRead() - read, 256u * 1024);
}

TEST_F(ExtractFileTest, OneOpenServesACountAndItsIcons) {
  const std::vector<std::uint32_t> colors = {kRed, kBlue, kRed};
  const std::string library = Write("three.dll", Library(colors));
  std::uint64_t opened = extract::testing::FilesOpened();
  {
    // The loop below asks for the count again on each pass, so this also shows that repeated
    // counts open nothing more.
    const extract::Source source(library);
    ASSERT_EQ(source.Count(), colors.size());
    for (unsigned i = 0; i < source.Count(); ++i) {
      IconOwner icon(source.Extract(i));
      EXPECT_EQ(IconColor(icon.get()), colors[i]);
    }
    EXPECT_FALSE(source.Extract(3));
  }
  EXPECT_EQ(extract::testing::FilesOpened() - opened, 1u);
  EXPECT_EQ(extract::Source((dir_ / "missing.dll").string()).Count(), 0u);

  // The icon of an .ico file is made at the count; taking it does not open the file again, unless
  // the file has changed since.
  const std::string ico = Write("red.ico", IcoFile({Entry{32, 32, 32, 0, SolidIconImage(32, 32, kRed)}}));
  opened = extract::testing::FilesOpened();
  ASSERT_EQ(extract::CountIcons(ico), 1u);
  IconOwner red(extract::ExtractIcon(ico, 0));
  EXPECT_EQ(IconColor(red.get()), kRed);
  EXPECT_FALSE(extract::ExtractIcon(ico, 1));
  EXPECT_EQ(extract::testing::FilesOpened() - opened, 1u);
  Write("red.ico", IcoFile({Entry{32, 32, 32, 0, SolidIconImage(32, 32, kBlue)}}));
  // Leaves the access time as it is and sets the modification time to 2000000 seconds after the
  // epoch. Two writes in quick succession could otherwise carry the same time, and a change of
  // colour alone need not change the file's size.
  const timespec times[2] = {{0, UTIME_OMIT}, {2000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, ico.c_str(), times, 0), 0);
  IconOwner blue(extract::ExtractIcon(ico, 0));
  EXPECT_EQ(IconColor(blue.get()), kBlue);
  // What is remembered of a file must not outlive it: once the path is gone, its icon is no longer
  // given.
  std::filesystem::remove(ico);
  EXPECT_FALSE(extract::ExtractIcon(ico, 0));
}

TEST_F(ExtractFileTest, LargeDirectoryIsReadAboutOnce) {
  // Thousands of tables and data entries, read in an interleaved walk.
  std::vector<Resource> resources;
  for (std::uint16_t g = 1; g <= 2000; ++g)
    Add(resources, IconGroup(Name{g, {}}, {Entry{32, 32, 32, g, SolidIconImage(8, 8, Rgb(1, 2, 3))}}));
  const Bytes bytes = BuildPe(resources).bytes;
  const std::string path = Write("many.dll", bytes);
  const std::uint64_t read = extract::testing::FileBytesRead();
  const unsigned count = extract::CountIcons(path);
  ASSERT_EQ(count, 2000u);
  for (unsigned i = 0; i < count; ++i) IconOwner icon(extract::ExtractIcon(path, i));
  // The bound covers the count and all 2000 extractions together; walking the whole directory anew
  // for each icon would go far past it.
  EXPECT_LT(extract::testing::FileBytesRead() - read, 2 * bytes.size());
}

TEST_F(ExtractFileTest, ChangedFileIsParsedAgain) {
  const std::string path = Write("changing.dll", Library({kRed}));
  EXPECT_EQ(extract::CountIcons(path), 1u);
  // The same size and place on disk, other content and another modification time.
  Write("changing.dll", Library({kBlue}));
  const timespec times[2] = {{0, UTIME_OMIT}, {1000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  IconOwner icon(extract::ExtractIcon(path, 0));
  // Blue proves that the parse made for the red library was not used again.
  EXPECT_EQ(IconColor(icon.get()), kBlue);
  // Another file of more groups.
  Write("changing.dll", Library({kBlue, kRed, kBlue}));
  EXPECT_EQ(extract::CountIcons(path), 3u);
}

TEST_F(ExtractFileTest, EachPathHasItsOwnIcons) {
  const std::string red = Write("red.ico", IcoFile({Entry{32, 32, 32, 0, SolidIconImage(32, 32, kRed)}}));
  const std::string blue = Write("blue.ico", IcoFile({Entry{32, 32, 32, 0, SolidIconImage(32, 32, kBlue)}}));
  // The order matters: red is counted, blue is read in between and red is read after it, so an
  // answer kept without checking its path would show as the wrong colour.
  EXPECT_EQ(extract::CountIcons(red), 1u);
  IconOwner from_blue(extract::ExtractIcon(blue, 0));
  IconOwner from_red(extract::ExtractIcon(red, 0));
  EXPECT_EQ(IconColor(from_blue.get()), kBlue);
  EXPECT_EQ(IconColor(from_red.get()), kRed);
}

}  // namespace
}  // namespace extract_test
