/*
 * Turns one entry of an .ico directory into a platform icon handle. DecodeIcon loads the
 * directory, picks an entry by colour rank and size, and reads that entry's data. A PNG entry is
 * first rewritten as a 32-bit bitmap entry, so both kinds then follow one path: LayoutOf checks
 * the header and works out where the parts lie, PartsOf cuts them out and IconAtOwnSize builds the
 * icon. When the bitmap's size differs from the directory's, SplitIconDib and CopyToSize stretch
 * the colours and the mask, and the icon is made from their bits.
 */
#include "imaging/icon_reader.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/byte_order.h"
#include "imaging/dib.h"
#include "imaging/exception.h"
#include "platform/extract/picture.h"
#include "platform/gdi/gdi.h"

namespace imaging {
namespace {

constexpr std::size_t kEntrySize = 16;
// Means "no limit" both as the rank of a colour word of 0 and as the count of a screen deeper than
// 8 bits, so an entry of that rank can replace the first one only on such a screen.
constexpr std::int32_t kMaxColors = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMaxDimension = 256;

// Needs at least kEntrySize bytes; the numbers are little-endian whatever the machine.
IconDirEntry LoadEntry(std::span<const std::uint8_t> bytes) {
  IconDirEntry entry;
  entry.width = bytes[0];
  entry.height = bytes[1];
  // The colour count is the low byte: bytes 16 and 0 give 16, while a nonzero reserved byte would
  // raise the entry's rank.
  entry.color_word = platform::LoadLE16(bytes, 2);
  entry.planes = platform::LoadLE16(bytes, 4);
  entry.bit_count = platform::LoadLE16(bytes, 6);
  entry.data_size = platform::LoadLE32(bytes, 8);
  entry.data_offset = platform::LoadLE32(bytes, 12);
  return entry;
}

std::int32_t ScreenColors() {
  const ScreenDC screen;
  if (!screen) throw EOutOfResources(text::kOutOfResources);
  const auto bits = static_cast<std::uint16_t>(gdi::GetDeviceCaps(screen.get(), gdi::PLANES) *
                                               gdi::GetDeviceCaps(screen.get(), gdi::BITSPIXEL));
  // One plane of 8 bits gives 256 colours. Deeper screens skip the shift, which at 32 bits would
  // overflow the result.
  return bits <= 8 ? std::int32_t{1} << bits : kMaxColors;
}

bool IsSupportedBitCount(int bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

[[noreturn]] void Invalid() { throw EInvalidGraphic(text::kIconInvalid); }

// Where the parts of a bitmap entry lie, from its header.
struct EntryLayout {
  // Half the header's height: the number of colour rows and, equally, of mask rows.
  gdi::LONG rows = 0;
  int table_entries = 0;
  // Counted from the entry's first byte; the mask rows follow the colour rows directly.
  std::int64_t color_start = 0;
  std::int64_t color_bytes = 0;
  std::int64_t mask_bytes = 0;
  std::int64_t length = 0;  // header, table, colour and mask rows
};

// Needs only the header, so it also works on an entry's first bytes. It does not compare the
// length with the data: callers must. A 32x32 entry of 4 bits has height 64, so 32 rows, a table
// of 64 bytes, colours from 104, 512 colour bytes, 128 mask bytes and a length of 744.
EntryLayout LayoutOf(std::span<const std::uint8_t> data) {
  if (data.size() < gdi::kInfoHeaderSize) Invalid();
  const gdi::BITMAPINFOHEADER header = LoadInfoHeader(data);
  // The height counts colour and mask rows.
  const std::uint32_t rows = static_cast<std::uint32_t>(header.biHeight) >> 1;
  // A negative height has become a huge unsigned one and is refused: -64 gives 0x7FFFFFE0 rows.
  // These bounds also keep the sizes computed below small, at most 270376 bytes for 256x256 at 32
  // bits.
  if (header.biSize != gdi::kInfoHeaderSize || header.biWidth < 1 || header.biWidth > kMaxDimension || rows < 1 ||
      rows > static_cast<std::uint32_t>(kMaxDimension) || !IsSupportedBitCount(header.biBitCount)) {
    Invalid();
  }
  EntryLayout layout;
  layout.rows = static_cast<gdi::LONG>(rows);
  // A colour count below the full table means that many entries, as the platform's loader reads them.
  const int full = TableColorCount(header.biBitCount);
  layout.table_entries = header.biClrUsed != 0 && header.biClrUsed < static_cast<gdi::DWORD>(full)
                             ? static_cast<int>(header.biClrUsed)
                             : full;
  // Rows are padded to 32 bits, so a mask row 17 pixels wide takes 4 bytes, not 3.
  layout.color_bytes = ScanlineBytes(header.biWidth, header.biBitCount, 32) * layout.rows;
  layout.mask_bytes = ScanlineBytes(header.biWidth, 1, 32) * layout.rows;
  layout.color_start = gdi::kInfoHeaderSize + 4 * std::int64_t{layout.table_entries};
  layout.length = layout.color_start + layout.color_bytes + layout.mask_bytes;
  return layout;
}

// A PNG entry as the bitmap entry it stands for: a 32-bit image with alpha and its mask, at `size`.
std::vector<std::uint8_t> BitmapEntryOfPng(std::span<const std::uint8_t> png, TSize size) {
  const auto picture = extract::DecodePng(png, size.width, size.height);
  if (!picture) Invalid();
  gdi::BITMAPINFOHEADER header{};
  header.biSize = gdi::kInfoHeaderSize;
  header.biWidth = size.width;
  // Doubled because LayoutOf halves it again to get the rows.
  header.biHeight = 2 * size.height;
  header.biPlanes = 1;
  header.biBitCount = 32;
  std::vector<std::uint8_t> out;
  AppendInfoHeader(out, header);
  const auto width = static_cast<std::size_t>(size.width);
  const auto height = static_cast<std::size_t>(size.height);
  // A 32-bit entry has no colour table, so its pixels start right after the header.
  const std::size_t color_start = out.size();
  const std::size_t mask_row = static_cast<std::size_t>(ScanlineBytes(size.width, 1, 32));
  out.resize(color_start + 4 * width * height + mask_row * height);  // zeros: clear pixels, open mask
  // Rows bottom row first; a pixel with no alpha shows nothing, even where the mask is used.
  for (std::size_t y = 0; y < height; ++y) {
    // The decoded picture has its top row first: with 32 rows, output row 0 is taken from picture
    // row 31.
    const std::uint8_t* from = picture->bgra.data() + 4 * width * (height - 1 - y);
    std::uint8_t* to = out.data() + color_start + 4 * width * y;
    for (std::size_t x = 0; x < width; ++x, from += 4, to += 4) {
      if (from[3] != 0) std::memcpy(to, from, 4);
    }
    const std::uint8_t* mask = picture->mask.data() + width * (height - 1 - y);
    std::uint8_t* bits = out.data() + color_start + 4 * width * height + mask_row * y;
    for (std::size_t x = 0; x < width; ++x) {
      // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
      if (mask[x]) bits[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  return out;
}

// The colour rows' description, table and rows, and the mask rows, of a bitmap entry.
struct EntryParts {
  gdi::BITMAPINFO info{};
  // Both spans point into the entry's data, which must outlive this struct.
  std::span<const std::uint8_t> color_rows;
  std::span<const std::uint8_t> mask_rows;
};

EntryParts PartsOf(std::span<const std::uint8_t> data, const EntryLayout& layout) {
  // Every offset used below lies within layout.length, so this one check keeps the table reads and
  // both spans inside the data.
  if (layout.length > static_cast<std::int64_t>(data.size())) Invalid();
  EntryParts parts;
  gdi::BITMAPINFOHEADER& header = parts.info.bmiHeader;
  header = LoadInfoHeader(data);
  // From here the height counts colour rows alone, as the platform expects of a plain bitmap.
  header.biHeight = layout.rows;
  header.biSizeImage = static_cast<gdi::DWORD>(layout.color_bytes);
  for (int i = 0; i < layout.table_entries; ++i) {
    const std::size_t at = gdi::kInfoHeaderSize + 4 * static_cast<std::size_t>(i);
    parts.info.bmiColors[i] = {data[at], data[at + 1], data[at + 2], data[at + 3]};
  }
  parts.color_rows =
      data.subspan(static_cast<std::size_t>(layout.color_start), static_cast<std::size_t>(layout.color_bytes));
  parts.mask_rows = data.subspan(static_cast<std::size_t>(layout.color_start + layout.color_bytes),
                                 static_cast<std::size_t>(layout.mask_bytes));
  return parts;
}

// An entry at its own size becomes the icon's bits at once: the bits that making its bitmaps and
// then an icon of their bits gives. None for an entry of another size.
OwnedIcon IconAtOwnSize(std::span<const std::uint8_t> data, TSize size) {
  const EntryParts parts = PartsOf(data, LayoutOf(data));
  // An empty result is no failure: it sends DecodeIcon on to stretching. Real failures below throw
  // instead.
  if (parts.info.bmiHeader.biWidth != size.width || parts.info.bmiHeader.biHeight != size.height) return {};
  const ScreenDC screen;
  if (!screen) throw EOutOfResources(text::kOutOfResources);
  OwnedIcon icon(gdi::CreateIconFromDIB(parts.info, parts.color_rows, parts.mask_rows));
  if (!icon) RaiseLastGraphicsError();
  return icon;
}

}  // namespace

std::int32_t ColorRank(std::uint16_t color_word) { return color_word == 0 ? kMaxColors : color_word; }

int EntrySide(std::uint8_t stored) { return stored == 0 ? kMaxDimension : stored; }

// Both axes must agree. A candidate above the target is taken only over a current entry at least
// as far above it: for a target of 32, 48 gives way to 40 or to 16, but 16 does not give way to
// 40. Equal sizes count as closer, so a later entry can replace its equal.
bool IsCloserSize(const IconDirEntry& current, const IconDirEntry& candidate, TSize target) {
  const int dx_candidate = EntrySide(candidate.width) - target.width;
  const int dx_current = EntrySide(current.width) - target.width;
  const int dy_candidate = EntrySide(candidate.height) - target.height;
  const int dy_current = EntrySide(current.height) - target.height;
  return std::abs(dx_candidate) <= std::abs(dx_current) && (dx_candidate <= 0 || dx_candidate <= dx_current) &&
         std::abs(dy_candidate) <= std::abs(dy_current) && (dy_candidate <= 0 || dy_candidate <= dy_current);
}

OwnedBitmap CopyToSize(gdi::HBITMAP bitmap, TSize size, bool monochrome) {
  const MemoryDC source_dc(gdi::CreateCompatibleDC(gdi::HDC{}));
  const MemoryDC result_dc(gdi::CreateCompatibleDC(gdi::HDC{}));
  if (!source_dc || !result_dc) RaiseLastGraphicsError();
  gdi::BITMAP source{};
  gdi::GetObjectA(bitmap, source);

  OwnedBitmap result;
  if (monochrome) {
    result.reset(gdi::CreateBitmap(size.width, size.height, 1, 1));
  } else {
    const ScreenDC screen;
    if (!screen) RaiseLastGraphicsError();
    // Made for the screen's DC, because a new memory DC holds a one-bit bitmap and would give a
    // monochrome copy.
    result.reset(gdi::CreateCompatibleBitmap(screen.get(), size.width, size.height));
    if (!result) RaiseLastGraphicsError();
  }
  // Only a monochrome bitmap can be missing here, as the colour branch has already thrown.
  if (result) {
    const SelectedObject source_selected(source_dc.get(), bitmap);
    const SelectedObject result_selected(result_dc.get(), result.get());
    gdi::StretchBlt(result_dc.get(), 0, 0, size.width, size.height, source_dc.get(), 0, 0, source.bmWidth,
                    source.bmHeight, gdi::SRCCOPY);
  }
  return result;
}

IconBitmaps SplitIconDib(std::span<const std::uint8_t> data, TSize target) {
  const EntryLayout layout = LayoutOf(data);
  EntryParts parts = PartsOf(data, layout);
  gdi::BITMAPINFO& info = parts.info;
  gdi::BITMAPINFOHEADER& header = info.bmiHeader;
  const std::int64_t mask_bytes = layout.mask_bytes;
  const auto color_rows = parts.color_rows;
  const auto mask_rows = parts.mask_rows;

  const ScreenDC screen;
  if (!screen) throw EOutOfResources(text::kOutOfResources);
  IconBitmaps result;
  {
    // This must come before the header is rewritten for the mask below, since it still describes
    // the colour rows.
    OwnedBitmap color(
        gdi::CreateDIBitmap(screen.get(), header, gdi::CBM_INIT, color_rows, info, gdi::DIB_RGB_COLORS));
    if (!color) RaiseLastGraphicsError();
    // Made on the screen already: at the entry's own size it is the copy.
    result.color = header.biWidth == target.width && header.biHeight == target.height
                       ? std::move(color)
                       : CopyToSize(color.get(), target, false);
  }

  // The same header and table now serve the mask: its width and height stay, while depth, size and
  // colours change to those of one-bit rows.
  header.biBitCount = 1;
  header.biSizeImage = static_cast<gdi::DWORD>(mask_bytes);
  header.biClrUsed = 2;
  header.biClrImportant = 2;
  // Bit 0 becomes black and bit 1 white.
  info.bmiColors[0] = {0, 0, 0, 0};
  info.bmiColors[1] = {255, 255, 255, 0};
  if (header.biWidth == target.width && header.biHeight == target.height) {
    // A memory DC makes bitmaps of one bit a pixel: the mask at its own size, at once.
    const MemoryDC mono(gdi::CreateCompatibleDC(gdi::HDC{}));
    if (!mono) RaiseLastGraphicsError();
    result.mask.reset(gdi::CreateDIBitmap(mono.get(), header, gdi::CBM_INIT, mask_rows, info, gdi::DIB_RGB_COLORS));
    if (!result.mask) RaiseLastGraphicsError();
    return result;
  }
  const OwnedBitmap mask(
      gdi::CreateDIBitmap(screen.get(), header, gdi::CBM_INIT, mask_rows, info, gdi::DIB_RGB_COLORS));
  if (!mask) RaiseLastGraphicsError();
  result.mask = CopyToSize(mask.get(), target, true);
  return result;
}

DecodedIcon DecodeIcon(TStream& stream, int count, int header_length, TSize requested) {
  if (count <= 0) Invalid();
  // Offsets in the directory count from here, not from the start of the stream: at position 106
  // after a 6-byte header the file starts at 100, and an offset of 22 means 122.
  const std::int64_t file_start = stream.Position() - header_length;

  // Entries a short file leaves out stay zero. Zero entries are all alike, so one of them decides
  // as all of them would: the work follows the bytes the file has, not the count it claims.
  const std::int64_t available = std::max<std::int64_t>(0, stream.Size() - stream.Position());
  const auto present = static_cast<std::size_t>(
      std::min<std::int64_t>(count, (available + std::int64_t{kEntrySize} - 1) / std::int64_t{kEntrySize}));
  // With 1000 entries claimed and 40 bytes left, three are present, the third in part, and one
  // zero entry is added: 64 bytes are allocated instead of 16000.
  const std::size_t considered = std::min(static_cast<std::size_t>(count), present + 1);
  std::vector<std::uint8_t> directory(kEntrySize * considered);
  stream.Read(directory);
  std::vector<IconDirEntry> entries;
  entries.reserve(considered);
  for (std::size_t i = 0; i < considered; ++i) {
    entries.push_back(LoadEntry(std::span<const std::uint8_t>(directory).subspan(i * kEntrySize, kEntrySize)));
  }

  // One nonzero side is enough for the request to be used as it stands; the other side then stays
  // 0 as a target.
  const TSize target = requested.width != 0 || requested.height != 0
                           ? requested
                           : TSize{gdi::GetSystemMetrics(gdi::SM_CXICON), gdi::GetSystemMetrics(gdi::SM_CYICON)};
  const std::int32_t screen_colors = ScreenColors();

  // The first entry is the starting choice without any test against the screen, so there is always
  // a result.
  std::size_t best = 0;
  std::int32_t best_rank = ColorRank(entries[0].color_word);
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const std::int32_t rank = ColorRank(entries[i].color_word);
    // Colour comes before size: a closer entry of lower rank is passed over. Between a 16-colour
    // entry and a later one of the same size with colour word 0, a 32-bit screen takes the later
    // one and a 256-colour screen keeps the first.
    if (rank <= screen_colors && rank >= best_rank && IsCloserSize(entries[best], entries[i], target)) {
      best = i;
      best_rank = rank;
    }
  }
  const IconDirEntry& entry = entries[best];
  // The directory's size, not the bitmap header's, decides how large the icon becomes.
  const TSize size{EntrySide(entry.width), EntrySide(entry.height)};

  // Data the file cuts short reads as zeros; nothing outside the file is read.
  const std::int64_t file_size = stream.Size() - file_start;
  // In a file of 1000 bytes, an entry at 900 that claims 744 has 100 available; one at 2000 has
  // none.
  const std::int64_t data_available =
      std::clamp<std::int64_t>(file_size - std::int64_t{entry.data_offset}, 0, std::int64_t{entry.data_size});
  // Each call starts again at the entry's first byte and leaves what it cannot fill untouched, so
  // callers pass zeroed buffers.
  const auto read_at = [&](std::span<std::uint8_t> out) {
    const std::size_t length =
        static_cast<std::size_t>(std::min<std::int64_t>(data_available, static_cast<std::int64_t>(out.size())));
    // Returns before seeking, so an offset beyond the file is never used as a position.
    if (length == 0) return;
    stream.SetPosition(file_start + entry.data_offset);
    stream.Read(out.first(length));
  };
  std::array<std::uint8_t, gdi::kInfoHeaderSize> head{};
  read_at(head);

  std::vector<std::uint8_t> data;
  if (extract::IsPng(head)) {
    // Takes only the bytes the file has, with no zeros added after them.
    std::vector<std::uint8_t> png(static_cast<std::size_t>(data_available));
    read_at(png);
    data = BitmapEntryOfPng(png, size);
  } else {
    // The header says how much the entry needs, within the largest entry there is.
    const EntryLayout layout = LayoutOf(head);
    // Compared with the size the directory declares, not with what the file holds: an entry
    // needing 744 bytes but declaring 700 is refused, while one cut short by the file goes on with
    // zeros.
    if (layout.length > std::int64_t{entry.data_size}) Invalid();
    data.resize(static_cast<std::size_t>(layout.length));
    read_at(data);
  }

  // A PNG entry ends here, as its bitmap was made at this size. Only a bitmap whose header
  // disagrees with the directory goes on, such as 48x48 listed as 32x32.
  if (OwnedIcon icon = IconAtOwnSize(data, size)) return {std::move(icon), size};
  IconBitmaps bitmaps = SplitIconDib(data, size);
  gdi::BITMAP mask{};
  gdi::BITMAP color{};
  gdi::GetObjectA(bitmaps.mask.get(), mask);
  gdi::GetObjectA(bitmaps.color.get(), color);
  // Lengths come from the new bitmaps, whose depth and row padding can differ from the file's
  // rows.
  const auto mask_length = static_cast<std::size_t>(mask.bmWidthBytes) * mask.bmHeight * mask.bmPlanes;
  const auto color_length = static_cast<std::size_t>(color.bmWidthBytes) * color.bmHeight * color.bmPlanes;
  std::vector<std::uint8_t> bits(mask_length + color_length);
  const std::span<std::uint8_t> mask_bits = std::span(bits).first(mask_length);
  const std::span<std::uint8_t> color_bits = std::span(bits).subspan(mask_length);
  gdi::GetBitmapBits(bitmaps.mask.get(), mask_bits);
  gdi::GetBitmapBits(bitmaps.color.get(), color_bits);
  // Releases both bitmaps early; their bits are copied, and their descriptions in mask and color
  // are still used below.
  bitmaps = {};

  OwnedIcon icon(gdi::CreateIcon(gdi::HINSTANCE{}, size.width, size.height, static_cast<gdi::BYTE>(color.bmPlanes),
                                 static_cast<gdi::BYTE>(color.bmBitsPixel), mask_bits, color_bits));
  if (!icon) RaiseLastGraphicsError();
  return {std::move(icon), size};
}

}  // namespace imaging
