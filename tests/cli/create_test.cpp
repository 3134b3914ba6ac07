// icotarvix-cli create as a whole process: what it writes, lists and refuses.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>

#include "tests/cli/run_cli.h"

namespace cli_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The path comes from the ICON_CLI_PREFIX macro, so these tests run the program in that prefix's
// bin folder and read its streams and exit status rather than calling its functions.
const std::string kCreateProgram = std::string(ICON_CLI_PREFIX) + "/bin/icotarvix-cli";

// A square PNG of one colour.
Bytes SolidPng(int side, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  // Four bytes per pixel in r, g, b, a order, as PNG_FORMAT_RGBA expects; side 300 gives 360000
  // bytes.
  Bytes rgba;
  for (int i = 0; i < side * side; ++i) rgba.insert(rgba.end(), {r, g, b, a});
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(side);
  image.height = png_uint_32(side);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With a null buffer libpng writes nothing and stores the needed byte count in size, which then
  // sizes the real buffer. The stride of 0 stands for tightly packed rows.
  png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
  Bytes out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr));
  // The second call sets size to the bytes it really wrote, so the vector is trimmed to the exact
  // PNG.
  out.resize(size);
  return out;
}

class CreateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so pattern must be a writable string and
    // holds the folder's real name afterwards.
    std::string pattern = ::testing::TempDir() + "create_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string Write(const std::string& name, const Bytes& bytes) const {
    // The stream is a temporary that is flushed and closed at the end of this statement, so the
    // child process finds the whole file.
    std::ofstream(Path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return Path(name);
  }
  Outcome Run(const std::vector<std::string>& args) const {
    // The captured output and error files go into the test's own folder as well, where TearDown
    // would sweep up any that remained.
    return RunProgram(kCreateProgram, args, dir_.string());
  }

  std::filesystem::path dir_;
};

TEST_F(CreateTest, WrongUsageExitsWithTwoAndSaysWhy) {
  const std::string png = Write("a.png", SolidPng(32, 1, 2, 3, 255));
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"create", "-o", Path("a.ico")}, "no INPUT given"},
      {{"create", png}, "-o OUT.ico is needed"},
      {{"create", png, "-o", Path("a.ico"), "--sizes", "16,0"}, "--sizes takes numbers from 1 to 256"},
      {{"create", png, "-o", Path("a.ico"), "--sizes", "16,257"}, "--sizes takes numbers from 1 to 256"},
      {{"create", png, "-o", Path("a.ico"), "--sizes", "16,"}, "--sizes takes numbers from 1 to 256"},
      {{"create", png, "-o", Path("a.ico"), "--sizes="}, "--sizes takes numbers from 1 to 256"},
      {{"create", png, "-o", Path("a.ico"), "--classic=yes"}, "--classic takes no value"},
  };
  for (const Case& c : cases) {
    const Outcome got = Run(c.args);
    // Wrong usage gives 2, while a well-formed command that cannot be carried out gives 1 in the
    // tests below.
    EXPECT_EQ(got.status, 2) << c.says;
    EXPECT_NE(got.err.find(c.says), std::string::npos) << got.err;
  }
  EXPECT_FALSE(std::filesystem::exists(Path("a.ico")));
  const Outcome help = Run({"create", "--help"});
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 can match only at the start, so the usage text must be the very first
  // thing printed.
  EXPECT_EQ(help.out.rfind("Usage: icotarvix-cli create INPUT... -o OUT.ico", 0), 0u);
  EXPECT_NE(Run({"--help"}).out.find("  create INPUT... -o OUT.ico"), std::string::npos);
}

