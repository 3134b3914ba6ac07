// icotarvix-cli as installed (bin/ of a prefix that `cmake --install` filled), run as a whole
// process on files written by the extractor's test writers.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <png.h>
#include <pty.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "tests/cli/run_cli.h"
#include "tests/platform/extract/program_builders.h"

namespace cli_test {
namespace {

using extract_test::Argb;
using extract_test::Bytes;
using extract_test::Entry;

const std::string kProgram = std::string(ICON_CLI_PREFIX) + "/bin/icotarvix-cli";

// The test's own reading of a PNG file: size and RGBA pixels.
struct Png {
  int width = 0;
  int height = 0;
  Bytes rgba;
};

// Gives nothing if the header or the pixels cannot be read. The pixels are 8-bit RGBA with the
// colour not multiplied by alpha, so half-transparent red reads as 255, 0, 0, 0x80.
std::optional<Png> ReadPng(const Bytes& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  // Must be set before PNG_IMAGE_SIZE below, which works out the buffer from the format; until
  // then the field describes the file's own layout.
  image.format = PNG_FORMAT_RGBA;
  Png out;
  out.width = int(image.width);
  out.height = int(image.height);
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return std::nullopt;
  return out;
}

// A 4-bit 16 x 16 image (old directory: colour count only), a half-transparent red 32 x 32 one
// and a green 256 x 256 PNG.
std::vector<Entry> ThreeKinds() {
  // The three images differ in size, format and colour, so a test can tell from the first pixel
  // which one a command picked: dark blue for 16, half-transparent red for 32, green for 256.
  extract_test::Dib four;
  four.width = four.height = 16;
  four.bpp = 4;
  four.table.assign(16, extract_test::Rgb(0, 0, 128));
  Entry sixteen = extract_test::Sized(16, 16, 0, 16);
  sixteen.id = 1;
  sixteen.image = extract_test::IconImage(four);
  return {sixteen, Entry{32, 32, 32, 2, extract_test::SolidIconImage(32, 32, Argb(0x80, 255, 0, 0))},
          Entry{256, 256, 32, 3, extract_test::SolidPng(256, 256, Argb(0xFF, 0, 255, 0))}};
}

// Two icons: number 0 is named MAINICON and has three images, number 1 has the id 7 and one image.
// The directory entry of icon 1 says 8 bits while its image holds 32, and the listings are
// expected to say 32.
Bytes Library() {
  std::vector<extract_test::Resource> resources;
  extract_test::Add(resources, extract_test::IconGroup(extract_test::Name{0, u"MAINICON"}, ThreeKinds()));
  extract_test::Add(resources, extract_test::IconGroup(extract_test::Name{7, {}},
                                                       {Entry{48, 48, 8, 9, extract_test::SolidIconImage(48, 48, 0)}}));
  return extract_test::BuildPe(resources).bytes;
}

// Gives each test a temporary folder of its own and runs the installed program as a separate
// process, so the tests see just what a user sees: exit status, standard output, standard error
// and files.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string;
    // it holds the real name afterwards.
    std::string pattern = ::testing::TempDir() + "cli_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ASSERT_TRUE(std::filesystem::exists(kProgram)) << kProgram;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // The name may contain a folder, which must exist already. The temporary stream closes the file
  // before the path is returned, so a process started next reads it whole.
  std::string Write(const std::string& name, const Bytes& bytes) const {
    std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return Path(name);
  }
  Bytes Read(const std::string& path) const {
    const std::string text = ReadText(path);
    return Bytes(text.begin(), text.end());
  }
  Outcome Run(const std::vector<std::string>& args) const { return RunProgram(kProgram, args, dir_.string()); }

  std::filesystem::path dir_;
};

TEST_F(CliTest, EveryCommandHasHelp) {
  for (const char* command : {"list", "extract", "ico2bmp", "bmp2ico", "thumbnail"}) {
    const Outcome got = Run({command, "--help"});
    EXPECT_EQ(got.status, 0) << command;
    // A search from the end limited to position 0 finds the text only at the very start, so the
    // usage line must come first.
    EXPECT_EQ(got.out.rfind(std::string("Usage: icotarvix-cli ") + command, 0), 0u) << got.out;
    EXPECT_EQ(got.err, "");
  }
  EXPECT_EQ(Run({"--help"}).status, 0);
  // Running without a command counts as wrong usage and exits with 2, unlike asking for help.
  EXPECT_EQ(Run({}).status, 2);
}

TEST_F(CliTest, WrongUsageExitsWithTwoAndSaysWhy) {
  // The file is a good one, so a case that names it can only fail because of its arguments. Status
  // 2 stands for wrong usage, while a file that cannot be handled gives 1 in the tests below.
  const std::string file = Write("app.exe", Library());
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"list"}, "no FILE given"},
      {{"list", "--bogus", file}, "unknown option --bogus"},
      {{"extract", file, file}, "exactly one FILE"},
      {{"extract", file, "--format", "gif"}, "--format is ico16, ico or png"},
      {{"extract", file, "--size", "32"}, "--size goes with --format png"},
      {{"extract", file, "--format", "png", "--size", "0"}, "--size is a number from 1 to 1024"},
      {{"extract", file, "--index", "one"}, "--index is a number"},
      {{"extract", file, "-o"}, "--output needs a value"},
      {{"ico2bmp", file}, "-o DIR is needed"},
      {{"bmp2ico", "-o", dir_.string()}, "no FILE given"},
      {{"thumbnail", file, Path("t.png")}, "-s SIZE is needed"},
      {{"thumbnail", "-s", "big", file, Path("t.png")}, "SIZE is a number"},
      {{"thumbnail", "-s", "2000", file, Path("t.png")}, "SIZE is a number"},
      {{"thumbnail", "-s", "64", file}, "give INPUT and OUTPUT"},
  };
  for (const Case& c : cases) {
    const Outcome got = Run(c.args);
    EXPECT_EQ(got.status, 2) << c.says;
    EXPECT_NE(got.err.find(c.says), std::string::npos) << got.err;
    // Messages go to standard error alone, so a script reading standard output never takes one for
    // a result.
    EXPECT_EQ(got.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(Path("t.png")));
}

