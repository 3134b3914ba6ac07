// An icon's inputs read together: the icon made from them is the one made from each file read
// alone, a PNG stored as it is keeps no pixels, and each file's failure is told as before.
#include "imaging/icon_inputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/png_writer.h"
#include "tests/imaging/icon_fixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using imaging_test::TempDir;

// The flags follow in the order upscale, classic, png_all, so Options({48, 96}, true, false, true)
// allows growing and asks for PNG entries without classic ones.
imaging::IconOptions Options(std::vector<int> sizes, bool upscale = false, bool classic = false,
                             bool png_all = false) {
  imaging::IconOptions options;
  options.sizes = std::move(sizes);
  options.upscale = upscale;
  options.classic = classic;
  options.png_all = png_all;
  return options;
}

// Tables the rule by which a PNG input can go into the icon as its own file, with no pixels
// decoded. One wanted size that has to be made from its pixels is enough to make the answer false.
TEST(IconInputsTest, PngNeedsNoPixelsOnlyWhereEverySizeIsItsFileOrAnotherInputOrLeftOut) {
  const std::vector<int> all = {16, 24, 32, 48, 64, 128, 256};
  struct Case {
    const char* what;
    int side;
    // Sizes the other inputs supply, which therefore need not be made from this one.
    std::vector<int> drawn;
    imaging::IconOptions options;
    bool expected;
  };
  // With 48 as the input and upscaling on, 96 is 2 x 48 and is grown from it, so pixels are
  // needed; 100 is no whole multiple, is left out, and needs none. A 48 px entry can be the file
  // itself only under png_all and without classic entries, while 256 is stored as PNG without that
  // flag.
  const std::vector<Case> cases = {
      {"256 with the six smaller sizes drawn", 256, {16, 24, 32, 48, 64, 128}, Options(all), true},
      {"256 alone: every size is made from it", 256, {}, Options(all), false},
      {"256 with 16 drawn, 32 made from it", 256, {16}, Options({16, 32, 256}), false},
      {"256 with classic entries (none at 256)", 256, {16, 32, 48}, Options({16, 32, 48, 256}, false, true), true},
      {"48 as a 32-bit bitmap", 48, {}, Options({48}), false},
      {"48 with every entry PNG", 48, {}, Options({48}, false, false, true), true},
      {"48 with classic entries made from it", 48, {}, Options({48}, false, true, true), false},
      {"48, 64 left out", 48, {}, Options({48, 64}, false, false, true), true},
      {"48, 96 grown from it", 48, {}, Options({48, 96}, true, false, true), false},
      {"48, 100 no whole multiple", 48, {}, Options({48, 100}, true, false, true), true},
      {"64, 16 scaled from it", 64, {}, Options({16}, false, false, true), false},
      {"64 not wanted, nothing made from it", 64, {16}, Options({16}), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(imaging::StoredWithoutPixels(c.side, c.drawn, c.options), c.expected) << c.what;
}

// A soft-edged disc of `side` pixels, black where it is clear unless `hidden` colours those pixels.
Bytes Disc(int side, bool hidden = false) {
  std::vector<std::uint8_t> rgba;
  const double r = side / 2.0;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      // Distances are taken from pixel centres, hence the 0.5. At side 16 the corner pixel lies
      // about 10.6 from the centre against a radius of 8, so its edge is negative and its alpha 0.
      const double dx = x + 0.5 - r, dy = y + 0.5 - r;
      const double edge = r - std::sqrt(dx * dx + dy * dy);
      // The rim fades over two pixels: an edge of 1 gives 127, and 2 or more gives 255. A tiny
      // positive edge can still truncate to 0, which is why the test below looks at alpha and not
      // at edge.
      const auto alpha = std::uint8_t(edge >= 2 ? 255 : edge <= 0 ? 0 : edge * 127);
      if (alpha == 0 && !hidden)
        rgba.insert(rgba.end(), {0, 0, 0, 0});
      else
        rgba.insert(rgba.end(), {std::uint8_t(x * 255 / side), std::uint8_t(y * 255 / side), 160, alpha});
    }
  return imaging::EncodePng(side, side, rgba);
}

// The icon made from each file read alone, or why a file gives no pictures.
struct Made {
  // One string per input, in input order, so a failure is compared at the position of its own
  // file.
  std::vector<std::string> errors;
  // Stays empty when no entry could be made.
  Bytes ico;
};

// Both ways of reading pass through here with the same options, so a difference in the result
// comes from the reading alone. The inputs are taken by value because their pictures are moved
// out.
Made FromInputs(std::vector<imaging::IconPictures> inputs, const imaging::IconOptions& options) {
  Made made;
  std::vector<imaging::IconPicture> pictures;
  for (imaging::IconPictures& in : inputs) {
    made.errors.push_back(in.error);
    for (imaging::IconPicture& p : in.pictures) pictures.push_back(std::move(p));
  }
  const imaging::MadeIcon icon = imaging::MakeIcon(pictures, options);
  if (!icon.entries.empty()) made.ico = imaging::EncodeIcoFile(icon.entries);
  return made;
}

TEST(IconInputsTest, IconIsTheOneMadeFromEachFileReadAloneAndAStoredPngHoldsNoPixels) {
  TempDir dir;
  std::vector<std::string> drawn;
  for (const int side : {16, 24, 32, 48, 64, 128}) {
    drawn.push_back(dir.File(std::to_string(side) + ".png"));
    imaging_test::WriteFile(drawn.back(), Disc(side));
  }
  const std::string large = dir.File("256.png"), hidden = dir.File("hidden.png"), cut = dir.File("cut.png");
  imaging_test::WriteFile(large, Disc(256));
  imaging_test::WriteFile(hidden, Disc(256, true));
  // Encoded anew and not read back from `large`, so the byte comparison at the end relies on
  // EncodePng giving equal bytes for equal pixels.
  const Bytes whole = Disc(256);
  // A PNG ends with a 12-byte IEND chunk, so losing 40 bytes also damages what stands before it,
  // while the start of the file stays intact.
  imaging_test::WriteFile(cut, Bytes(whole.begin(), whole.end() - 40));
  // Takes the list by value, so `drawn` is unchanged for the next case, and puts the 256 px input
  // last, where the checks look for it.
  const auto with = [&](std::vector<std::string> paths, const std::string& last) {
    paths.push_back(last);
    return paths;
  };
  const std::vector<int> all = {16, 24, 32, 48, 64, 128, 256};
  struct Case {
    const char* what;
    std::vector<std::string> paths;
    imaging::IconOptions options;
    bool large_kept_as_file;  // the last input's picture holds no pixels
  };
  const std::vector<Case> cases = {
      {"seven sizes drawn", with(drawn, large), Options(all), true},
      {"seven sizes drawn, every entry PNG, classic too", with(drawn, large), Options(all, false, true, true), true},
      {"256 alone to every size", {large}, Options(all), false},
      {"colours under clear pixels", with(drawn, hidden), Options(all), false},
      {"a damaged 256", with(drawn, cut), Options(all), false},
      {"a missing file", with(drawn, dir.File("missing.png")), Options(all), false},
  };
  for (const Case& c : cases) {
    std::vector<imaging::IconPictures> alone;
    for (const std::string& path : c.paths) {
      const Bytes bytes = imaging_test::ReadFile(path);
      // An empty read stands for a missing file here, so an input file of zero bytes would need
      // its own handling in this reference path.
      alone.push_back(bytes.empty() ? imaging::IconPictures{{}, "No such file or directory"}
                                    : imaging::IconPicturesOf(bytes));
    }
    std::vector<imaging::IconPictures> together = imaging::ReadIconInputs(c.paths, c.options);
    // Stops the test on a wrong count, since back() below needs at least one element.
    ASSERT_EQ(together.size(), c.paths.size()) << c.what;
    const imaging::IconPictures& last = together.back();
    // A file that failed has no pictures and counts as not kept, which is what the damaged and
    // missing cases expect. This must run before `together` is moved from, because `last` refers
    // into it.
    EXPECT_EQ(!last.pictures.empty() && !last.pictures[0].Pixels(), c.large_kept_as_file) << c.what;
    const Made expected = FromInputs(std::move(alone), c.options);
    const Made got = FromInputs(std::move(together), c.options);
    EXPECT_EQ(got.errors, expected.errors) << c.what;
    EXPECT_EQ(got.ico, expected.ico) << c.what;
    if (c.large_kept_as_file) {
      // Its file is the 256 px entry, byte for byte, at the end of the icon.
      ASSERT_GE(got.ico.size(), whole.size());
      // The size check above keeps the subtraction from reaching before the start of the buffer.
      EXPECT_TRUE(std::equal(whole.begin(), whole.end(), got.ico.end() - std::ptrdiff_t(whole.size()))) << c.what;
    }
  }
}

}  // namespace
