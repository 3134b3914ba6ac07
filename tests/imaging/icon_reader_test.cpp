/*
 * Runs TIcon on icon files built in memory and checks which directory entry becomes the icon, what
 * pixels and mask it decodes to, and which exception a bad file raises. Reading checks the start
 * of the file and keeps its bytes; the entry is chosen and decoded only when IconHandle or DrawOn
 * needs it. A broken entry therefore passes Read and fails later, and Width and Height give the
 * system size until then. The results are seen through ReadIcon or a Surface, while Written shows
 * that the kept bytes did not change. The simulated screen is shared state that affects both the
 * choice and the decoding, so a ScopedScreen has to live until the handle is made.
 */
#include "imaging/icon_reader.h"

#include <gtest/gtest.h>

#include "tests/support/cause_printer.h"

#include <limits>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "imaging/default_icon.h"
#include "imaging/exception.h"
#include "imaging/icon.h"
#include "platform/gdi/testing.h"
#include "tests/imaging/icon_fixtures.h"
#include "tests/platform/extract/image_builders.h"

namespace imaging_test {
namespace {

using gdi::testing::LiveObjects;
using gdi::testing::ScopedScreen;
using imaging::TIcon;

// Palette index whose colour is pure red, RGB(255, 0, 0), in the pixel checks below.
constexpr std::uint8_t kRedIndex = 9;

// ---- Choosing an entry --------------------------------------------------------------------

struct Candidate {
  int side;
  // The colour count byte and the reserved byte of the directory entry taken as one word: 0x0110
  // is a count of 16 with 1 in the reserved byte.
  std::uint16_t color_word;
  int bit_count = 4;
};

struct ChoiceCase {
  std::string name;
  std::vector<Candidate> entries;
  // Index into entries of the one that must be decoded.
  int chosen;
  int screen_bits = 32;
  // Zero in either direction means that the test sets no size, and the choice then aims at 32 x
  // 32.
  imaging::TSize requested{};
  // Makes the test framework print the case name in place of the raw bytes of the struct.
  friend void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }
};

// Entry i is painted in a colour of its own, so the decoded pixels say which one was taken.
std::uint8_t MarkOf(const Candidate& c, std::size_t i) {
  // A 1-bit image has only indices 0 and 1, so it is painted with 1, which is white. The others
  // take 9, 10 and so on, which leaves room for seven entries in a 16-colour table.
  return c.bit_count == 1 ? 1 : static_cast<std::uint8_t>(9 + i);
}

class EntryChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(EntryChoiceTest, ChoosesTheExpectedEntry) {
  const ChoiceCase& c = GetParam();
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < c.entries.size(); ++i) {
    const Candidate& e = c.entries[i];
    entries.push_back(SolidEntry(e.side, MarkOf(e, i), e.color_word, e.bit_count));
  }
  const ScopedScreen screen({.available = true, .bits_per_pixel = c.screen_bits});
  TIcon icon;
  // A requested size is set before reading, so that it is in place when the entry is chosen.
  if (c.requested.width != 0) icon.SetWidth(c.requested.width);
  if (c.requested.height != 0) icon.SetHeight(c.requested.height);
  Read(icon, IcoBytes(entries));
  // Taking the handle is what decodes the icon; Width and Height would still give the size from
  // before if they were read first.
  const IconPixels pixels = ReadIcon(icon.IconHandle());
  const Candidate& expected = c.entries[static_cast<std::size_t>(c.chosen)];
  EXPECT_EQ(icon.Width(), expected.side);
  EXPECT_EQ(icon.Height(), expected.side);
  ASSERT_EQ(pixels.width, expected.side);
  const std::uint8_t mark = MarkOf(expected, static_cast<std::size_t>(c.chosen));
  EXPECT_EQ(pixels.At(0, 0), expected.bit_count == 1 ? gdi::RGB(255, 255, 255) : kDeviceColors[mark]);
}