TEST_F(CliTest, ListsIconsWithTheirStoredImages) {
  const std::string file = Write("app.exe", Library());
  const std::string icon = Write("single.ico", extract_test::IcoFile({Entry{48, 48, 32, 0, extract_test::SolidIconImage(48, 48, 0)}}));
  // The missing file stands between two good ones: both are still listed, and the one failure
  // alone turns the status to 1.
  const Outcome got = Run({"list", file, Path("missing.exe"), icon});
  EXPECT_EQ(got.status, 1);
  // The sizes are header, palette, pixels and mask: 40 + 64 + 128 + 64 = 296 for 16 x 16 at 4
  // bits, 40 + 4,096 + 128 = 4,264 for 32 x 32 and 40 + 9,216 + 384 = 9,640 for 48 x 48. The first
  // directory entry gives a colour count of 16 and no bit count, and is still listed as 4-bit.
  EXPECT_EQ(got.out, file + ": 2 icons\n"
                            "  0 (MAINICON): 3 images\n"
                            "    16x16 4-bit DIB 296 bytes\n"
                            "    32x32 32-bit DIB 4264 bytes\n"
                            "    256x256 32-bit PNG " +
                         std::to_string(ThreeKinds()[2].image.size()) + " bytes\n" +
                         "  1 (7): 1 image\n"
                         "    48x48 32-bit DIB 9640 bytes\n" +
                         icon + ": 1 icon\n  0: 1 image\n    48x48 32-bit DIB 9640 bytes\n");
  EXPECT_EQ(got.err, "icotarvix-cli: " + Path("missing.exe") + ": No such file or directory\n");

  extract_test::Dib dib;
  dib.bpp = 24;
  std::vector<extract_test::Resource> broken;
  extract_test::Add(broken, extract_test::IconGroup(extract_test::Name{3, {}}, {Entry{32, 32, 32, 1, extract_test::SolidIconImage(32, 32, 0)}}));
  broken.back().name.id = 8;  // the group names image 1, the file holds image 8
  const std::string picture = Write("picture.bmp", extract_test::BmpFile(dib));
  const std::string program = Write("broken.exe", extract_test::BuildPe(broken).bytes);
  // Neither file has a stored image to show, yet both hold an icon that is counted, so the status
  // is 0 and the listing says why there are no images.
  const Outcome odd = Run({"list", picture, program});
  EXPECT_EQ(odd.status, 0) << odd.err;
  EXPECT_EQ(odd.out, picture + ": 1 icon\n  0: a picture, made into an icon; no stored images\n" + program +
                         ": 1 icon\n  0 (3): its group names no image the file holds\n");

  // A file with nothing that can be read as an icon is a failure, not a listing of 0 icons.
  const Outcome none = Run({"list", Write("notes.txt", Bytes{'h', 'i'})});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("notes.txt: not an icon, program or bitmap"), std::string::npos) << none.err;
}

TEST_F(CliTest, ExtractsInThreeForms) {
  const std::string file = Write("app.exe", Library());
  std::filesystem::create_directory(Path("out"));
  const std::string out = Path("out");

  Outcome got = Run({"extract", file, "-o", out});
  EXPECT_EQ(got.status, 0) << got.err;
  // An output is named after the input without its extension, then a dash and the icon's index.
  // The path of each file written goes to standard output.
  EXPECT_EQ(got.out, out + "/app-0.ico\n" + out + "/app-1.ico\n");
  // Without --format the icon is written with its images as stored, so the result equals an icon
  // file built from the same entries.
  EXPECT_EQ(Read(out + "/app-0.ico"), extract_test::IcoFile(ThreeKinds()));

  got = Run({"extract", file, "--index", "0", "--format", "ico16", "-o", out});
  EXPECT_EQ(got.status, 1);  // the stored form already wrote app-0.ico
  EXPECT_NE(got.err.find("app-0.ico: already exists (--overwrite replaces it)"), std::string::npos);
  // The refused run must have left the earlier file as it was, so the same comparison is made
  // again.
  EXPECT_EQ(Read(out + "/app-0.ico"), extract_test::IcoFile(ThreeKinds()));
  got = Run({"extract", file, "--index", "0", "--format", "ico16", "--overwrite", "-o", out});
  EXPECT_EQ(got.status, 0) << got.err;
  const Bytes sixteen = Read(out + "/app-0.ico");
  ASSERT_EQ(sixteen.size(), 766u);
  // The start of an icon file: reserved 0, type 1, count 1, then width 32, height 32, 16 colours
  // and a reserved 0.
  EXPECT_EQ(Bytes(sixteen.begin(), sixteen.begin() + 10), (Bytes{0, 0, 1, 0, 1, 0, 32, 32, 16, 0}));

  struct PngCase {
    std::vector<std::string> extra;
    int side;
    Bytes first_pixel;
  } cases[] = {
      {{}, 256, {0, 255, 0, 255}},  // the largest
      {{"--size", "40"}, 32, {255, 0, 0, 0x80}},  // nearest, below
      {{"--size", "16"}, 16, {0, 0, 128, 255}},
  };
  for (const PngCase& c : cases) {
    // The cases write to the same app-0.png in turn, so --overwrite is needed from the second one
    // on.
    std::vector<std::string> args = {"extract", file, "--index", "0", "--format", "png", "--overwrite", "-o", out};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    got = Run(args);
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.out, out + "/app-0.png\n");
    const auto png = ReadPng(Read(out + "/app-0.png"));
    ASSERT_TRUE(png);
    // The side is that of a stored image: for --size 40 the choice lies among 16, 32 and 256, and
    // the 32 comes out unscaled.
    EXPECT_EQ(png->width, c.side);
    EXPECT_EQ(png->height, c.side);
    EXPECT_EQ(Bytes(png->rgba.begin(), png->rgba.begin() + 4), c.first_pixel);
    // A stored PNG is written as it is stored, not decoded and encoded again.
    if (c.side == 256) {
      EXPECT_EQ(Read(out + "/app-0.png"), ThreeKinds()[2].image);
    }
  }

  // The option itself is well formed and only this file lacks such an icon, so the status is 1 and
  // not 2.
  got = Run({"extract", file, "--index", "5", "-o", out});
  EXPECT_EQ(got.status, 1);
  EXPECT_NE(got.err.find("has no icon 5 (icons 0 to 1)"), std::string::npos);
  // The output folder is not made on demand; the error names the file that could not be created.
  got = Run({"extract", file, "-o", Path("no-such-folder")});
  EXPECT_EQ(got.status, 1);
  EXPECT_NE(got.err.find(Path("no-such-folder") + "/app-0.ico: No such file or directory"), std::string::npos)
      << got.err;
}

