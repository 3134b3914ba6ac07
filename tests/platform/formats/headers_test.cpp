// The header readers every image reader stands on: what each takes, and the cause and numbers
// each refusal carries.
#include <gtest/gtest.h>

#include "platform/formats/bmp_file_header.h"
#include "platform/formats/dib_header.h"
#include "platform/formats/icon_directory.h"
#include "platform/formats/png_header.h"
#include "platform/formats/refusal.h"
#include "tests/support/file_layouts.h"

namespace {

using formats::Cause;
using test_layouts::Bytes;

// Numbers a row leaves out are left out of the text too: kCutShort with 4394 and 8788 prints both
// counts, kCutShort alone only the words. For kCompression the second number is the bit depth,
// which appears for RLE8 but not for JPEG.
TEST(RefusalTest, DescribesEachCauseWithItsNumbers) {
  const struct {
    formats::Refusal refusal;
    const char* text;
  } cases[] = {
      {{Cause::kCutShort, 4394, 8788}, "cut short: 4,394 of 8,788 bytes"},
      {{Cause::kCutShort}, "cut short"},
      {{Cause::kPlanes, 30000}, "unsupported planes: 30,000"},
      {{Cause::kBitDepth, 2}, "unsupported bit depth: 2"},
      {{Cause::kCompression, 4, 24}, "unsupported compression: JPEG"},
      {{Cause::kCompression, 1, 24}, "unsupported compression: RLE8 at 24 bits"},
      {{Cause::kCompression, 77}, "unsupported compression: 77"},
      {{Cause::kHeaderSize, 64}, "unsupported header size: 64 bytes (OS/2 2.x)"},
      {{Cause::kTooLarge, 1234567}, "too large: 1,234,567 pixels a side"},
      {{Cause::kEmpty}, "empty file"},
  };
  for (const auto& c : cases) EXPECT_EQ(formats::Describe(c.refusal), c.text);
}

// ParseDibHeader's result does not say why it refused; the cause is fetched separately through
// LastRefusal. Clearing first keeps a refusal left by an earlier parse from being taken for this
// one's.
formats::Refusal RefusalOfDib(const Bytes& head, formats::DibUse use) {
  formats::ClearRefusal();
  EXPECT_FALSE(formats::ParseDibHeader(head, use));
  return formats::LastRefusal();
}

// Table entries are four zero bytes each, so 10 entries add 40 bytes after the header. With the
// default of 0 nothing follows what DibHeader lays out, whatever colour count the fields claim.
Bytes Dib(test_layouts::DibFields f, std::size_t table_entries = 0) {
  Bytes out = test_layouts::DibHeader(f);
  out.resize(out.size() + 4 * table_entries, 0);
  return out;
}

TEST(DibHeaderTest, EachRefusalNamesItsCheck) {
  // Every row starts from the same 8 by 8 picture of 24 bits and changes only what its check looks
  // at, so the refusal can be put down to that change. The colour count row also needs 8 bits, as
  // the table of a 24-bit picture is not read.
  const auto picture = [](auto change) {
    test_layouts::DibFields f;
    f.width = 8;
    f.height = 8;
    f.bit_count = 24;
    change(f);
    return f;
  };
  const struct {
    const char* name;
    test_layouts::DibFields fields;
    Cause cause;
    std::uint64_t value;
  } cases[] = {
      {"OS/2 2.x header", picture([](auto& f) { f.header_size = 64; }), Cause::kHeaderSize, 64},
      {"30,000 planes", picture([](auto& f) { f.planes = 30000; }), Cause::kPlanes, 30000},
      {"2-bit pixels", picture([](auto& f) { f.bit_count = 2; }), Cause::kBitDepth, 2},
      {"JPEG", picture([](auto& f) { f.compression = 4; }), Cause::kCompression, 4},
      {"PNG", picture([](auto& f) { f.compression = 5; }), Cause::kCompression, 5},
      {"RLE8 at 24 bits", picture([](auto& f) { f.compression = 1; }), Cause::kCompression, 1},
      {"no width", picture([](auto& f) { f.width = 0; }), Cause::kNoPixels, 0},
      {"300 colours at 8 bits", picture([](auto& f) { f.bit_count = 8, f.colors_used = 300; }), Cause::kColorTable, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With 256 entries the bytes come to 40 + 1,024 = 1,064, while 300 entries would need 1,240.
    // The last row still expects kColorTable, so the colour count must be checked before the
    // length.
    const formats::Refusal got = RefusalOfDib(Dib(c.fields, 256), formats::DibUse::kPicture);
    EXPECT_EQ(got.cause, c.cause) << formats::Describe(got);
    EXPECT_EQ(got.value, c.value);
  }
  // A table the bytes do not hold is the data cut short, with where it would end.
  test_layouts::DibFields eight = picture([](auto& f) { f.bit_count = 8; });
  // The header's 40 bytes and 10 entries of 4 make the 80 bytes present; the full 256 entries of
  // an 8-bit picture would end at 1,064.
  const formats::Refusal cut = RefusalOfDib(Dib(eight, 10), formats::DibUse::kPicture);
  EXPECT_EQ(cut.cause, Cause::kCutShort);
  EXPECT_EQ(cut.value, 80u);
  EXPECT_EQ(cut.needed, 40u + 1024u);
}

TEST(DibHeaderTest, LaysOutMasksTableAndRows) {
  test_layouts::DibFields f;
  f.width = 3;
  f.height = -2;  // rows top first
  f.bit_count = 32;
  f.compression = formats::kBiBitfields;
  f.masks = {0xF800, 0x07E0, 0x001F};
  const auto top_down = formats::ParseDibHeader(Dib(f), formats::DibUse::kPicture);
  ASSERT_TRUE(top_down);
  EXPECT_TRUE(top_down->top_down);
  EXPECT_EQ(top_down->height, 2);
  // Three masks go in and four come out: the parser supplies the last, 0xFF000000, itself.
  EXPECT_EQ(top_down->masks, (std::array<std::uint32_t, 4>{0xF800, 0x07E0, 0x001F, 0xFF000000u}));
  // The three masks sit between header and pixels: 40 + 3 * 4 = 52. There is no colour table to
  // add.
  EXPECT_EQ(top_down->PixelsAt(), 52u);

  // A 24-bit picture's long table is not read: only where it would end matters to the file.
  test_layouts::DibFields wide;
  wide.width = 1;
  wide.height = 1;
  wide.bit_count = 24;
  wide.colors_used = 300;
  // No entries are appended, so the 1,200 bytes that 300 colours would take are absent, and the
  // header must parse all the same.
  const auto table_ignored = formats::ParseDibHeader(Dib(wide), formats::DibUse::kPicture);
  ASSERT_TRUE(table_ignored);
  EXPECT_EQ(table_ignored->table_entries, 0u);

  test_layouts::DibFields icon;
  icon.width = 16;
  icon.height = 31;  // an icon image's height counts its mask's rows too
  icon.bit_count = 4;
  EXPECT_EQ(RefusalOfDib(Dib(icon, 16), formats::DibUse::kIconImage).cause, Cause::kOddIconHeight);
  // The stored height must split evenly between picture and mask, which 31 cannot; 32 gives the 16
  // rows expected below. The 16 colours take 64 bytes, so the pixels start at 40 + 64 = 104.
  icon.height = 32;
  icon.planes = 0;  // icon writers leave it 0
  const auto image = formats::ParseDibHeader(Dib(icon, 16), formats::DibUse::kIconImage);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->height, 16);
  EXPECT_EQ(image->PixelsAt(), 40u + 64u);
}

TEST(IconDirectoryTest, SidesOfZeroAre256AndOnlyIconsAreRead) {
  test_layouts::DirectoryEntry big;
  // A side is stored in one byte, so 256 is written as 0. With the bit count 0 as well, the depth
  // has to come from the colour count: 16 colours need 4 bits.
  big.width = big.height = 0;
  big.bit_count = 0;
  big.colors = 16;
  big.image = Bytes(40, 0);
  const Bytes file = test_layouts::IcoFile({big});
  const auto entries = formats::ParseFileDirectory(file);
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ((*entries)[0].Width(), 256);
  EXPECT_EQ((*entries)[0].Depth(), 4);
  // The image follows the 6-byte directory header and its single 16-byte entry.
  EXPECT_EQ((*entries)[0].offset, 22u);
  EXPECT_EQ((*entries)[0].size, 40u);

  // Type 2 marks a cursor. The header reader accepts it and reports the type; the refusal comes
  // from ParseFileDirectory, which takes icons only.
  const Bytes cursor = test_layouts::IcoFile({big}, {0, 2, std::nullopt});
  EXPECT_EQ(formats::ParseDirectoryHeader(cursor)->type, formats::DirectoryType::kCursor);
  EXPECT_FALSE(formats::ParseFileDirectory(cursor));
  formats::ClearRefusal();
  // Twelve bytes hold the whole 6-byte header but only 6 of the entry's 16, so the refusal gives
  // 22 as the length needed.
  EXPECT_FALSE(formats::ParseFileDirectory(Bytes(file.begin(), file.begin() + 12)));
  EXPECT_EQ(formats::LastRefusal().cause, Cause::kCutShort);
  EXPECT_EQ(formats::LastRefusal().needed, 22u);
}

TEST(FileHeadersTest, BmpAndPngHeadersTellTheirKind) {
  // The sizes here add up to 14 + 40 + 4 = 58, so 99 can only be the offset as the file header
  // states it, not one worked out from the parts.
  const Bytes bmp = test_layouts::BmpFile(Bytes(40, 0), Bytes(4, 0), 99);
  EXPECT_EQ(formats::ParseBmpFileHeader(bmp)->pixels_at, 99u);
  formats::ClearRefusal();
  EXPECT_FALSE(formats::ParseBmpFileHeader(Bytes{'P', 'K', 3, 4}));
  EXPECT_EQ(formats::LastRefusal().cause, Cause::kNotBitmap);

  // The bytes stop after the 13 of IHDR's data, without its checksum, and that is enough for the
  // reader. Sides are big-endian, so 0, 0, 1, 0 is 256. Eight bits a channel with colour type 6,
  // which has four channels, gives 32 bits a pixel.
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
               0, 0, 1, 0, 0, 0, 0, 128, 8, 6, 0, 0, 1};
  const auto header = formats::ParsePngHeader(png);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->width, 256u);
  EXPECT_EQ(header->height, 128u);
  EXPECT_EQ(header->BitsPerPixel(), 32);
  EXPECT_EQ(header->interlace, 1);
  // Byte 12 is the first letter of the chunk type. The signature before it stays intact, so a good
  // signature alone must not be enough.
  png[12] = 'X';
  EXPECT_FALSE(formats::ParsePngHeader(png));
}

}  // namespace
