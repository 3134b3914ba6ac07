// Reading BMP files into a bitmap: every field is checked against the data before it is used,
// and the pixel bytes go straight into the new DIB section.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <span>

#include "imaging/bitmap.h"
#include "platform/byte_order.h"
#include "imaging/dib.h"
#include "imaging/exception.h"
#include "imaging/palette_table.h"
#include "platform/formats/bmp_file_header.h"
#include "platform/formats/dib_header.h"
#include "platform/formats/pixel_budget.h"
#include "platform/gdi/gdi.h"

namespace imaging {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
// The information header's fields and the three masks a longer header carries after them.
constexpr std::size_t kHeaderFieldsSize = 52;
constexpr std::int64_t kMaxDimension = 65535;
// The table and quads arrays are sized by this, so the check of biClrUsed against it is what keeps
// the colour loops inside them.
constexpr std::uint32_t kMaxColors = 256;

using formats::Cause;

[[noreturn]] void Invalid(formats::Refusal why) { throw EInvalidGraphic(text::kBitmapInvalid, why); }
[[noreturn]] void Invalid() { Invalid({Cause::kCutShort}); }
// A cut in the file header, the separate masks or the colour table is a read error; a cut in the
// DIB header itself goes through Invalid and makes the graphic invalid.
[[noreturn]] void ShortData() { throw EReadError(text::kStreamRead, {Cause::kCutShort}); }

// Exactly out.size() bytes, which must lie within the `left` bytes the data has; `fail` when the
// data or the stream ends first.
void ReadPart(TStream& stream, std::span<std::uint8_t> out, std::int64_t& left, void (*fail)()) {
  // The budget is tested before the stream is touched, so a part that would run past the given
  // size consumes nothing, and left never goes below 0.
  if (static_cast<std::int64_t>(out.size()) > left || stream.Read(out) != out.size()) fail();
  left -= static_cast<std::int64_t>(out.size());
}

// Passes over the part of a longer header that nothing here uses, without allocating for it.
void SkipPart(TStream& stream, std::int64_t count, std::int64_t& left, void (*fail)()) {
  std::array<std::uint8_t, 256> scratch{};
  while (count > 0) {
    const auto step = static_cast<std::size_t>(std::min<std::int64_t>(count, scratch.size()));
    ReadPart(stream, std::span(scratch).first(step), left, fail);
    count -= static_cast<std::int64_t>(step);
  }
}

std::array<gdi::DWORD, 3> LoadMasks(std::span<const std::uint8_t> bytes) {
  return {platform::LoadLE32(bytes, 0), platform::LoadLE32(bytes, 4), platform::LoadLE32(bytes, 8)};
}

}  // namespace

void TBitmap::ReadBitmapFile(TStream& stream, std::int64_t size) {
  UnbindCanvas();
  if (size == 0) {
    ReplaceImage({}, {}, gdi::DIBSECTION{}, false);
    return;
  }
  std::int64_t left = size;
  std::array<std::uint8_t, kFileHeaderSize> file_header{};
  ReadPart(stream, file_header, left, ShortData);
  // The sizes and the pixel offset are not looked at: the parts follow one another directly.
  if (!formats::ParseBmpFileHeader(file_header)) Invalid(formats::LastRefusal());
  ReadDibBody(stream, left);
}