TEST_F(CliTest, GroupsNamingOneImageAgainAndAgainAreNotReadOutWithoutEnd) {
  // 50 groups, each naming the one large image the file holds.
  std::vector<extract_test::Resource> resources = {
      {extract_test::kIconType, extract_test::Name{1, {}}, 0x409, extract_test::SolidIconImage(256, 256, 0)}};
  // The group directories carry no image data of their own, only the id 1. Written out in full,
  // the 50 icons would repeat an image of about 270,000 bytes 50 times from a file not much larger
  // than one copy.
  for (std::uint16_t g = 1; g <= 50; ++g)
    resources.push_back({extract_test::kGroupIconType, extract_test::Name{g, {}}, 0x409,
                         extract_test::GroupDirectory({Entry{256, 256, 32, 1, {}}})});
  const std::string file = Write("repeats.dll", extract_test::BuildPe(resources).bytes);
  std::filesystem::create_directory(Path("out"));
  const Outcome got = Run({"extract", file, "-o", Path("out")});
  EXPECT_EQ(got.status, 1);
  // The file is a little larger than the image: four times it holds the image four times.
  std::size_t written = 0;
  // The test for a regular file adds 1 or 0 to the count.
  for (const auto& entry : std::filesystem::directory_iterator(Path("out"))) written += entry.is_regular_file();
  EXPECT_EQ(written, 4u);
  // Indexes start at 0, so icons 0 to 3 are the four written and icon 4 is the first to pass the
  // limit.
  EXPECT_NE(got.err.find("icon 4: the icons' images add up to many times the file"), std::string::npos) << got.err;
}

TEST_F(CliTest, ConvertsBatchesAndNamesEachFailure) {
  std::filesystem::create_directory(Path("out"));
  const std::string out = Path("out");
  const std::string icon = Write("Cat.ico", extract_test::IcoFile({Entry{32, 32, 32, 0, extract_test::SolidIconImage(32, 32, Argb(0, 255, 0, 0))}}));
  // The type field is 2, which marks a cursor and not an icon.
  const std::string broken = Write("Dog.ico", Bytes{0, 0, 2, 0, 1, 0});
  // One good input, one of the wrong kind and one missing: the batch goes on past a failure,
  // prints only what it wrote and reports each failure by name.
  Outcome got = Run({"ico2bmp", icon, broken, Path("gone.ico"), "-o", out});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, out + "/Cat.BMP\n");
  EXPECT_NE(got.err.find("Dog.ico: not an icon, program or bitmap"), std::string::npos) << got.err;
  EXPECT_NE(got.err.find("gone.ico: No such file or directory"), std::string::npos);
  const Bytes bmp = Read(out + "/Cat.BMP");
  ASSERT_EQ(bmp.size(), 2102u);
  EXPECT_EQ(bmp[0], 'B');
  // A failed input must not leave an empty or partial output.
  EXPECT_FALSE(std::filesystem::exists(out + "/Dog.BMP"));

  extract_test::Dib picture;
  picture.width = picture.height = 32;
  picture.bpp = 24;
  picture.pixel = [](int, int) { return extract_test::Rgb(0, 0, 255); };
  const std::string bmp_in = Write("Sky.bmp", extract_test::BmpFile(picture));
  const std::string text = Write("Note.bmp", Bytes{'n', 'o'});
  Bytes half = extract_test::BmpFile(picture);
  // The whole file has 54 bytes of headers and 32 rows of 96 bytes, 3,126 in all; half of that is
  // the 1,563 in the message below.
  half.resize(half.size() / 2);
  const std::string cut = Write("Half.bmp", half);
  got = Run({"bmp2ico", bmp_in, text, cut, "-o", out});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, out + "/Sky.ico\n");
  EXPECT_NE(got.err.find("Note.bmp: not an icon, program or bitmap"), std::string::npos) << got.err;
  EXPECT_NE(got.err.find("Half.bmp: cut short: 1,563 of 3,126 bytes"), std::string::npos) << got.err;
  EXPECT_EQ(Read(out + "/Sky.ico").size(), 766u);

  // The same name again meets the file written before and keeps it.
  std::ofstream(out + "/Sky.ico", std::ios::binary | std::ios::trunc) << "mine";
  // Without --overwrite the run fails and the content "mine" must still be there; the run after it
  // has the option and replaces the file.
  got = Run({"bmp2ico", bmp_in, "-o", out});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(ReadText(out + "/Sky.ico"), "mine");
  EXPECT_EQ(Run({"bmp2ico", bmp_in, "-o", out, "--overwrite"}).status, 0);
  EXPECT_EQ(Read(out + "/Sky.ico").size(), 766u);
}