// An entry replaces the current pick when it is at least as near to the target and has no fewer
// colours. With 16 px at 2 colours, 24 at 16 and 32 at 2, the second replaces the first and the
// third is refused. An 8-bit screen passes over colour words above 256, such as 0 (ranked highest)
// or 0x0110 = 272. The first entry is the starting pick and escapes that test, so a leading 0
// stays.
INSTANTIATE_TEST_SUITE_P(
    Directory, EntryChoiceTest,
    ::testing::Values(
        ChoiceCase{"NearestOfThree", {{16, 16}, {32, 16}, {48, 16}}, 1},
        ChoiceCase{"SmallerWinsBelowFirst", {{24, 16}, {40, 16}}, 0},
        ChoiceCase{"SmallerWinsBelowSecond", {{40, 16}, {24, 16}}, 1},
        ChoiceCase{"NearerLarger", {{48, 16}, {40, 16}}, 1},
        ChoiceCase{"TieGoesToTheLater", {{32, 16}, {32, 16}}, 1},
        ChoiceCase{"TieAboveTheTargetGoesToTheLater", {{48, 16}, {48, 16}}, 1},
        ChoiceCase{"MoreColorsOfTheSameSize", {{32, 2, 1}, {32, 16}}, 1},
        ChoiceCase{"FewerColorsRefused", {{32, 16}, {32, 2, 1}}, 0},
        ChoiceCase{"FewerColorsRefusedAfterMore", {{16, 2, 1}, {24, 16}, {32, 2, 1}}, 1},
        ChoiceCase{"ColorWordZeroRanksHighest", {{32, 16}, {32, 0}}, 1},
        ChoiceCase{"EightBitScreenPassesOverZero", {{32, 16}, {32, 0}}, 0, 8},
        ChoiceCase{"EightBitScreenPassesOverZeroForLaterFit", {{16, 16}, {32, 0}, {32, 16}}, 2, 8},
        ChoiceCase{"EightBitScreenKeepsEntryZero", {{32, 0}, {32, 16}}, 0, 8},
        ChoiceCase{"ReservedByteCountsInTheColorWord", {{16, 16}, {32, 0x0110}}, 0, 8},
        ChoiceCase{"RequestedSmall", {{16, 16}, {32, 16}, {48, 16}}, 0, 32, {16, 16}},
        ChoiceCase{"RequestedLarge", {{16, 16}, {32, 16}, {48, 16}}, 2, 32, {48, 48}},
        // A side byte of 0 is 256 in every comparison and in the icon made.
        ChoiceCase{"ByteZeroFirstThenOnlyLarger", {{256, 16}, {48, 16}, {64, 16}}, 1},
        ChoiceCase{"ByteZeroAfterNearer", {{48, 16}, {256, 16}}, 0},
        ChoiceCase{"ByteZeroAlone", {{256, 16}}, 0}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

TEST(IsCloserSizeTest, DistanceThenSmaller) {
  const auto entry = [](int w, int h) {
    formats::DirectoryEntry e;
    // The cast turns 256 into 0, the way the directory byte stores it.
    e.width = static_cast<std::uint8_t>(w);
    e.height = static_cast<std::uint8_t>(h);
    return e;
  };
  const imaging::TSize target{32, 32};
  // Asks whether the second entry should replace the first: 32 is at distance 0 from the target
  // and 16 at distance 16.
  EXPECT_TRUE(imaging::IsCloserSize(entry(16, 16), entry(32, 32), target));
  EXPECT_FALSE(imaging::IsCloserSize(entry(32, 32), entry(16, 16), target));
  // 40 and 24 are both 8 away from 32; the smaller wins, in whichever order they come.
  EXPECT_TRUE(imaging::IsCloserSize(entry(40, 40), entry(24, 24), target));
  EXPECT_FALSE(imaging::IsCloserSize(entry(24, 24), entry(40, 40), target));
  // Equal entries answer true, which is why the later of two equal entries is the one chosen.
  EXPECT_TRUE(imaging::IsCloserSize(entry(32, 32), entry(32, 32), target));
  // Both directions have to be at least as near.
  EXPECT_FALSE(imaging::IsCloserSize(entry(32, 16), entry(16, 32), target));
  // 0 stands for 256.
  EXPECT_TRUE(imaging::IsCloserSize(entry(0, 0), entry(48, 48), target));
  EXPECT_FALSE(imaging::IsCloserSize(entry(48, 48), entry(0, 0), target));
  // A colour word of 0 ranks above every other value; any other word here is its own rank, 0x0110
  // being 256 + 16.
  EXPECT_EQ(imaging::ColorRank(0), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(imaging::ColorRank(0x0110), 272);
}

// ---- Size, default icon and refused types -------------------------------------------------

TEST(IconReaderTest, ReportsTheSystemSizeUntilTheFirstDraw) {
  TIcon icon;
  Read(icon, IcoBytes({SolidEntry(16, kRedIndex)}));
  // Reading alone does not decode, so the 16 px entry has no effect on the reported size yet.
  EXPECT_EQ(icon.Width(), 32);
  EXPECT_EQ(icon.Height(), 32);
  Surface surface(40, 40, gdi::RGB(255, 255, 255));
  // The rectangle is 40 x 40, but the icon is drawn at its own 16 px: column 15 is red and column
  // 16 is still background.
  icon.DrawOn(surface.canvas, {0, 0, 40, 40});
  EXPECT_EQ(icon.Width(), 16);
  EXPECT_EQ(icon.Height(), 16);
  EXPECT_EQ(surface.Pixel(15, 15), gdi::RGB(255, 0, 0));
  EXPECT_EQ(surface.Pixel(16, 15), gdi::RGB(255, 255, 255));
}

TEST(IconReaderTest, TypeZeroDrawsTheDefaultIcon) {
  TIcon icon;
  // Reserved word, type and count, all zero: a bare header with no entry.
  const Bytes file = {0, 0, 0, 0, 0, 0};
  Read(icon, file);
  Surface drawn(32, 32, gdi::RGB(0, 128, 0));
  icon.DrawOn(drawn.canvas, {0, 0, 32, 32});
  Surface reference(32, 32, gdi::RGB(0, 128, 0));
  // Width and height 0 without the default-size flag draw the icon at its actual size.
  gdi::DrawIconEx(reference.canvas.Handle(), 0, 0, imaging::default_icon(), 0, 0, 0, gdi::HBRUSH{}, gdi::DI_NORMAL);
  EXPECT_EQ(icon.IconHandle(), imaging::default_icon());
  EXPECT_EQ(drawn.Pixels(), reference.Pixels());
  // Two untouched surfaces would also be equal, so the drawing must differ from the plain
  // background.
  EXPECT_NE(drawn.Pixels(), Surface(32, 32, gdi::RGB(0, 128, 0)).Pixels());
  EXPECT_EQ(icon.Width(), 32);
  EXPECT_EQ(Written(icon), file);
}

TEST(IconReaderTest, RefusedTypesKeepThePreviousIcon) {
  TempDir dir;
  TIcon icon;
  const Bytes before = IcoBytes({SolidEntry(16, kRedIndex)});
  Read(icon, before);
  // Decodes the first icon now. The same handle after each refused file then shows that the icon
  // was kept and not made again.
  const gdi::HICON handle = icon.IconHandle();

  // Type 1 is an icon and 2 a cursor; the other values stand for unknown types. Each is refused
  // while reading, before any entry is looked at.
  for (std::uint16_t type : {2, 3, 0xFFFF}) {
    const std::string path = dir.File("cursor" + std::to_string(type) + ".cur");
    WriteFile(path, IcoBytes({SolidEntry(16, 1)}, type));
    try {
      icon.ReadFromFile(path);
      FAIL() << "no error for type " << type;
    } catch (const imaging::EInvalidGraphic& e) {
      EXPECT_STREQ(e.what(), "Icon image is not valid");
    }
    EXPECT_EQ(icon.IconHandle(), handle);
    EXPECT_EQ(Written(icon), before);
  }
}

TEST(IconReaderTest, ShortInputIsAStreamReadError) {
  // A source that promises more than it gives.
  class ShortStream : public imaging::TStream {
   public:
    // Gives at most 3 bytes per call while Size promises 100, so the source runs short even though
    // its stated size is large enough.
    std::size_t Read(std::span<std::uint8_t> out) override { return std::min<std::size_t>(out.size(), 3); }
    std::size_t Write(std::span<const std::uint8_t>) override { return 0; }
    std::int64_t Seek(std::int64_t, imaging::SeekOrigin) override { return 0; }
    std::int64_t Size() override { return 100; }
  };

  TIcon icon;
  const Bytes before = IcoBytes({SolidEntry(16, kRedIndex)});
  Read(icon, before);
  ShortStream short_source;
  // One byte less than the six-byte file header.
  imaging::TMemoryStream five_bytes(Bytes{0, 0, 1, 0, 1});
  imaging::TMemoryStream empty;
  for (imaging::TStream* source : std::vector<imaging::TStream*>{&short_source, &five_bytes, &empty}) {
    try {
      icon.ReadFromStream(*source);
      FAIL() << "no error";
    } catch (const imaging::EReadError& e) {
      EXPECT_STREQ(e.what(), "Stream read error");
    }
    // Each failed read must leave the earlier file in place, so the same icon can serve all three
    // sources.
    EXPECT_EQ(Written(icon), before);
  }
}

TEST(IconReaderTest, EntriesADirectoryClaimsBeyondTheFileCountAsZero) {
  // 65,535 entries claimed, two present: the nearer of the two is drawn.
  TIcon two;
  // The last argument is the count written in the header, independent of the entries supplied. The
  // 32 px entry fits the target exactly, so none of the missing ones can beat it.
  Read(two, IcoBytes({SolidEntry(16, 1), SolidEntry(32, kRedIndex)}, 1, 0xFFFF));
  EXPECT_EQ(ReadIcon(two.IconHandle()).At(31, 31), gdi::RGB(255, 0, 0));
  EXPECT_EQ(two.Width(), 32);
  // A missing (zero) entry counts as 256 pixels, so a present 64-pixel entry is nearer and drawn.
  TIcon far;
  // 64 is 32 away from the target, while a missing entry read as 256 is 224 away.
  Read(far, IcoBytes({SolidEntry(64, kRedIndex)}, 1, 40000));
  EXPECT_EQ(ReadIcon(far.IconHandle()).At(63, 63), gdi::RGB(255, 0, 0));
  EXPECT_EQ(far.Width(), 64);
  // With no entry present, a missing one is chosen, which is not a valid image.
  TIcon missing;
  Read(missing, IcoBytes({}, 1, 40000));
  try {
    // Reading succeeded above; the error comes only when the chosen entry has to be decoded.
    missing.IconHandle();
    FAIL() << "no error";
  } catch (const imaging::EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "Icon image is not valid");
  }
}

TEST(IconReaderTest, ReadsFromTheStreamPositionToItsEnd) {
  const Bytes file = IcoBytes({SolidEntry(16, kRedIndex)});
  Bytes prefixed = {0xAA, 0xBB, 0xCC};
  prefixed.insert(prefixed.end(), file.begin(), file.end());
  imaging::TMemoryStream in(prefixed);
  // Skips the three bytes in front. The image offsets in the file count from where reading begins,
  // so the first pixel still decodes, and the prefix is not written back.
  in.SetPosition(3);
  TIcon icon;
  icon.ReadFromStream(in);
  EXPECT_EQ(Written(icon), file);
  EXPECT_EQ(ReadIcon(icon.IconHandle()).At(0, 0), gdi::RGB(255, 0, 0));
}

TEST(IconReaderTest, ReadThenWriteIsAByteCopyOfEveryEntry) {
  TempDir dir;
  // Three depths, 4, 8 and 1 bit, of which only one entry is decoded; the others must survive the
  // round trip too.
  const Bytes file = IcoBytes({SolidEntry(16, 9), SolidEntry(32, 10, 0, 8), SolidEntry(48, 1, 2, 1)});
  const std::string in_path = dir.File("in.ico");
  const std::string out_path = dir.File("out.ico");
  WriteFile(in_path, file);

  TIcon icon;
  icon.ReadFromFile(in_path);
  EXPECT_EQ(Written(icon), file);
  // The handle is made between the two comparisons, so the file written afterwards shows that
  // decoding left the kept bytes alone.
  ASSERT_TRUE(icon.IconHandle());
  icon.WriteToFile(out_path);
  EXPECT_EQ(ReadFile(out_path), file);
}

// ---- What a decoded entry holds -----------------------------------------------------------

TEST(DecodeIconTest, PixelsAndMaskSurviveEveryDepth) {
  struct Case {
    int bit_count, width, height;
  };
  // The odd sizes bring in row padding: 20 pixels at 4 bits take 10 bytes stored as 12, and 7
  // pixels at 24 bits take 21 bytes stored as 24.
  for (const Case& c : std::vector<Case>{{1, 32, 32}, {4, 20, 12}, {8, 32, 32}, {24, 7, 5}, {32, 16, 16}}) {
    const auto color = [&](int x, int y) -> gdi::COLORREF {
      return c.bit_count == 1 ? kDeviceColors[(x + y) % 2 == 0 ? 0 : 15] : kDeviceColors[(x + 2 * y) % 16];
    };
    Dib dib{.width = c.width, .height = c.height, .bit_count = c.bit_count};
    // Up to 8 bits a pixel is an index into the colour table, and above that it is the colour
    // itself. At 1 bit, index 1 stands for device colour 15.
    dib.pixel = [&](int x, int y) -> std::uint32_t {
      if (c.bit_count == 1) return (x + y) % 2;
      if (c.bit_count <= 8) return static_cast<std::uint32_t>((x + 2 * y) % 16);
      return color(x, y);
    };
    // A diagonal mask shows up both a wrong row order and a wrong bit order, which a uniform one
    // would hide.
    dib.transparent = [](int x, int y) { return x == y; };
    Entry entry;
    entry.width = static_cast<std::uint8_t>(c.width);
    entry.height = static_cast<std::uint8_t>(c.height);
    entry.data = DibBytes(dib);

    TIcon icon;
    Read(icon, IcoBytes({entry}));
    const IconPixels pixels = ReadIcon(icon.IconHandle());
    ASSERT_EQ(pixels.width, c.width) << c.bit_count;
    ASSERT_EQ(pixels.height, c.height) << c.bit_count;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        ASSERT_EQ(pixels.At(x, y), color(x, y)) << c.bit_count << " bits at " << x << "," << y;
        ASSERT_EQ(pixels.Transparent(x, y), x == y) << c.bit_count << " bits at " << x << "," << y;
      }
    }
  }
}

