/*
 * Builds BMP files in memory from BmpFields, reads them into a TBitmap and checks the resulting
 * DIB section, colour table, palette and the file written back. Small8Bit is the base case that
 * many tests change in one or two fields. Tests of refused input first load the embedded template,
 * so that there is an earlier image, and then compare its address before and after the failed
 * read. The template itself is checked through the same readers, and the gdi testing hooks take
 * the screen away or count live objects.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/exception.h"
#include "imaging/picture.h"
#include "platform/gdi/errors.h"
#include "platform/gdi/testing.h"
#include "tests/imaging/bitmap_fixtures.h"

namespace imaging_test {
namespace {

using imaging::TBitmap;

// A 4 x 2 image of 8 bits with a 16-entry table and distinct pixel bytes.
BmpFields Small8Bit() {
  // Rows of four 8-bit pixels need no padding, so the 8 pixel bytes are the whole section and the
  // file has 14 + 40 + 64 + 8 = 126 bytes. The image size field stays 0, which leaves the reader
  // to compute it.
  BmpFields fields;
  fields.colors_used = 16;
  for (int i = 0; i < 16; ++i) fields.table.push_back(Quad(kDeviceColors[static_cast<std::size_t>(i)]));
  fields.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  return fields;
}

TEST(TemplateTest, StoredFormDataIsTheTemplateFile) {
  const Bytes data = TemplateFormData();
  // A length byte, the 7 letters of the class name, a 4-byte size and the BMP file. That file is
  // 14 + 40 bytes of headers, 256 * 4 of colour table and 32 * 32 of pixels, 2102 in all.
  ASSERT_EQ(data.size(), 1u + 7 + 4 + 2102);
  EXPECT_EQ(std::string(data.begin(), data.begin() + 8), "\x07TBitmap");
  EXPECT_EQ(platform::LoadLE32(data, 8), 2102u);
  EXPECT_FALSE(resources::Find("no such file").has_value());
}

TEST(TemplateTest, ReadsAsA32By32EightBitSectionWithItsPalette) {
  imaging::TPicture picture;
  // Unlike ReadTemplate, this passes the data with its class name, and the picture is expected to
  // make a TBitmap from it.
  const Bytes data = TemplateFormData();
  imaging::TMemoryStream in(data);
  picture.ReadFormData(in);
  auto* bitmap = dynamic_cast<TBitmap*>(picture.Graphic());
  ASSERT_NE(bitmap, nullptr);
  // Nothing may be left over, since the size prefix has to match what the reader consumes.
  EXPECT_EQ(in.Position(), static_cast<std::int64_t>(data.size()));

  EXPECT_FALSE(bitmap->IsEmpty());
  EXPECT_EQ(bitmap->Width(), 32);
  EXPECT_EQ(bitmap->Height(), 32);
  const imaging::TBitmapImage& image = bitmap->Image();
  EXPECT_EQ(image.handle, image.dib_handle);
  EXPECT_EQ(image.dib.dsBm.bmBitsPixel, 8);
  EXPECT_EQ(image.dib.dsBmih.biClrUsed, 256u);
  EXPECT_EQ(image.dib.dsBmih.biClrImportant, 0u);
  EXPECT_EQ(image.dib.dsBmih.biXPelsPerMeter, 0);
  EXPECT_EQ(image.dib.dsBmih.biYPelsPerMeter, 0);
  EXPECT_TRUE(bitmap->PaletteModified());

  const auto expected = TemplateTable();
  EXPECT_EQ(SectionTable(image.handle), std::vector<gdi::RGBQUAD>(expected.begin(), expected.end()));
  ASSERT_TRUE(image.palette);
  const std::vector<gdi::PALETTEENTRY> palette = PaletteEntries(image.palette);
  ASSERT_EQ(palette.size(), 256u);
  for (std::size_t i = 0; i < 256; ++i) {
    // A palette entry starts with red and a table entry with blue, so the members are matched by
    // name and not by position.
    EXPECT_EQ(palette[i],
              (gdi::PALETTEENTRY{expected[i].rgbRed, expected[i].rgbGreen, expected[i].rgbBlue, 0}))
        << i;
  }
  // All 32 * 32 pixels hold index 255, the white at the end of the template's table.
  EXPECT_EQ(SectionBits(*bitmap), Bytes(1024, 255));
}

TEST(BitmapReadTest, ColorsUsedDecidesHowManyEntriesAreRead) {
  struct Case {
    std::uint32_t colors_used;
    std::size_t entries;
  };
  for (const Case& c : {Case{0, 256}, Case{16, 16}}) {
    BmpFields fields = Small8Bit();
    fields.colors_used = c.colors_used;
    // The first 16 entries stay and filler is added up to 256 for the case of 0, which at 8 bits
    // means a full table.
    fields.table.resize(c.entries, Quad(gdi::RGB(1, 2, 3)));
    TBitmap bitmap;
    ReadBitmap(bitmap, BmpBytes(fields));
    EXPECT_EQ(SectionTable(bitmap.Image().handle).size(), c.entries) << c.colors_used;
    EXPECT_EQ(bitmap.Image().dib.dsBmih.biClrUsed, c.entries);
    // The pixels start right after the entries read.
    EXPECT_EQ(SectionBits(bitmap), fields.pixels) << c.colors_used;
  }
}

TEST(BitmapReadTest, ZeroImageSizeIsComputedFromPaddedRows) {
  BmpFields fields = Small8Bit();
  // 33 bytes round up to the next multiple of 4, so three rows take 3 * 36 = 108 bytes.
  fields.width = 33;  // rows of 36 bytes
  fields.height = 3;
  fields.pixels.assign(36 * 3, 0);
  fields.pixels.back() = 0xAB;  // only reached when all 108 bytes are read
  TBitmap bitmap;
  ReadBitmap(bitmap, BmpBytes(fields));
  EXPECT_EQ(bitmap.Image().dib.dsBmih.biSizeImage, 108u);
  EXPECT_EQ(SectionBits(bitmap), fields.pixels);
}

TEST(BitmapReadTest, GivenSizeLimitsThePixelsButShortDataFails) {
  const BmpFields fields = Small8Bit();
  const Bytes file = BmpBytes(fields);
  {
    // The stream holds all 126 bytes but the caller grants 123, so the read succeeds and the last
    // three pixels stay 0.
    TBitmap bitmap;
    imaging::TMemoryStream in(file);
    bitmap.ReadBitmapFile(in, static_cast<std::int64_t>(file.size()) - 3);
    EXPECT_EQ(SectionBits(bitmap), (Bytes{1, 2, 3, 4, 5, 0, 0, 0}));
  }
  TBitmap bitmap;
  ReadTemplate(bitmap);
  const imaging::TBitmapImage* before = &bitmap.Image();
  // The other way round: the size promises 126 bytes and the stream ends after 123, which is an
  // error and not a shorter picture.
  imaging::TMemoryStream in(Bytes(file.begin(), file.end() - 3));
  try {
    bitmap.ReadBitmapFile(in, static_cast<std::int64_t>(file.size()));
    FAIL() << "no error";
  } catch (const imaging::EReadError& e) {
    EXPECT_STREQ(e.what(), "Stream read error");
  }
  EXPECT_EQ(&bitmap.Image(), before);
}

TEST(BitmapReadTest, NegativeHeightKeepsTheStoredRowOrder) {
  BmpFields fields = Small8Bit();
  fields.height = -2;
  TBitmap bitmap;
  ReadBitmap(bitmap, BmpBytes(fields));
  EXPECT_EQ(bitmap.Height(), 2);
  // Height() gives the magnitude, while the section header keeps the sign that marks the rows as
  // top-down.
  EXPECT_EQ(bitmap.Image().dib.dsBmih.biHeight, -2);
  const Bytes written = WrittenBitmap(bitmap);
  // Offset 22 is the height field: 14 bytes of file header, then the header size and the width.
  EXPECT_EQ(static_cast<std::int32_t>(platform::LoadLE32(written, 22)), -2);
  EXPECT_EQ(Bytes(written.end() - 8, written.end()), fields.pixels);
}

TEST(BitmapReadTest, CoreHeaderHasShortFieldsAndThreeByteEntries) {
  BmpFields fields;
  fields.header_size = 12;
  fields.width = 3;
  fields.height = 2;
  fields.bit_count = 1;
  fields.table = {Quad(gdi::RGB(10, 20, 30)), Quad(gdi::RGB(200, 150, 100))};
  // Each row of three 1-bit pixels is padded to 4 bytes: 0xA0 starts with the bits 101 and 0x40
  // with 010.
  fields.pixels = {0xA0, 0, 0, 0, 0x40, 0, 0, 0};
  TBitmap bitmap;
  ReadBitmap(bitmap, BmpBytes(fields));
  EXPECT_EQ(bitmap.Width(), 3);
  EXPECT_EQ(bitmap.Height(), 2);
  EXPECT_TRUE(bitmap.Image().core_header);
  EXPECT_EQ(SectionTable(bitmap.Image().handle), fields.table);
  EXPECT_EQ(SectionBits(bitmap), fields.pixels);

  // This program never writes such an image back.
  imaging::TMemoryStream out;
  // The refusal has to come before the first byte goes out, so the stream is still empty
  // afterwards.
  EXPECT_THROW(bitmap.WriteToStream(out), imaging::EInvalidGraphic);
  EXPECT_EQ(out.Size(), 0);
}

TEST(BitmapReadTest, LongerHeaderIsTakenWholeWithItsMasks) {
  BmpFields fields;
  fields.header_size = 108;
  fields.width = 2;
  fields.height = 1;
  fields.bit_count = 16;
  fields.compression = gdi::BI_BITFIELDS;
  fields.pixels = {0x1F, 0x00, 0x00, 0x7C};  // blue, then red in 5-5-5
  Bytes file = BmpBytes(fields);
  // The masks stand in the longer header, right after its first 40 bytes.
  for (int i = 0; i < 3; ++i) {
    const std::uint32_t mask =
        std::array<std::uint32_t, 3>{0x7C00, 0x03E0, 0x001F}[static_cast<std::size_t>(i)];
    // Least significant byte first, so 0x7C00 is stored as 00 7C 00 00.
    for (int b = 0; b < 4; ++b)
      file[static_cast<std::size_t>(14 + 40 + 4 * i + b)] = static_cast<std::uint8_t>(mask >> (8 * b));
  }
  TBitmap bitmap;
  ReadBitmap(bitmap, file);
  EXPECT_EQ(SectionBits(bitmap), fields.pixels);
  const Bytes written = WrittenBitmap(bitmap);
  // The 108-byte header comes back as a plain 40-byte one with the three masks after it, which
  // moves the pixels to offset 66.
  EXPECT_EQ(platform::LoadLE32(written, 14), 40u);
  EXPECT_EQ(platform::LoadLE32(written, 10), 14u + 40 + 12);
  EXPECT_EQ(platform::LoadLE32(written, 54), 0x7C00u);
  EXPECT_EQ(platform::LoadLE32(written, 58), 0x03E0u);
  EXPECT_EQ(Bytes(written.end() - 4, written.end()), fields.pixels);
}

TEST(BitmapReadTest, ImageSizeBeyondTheSectionReadsOnlyTheSection) {
  BmpFields fields = Small8Bit();
  fields.image_size = 5000;
  // The file really holds the 5000 bytes it declares, so no short read hides the point: two rows
  // of 4 bytes take 8 of them.
  fields.pixels.assign(5000, 7);
  TBitmap bitmap;
  ReadBitmap(bitmap, BmpBytes(fields));
  EXPECT_EQ(SectionBits(bitmap), Bytes(8, 7));
  const Bytes written = WrittenBitmap(bitmap);
  EXPECT_EQ(written.size(), 14u + 40 + 64 + 8);
  // The size field at offset 34 is written with the section's 8 bytes, not with the 5000 that were
  // read.
  EXPECT_EQ(platform::LoadLE32(written, 34), 8u);
}

TEST(BitmapReadTest, ZeroLengthFormDataIsAnEmptyBitmap) {
  TBitmap bitmap;
  ReadTemplate(bitmap);
  // Just the 4-byte size, with no file after it. WriteData below gives the same four bytes back,
  // so an empty bitmap survives the round trip.
  imaging::TMemoryStream in(Bytes{0, 0, 0, 0});
  bitmap.ReadData(in);
  EXPECT_TRUE(bitmap.IsEmpty());
  EXPECT_EQ(bitmap.Width(), 0);
  EXPECT_EQ(bitmap.Height(), 0);
  EXPECT_TRUE(WrittenBitmap(bitmap).empty());
  imaging::TMemoryStream form;
  bitmap.WriteData(form);
  EXPECT_EQ(Bytes(form.Data().begin(), form.Data().end()), (Bytes{0, 0, 0, 0}));
}

// Every refusal keeps the image read before.
TEST(BitmapReadTest, FailuresKeepThePreviousImage) {
  using Check = std::function<void(const imaging::Exception&)>;
  const auto invalid = [](const imaging::Exception& e) {
    EXPECT_NE(dynamic_cast<const imaging::EInvalidGraphic*>(&e), nullptr) << typeid(e).name();
    EXPECT_STREQ(e.what(), "Bitmap image is not valid");
  };
  const auto read_error = [](const imaging::Exception& e) {
    EXPECT_NE(dynamic_cast<const imaging::EReadError*>(&e), nullptr) << typeid(e).name();
    EXPECT_STREQ(e.what(), "Stream read error");
  };
  // Makes a checker for one error code. A failed ASSERT_NE leaves just that checker, before the
  // null pointer is used, and the loop over the cases goes on.
  const auto win32 = [](std::uint32_t code) {
    return [code](const imaging::Exception& e) {
      const auto* error = dynamic_cast<const imaging::EWin32Error*>(&e);
      ASSERT_NE(error, nullptr) << typeid(e).name();
      EXPECT_EQ(error->ErrorCode(), code);
      EXPECT_EQ(e.Message(),
                "Win32 Error.  Code: " + std::to_string(code) + ".\n" + gdi::ErrorMessageText(code));
    };
  };
  const auto with = [](const std::function<void(BmpFields&)>& change) {
    BmpFields fields = Small8Bit();
    change(fields);
    return BmpBytes(fields);
  };
  const auto cut = [](Bytes bytes, std::size_t keep) {
    bytes.resize(keep);
    return bytes;
  };
  const Bytes good = BmpBytes(Small8Bit());
  Bytes not_bm = good;
  not_bm[1] = 'A';
  struct Case {
    const char* name;
    Bytes bytes;
    Check check;
  };
  // Where the data ends decides the error: inside the info header it is an invalid graphic, but
  // inside the file header, the masks or the colour table it is a read error.
  const std::vector<Case> cases = {
      {"type not BM", not_bm, invalid},
      {"planes 2", with([](BmpFields& f) { f.planes = 2; }), invalid},
      {"header of 20 bytes", with([](BmpFields& f) { f.header_size = 20; }), invalid},
      {"header cut short", cut(with([](BmpFields& f) { f.header_size = 108; }), 14 + 60), invalid},
      {"header size field cut short", cut(good, 16), invalid},
      {"width 0", with([](BmpFields& f) { f.width = 0; }), invalid},
      {"negative width", with([](BmpFields& f) { f.width = -4; }), invalid},
      {"height 0", with([](BmpFields& f) { f.height = 0; }), invalid},
      {"width 65536", with([](BmpFields& f) { f.width = 65536; }), invalid},
      {"height -65536", with([](BmpFields& f) { f.height = -65536; }), invalid},
      {"bit count 2", with([](BmpFields& f) { f.bit_count = 2; }), invalid},
      {"257 colours", with([](BmpFields& f) { f.colors_used = 257; }), invalid},
      {"run-length 8", with([](BmpFields& f) { f.compression = gdi::BI_RLE8; }), invalid},
      {"run-length 4", with([](BmpFields& f) { f.compression = gdi::BI_RLE4; }), invalid},
      {"compression 4", with([](BmpFields& f) { f.compression = 4; }), invalid},
      {"file header cut short", cut(good, 10), read_error},
      {"data ends in the masks",
       cut(with([](BmpFields& f) {
             // BmpBytes adds no masks here, as the masks field is empty. The 6 bytes kept after
             // the header are pixel bytes, half of the 12 that the reader wants as masks.
             f.bit_count = 16;
             f.compression = gdi::BI_BITFIELDS;
             f.colors_used = 0;
             f.table.clear();
           }),
           14 + 40 + 6),
       read_error},
      {"data ends in the colour table", cut(good, 14 + 40 + 30), read_error},
      {"bit fields at 8 bits", with([](BmpFields& f) { f.compression = gdi::BI_BITFIELDS; }),
       win32(gdi::ERROR_INVALID_PARAMETER)},
      // Refused from its header, before the device is asked for 16 GB.
      {"over the pixel budget", with([](BmpFields& f) {
         // Each side is one below the 65536 refused above, so this case is about the total size.
         // With no pixels in the file, an invalid graphic instead of a read error shows that the
         // reader stopped before them.
         f.width = f.height = 65535;
         f.bit_count = 32;
         f.colors_used = 0;
         f.table.clear();
         f.pixels.clear();
       }),
       invalid},
  };
  // Each turn destroys its own bitmap, so the count must be back at this value after the loop; a
  // handle left behind by a refused read would raise it.
  const std::size_t live = gdi::testing::LiveObjects();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap bitmap;
    ReadTemplate(bitmap);
    const imaging::TBitmapImage* before = &bitmap.Image();
    try {
      ReadBitmap(bitmap, c.bytes);
      ADD_FAILURE() << "no error";
    } catch (const imaging::Exception& e) {
      c.check(e);
    }
    EXPECT_EQ(&bitmap.Image(), before);
    EXPECT_EQ(bitmap.Width(), 32);
    EXPECT_EQ(SectionBits(bitmap), Bytes(1024, 255));
  }
  EXPECT_EQ(gdi::testing::LiveObjects(), live);
}

TEST(BitmapReadTest, NoScreenIsOutOfResources) {
  TBitmap bitmap;
  ReadTemplate(bitmap);
  const imaging::TBitmapImage* before = &bitmap.Image();
  // The template has to be loaded before this line, while there is still a screen, to give the
  // failing read an image to keep.
  const gdi::testing::ScopedScreen gone(gdi::testing::Screen{.available = false});
  try {
    ReadBitmap(bitmap, BmpBytes(Small8Bit()));
    FAIL() << "no error";
  } catch (const imaging::EOutOfResources& e) {
    EXPECT_EQ(e.Message(), gdi::ErrorMessageText(gdi::ERROR_DC_NOT_FOUND));
  }
  EXPECT_EQ(&bitmap.Image(), before);
}

TEST(BitmapReadTest, ReadingNotifiesOnceAndMakesThePaletteOfADeepTable) {
  BmpFields fields;
  fields.width = 1;
  fields.height = 1;
  fields.bit_count = 24;
  fields.colors_used = 2;
  fields.table = {Quad(gdi::RGB(1, 2, 3)), Quad(gdi::RGB(4, 5, 6))};
  // One 24-bit pixel and a padding byte that fills the row to 4.
  fields.pixels = {9, 8, 7, 0};
  TBitmap bitmap;
  int changes = 0;
  bitmap.SetOnChange([&](imaging::TPersistent&) { ++changes; });
  ReadBitmap(bitmap, BmpBytes(fields));
  EXPECT_EQ(changes, 1);
  ASSERT_TRUE(bitmap.Palette());
  EXPECT_EQ(PaletteEntries(bitmap.Palette()), (std::vector<gdi::PALETTEENTRY>{{1, 2, 3, 0}, {4, 5, 6, 0}}));
  // The optional table of a deep image is written back after the header.
  const Bytes written = WrittenBitmap(bitmap);
  // The two table entries take 8 bytes, so the pixels start at 62. Offset 46 holds the number of
  // colours used, and the entries are stored blue first.
  EXPECT_EQ(platform::LoadLE32(written, 10), 14u + 40 + 8);
  EXPECT_EQ(platform::LoadLE32(written, 2), written.size());
  EXPECT_EQ(platform::LoadLE32(written, 46), 2u);
  EXPECT_EQ(Bytes(written.begin() + 54, written.begin() + 62), (Bytes{3, 2, 1, 0, 6, 5, 4, 0}));
}

}  // namespace
}  // namespace imaging_test