// Everything is gathered in locals, and the old image is exchanged only by ReplaceImage near the
// end, so a throw before that leaves it in place.
void TBitmap::ReadDibBody(TStream& stream, std::int64_t size) {
  std::int64_t left = size;
  std::array<std::uint8_t, kHeaderFieldsSize> fields{};
  // The size field is read alone because it decides the layout of what follows.
  ReadPart(stream, std::span(fields).first(4), left, Invalid);
  const std::uint32_t header_size = platform::LoadLE32(fields, 0);
  const bool core = header_size == kCoreHeaderSize;

  gdi::BITMAPINFOHEADER header;
  std::array<gdi::DWORD, 3> masks{};
  if (core) {
    // Four 16-bit fields complete the 12 bytes. They are unsigned, so the height is never negative
    // here.
    ReadPart(stream, std::span(fields).subspan(4, 8), left, Invalid);
    header.biSize = gdi::kInfoHeaderSize;
    header.biWidth = platform::LoadLE16(fields, 4);
    header.biHeight = platform::LoadLE16(fields, 6);
    header.biPlanes = platform::LoadLE16(fields, 8);
    header.biBitCount = platform::LoadLE16(fields, 10);
  } else {
    if (header_size < gdi::kInfoHeaderSize) Invalid({Cause::kHeaderSize, header_size});
    // The 4 bytes of the size field are already taken from left: a header of 124 bytes needs 120
    // more.
    if (std::int64_t{header_size} - 4 > left) Invalid({Cause::kCutShort, static_cast<std::uint64_t>(left + 4), header_size});
    // A 40-byte header keeps 40 and skips nothing; one of 108 keeps 52, masks included, and skips
    // 56.
    const std::size_t kept = std::min<std::size_t>(header_size, kHeaderFieldsSize);
    ReadPart(stream, std::span(fields).subspan(4, kept - 4), left, Invalid);
    SkipPart(stream, std::int64_t{header_size} - static_cast<std::int64_t>(kept), left, Invalid);
    header = LoadInfoHeader(fields);
    header.biSize = header_size;
    if (header.biCompression == gdi::BI_BITFIELDS && kept == kHeaderFieldsSize) {
      masks = LoadMasks(std::span(fields).subspan(gdi::kInfoHeaderSize));
    }
  }

  // Widened before the sign is dropped, since the lowest 32-bit height has no positive counterpart
  // in 32 bits. The header keeps the sign, which tells the section its row order.
  const std::int64_t height = std::llabs(std::int64_t{header.biHeight});
  // Compressed data is refused; the program never reads it.
  if (header.biPlanes != 1) Invalid({Cause::kPlanes, header.biPlanes});
  if (header.biWidth <= 0 || height == 0) Invalid({Cause::kNoPixels});
  if (header.biWidth > kMaxDimension || height > kMaxDimension)
    Invalid({Cause::kTooLarge, static_cast<std::uint64_t>(std::max<std::int64_t>(header.biWidth, height))});
  if (!formats::WithinPixelBudget(static_cast<std::uint64_t>(header.biWidth), static_cast<std::uint64_t>(height)))
    Invalid(formats::LastRefusal());
  if (!formats::IsDibBitCount(header.biBitCount)) Invalid({Cause::kBitDepth, header.biBitCount});
  if (header.biCompression != gdi::BI_RGB && header.biCompression != gdi::BI_BITFIELDS)
    Invalid({Cause::kCompression, header.biCompression, header.biBitCount});
  if (header.biClrUsed > kMaxColors) Invalid({Cause::kColorTable, header.biClrUsed});

  // With a header of just 40 bytes the masks stand between it and the colour table, so they must
  // be taken here or the table would be read from the wrong place.
  if (!core && header_size == gdi::kInfoHeaderSize && (header.biBitCount == 16 || header.biBitCount == 32) &&
      header.biCompression == gdi::BI_BITFIELDS) {
    std::array<std::uint8_t, 12> raw{};
    ReadPart(stream, raw, left, ShortData);
    masks = LoadMasks(raw);
  }

  if (header.biClrUsed == 0) header.biClrUsed = static_cast<gdi::DWORD>(TableColorCount(header.biBitCount));
  const std::size_t colors = header.biClrUsed;
  std::array<std::uint8_t, 4 * kMaxColors> table{};
  // Read for deeper images too, because the pixels start right after it. 256 entries take 768
  // bytes with the short header and otherwise 1024, which fills the array.
  ReadPart(stream, std::span(table).first(colors * (core ? 3 : 4)), left, ShortData);
  if (core) TriplesToQuads(table, colors);

  std::int64_t image_size = header.biSizeImage;
  if (image_size == 0) {
    // Rows are padded to 32 bits: 10 pixels of 24 bits are 240 bits, so 32 bytes a row and 160 for
    // 5 rows.
    image_size = ScanlineBytes(header.biWidth, header.biBitCount, 32) * height;
    header.biSizeImage =
        static_cast<gdi::DWORD>(std::min<std::int64_t>(image_size, std::numeric_limits<gdi::DWORD>::max()));
  }

  gdi::BITMAPINFO info;
  info.bmiHeader = header;
  std::array<gdi::RGBQUAD, kMaxColors> quads{};
  for (std::size_t i = 0; i < colors; ++i) {
    quads[i] = {table[4 * i], table[4 * i + 1], table[4 * i + 2], table[4 * i + 3]};
  }
  if (header.biCompression == gdi::BI_BITFIELDS) {
    for (std::size_t i = 0; i < masks.size(); ++i) {
      const gdi::DWORD m = masks[i];
      // The mask's bytes go in lowest first, so 0x0000F800 becomes 0x00, 0xF8, 0x00, 0x00.
      info.bmiColors[i] = {static_cast<gdi::BYTE>(m), static_cast<gdi::BYTE>(m >> 8),
                           static_cast<gdi::BYTE>(m >> 16), static_cast<gdi::BYTE>(m >> 24)};
    }
  } else if (header.biBitCount <= 8) {
    std::copy_n(quads.begin(), colors, info.bmiColors.begin());
  }

  OwnedBitmap section;
  gdi::BYTE* bits = nullptr;
  {
    const ScreenDC screen;
    if (!screen) RaiseLastGraphicsError();
    // Cleared so that a code found after a failure belongs to this call; with none set, the data
    // is reported as invalid instead.
    gdi::SetLastError(gdi::ERROR_SUCCESS);
    section.reset(gdi::CreateDIBSection(screen.get(), info, gdi::DIB_RGB_COLORS, &bits));
    if (!section || bits == nullptr) {
      const std::uint32_t code = gdi::GetLastError();
      if (code != gdi::ERROR_SUCCESS) throw Win32Error(code);
      Invalid();
    }
  }
  gdi::DIBSECTION dib{};
  gdi::GetObjectA(section.get(), dib);
  // Whatever the header claims, no more than the section holds; pixels the data leaves out stay 0.
  const std::int64_t pixel_bytes = std::min({image_size, left, std::int64_t{dib.dsBmih.biSizeImage}});
  stream.ReadBuffer(std::span(bits, static_cast<std::size_t>(pixel_bytes)));

  OwnedPalette palette;
  // Up to 8 bits the colours are already in the section's own table; a deeper image has no such
  // table, so its colours survive only as a palette.
  if (header.biBitCount > 8 && colors > 0) palette = PaletteFromColorTable(std::span(quads).first(colors));

  dib.dsBmih.biXPelsPerMeter = header.biXPelsPerMeter;
  dib.dsBmih.biYPelsPerMeter = header.biYPelsPerMeter;
  // WriteBitmapFile trims its table to this count, so an 8-bit file with 16 colours is written
  // with 16, not 256.
  dib.dsBmih.biClrUsed = header.biClrUsed;
  dib.dsBmih.biClrImportant = header.biClrImportant;
  ReplaceImage(std::move(section), std::move(palette), dib, core);
  // Palette() must be asked after the exchange to answer for the new image, and the flag is set
  // before the change is announced.
  SetPaletteModified(static_cast<bool>(Palette()));
  NotifyChanged(*this);
}

}  // namespace imaging