// 5-bit channels widen by repeating their high bits: 7 -> 57, 3 -> 24, 16 -> 132 (rounding would
// give 58 and 25), in the handle and when the icon is drawn.
TEST(DecodeIconTest, SixteenBitEntryWidensItsChannels) {
  Dib dib{.width = 8, .height = 8, .bit_count = 16};
  // Red is in bits 10 to 14, green in 5 to 9 and blue in 0 to 4. Widening takes v << 3 | v >> 2: 7
  // gives 56 + 1, 3 gives 24 + 0 and 16 gives 128 + 4.
  dib.pixel = [](int, int) { return std::uint32_t{7 << 10 | 3 << 5 | 16}; };
  Entry entry;
  entry.width = entry.height = 8;
  entry.data = DibBytes(dib);
  TIcon icon;
  Read(icon, IcoBytes({entry}));
  const gdi::COLORREF expected = gdi::RGB(57, 24, 132);
  EXPECT_EQ(ReadIcon(icon.IconHandle()).At(3, 3), expected);
  Surface surface(8, 8, gdi::RGB(255, 255, 255));
  icon.DrawOn(surface.canvas, {0, 0, 8, 8});
  // The surface is exactly as large as the icon and no pixel is transparent, so all 64 pixels must
  // have the colour.
  EXPECT_EQ(surface.Pixels(), std::vector<gdi::COLORREF>(64, expected));
}

