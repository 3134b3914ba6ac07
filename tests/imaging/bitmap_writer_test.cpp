/*
 * Checks the bytes a bitmap writes, mostly by reading a file built in memory, writing it out again
 * and looking at header fields by offset. The layout is a 14-byte file header, a 40-byte info
 * header, then a colour table or three masks, then the pixels. Sizes and offsets have to describe
 * what is actually written, even where the header held in memory says something else. The last
 * cases cover an empty bitmap, a stream that stops accepting bytes and a section that is in use
 * elsewhere.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/bitmap_canvas.h"
#include "imaging/exception.h"
#include "imaging/icon.h"
#include "platform/gdi/errors.h"
#include "tests/imaging/bitmap_fixtures.h"
#include "tests/imaging/icon_fixtures.h"

namespace imaging_test {
namespace {

using platform::LoadLE16;
using platform::LoadLE32;
using imaging::TBitmap;

TEST(BitmapWriteTest, TemplateWritesTheSameFileAroundAPixelNeutralDrawing) {
  TBitmap bitmap;
  ReadTemplate(bitmap);
  const Bytes first = WrittenBitmap(bitmap);

  // A wholly transparent icon changes no pixel, but the drawing clears the colour counts.
  Entry entry = SolidEntry(32, 0);
  entry.data = DibBytes(Dib{.transparent = [](int, int) { return true; }});
  imaging::TIcon transparent;
  Read(transparent, IcoBytes({entry}));
  // The drawing still counts as a change, although no pixel differs, so it runs the same
  // preparation as a visible one.
  bitmap.DrawingCanvas().DrawGraphic(0, 0, &transparent);
  // The count in memory is now 0, yet the second file must say 256 at offset 46: the writer takes
  // the number from the table it writes, not from this field.
  EXPECT_EQ(bitmap.Image().dib.dsBmih.biClrUsed, 0u);
  const Bytes second = WrittenBitmap(bitmap);
  EXPECT_EQ(first, second);

  // 14 + 40 bytes of headers, 256 table entries of 4 bytes and 32 x 32 pixels of one byte make
  // 2102. The pixels start at 14 + 40 + 1024 = 1078.
  ASSERT_EQ(second.size(), 2102u);
  // One header value: where it starts in the file, whether it takes 2 or 4 bytes, and what it must
  // hold.
  struct Field {
    std::size_t offset;
    int bytes;
    std::uint32_t value;
  };
  for (const Field& f : std::vector<Field>{{2, 4, 2102},
                                           {6, 2, 0},
                                           {8, 2, 0},
                                           {10, 4, 1078},
                                           {14, 4, 40},
                                           {18, 4, 32},
                                           {22, 4, 32},
                                           {26, 2, 1},
                                           {28, 2, 8},
                                           {30, 4, 0},
                                           {34, 4, 1024},
                                           {38, 4, 0},
                                           {42, 4, 0},
                                           {46, 4, 256},
                                           {50, 4, 0}}) {
    EXPECT_EQ(f.bytes == 2 ? LoadLE16(second, f.offset) : LoadLE32(second, f.offset), f.value) << f.offset;
  }
  EXPECT_EQ(second[0], 'B');
  EXPECT_EQ(second[1], 'M');
  const auto table = TemplateTable();
  for (std::size_t i = 0; i < 256; ++i) {
    // The table follows the 54 header bytes, with four bytes to an entry in the order blue, green,
    // red, reserved; entry 1 starts at 58.
    const std::size_t at = 54 + 4 * i;
    EXPECT_EQ((Bytes{second[at], second[at + 1], second[at + 2], second[at + 3]}),
              (Bytes{table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed, 0}))
        << i;
  }
  EXPECT_EQ(Bytes(second.begin() + 1078, second.end()), Bytes(1024, 255));
  // Exactly the file the template was stored as.
  const Bytes stored = TemplateFormData();
  // The stored form data has 12 bytes ahead of the file itself, which are skipped for the
  // comparison.
  EXPECT_EQ(second, Bytes(stored.begin() + 12, stored.end()));
}

TEST(BitmapWriteTest, DrawingClearsColorsImportantOnly) {
  // The optional header fields get values other than zero, so the byte-for-byte comparison of the
  // untouched file shows that none of them is lost.
  BmpFields fields;
  fields.x_per_metre = 3780;
  fields.y_per_metre = 2835;
  fields.colors_used = 16;
  fields.colors_important = 16;
  fields.image_size = 8;
  for (int i = 0; i < 16; ++i) fields.table.push_back(Quad(kDeviceColors[static_cast<std::size_t>(i)]));
  fields.pixels.assign(8, 3);
  TBitmap bitmap;
  ReadBitmap(bitmap, BmpBytes(fields));
  const Bytes untouched = WrittenBitmap(bitmap);
  EXPECT_EQ(untouched, BmpBytes(fields));

  // A single pixel is enough: the header is altered by the act of drawing, not by how much is
  // drawn. The resolution fields must come through unchanged.
  bitmap.DrawingCanvas().FillArea({0, 0, 1, 1});
  const Bytes drawn = WrittenBitmap(bitmap);
  EXPECT_EQ(LoadLE32(drawn, 50), 0u);   // colours important
  EXPECT_EQ(LoadLE32(drawn, 46), 16u);  // colours used: the table written
  EXPECT_EQ(LoadLE32(drawn, 38), 3780u);
  EXPECT_EQ(LoadLE32(drawn, 42), 2835u);
}

TEST(BitmapWriteTest, BitFieldsWithoutMasksGetTheUsualOnes) {
  struct Case {
    std::uint16_t bits;
    std::vector<std::uint32_t> masks;
  };
  // Three zero masks are replaced by 5-6-5 for 16 bits and 8-8-8 for 32 bits, and the replacements
  // are what gets written.
  for (const Case& c : {Case{16, {0xF800, 0x07E0, 0x001F}}, Case{32, {0xFF0000, 0x00FF00, 0x0000FF}}}) {
    BmpFields fields;
    fields.width = 1;
    fields.height = 1;
    fields.bit_count = c.bits;
    fields.compression = gdi::BI_BITFIELDS;
    fields.masks = {0, 0, 0};
    // One 32-bit pixel, or one 16-bit pixel with two bytes of padding. In the second case 3 and 4
    // are padding and are still written back as read.
    fields.pixels = {1, 2, 3, 4};
    TBitmap bitmap;
    ReadBitmap(bitmap, BmpBytes(fields));
    const Bytes written = WrittenBitmap(bitmap);
    // The masks take the place of a table: three values of 4 bytes at 54, 58 and 62 push the
    // pixels to 66.
    EXPECT_EQ(LoadLE32(written, 10), 14u + 40 + 12) << c.bits;
    EXPECT_EQ(LoadLE32(written, 30), gdi::BI_BITFIELDS);
    EXPECT_EQ(
        (std::vector<std::uint32_t>{LoadLE32(written, 54), LoadLE32(written, 58), LoadLE32(written, 62)}),
        c.masks)
        << c.bits;
    EXPECT_EQ(Bytes(written.begin() + 66, written.end()), fields.pixels);
  }
}

TEST(BitmapWriteTest, OffsetsCountWhatIsWrittenForAColorsUsedBeyondTheTable) {
  // 17 entries are read, but a 1-bit section holds 2; the file written must still add up.
  BmpFields fields;
  fields.bit_count = 1;
  fields.colors_used = 17;
  fields.table.assign(17, Quad(gdi::RGB(0, 0, 0)));
  fields.table[1] = Quad(gdi::RGB(255, 255, 255));
  // The leading bits are 0101 in the first row and 1010 in the second, so swapped or shifted rows
  // would show.
  fields.pixels = {0x50, 0, 0, 0, 0xA0, 0, 0, 0};
  TBitmap bitmap;
  ReadBitmap(bitmap, BmpBytes(fields));
  const Bytes written = WrittenBitmap(bitmap);
  EXPECT_EQ(LoadLE32(written, 2), written.size());
  // Two entries of 4 bytes are written, not the 17 announced on reading, which would have put the
  // pixels at 122 instead of 62.
  EXPECT_EQ(LoadLE32(written, 10), 14u + 40 + 8);
  EXPECT_EQ(LoadLE32(written, 46), 2u);
  // Reading the result back proves that the offset really leads to the pixels.
  TBitmap again;
  ReadBitmap(again, written);
  EXPECT_EQ(SectionBits(again), fields.pixels);
}

TEST(BitmapWriteTest, EmptyBitmapWritesNothingOrAZeroLength) {
  TBitmap bitmap;
  EXPECT_TRUE(WrittenBitmap(bitmap).empty());
  imaging::TMemoryStream form;
  // WriteData puts a length in front of the file, so an empty bitmap still leaves four zero bytes,
  // while WriteToStream leaves none.
  bitmap.WriteData(form);
  EXPECT_EQ(Bytes(form.Data().begin(), form.Data().end()), (Bytes{0, 0, 0, 0}));
}

TEST(BitmapWriteTest, RefusingStreamIsAWriteErrorKeepingWhatWasTaken) {
  TBitmap bitmap;
  ReadTemplate(bitmap);
  // The limit of 100 falls inside the colour table, after the 54 header bytes, so the write breaks
  // off partway through the file.
  LimitedStream out(100);
  try {
    bitmap.WriteToStream(out);
    FAIL() << "no error";
  } catch (const imaging::EWriteError& e) {
    EXPECT_STREQ(e.what(), "Stream write error");
  }
  // Writing again in full shows that the failure did not harm the bitmap. What the stream took is
  // a plain prefix of that file.
  const Bytes whole = WrittenBitmap(bitmap);
  EXPECT_EQ(out.bytes, Bytes(whole.begin(), whole.begin() + 100));
}

TEST(BitmapWriteTest, SectionHeldByAForeignContextIsOutOfResources) {
  TBitmap bitmap;
  ReadTemplate(bitmap);
  const imaging::MemoryDC foreign(gdi::CreateCompatibleDC(gdi::HDC{}));
  std::optional<imaging::SelectedObject> held;
  // A bitmap can be selected into one device context at a time, so the writer cannot get at the
  // section while this one holds it.
  held.emplace(foreign.get(), bitmap.Image().handle);
  imaging::TMemoryStream out;
  try {
    bitmap.WriteToStream(out);
    FAIL() << "no error";
  } catch (const imaging::EOutOfResources& e) {
    EXPECT_EQ(e.Message(), gdi::ErrorMessageText(gdi::ERROR_BUSY));
  }
  // The error comes before the first byte, so the stream is not left with a partial file.
  EXPECT_EQ(out.Size(), 0);
  // With the section let go and idle contexts released, the same bitmap writes its full 2102
  // bytes.
  held.reset();
  imaging::ReleaseIdleBitmapContexts();
  EXPECT_EQ(WrittenBitmap(bitmap).size(), 2102u);
}

}  // namespace
}  // namespace imaging_test