TEST_F(CreateTest, WritesTheSizesItCanMakeAndListShowsThemAsTheirHeadersSay) {
  const std::string large = Write("large.png", SolidPng(300, 200, 0, 0, 255));
  const std::string small = Write("small.png", SolidPng(24, 0, 200, 0, 255));
  const std::string out = Path("app.ico");
  const Outcome made = Run({"create", small, large, "-o", out, "--sizes", "256,16,24,512/2"});
  EXPECT_EQ(made.status, 2);  // a size that is no number
  // This run has no --overwrite and must still succeed, so the refused run before it may not have
  // left app.ico behind. The 256 px image can come only from the 300 px input, as the other one is
  // 24 px.
  const Outcome good = Run({"create", small, large, "-o", out, "--sizes=16,24,256", "--classic"});
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(good.out, out + "\n");
  EXPECT_EQ(good.err, "");
  const Outcome list = Run({"list", out});
  EXPECT_EQ(list.status, 0);
  // A DIB's size is its 40 byte header, palette, pixels and one-bit mask with rows padded to 4
  // bytes. For 16x16 at 32 bits that is 40 + 1024 + 64 = 1128; at 8 bits 40 + 1024 + 256 + 64 =
  // 1384; at 4 bits 40 + 64 + 128 + 64 = 296. For 24x24 it is 40 + 2304 + 96 = 2440. The PNG's
  // size depends on compression, so the text stops before it.
  EXPECT_NE(list.out.find("  0: 5 images\n"
                          "    16x16 32-bit DIB 1128 bytes\n"
                          "    16x16 8-bit DIB 1384 bytes\n"
                          "    16x16 4-bit DIB 296 bytes\n"
                          "    24x24 32-bit DIB 2440 bytes\n"
                          "    256x256 32-bit PNG "),
            std::string::npos)
      << list.out;

  // Sizes above every input are left out with a note; none left at all is a failure and no file.
  const Outcome partly = Run({"create", small, "-o", Path("small.ico"), "--sizes", "16,48"});
  EXPECT_EQ(partly.status, 0);
  EXPECT_EQ(partly.err, "icotarvix-cli create: 48 px left out: larger than every input (--upscale)\n");
  const Outcome none = Run({"create", small, "-o", Path("none.ico"), "--sizes", "32"});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("no wanted size can be made"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Path("none.ico")));
  EXPECT_EQ(Run({"create", small, "-o", Path("up.ico"), "--sizes", "48", "--upscale"}).status, 0);
}

TEST_F(CreateTest, KeepsExistingOutputsAndWritesNothingWhenAnInputFails) {
  const std::string png = Write("a.png", SolidPng(16, 1, 2, 3, 255));
  // The three bytes are a marker: reading "old" back later proves that a failed run did not touch
  // the file.
  const std::string out = Write("a.ico", Bytes{'o', 'l', 'd'});
  const Outcome kept = Run({"create", png, "-o", out});
  EXPECT_EQ(kept.status, 1);
  EXPECT_NE(kept.err.find(out + ": already exists (--overwrite replaces it)"), std::string::npos) << kept.err;
  EXPECT_EQ(ReadText(out), "old");

  const std::string bad = Write("bad.png", Bytes{'n', 'o', 'p', 'e'});
  // With --overwrite given, only the failing inputs can protect the old file. Both bad inputs must
  // be named, so the program may not stop at the first.
  const Outcome failed = Run({"create", png, bad, Path("missing.png"), "-o", out, "--overwrite"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find(bad + ": is not a PNG, .bmp or .ico file"), std::string::npos) << failed.err;
  EXPECT_NE(failed.err.find(Path("missing.png") + ": No such file or directory"), std::string::npos)
      << failed.err;
  EXPECT_EQ(ReadText(out), "old");

  // A large picture whose rows are cut short is found out as they are read, and named.
  const Bytes large = SolidPng(2048, 9, 9, 9, 255);
  // Half the bytes keep the PNG signature and header whole, so the file still looks like a picture
  // until its pixel data runs out.
  const std::string cut =
      Write("cut.png", Bytes(large.begin(), large.begin() + std::ptrdiff_t(large.size() / 2)));
  const Outcome damaged = Run({"create", png, cut, "-o", out, "--overwrite", "--sizes", "16,32"});
  EXPECT_EQ(damaged.status, 1);
  EXPECT_NE(damaged.err.find(cut + ": is a damaged picture"), std::string::npos) << damaged.err;
  EXPECT_EQ(ReadText(out), "old");

  EXPECT_EQ(Run({"create", png, "-o", out, "--overwrite", "--sizes", "16"}).status, 0);
  // One 16 px image without --classic: a 6 byte icon header, one 16 byte directory entry and the
  // 1128 byte DIB, 1150 in all.
  EXPECT_EQ(ReadText(out).size(), 6u + 16u + 1128u);
}

}  // namespace
}  // namespace cli_test