TEST(DecodeIconTest, HeaderSizeIsStretchedToTheDirectorySize) {
  // The bitmap says 32 x 32 while the directory entry below says 16 x 16; the directory decides
  // the size of the icon.
  Dib dib{.width = 32, .height = 32, .bit_count = 4};
  dib.pixel = [](int x, int) { return x < 16 ? 9u : 12u; };
  // Transparent from row 16 down, which is row 8 once the height is halved, so rows 7 and 8 are
  // checked below.
  dib.transparent = [](int, int y) { return y >= 16; };
  Entry entry;
  entry.width = entry.height = 16;
  entry.data = DibBytes(dib);
  TIcon icon;
  Read(icon, IcoBytes({entry}));
  const IconPixels pixels = ReadIcon(icon.IconHandle());
  ASSERT_EQ(pixels.width, 16);
  EXPECT_EQ(icon.Width(), 16);
  EXPECT_EQ(pixels.At(0, 0), gdi::RGB(255, 0, 0));
  EXPECT_EQ(pixels.At(15, 0), gdi::RGB(0, 0, 255));
  EXPECT_FALSE(pixels.Transparent(0, 7));
  EXPECT_TRUE(pixels.Transparent(0, 8));
}

// A colour count below the full table: the table has that many entries and the rows follow it.
TEST(DecodeIconTest, ShortColourTableIsReadAsTheHeaderCountsIt) {
  struct Case {
    int bit_count;
    std::uint32_t colors_used;
  };
  // 20 of 256, 3 of 16 and 1 of 2 colours. At 8 bits the rows then start after 20 * 4 = 80 bytes
  // of table and not after 1024, so a reader that assumed a full table would take its pixels from
  // the wrong place.
  for (const Case& c : {Case{8, 20}, Case{4, 3}, Case{1, 1}}) {
    SCOPED_TRACE(c.bit_count);
    Dib dib{.width = 16, .height = 16, .bit_count = c.bit_count, .colors_used = c.colors_used};
    // Keeps each index inside the shortened table: with 3 colours, x + y = 5 gives index 2.
    dib.pixel = [&](int x, int y) { return static_cast<std::uint32_t>(x + y) % c.colors_used; };
    dib.transparent = [](int x, int) { return x == 15; };
    Entry entry;
    entry.width = entry.height = 16;
    entry.data = DibBytes(dib);
    TIcon icon;
    Read(icon, IcoBytes({entry}));
    const IconPixels pixels = ReadIcon(icon.IconHandle());
    ASSERT_EQ(pixels.width, 16);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        ASSERT_EQ(pixels.At(x, y), TableColor(c.bit_count, static_cast<int>(static_cast<std::uint32_t>(x + y) % c.colors_used)))
            << x << "," << y;
        ASSERT_EQ(pixels.Transparent(x, y), x == 15) << x << "," << y;
      }
    }
  }
}