TEST_F(CliTest, InputsOfOneRunThatMakeOneOutputAreReported) {
  const Bytes ico = extract_test::IcoFile({Entry{32, 32, 32, 0, extract_test::SolidIconImage(32, 32, 0)}});
  extract_test::Dib picture;
  picture.width = picture.height = 32;
  picture.bpp = 24;
  picture.pixel = [](int, int) { return extract_test::Rgb(0, 0, 255); };
  const Bytes bmp = extract_test::BmpFile(picture);
  for (const char* folder : {"a", "b"}) std::filesystem::create_directory(Path(folder));
  const std::string out = Path("out");
  // In collision the word OUT stands for the output folder and the inputs are written without the
  // test's folder; the loop below puts the real paths in.
  struct Case {
    const char* name;
    std::vector<std::string> args;  // the inputs and their options; "-o out" is added
    Bytes bytes;
    std::vector<std::string> written;  // in the order printed
    std::string collision;  // the later input, the output, the earlier input; empty when none
  } cases[] = {
      {"TwoFolders", {"ico2bmp", "a/x.ico", "b/x.ico"}, ico, {"x.BMP"}, "b/x.ico: makes OUT/x.BMP as a/x.ico does"},
      {"TwoFoldersOverwriting", {"ico2bmp", "a/x.ico", "b/x.ico", "--overwrite"}, ico, {"x.BMP"},
       "b/x.ico: makes OUT/x.BMP as a/x.ico does"},
      // The extension is replaced, so its case never tells the outputs apart.
      {"ExtensionCase", {"bmp2ico", "a/sky.bmp", "a/sky.BMP"}, bmp, {"sky.ico"},
       "a/sky.BMP: makes OUT/sky.ico as a/sky.bmp does"},
      // Names are Linux's: another case of the name is another file.
      {"NameCase", {"ico2bmp", "a/x.ico", "a/X.ico"}, ico, {"x.BMP", "X.BMP"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting each case with an empty folder keeps an output of the case before from being taken
    // for a file that already exists.
    std::filesystem::remove_all(out);
    std::filesystem::create_directory(out);
    std::vector<std::string> args = {c.args[0]};
    for (std::size_t i = 1; i < c.args.size(); ++i) {
      // Words that begin with "--" are passed on as they stand. The other words name inputs, which
      // are written to disk and replaced by their full paths.
      if (c.args[i].rfind("--", 0) == 0) {
        args.push_back(c.args[i]);
        continue;
      }
      args.push_back(Write(c.args[i], c.bytes));
    }
    args.insert(args.end(), {"-o", out});
    const Outcome got = Run(args);
    std::string printed;
    for (const std::string& name : c.written) printed += out + "/" + name + "\n";
    EXPECT_EQ(got.out, printed);
    // Counting the entries catches an output written under a name the case does not list. The
    // empty braces are the end iterator.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), {}), std::ptrdiff_t(c.written.size()));
    if (c.collision.empty()) {
      EXPECT_EQ(got.status, 0) << got.err;
      continue;
    }
    EXPECT_EQ(got.status, 1);
    // Builds the expected message in three steps. "b/x.ico: makes OUT/x.BMP as a/x.ico does" first
    // gets the test's folder in front, then the output folder for OUT, then the test's folder
    // again after " as ", in front of the earlier input.
    std::string said = dir_.string() + "/" + c.collision;
    said.replace(said.find("OUT"), 3, out);
    said.replace(said.rfind(" as ") + 4, 0, dir_.string() + "/");
    EXPECT_NE(got.err.find(said), std::string::npos) << got.err << "\nwanted: " << said;
  }
  // A link of the user's own that makes a second name for the first output counts as that output.
  std::filesystem::remove_all(out);
  std::filesystem::create_directory(out);
  // The link points at a file that does not exist yet. Once a/x.ico has made x.BMP, y.BMP leads to
  // that same file, so writing the second output would destroy the first. The --overwrite below
  // must not allow that.
  std::filesystem::create_symlink("x.BMP", out + "/y.BMP");
  const Outcome got = Run({"ico2bmp", Write("a/x.ico", ico), Write("b/y.ico", ico), "-o", out, "--overwrite"});
  EXPECT_EQ(got.status, 1);
  EXPECT_NE(got.err.find("b/y.ico: makes " + out + "/y.BMP as " + Path("a/x.ico") + " does"), std::string::npos)
      << got.err;
}

TEST_F(CliTest, ThumbnailTakesTheNearestImageAndScalesOnlyDown) {
  const std::string file = Write("app.exe", Library());
  struct Case {
    const char* size;
    int side;
    Bytes first_pixel;
  } cases[] = {
      {"32", 32, {255, 0, 0, 0x80}},  // stored at that size
      {"128", 128, {0, 255, 0, 255}},  // the 256 PNG scaled down
      {"20", 20, {255, 0, 0, 0x80}},  // the 32 scaled down, not the 16 scaled up
      {"512", 256, {0, 255, 0, 255}},  // nothing larger: the largest as it is
  };
  for (const Case& c : cases) {
    const std::string target = Path(std::string("thumb") + c.size + ".png");
    const Outcome got = Run({"thumbnail", "-s", c.size, file, target});
    ASSERT_EQ(got.status, 0) << got.err;
    // Unlike the batch commands, thumbnail prints nothing when it succeeds.
    EXPECT_EQ(got.out, "");
    const auto png = ReadPng(Read(target));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, c.side) << c.size;
    EXPECT_EQ(png->height, c.side);
    // The colour shows which stored image was used: red for the 32, green for the 256, also after
    // scaling.
    EXPECT_EQ(Bytes(png->rgba.begin(), png->rgba.begin() + 4), c.first_pixel) << c.size;
    if (c.side == 256) {
      EXPECT_EQ(Read(target), ThreeKinds()[2].image) << "the stored PNG, as stored";
    }
  }
  // An empty OUTPUT made for the thumbnailer is filled; one with content is kept.
  std::ofstream(Path("placeholder.png"));
  // No --overwrite is given here: an empty file counts as a place made ready for the output, not
  // as content to be kept.
  EXPECT_EQ(Run({"thumbnail", "-s", "32", file, Path("placeholder.png")}).status, 0);
  EXPECT_TRUE(ReadPng(Read(Path("placeholder.png"))));
  std::ofstream(Path("kept.png")) << "mine";
  const Outcome kept = Run({"thumbnail", "-s", "32", file, Path("kept.png")});
  EXPECT_EQ(kept.status, 1);
  EXPECT_NE(kept.err.find("kept.png: already exists"), std::string::npos);
  EXPECT_EQ(ReadText(Path("kept.png")), "mine");

  // Three inputs that cannot give a picture: a program signature with nothing after it, a block of
  // 0xFF bytes, and a well-formed icon directory whose image is 40 meaningless bytes.
  for (const Bytes& hostile : {Bytes{'M', 'Z'}, Bytes(4096, 0xFF), extract_test::IcoFile({Entry{32, 32, 32, 0, Bytes(40, 7)}})}) {
    const Outcome got = Run({"thumbnail", "-s", "128", Write("bad.exe", hostile), Path("bad.png")});
    EXPECT_EQ(got.status, 1);
    EXPECT_FALSE(std::filesystem::exists(Path("bad.png")));
  }
}

// --overwrite replaces a thumbnail that holds something through the safe writer: a write cut
// short (here by a file size limit, as by a full disk) leaves the file that was there.
TEST_F(CliTest, AThumbnailWrittenOverCostsNothingWhenItsWriteFails) {
  if (!std::filesystem::exists("/usr/bin/prlimit")) GTEST_SKIP() << "no prlimit here";
  const std::string file = Write("app.exe", Library());
  const std::string kept = Path("kept.png");
  std::ofstream(kept) << "the picture that was there";
  // prlimit sets the limit and then runs the program under it. A PNG needs 57 bytes for its
  // signature and its header, data and end chunks before any compressed pixels, so 64 bytes are
  // not enough for the thumbnail.
  const Outcome cut = RunProgram("/usr/bin/prlimit", {"--fsize=64", kProgram, "thumbnail", "-s", "32", file, kept,
                                                      "--overwrite"},
                                 dir_.string());
  // Just any failure is asked for, since a process that passes the limit may be ended by a signal
  // and not exit by itself.
  EXPECT_NE(cut.status, 0);
  EXPECT_EQ(ReadText(kept), "the picture that was there");
  // The same command without the limit succeeds, which shows that the limit alone caused the
  // failure above.
  EXPECT_EQ(Run({"thumbnail", "-s", "32", file, kept, "--overwrite"}).status, 0);
  EXPECT_TRUE(ReadPng(Read(kept)));
}

// Another user's link in /tmp to one of the user's files is never followed, whatever writes.
TEST_F(CliTest, OverwriteDoesNotFollowALinkAnotherUserPlantedInASharedFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "planting another user's link needs root";
  const std::string app = Write("app.exe", Library());
  const std::string icon = Write("x.ico", extract_test::IcoFile({Entry{32, 32, 32, 0, extract_test::SolidIconImage(32, 32, 0)}}));
  const std::string victim = Write("victim", Bytes{'m', 'i', 'n', 'e'});
  const std::string shared = Path("tmp");
  std::filesystem::create_directory(shared);
  // 01777 lets everyone write and sets the sticky bit, as /tmp has it. It is set with chmod
  // because the mode of a newly made folder is cut down by the umask.
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  struct Case {
    std::vector<std::string> args;
    std::string planted;
  } cases[] = {
      {{"thumbnail", "-s", "32", app, shared + "/t.png", "--overwrite"}, shared + "/t.png"},
      {{"extract", app, "--index", "0", "-o", shared, "--overwrite"}, shared + "/app-0.ico"},
      {{"ico2bmp", icon, "-o", shared, "--overwrite"}, shared + "/x.BMP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.planted);
    ASSERT_EQ(::symlink(victim.c_str(), c.planted.c_str()), 0);
    // lchown changes the owner of the link itself, where chown would follow it and give away the
    // victim file. With 65534 the link belongs to someone other than root, who runs the command.
    ASSERT_EQ(::lchown(c.planted.c_str(), 65534, 65534), 0);
    const Outcome got = Run(c.args);
    EXPECT_EQ(got.status, 1);
    EXPECT_NE(got.err.find(c.planted + ": is a link another user made in a shared folder: not followed"),
              std::string::npos)
        << got.err;
    // Neither the file behind the link nor the link itself may change: the command must refuse,
    // not replace the link.
    EXPECT_EQ(ReadText(victim), "mine");
    EXPECT_TRUE(std::filesystem::is_symlink(c.planted));
  }
}

// The thumbnailer's decoding runs confined: each call it has no need for ends it, and the command
// fails without writing anything; with no such call the same program makes the thumbnail.
TEST_F(CliTest, ThumbnailDecodingEndsAtAForbiddenCall) {
  const std::string file = Write("app.exe", Library());
  // The word tells the probe which call to make. "none" is the control: it proves that the probe
  // can make a thumbnail, so the other cases fail because of their call.
  for (const char* call : {"none", "open", "socket", "exec", "map-exec", "write-stdout"}) {
    SCOPED_TRACE(call);
    const std::string target = Path(std::string(call) + ".png");
    const Outcome got = RunProgram(ICON_CONFINE_PROBE, {call, "thumbnail", "-s", "32", file, target}, dir_.string());
    if (std::string(call) == "none") {
      EXPECT_EQ(got.status, 0) << got.err;
      EXPECT_TRUE(ReadPng(Read(target)));
      continue;
    }
    // The command itself ends normally with 1 and can still explain what happened, even though its
    // decoding was cut off.
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out, "");
    EXPECT_NE(got.err.find("app.exe: its reading was stopped: it made a forbidden system call"), std::string::npos)
        << got.err;
    EXPECT_FALSE(std::filesystem::exists(target));
  }
}

TEST_F(CliTest, ThumbnailerEntryIsInstalledOnlyUnderUsr) {
  // The prefix of these tests lies in the build tree: GNOME's sandbox would not see it, and a
  // user's entry would outrank the system's, so none is installed (ThumbnailClients installs one
  // under /usr/local and runs it).
  EXPECT_FALSE(std::filesystem::exists(std::string(ICON_CLI_PREFIX) + "/share/thumbnailers/icotarvix.thumbnailer"));
  EXPECT_TRUE(std::filesystem::exists(std::string(ICON_CLI_PREFIX) + "/share/man/man1/icotarvix-cli.1.gz"));
  // This is the template from the source tree, so @ICON_BINDIR@ is still unfilled here.
  const std::string entry = ReadText(std::string(ICON_SOURCE_DIR) + "/share/thumbnailers/icotarvix.thumbnailer.in");
  EXPECT_NE(entry.find("\nTryExec=@ICON_BINDIR@/icotarvix-cli\n"), std::string::npos);
  // In a thumbnailer entry %s is the wanted size, %i the input file and %o the output file, which
  // matches the order the thumbnail command takes.
  EXPECT_NE(entry.find("\nExec=@ICON_BINDIR@/icotarvix-cli thumbnail -s %s %i %o\n"), std::string::npos);
  for (const char* type : {"application/x-ms-dos-executable;", "application/x-msdownload;", "image/vnd.microsoft.icon;"})
    EXPECT_NE(entry.find(type), std::string::npos) << type;
}

TEST_F(CliTest, ThumbnailIsWrittenIntoTheFileTheServiceMadeAndHoldsOpen) {
  // A thumbnail service makes OUTPUT, keeps it open and reads the picture back through that
  // descriptor: a file renamed over the name would never reach it.
  const std::string file = Write("app.exe", Library());
  const std::string output = Path("service.png");
  std::ofstream(output).close();
  // Opened before the command runs, so the descriptor stays tied to the file that exists now,
  // whatever the name leads to later.
  const int held = ::open(output.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  const Outcome got = Run({"thumbnail", "-s", "32", file, output});
  EXPECT_EQ(got.status, 0) << got.err;
  Bytes seen(1 << 16);
  // pread reads from offset 0. The buffer of 65,536 bytes must hold the whole thumbnail, or the
  // comparison with the file below would fail.
  const ssize_t n = ::pread(held, seen.data(), seen.size(), 0);
  ::close(held);
  // This has to stop the test before the resize: a failed read gives -1, which would turn into an
  // enormous size.
  ASSERT_GT(n, 0) << "the service's own descriptor reads an empty file";
  seen.resize(std::size_t(n));
  EXPECT_EQ(seen, Read(output));
  const auto png = ReadPng(seen);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 32);
}

TEST_F(CliTest, VersionOnEveryCommand) {
  // --version is answered before the other arguments are judged: "extract x.exe --version"
  // succeeds though there is no such file, and "list --version" does so without a FILE.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--version"}, {"list", "--version"}, {"extract", "x.exe", "--version"}, {"ico2bmp", "--version"},
           {"bmp2ico", "--version"}, {"thumbnail", "--version"}}) {
    const Outcome got = Run(args);
    EXPECT_EQ(got.status, 0) << args[0];
    EXPECT_EQ(got.out, "icotarvix-cli 1.0\n");
    EXPECT_EQ(got.err, "");
  }
  // After "--" it is a file's name.
  EXPECT_EQ(Run({"list", "--", "--version"}).status, 1);
}

