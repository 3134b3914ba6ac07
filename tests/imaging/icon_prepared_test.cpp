// An icon read in two steps, what a batch reads ahead of its turn and then the handle made from
// it, is the icon read in one step: the same size seen before decoding, the same bits, the same
// failures.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "imaging/exception.h"
#include "imaging/icon.h"
#include "imaging/icon_reader.h"
#include "tests/imaging/icon_fixtures.h"
#include "tests/platform/extract/image_builders.h"

namespace imaging_test {
namespace {

using imaging::TIcon;

// One run's visible result, compared field by field. `seen` starts at -1, -1 so that a callback
// that did not run differs from one that reported a size.
struct Outcome {
  std::string error;
  std::pair<int, int> seen{-1, -1};
  int width = 0;
  int height = 0;
  Bytes color;
  Bytes mask;
  bool operator==(const Outcome&) const = default;
};

Bytes BitsOf(gdi::HBITMAP bitmap) {
  gdi::BITMAP info{};
  gdi::GetObjectA(bitmap, info);
  // The buffer covers whole stored rows, padding included, so the same code serves the 1-bit mask
  // and the colour bitmap.
  Bytes bits(static_cast<std::size_t>(info.bmWidthBytes * info.bmHeight));
  gdi::GetBitmapBits(bitmap, bits);
  return bits;
}

template <class ReadInto>
Outcome Read(const Bytes& file, ReadInto read_into) {
  Outcome out;
  TIcon icon;
  try {
    imaging::TMemoryStream stream(file);
    read_into(stream, icon, [&](TIcon& seen) { out.seen = {seen.Width(), seen.Height()}; });
  } catch (const imaging::Exception& e) {
    // The sizes stay 0 and the bits empty here, but `seen` is kept, so a failure before the size
    // was reported compares unequal to one after it.
    out.error = e.what();
    return out;
  }
  out.width = icon.Width();
  out.height = icon.Height();
  gdi::ICONINFO info{};
  if (!gdi::GetIconInfo(icon.IconHandle(), info)) return out;
  // GetIconInfo gives the caller bitmaps of its own, so both are wrapped at once and deleted on
  // return.
  const imaging::OwnedBitmap mask(info.hbmMask);
  const imaging::OwnedBitmap color(info.hbmColor);
  out.mask = BitsOf(mask.get());
  if (color) out.color = BitsOf(color.get());
  return out;
}

Outcome OneStep(const Bytes& file) {
  return Read(file, [](imaging::TStream& stream, TIcon& icon, const std::function<void(TIcon&)>& seen) {
    icon.ReadHandleFromStream(stream, seen);
  });
}

// What the batch does: the first step ahead; where it fails, the file read again in one step in
// its turn. `failed_ahead` tells which.
Outcome TwoSteps(const Bytes& file, bool& failed_ahead) {
  failed_ahead = false;
  std::optional<TIcon::Prepared> prepared;
  try {
    // The stream is gone when this block ends, while `prepared` is used afterwards, so it has to
    // stand without the stream.
    imaging::TMemoryStream stream(file);
    prepared = TIcon::PrepareFromStream(stream, imaging::ScreenColors());
  } catch (const imaging::Exception&) {
    failed_ahead = true;
    return OneStep(file);
  }
  // Read still opens a stream on the file, but this step ignores it and works from `prepared`
  // alone.
  return Read(file, [&](imaging::TStream&, TIcon& icon, const std::function<void(TIcon&)>& seen) {
    icon.ReadHandleFromPrepared(*prepared, seen);
  });
}

Entry Png(int side, std::uint8_t stored) {
  extract_test::Png png;
  png.width = png.height = side;
  png.sample = [](int x, int y, int channel) -> std::uint32_t {
    // Alpha climbs by 8 a row and wraps: row 16 has 128, row 31 has 248 and row 32 has 0 again.
    return channel == 3 ? static_cast<std::uint32_t>(y * 8 % 256) : static_cast<std::uint32_t>((x * 7 + channel * 50) % 256);
  };
  Entry entry;
  entry.width = entry.height = stored;
  entry.color_word = 0;
  entry.data = extract_test::PngBytes(png);
  return entry;
}

TEST(PreparedIconTest, TwoStepsGiveWhatOneGives) {
  const Dib alpha{.width = 32, .height = 32, .bit_count = 32, .pixel = [](int x, int y) {
                    return static_cast<std::uint32_t>((x * 8) << 24 | (y * 8) << 8 | 0x40);
                  }};
  Entry alpha_entry;
  alpha_entry.color_word = 0;
  alpha_entry.data = DibBytes(alpha);
  Entry cut = SolidEntry(32, 9);
  // The mask comes last in the data, 32 rows of 4 bytes, so 28 of its 128 bytes remain.
  cut.data.resize(cut.data.size() - 100);
  const struct Case {
    const char* name;
    Bytes file;
  } cases[] = {
      {"one entry at the icon size", IcoBytes({SolidEntry(32, 9)})},
      {"the nearest of three sizes", IcoBytes({SolidEntry(16, 1), SolidEntry(48, 2), SolidEntry(32, 3)})},
      {"an entry of its own smaller size", IcoBytes({SolidEntry(16, 12)})},
      {"256 colours", IcoBytes({SolidEntry(32, 200, 0, 8)})},
      {"32 bits with alpha", IcoBytes({alpha_entry})},
      {"a PNG entry", IcoBytes({Png(48, 48)})},
      {"a PNG entry of 256", IcoBytes({Png(256, 0)})},
      {"an entry cut short", IcoBytes({cut})},
      {"the default icon (type 0)", IcoBytes({}, 0)},
      {"no entries", IcoBytes({})},
      {"type 2", IcoBytes({SolidEntry(16, 9)}, 2)},
      {"a header cut short", Bytes{0, 0, 1}},
      {"an entry whose data lies past the end", [] {
         Entry far = SolidEntry(32, 9);
         far.offset = 100000;
         return IcoBytes({far});
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome one = OneStep(c.file);
    bool failed_ahead = false;
    EXPECT_EQ(TwoSteps(c.file, failed_ahead), one);
    // Only a file that fails in one step may fail ahead.
    if (failed_ahead) {
      EXPECT_NE(one.error, "");
    }
  }
  // The cases are what their names say.
  EXPECT_EQ(OneStep(cases[0].file).width, 32);
  // These indices follow the order of the table above, so a case inserted in the middle shifts
  // them. Case 2 holds a single 16-pixel entry, which keeps its own size and is not stretched to
  // 32.
  EXPECT_EQ(OneStep(cases[2].file).width, 16);
  EXPECT_EQ(OneStep(cases[6].file).width, 256);
  EXPECT_EQ(OneStep(cases[9].file).error, "Icon image is not valid");
  EXPECT_EQ(OneStep(cases[11].file).error, "Stream read error");
  // Of 16, 48 and 32 the callback is given 32, so the entry has been chosen by the time it runs.
  EXPECT_EQ(OneStep(cases[1].file).seen, std::pair(32, 32));
}

}  // namespace
}  // namespace imaging_test