// An entry whose declared size runs past the end of the file reads what is there; the rest is zero.
TEST(DecodeIconTest, DataCutShortByTheFileReadsAsZeros) {
  Dib dib{.width = 32, .height = 32, .bit_count = 4};
  dib.pixel = [](int, int) { return std::uint32_t{kRedIndex}; };
  dib.transparent = [](int, int) { return true; };
  Entry entry;
  entry.data = DibBytes(dib);
  Bytes file = IcoBytes({entry});
  // The last 8 mask rows are the top 8 rows of the icon: cut, they read as opaque.
  file.resize(file.size() - 8 * 4);
  TIcon icon;
  Read(icon, file);
  const IconPixels pixels = ReadIcon(icon.IconHandle());
  ASSERT_EQ(pixels.width, 32);
  for (int y = 0; y < 32; ++y) {
    // Each mask bit was set, so only the eight rows that were cut and read as 0 can come out
    // opaque. The colours lie before the cut and stay whole.
    EXPECT_EQ(pixels.Transparent(5, y), y >= 8) << y;
    EXPECT_EQ(pixels.At(5, y), gdi::RGB(255, 0, 0)) << y;
  }
}

// A PNG entry, decoded with the extractor's decoder at the entry's size: straight colours, alpha
// kept for blending, and the mask set where alpha is below 128.
TEST(DecodeIconTest, PngEntryIsDecodedAtItsDirectorySize) {
  struct Case {
    int side;
    // The side as the directory byte holds it, where 256 does not fit and is written as 0.
    std::uint8_t stored;
  };
  for (const Case& c : {Case{48, 48}, Case{256, 0}}) {
    SCOPED_TRACE(c.side);
    extract_test::Png png;
    png.width = png.height = c.side;
    // Alpha rises from 0 in the top row to 255 in the bottom row, and red from 0 at the left to
    // 255 at the right, so a flip or a swapped channel changes the result.
    png.sample = [&](int x, int y, int channel) -> std::uint32_t {
      if (channel == 3) return static_cast<std::uint32_t>(y * 255 / (c.side - 1));
      return channel == 0 ? static_cast<std::uint32_t>(x * 255 / (c.side - 1)) : channel == 1 ? 40u : 200u;
    };
    Entry entry;
    entry.width = entry.height = c.stored;
    entry.color_word = 0;
    entry.data = extract_test::PngBytes(png);
    const Bytes file = IcoBytes({entry});
    TIcon icon;
    Read(icon, file);
    const IconPixels pixels = ReadIcon(icon.IconHandle());
    EXPECT_EQ(icon.Width(), c.side);
    EXPECT_EQ(icon.Height(), c.side);
    ASSERT_EQ(pixels.width, c.side);
    ASSERT_EQ(pixels.height, c.side);
    int wrong = 0;
    for (int y = 0; y < c.side; ++y) {
      for (int x = 0; x < c.side; ++x) {
        // At side 48, row 23 has alpha 23 * 255 / 47 = 124 and is masked, while row 24 has 130 and
        // is not.
        const int alpha = y * 255 / (c.side - 1);
        // Pixels of alpha 0 are expected as black, not with the colour that the PNG holds for
        // them.
        const gdi::COLORREF color = alpha == 0 ? gdi::RGB(0, 0, 0) : gdi::RGB(x * 255 / (c.side - 1), 40, 200);
        // Counts each wrong pixel but describes only the first three, since a broken decoder could
        // otherwise report 65,536 of them at side 256.
        if ((pixels.At(x, y) != color || pixels.Transparent(x, y) != (alpha < 128)) && ++wrong <= 3)
          ADD_FAILURE() << x << "," << y;
      }
    }
    EXPECT_EQ(wrong, 0);
    // Drawn over white it blends by its alpha: the top row vanishes, the bottom row is its colour.
    Surface surface(32, 32, gdi::RGB(255, 255, 255));
    icon.DrawOn(surface.canvas, {0, 0, 32, 32});
    EXPECT_EQ(surface.Pixel(0, 0), gdi::RGB(255, 255, 255));
    EXPECT_EQ(Written(icon), file);
  }
}