TEST_F(CliTest, ValuesWrittenOntoTheirOptions) {
  const std::string file = Write("app.exe", Library());
  std::filesystem::create_directory(Path("out"));
  // The cases cover a short option with its value joined on, a long one with an equals sign, and
  // both kinds in one command.
  struct Case {
    std::vector<std::string> args;
    std::string written;
  } cases[] = {
      {{"thumbnail", "-s32", file, Path("a.png")}, Path("a.png")},
      {{"thumbnail", "--size=32", file, Path("b.png")}, Path("b.png")},
      {{"extract", file, "--index=1", "-o" + Path("out")}, Path("out") + "/app-1.ico"},
  };
  for (const Case& c : cases) {
    const Outcome got = Run(c.args);
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_TRUE(std::filesystem::exists(c.written)) << c.written;
  }
  EXPECT_EQ(ReadPng(Read(Path("a.png")))->width, 32);
  // A flag takes no value written onto it.
  const Outcome wrong = Run({"list", "-hx", file});
  // -hx is neither read as -h nor as -h with the value x: the whole word is refused as unknown.
  EXPECT_EQ(wrong.status, 2);
  EXPECT_NE(wrong.err.find("unknown option -hx"), std::string::npos);
}

TEST_F(CliTest, DashIsStandardInputAndOutput) {
  const std::string file = Write("app.exe", Library());
  const Bytes icon = extract_test::IcoFile({Entry{48, 48, 32, 0, extract_test::SolidIconImage(48, 48, Argb(0xFF, 0, 0, 255))}});
  const std::string ico = Write("one.ico", icon);

  // thumbnail - -: a file piped through.
  Outcome got = RunProgram(kProgram, {"thumbnail", "-s", "32", "-", "-"}, dir_.string(), -1, file);
  // The last two arguments of the call above are the descriptor for standard error, where -1 keeps
  // it captured, and the file given as standard input.
  EXPECT_EQ(got.status, 0) << got.err;
  auto png = ReadPng(Bytes(got.out.begin(), got.out.end()));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 32);
  // The dash must not have been taken for the name of a file to write.
  EXPECT_FALSE(std::filesystem::exists(Path("-")));

  got = RunProgram(kProgram, {"list", "-"}, dir_.string(), -1, ico);
  EXPECT_EQ(got.status, 0) << got.err;
  // The listing uses the dash as the file's name, and the icon has no name since it comes from an
  // icon file.
  EXPECT_EQ(got.out, "-: 1 icon\n  0: 1 image\n    48x48 32-bit DIB 9640 bytes\n");

  // A pipe is read into memory, so only so much of it: a file more than 512 MB long (sparse here).
  const std::string long_input = Path("long.bin");
  std::ofstream(long_input).close();
  // One byte past the limit: 512 shifted by 20 bits is 536,870,912, and 1 is added. Resizing makes
  // the file long without writing its content to disk.
  std::filesystem::resize_file(long_input, (std::uintmax_t{512} << 20) + 1);
  got = RunProgram(kProgram, {"list", "-"}, dir_.string(), -1, long_input);
  EXPECT_EQ(got.status, 1);
  EXPECT_NE(got.err.find("-: larger than 512 MB"), std::string::npos) << got.err;

  // extract -o -: the one icon's bytes; several icons need --index.
  got = RunProgram(kProgram, {"extract", "-", "-o", "-"}, dir_.string(), -1, ico);
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(Bytes(got.out.begin(), got.out.end()), icon);
  got = Run({"extract", file, "-o", "-"});
  // Standard output can hold just one icon and this file has two, so asking for both is wrong
  // usage and gives 2, not 1.
  EXPECT_EQ(got.status, 2);
  EXPECT_NE(got.err.find("-o - takes one icon"), std::string::npos);
  got = Run({"extract", file, "--index", "1", "--format", "png", "-o", "-"});
  EXPECT_EQ(got.status, 0) << got.err;
  png = ReadPng(Bytes(got.out.begin(), got.out.end()));
  ASSERT_TRUE(png);
  // The side of 48 shows that icon 1 was written and not the larger icon 0.
  EXPECT_EQ(png->width, 48);
  // extract - names its files after stdin.
  std::filesystem::create_directory(Path("out"));
  got = RunProgram(kProgram, {"extract", "-", "-o", Path("out")}, dir_.string(), -1, ico);
  EXPECT_EQ(got.out, Path("out") + "/stdin-0.ico\n");
}