TEST(DecodeIconTest, OnlyTheChosenEntryIsChecked) {
  Entry broken = SolidEntry(16, 1);
  // An offset of one gigabyte lies far outside this file, but the 32 px entry is the nearer one,
  // so the bad offset is not looked at.
  broken.offset = 1u << 30;
  TIcon icon;
  Read(icon, IcoBytes({broken, SolidEntry(32, kRedIndex)}));
  EXPECT_EQ(ReadIcon(icon.IconHandle()).At(0, 0), gdi::RGB(255, 0, 0));
}

// ---- Hostile files ------------------------------------------------------------------------

struct HostileCase {
  std::string name;
  Bytes file;
  formats::Cause cause = formats::Cause::kNone;  // the check that must refuse it
  friend void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }
};

// Overwrites four bytes, lowest first, in the bitmap header at the start of the entry's data.
// Offset 0 is the header size, 4 the width, 8 the height and 16 the compression.
Bytes WithHeaderField(std::size_t at, std::uint32_t value) {
  Entry entry = SolidEntry(32, kRedIndex);
  for (int i = 0; i < 4; ++i) entry.data[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
  return IcoBytes({entry});
}

// The same for a 16-bit field: offset 12 is the plane count and 14 the bit count.
Bytes WithHeaderWord(std::size_t at, std::uint16_t value) {
  Entry entry = SolidEntry(32, kRedIndex);
  entry.data[at] = static_cast<std::uint8_t>(value);
  entry.data[at + 1] = static_cast<std::uint8_t>(value >> 8);
  return IcoBytes({entry});
}

std::vector<HostileCase> HostileCases() {
  using C = formats::Cause;
  std::vector<HostileCase> cases;
  const Entry good = SolidEntry(32, kRedIndex);
  // Each case changes a fresh copy of the same good entry, so the one change is the only reason
  // for its refusal.
  const auto with = [&](std::string name, formats::Cause cause, auto change) {
    Entry entry = good;
    change(entry);
    cases.push_back({std::move(name), IcoBytes({entry}), cause});
  };
  cases.push_back({"NoEntries", IcoBytes({}, 1), C::kNoImages});
  // The header claims one entry, but only two of its 16 bytes are there. The rest reads as zero,
  // so the image has no valid place in the file.
  cases.push_back({"DirectoryCutShort", Bytes{0, 0, 1, 0, 1, 0, 32, 32}, C::kImageOutside});
  with("OffsetPastTheEnd", C::kImageOutside, [](Entry& e) { e.offset = 1u << 20; });
  // In 32 bits 0xFFFFFFF0 + 0x20 wraps round to 0x10, which would look like a position inside the
  // file. The range check must not rely on that sum.
  with("OffsetPlusSizeOverflows", C::kImageOutside, [](Entry& e) {
    e.offset = 0xFFFFFFF0u;
    e.size = 0x20u;
  });
  // One byte less than the 40-byte bitmap header.
  with("ShorterThanTheHeader", C::kCutShort, [](Entry& e) { e.size = 39u; });
  with("ShorterThanItsRows", C::kCutShort, [](Entry& e) { e.data.pop_back(); });
  with("SizeShorterThanItsRows", C::kCutShort, [](Entry& e) { e.size = static_cast<std::uint32_t>(e.data.size() - 1); });
  // Points at the file's own header, whose first four bytes 0, 0, 1, 0 read as 65536 where a
  // header size of 40 is required.
  with("OffsetIntoTheDirectory", C::kHeaderSize, [](Entry& e) { e.offset = 0u; });
  // Room for the 40-byte header and five of the 16 colours, so the table is cut before any row
  // begins.
  with("BitmapSizeShorterThanItsHeader", C::kCutShort, [](Entry& e) { e.size = 60u; });
  // Only the first 16 bytes are replaced. The PNG width is then read from byte 16, where the
  // bitmap header has its compression field, and the expected cause is an image without pixels.
  with("PngEntry", C::kNoPixels, [](Entry& e) {
    const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    std::copy(png.begin(), png.end(), e.data.begin());
  });
  // The claimed 2^30 pixels would need 4 GiB at four bytes each.
  with("PngEntryOverThePixelBudget", C::kPixelBudget, [](Entry& e) {
    // 32,768 x 32,768 pixels claimed in 45 bytes: refused from the header, never inflated.
    e.data = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0x80, 0, 0, 0, 0x80, 0,
              8, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  });
  // 12 and 108 are the sizes of other Windows bitmap headers; an icon entry must have the 40-byte
  // one.
  cases.push_back({"CoreHeaderSize", WithHeaderField(0, 12), C::kHeaderSize});
  cases.push_back({"LongerHeaderSize", WithHeaderField(0, 108), C::kHeaderSize});
  cases.push_back({"HeaderWidthZero", WithHeaderField(4, 0), C::kNoPixels});
  cases.push_back({"HeaderWidthNegative", WithHeaderField(4, static_cast<std::uint32_t>(-32)), C::kNoPixels});
  // 256 is the largest side allowed, so 257 is the first value refused.
  cases.push_back({"HeaderWidthTooLarge", WithHeaderField(4, 257), C::kTooLarge});
  // The height counts colours and mask together and is halved, so 1 leaves no rows at all. In the
  // same way 2 * 257 below stands for 257 rows.
  cases.push_back({"HeaderHeightZero", WithHeaderField(8, 1), C::kNoPixels});
  cases.push_back({"HeaderHeightNegative", WithHeaderField(8, static_cast<std::uint32_t>(-64)), C::kNoPixels});
  cases.push_back({"HeaderHeightTooLarge", WithHeaderField(8, 2 * 257), C::kTooLarge});
  cases.push_back({"HeaderHugeBoth", WithHeaderField(4, 0x7FFFFFFF), C::kTooLarge});
  cases.push_back({"BitCountZero", WithHeaderWord(14, 0), C::kBitDepth});
  cases.push_back({"BitCountOdd", WithHeaderWord(14, 7), C::kBitDepth});
  cases.push_back({"BitCountHuge", WithHeaderWord(14, 0xFFFF), C::kBitDepth});
  return cases;
}

class HostileFileTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileFileTest, FailsAsAnInvalidIconAndFreesEverything) {
  // Counted before the icon exists and compared while it is still alive, so a failed decode has to
  // free what it made by itself and cannot leave it to the destructor.
  const std::size_t live = LiveObjects();
  TIcon icon;
  Read(icon, GetParam().file);
  try {
    icon.IconHandle();
    FAIL() << "no error";
  } catch (const imaging::EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "Icon image is not valid");
    // The message is the same for every refusal; the cause tells whether the intended check
    // stopped the file or another one got there first.
    EXPECT_EQ(e.Refusal().cause, GetParam().cause) << formats::Describe(e.Refusal());
  }
  // Image shows the current state without decoding again, so an empty handle means that nothing
  // half made was kept.
  EXPECT_FALSE(icon.Image().handle);
  EXPECT_EQ(Written(icon), GetParam().file);
  EXPECT_EQ(LiveObjects(), live);
}