TEST_F(CliTest, AFailedWriteSaysWhy) {
  // Each write to /dev/full fails as if the disk were full, so the failure can be had without
  // filling one.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  const std::string file = Write("app.exe", Library());
  // These commands reach standard output by different ways: text, JSON, PNG bytes, icon bytes and
  // the help text. A full disk must be noticed in all of them.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"list", file}, {"list", "--json", file}, {"thumbnail", "-s", "32", file, "-"},
           {"extract", file, "--index", "0", "-o", "-"}, {"--help"}}) {
    // /dev/null is the standard input and /dev/full the standard output; standard error stays
    // captured.
    const Outcome got = RunProgram(kProgram, args, dir_.string(), -1, "/dev/null", "/dev/full");
    EXPECT_EQ(got.status, 1) << args[0];
    // The whole of standard error is compared, so the reason must be given exactly once.
    EXPECT_EQ(got.err, "icotarvix-cli: standard output: No space left on device\n") << args[0];
  }
}

TEST_F(CliTest, ListAsJsonTellsWhatTheImagesOwnHeadersSay) {
  const std::string file = Write("app.exe", Library());
  // The directory claims 48 x 48 at 8 bits; the image is 16 x 16 at 32 bits.
  const std::string odd = Write("odd\"name\xff.ico",
                                extract_test::IcoFile({Entry{48, 48, 8, 0, extract_test::SolidIconImage(16, 16, 0)}}));
  // The name of the last file holds a quote and a byte that is not valid UTF-8. In JSON the quote
  // must be escaped and the byte replaced by U+FFFD, or a parser would reject the line.
  const Outcome got = Run({"list", "--json", file, Path("missing.exe"), odd});
  EXPECT_EQ(got.status, 1);
  const std::string png_bytes = std::to_string(ThreeKinds()[2].image.size());
  // Each input gives one line with one object, and a file that fails gives an object with an error
  // in place of its icons. An id is written as a string like a name, and an icon file's icon has
  // an empty name. For the odd file 16 x 16 at 32 bits is 40 + 1,024 + 64 = 1,128 bytes.
  EXPECT_EQ(got.out,
            "{\"path\":\"" + file + "\",\"icons\":["
            "{\"index\":0,\"name\":\"MAINICON\",\"images\":["
            "{\"width\":16,\"height\":16,\"bit_count\":4,\"format\":\"DIB\",\"bytes\":296},"
            "{\"width\":32,\"height\":32,\"bit_count\":32,\"format\":\"DIB\",\"bytes\":4264},"
            "{\"width\":256,\"height\":256,\"bit_count\":32,\"format\":\"PNG\",\"bytes\":" + png_bytes + "}]},"
            // Its directory says 8 bits, as the text listing shows; the image is a 32-bit one.
            "{\"index\":1,\"name\":\"7\",\"images\":["
            "{\"width\":48,\"height\":48,\"bit_count\":32,\"format\":\"DIB\",\"bytes\":9640}]}]}\n"
            "{\"path\":\"" + Path("missing.exe") + "\",\"error\":\"No such file or directory\"}\n"
            "{\"path\":\"" + dir_.string() + "/odd\\\"name\\ufffd.ico\",\"icons\":["
            "{\"index\":0,\"name\":\"\",\"images\":["
            "{\"width\":16,\"height\":16,\"bit_count\":32,\"format\":\"DIB\",\"bytes\":1128}]}]}\n");
  // The failure is told on standard error as well, just as in the plain listing.
  EXPECT_EQ(got.err, "icotarvix-cli: " + Path("missing.exe") + ": No such file or directory\n");
}

TEST_F(CliTest, ProgressLineOnlyOnATerminal) {
  std::filesystem::create_directory(Path("out"));
  const Bytes icon = extract_test::IcoFile({Entry{32, 32, 32, 0, extract_test::SolidIconImage(32, 32, 0)}});
  const std::string a = Write("a.ico", icon), b = Write("b.ico", icon);
  // Standard error is captured here and is not a terminal, so a successful batch must leave it
  // empty.
  const Outcome plain = Run({"ico2bmp", a, b, "-o", Path("out")});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err, "");

  int master = -1, slave = -1;
  // The slave end serves as the program's standard error and looks like a terminal to it; what the
  // program writes there is read back from the master end.
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const Outcome shown = RunProgram(kProgram, {"ico2bmp", a, b, "-o", Path("out"), "--overwrite"}, dir_.string(), slave);
  ::close(slave);
  std::string line;
  char buffer[512];
  // The loop ends only because the test closed its own slave end first: with no slave left open,
  // the read fails once the waiting text is used up. Otherwise it would block for ever.
  for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) line.append(buffer, std::size_t(n));
  ::close(master);
  EXPECT_EQ(shown.status, 0);
  EXPECT_NE(line.find("[1/2] " + a), std::string::npos) << line;
  EXPECT_NE(line.find("[2/2] " + b), std::string::npos);
  // The four characters are a carriage return and the escape sequence that clears to the end of
  // the line, so no progress text stays on the terminal.
  EXPECT_EQ(line.substr(line.size() - 4), "\r\033[K");  // cleared at the end
}