INSTANTIATE_TEST_SUITE_P(Ico, HostileFileTest, ::testing::ValuesIn(HostileCases()),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

TEST(DecodeIconTest, PlatformRefusalIsOutOfResources) {
  // Neither value is refused by the reader's own checks. The graphics call rejects them, so the
  // exception is EOutOfResources and not EInvalidGraphic.
  for (auto [name, file] : {std::pair{"compression", WithHeaderField(16, 99)}, std::pair{"planes", WithHeaderWord(12, 2)}}) {
    TIcon icon;
    Read(icon, file);
    try {
      icon.IconHandle();
      ADD_FAILURE() << "no error for " << name;
    } catch (const imaging::EOutOfResources& e) {
      // The device's own text for the parameter it refused.
      EXPECT_EQ(e.Message(), gdi::ErrorMessageText(gdi::ERROR_INVALID_PARAMETER)) << name;
    }
    EXPECT_FALSE(icon.Image().handle) << name;
  }
}

TEST(DecodeIconTest, NoScreenIsOutOfResourcesAndTheNextNeedTriesAgain) {
  TIcon icon;
  Read(icon, IcoBytes({SolidEntry(16, kRedIndex)}));
  {
    // The screen is missing only inside this block; the last two checks run with the former one
    // back.
    const ScopedScreen no_screen({.available = false});
    try {
      icon.IconHandle();
      FAIL() << "no error";
    } catch (const imaging::EOutOfResources& e) {
      EXPECT_STREQ(e.what(), "Out of system resources");
    }
    EXPECT_FALSE(icon.Image().handle);
  }
  // The failure is not remembered: the same icon decodes from the bytes it kept, with no second
  // Read.
  EXPECT_TRUE(icon.IconHandle());
  EXPECT_EQ(icon.Width(), 16);
}

}  // namespace
}  // namespace imaging_test