TEST_F(CliTest, BatchesOnManyJobsGiveWhatOneJobGives) {
  // Zero, a word that is no number and 1025 are refused. The input named here does not exist, yet
  // the status is 2: the options are checked before any file is read.
  for (const char* jobs : {"0", "x", "1025"}) {
    const Outcome got = Run({"ico2bmp", Path("a.ico"), "-o", dir_.string(), "-j", jobs});
    EXPECT_EQ(got.status, 2) << jobs;
    EXPECT_NE(got.err.find("-j is a number of jobs"), std::string::npos) << got.err;
  }
  // The two icons differ in size and colour, so an output made from the wrong input has different
  // bytes.
  const Bytes red = extract_test::IcoFile(
      {Entry{32, 32, 32, 0, extract_test::SolidIconImage(32, 32, Argb(0xFF, 255, 0, 0))}});
  const Bytes big = extract_test::IcoFile(
      {Entry{48, 48, 32, 0, extract_test::SolidIconImage(48, 48, Argb(0x80, 0, 0, 255))}});
  extract_test::Dib picture;
  picture.width = picture.height = 32;
  picture.bpp = 24;
  // The colour changes with the place, so rows or columns out of order would show in the output.
  // The largest value is 31 * 8 = 248, which still fits a byte.
  picture.pixel = [](int x, int y) {
    return extract_test::Rgb(std::uint8_t(x * 8), std::uint8_t(y * 8), 90);
  };
  // Enough files for the writers' threads; among them an unreadable one, a missing one, an output
  // name already taken and, for bmp2ico, an input that an earlier output of the run replaces.
  std::filesystem::create_directory(Path("sub"));
  // 5.ico in the main folder is the red icon, since 5 is no multiple of 3, and this one is the big
  // icon. The content of 5.BMP therefore shows which of the two inputs made it.
  Write("sub/5.ico", big);
  Write("sub/8.ICO", red);
  std::vector<std::string> icons, pictures;
  for (int i = 0; i < 90; ++i) {
    const std::string n = std::to_string(i);
    icons.push_back(i == 20   ? Write("bad.ico", Bytes{0, 0, 1, 0})
                    : i == 40 ? Path("gone.ico")
                              : Write(n + ".ico", i % 3 ? red : big));
    pictures.push_back(i == 60 ? Write("bad.bmp", Bytes{'B', 'M'})
                               : Write(n + ".bmp", extract_test::BmpFile(picture)));
  }
  // Holds all that one number of jobs produced: both outcomes and the content of each file in the
  // output folder, by name.
  struct Run_ {
    Outcome ico, bmp;
    std::map<std::string, Bytes> files;
  };
  // Runs both batches on the same inputs with the given number of jobs, in an output folder of its
  // own so that the runs cannot meet each other's files.
  const auto run = [&](const std::string& jobs) {
    const std::string out = Path("out" + jobs);
    std::filesystem::create_directory(out);
    // ico2bmp runs without --overwrite, so this file must stop 50.ico from being converted and
    // stay as it is.
    std::ofstream(out + "/50.BMP") << "the user's";
    Run_ got;
    got.ico = Run([&] {
      std::vector<std::string> args{"ico2bmp", "-j", jobs, "-o", out};
      args.insert(args.end(), icons.begin(), icons.end());
      // Two inputs that make one output name, and a name that differs only in letter case.
      args.insert(args.begin() + 5 + 70, Path("sub/5.ico"));
      // Five words stand before the inputs. The first insertion has moved the later inputs on by
      // one, so this one lands in front of 74.ico. Both come long after 5.ico and 8.ico, when
      // other threads may be at work.
      args.insert(args.begin() + 5 + 75, Path("sub/8.ICO"));
      return args;
    }());
    // 7.bmp makes out/7.ico, which a later input names: it is read as that output.
    std::ofstream(out + "/7.ico") << "not an icon yet";
    std::vector<std::string> args{"bmp2ico", "--overwrite", "-j", jobs, "-o", out};
    args.insert(args.end(), pictures.begin(), pictures.end());
    // Six words stand before the inputs here, so out/7.ico goes in front of 9.bmp, two places
    // after the 7.bmp that makes it. With many jobs it must still not be read before 7.bmp has
    // been written out.
    args.insert(args.begin() + 6 + 9, out + "/7.ico");
    got.bmp = Run(args);
    for (const auto& entry : std::filesystem::directory_iterator(out))
      got.files[entry.path().filename().string()] = Read(entry.path().string());
    // The folder's name is the one difference.
    for (std::string* text : {&got.ico.out, &got.ico.err, &got.bmp.out, &got.bmp.err}) {
      // OUT does not contain the folder's path, so each replacement removes one occurrence and the
      // loop comes to an end.
      for (std::size_t at; (at = text->find(out)) != std::string::npos;) text->replace(at, out.size(), "OUT");
    }
    return got;
  };
  // One job handles the inputs in order and gives the result the others are measured by. It is
  // checked by itself first, so that equal but wrong results do not pass.
  const Run_ one = run("1");
  EXPECT_EQ(one.ico.status, 1);
  EXPECT_NE(one.ico.err.find("gone.ico"), std::string::npos);
  EXPECT_NE(one.ico.err.find("50.BMP: already exists"), std::string::npos) << one.ico.err;
  EXPECT_NE(one.ico.err.find("sub/5.ico: makes OUT/5.BMP as"), std::string::npos) << one.ico.err;
  EXPECT_EQ(one.bmp.status, 1);
  ASSERT_EQ(one.files.count("7.ico"), 1u);
  // The size of a 16-colour icon file shows that the text put there before the run was replaced.
  EXPECT_EQ(one.files.at("7.ico").size(), 766u);
  for (const std::string jobs : {"4", "16"}) {
    SCOPED_TRACE(jobs);
    const Run_ many = run(jobs);
    EXPECT_EQ(many.ico.status, one.ico.status);
    // Standard output and standard error must match as whole texts, so the lines come in the same
    // order however the threads finish.
    EXPECT_EQ(many.ico.out, one.ico.out);
    EXPECT_EQ(many.ico.err, one.ico.err);
    EXPECT_EQ(many.bmp.status, one.bmp.status);
    EXPECT_EQ(many.bmp.out, one.bmp.out);
    EXPECT_EQ(many.bmp.err, one.bmp.err);
    // Compares names and contents together: a missing file, an extra one or a single different
    // byte makes the maps unequal.
    EXPECT_TRUE(many.files == one.files);
  }
}

}  // namespace
}  // namespace cli_test
