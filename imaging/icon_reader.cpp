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
#include "platform/formats/dib_header.h"
#include "platform/gdi/gdi.h"

namespace imaging {
namespace {

using formats::Cause;

constexpr std::size_t kEntrySize = formats::kFileEntrySize;
constexpr std::int32_t kMaxColors = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMaxDimension = formats::kMaxEntrySide;

std::int32_t ScreenColors() {
  const ScreenDC screen;
  if (!screen) throw EOutOfResources(text::kOutOfResources);
  const auto bits = static_cast<std::uint16_t>(gdi::GetDeviceCaps(screen.get(), gdi::PLANES) *
                                               gdi::GetDeviceCaps(screen.get(), gdi::BITSPIXEL));
  // One plane of 8 bits gives 256 colours. Deeper screens skip the shift, which at 32 bits would
  // overflow the result.
  return bits <= 8 ? std::int32_t{1} << bits : kMaxColors;
}

[[noreturn]] void Invalid(formats::Refusal why) { throw EInvalidGraphic(text::kIconInvalid, why); }
[[noreturn]] void Invalid() { Invalid(formats::LastRefusal()); }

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

// Only the information header of 40 bytes, up to 256 pixels a side: what icon files hold. Its
// compression and colour count are not looked at, as the platform's loader does not.
EntryLayout LayoutOf(std::span<const std::uint8_t> data) {
  if (data.size() < gdi::kInfoHeaderSize) Invalid({Cause::kCutShort, data.size(), gdi::kInfoHeaderSize});
  const std::uint32_t header_size = platform::LoadLE32(data, 0);
  if (header_size != gdi::kInfoHeaderSize) Invalid({Cause::kHeaderSize, header_size});
  const auto header = formats::LoadDibFields(data.first(gdi::kInfoHeaderSize));
  if (!header) Invalid();
  // The height counts colour and mask rows.
  const std::uint32_t rows = static_cast<std::uint32_t>(header->stored_height) >> 1;
  if (header->stored_width < 1 || header->stored_height < 2) Invalid({Cause::kNoPixels});
  if (header->stored_width > kMaxDimension || rows > static_cast<std::uint32_t>(kMaxDimension))
    Invalid({Cause::kTooLarge, std::max<std::uint64_t>(static_cast<std::uint64_t>(header->stored_width), rows)});
  const int bit_count = header->bit_count;
  if (!formats::IsDibBitCount(bit_count)) Invalid({Cause::kBitDepth, static_cast<std::uint64_t>(bit_count)});
  EntryLayout layout;
  layout.rows = static_cast<gdi::LONG>(rows);
  // A colour count below the full table means that many entries, as the platform's loader reads them.
  const int full = TableColorCount(bit_count);
  layout.table_entries = header->colors_used != 0 && header->colors_used < static_cast<std::uint32_t>(full)
                             ? static_cast<int>(header->colors_used)
                             : full;
  layout.color_bytes = ScanlineBytes(header->stored_width, bit_count, 32) * layout.rows;
  layout.mask_bytes = ScanlineBytes(header->stored_width, 1, 32) * layout.rows;
  layout.color_start = gdi::kInfoHeaderSize + 4 * std::int64_t{layout.table_entries};
  layout.length = layout.color_start + layout.color_bytes + layout.mask_bytes;
  return layout;
}

// A PNG entry as the bitmap entry it stands for: a 32-bit image with alpha and its mask, at `size`.
std::vector<std::uint8_t> BitmapEntryOfPng(std::span<const std::uint8_t> png, TSize size) {
  const auto picture = extract::DecodePng(png, size.width, size.height);
  if (!picture) Invalid(formats::LastRefusal().cause != Cause::kNone ? formats::LastRefusal() : formats::Refusal{Cause::kBadPng});
  gdi::BITMAPINFOHEADER header{};
  header.biSize = gdi::kInfoHeaderSize;
  header.biWidth = size.width;
  header.biHeight = 2 * size.height;
  header.biPlanes = 1;
  header.biBitCount = 32;
  std::vector<std::uint8_t> out;
  AppendInfoHeader(out, header);
  const auto width = static_cast<std::size_t>(size.width);
  const auto height = static_cast<std::size_t>(size.height);
  const std::size_t color_start = out.size();
  const std::size_t mask_row = static_cast<std::size_t>(ScanlineBytes(size.width, 1, 32));
  out.resize(color_start + 4 * width * height + mask_row * height);  // zeros: clear pixels, open mask
  // Rows bottom row first; a pixel with no alpha shows nothing, even where the mask is used.
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* from = picture->bgra.data() + 4 * width * (height - 1 - y);
    std::uint8_t* to = out.data() + color_start + 4 * width * y;
    for (std::size_t x = 0; x < width; ++x, from += 4, to += 4) {
      if (from[3] != 0) std::memcpy(to, from, 4);
    }
    const std::uint8_t* mask = picture->mask.data() + width * (height - 1 - y);
    std::uint8_t* bits = out.data() + color_start + 4 * width * height + mask_row * y;
    for (std::size_t x = 0; x < width; ++x) {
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
  if (layout.length > static_cast<std::int64_t>(data.size()))
    Invalid({Cause::kCutShort, data.size(), static_cast<std::uint64_t>(layout.length)});
  EntryParts parts;
  gdi::BITMAPINFOHEADER& header = parts.info.bmiHeader;
  header = LoadInfoHeader(data);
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

// Writers that leave a 32-bit entry's AND mask empty let alpha say what is transparent: where any
// alpha is used, a pixel whose alpha is under 128 is masked too. An entry without alpha keeps its
// AND mask alone.
void MaskWhereAlphaIsUnderHalf(std::span<std::uint8_t> data, const EntryLayout& layout) {
  if (LoadInfoHeader(data).biBitCount != 32) return;
  const auto width = static_cast<std::size_t>(layout.color_bytes / 4 / layout.rows);
  const auto rows = static_cast<std::size_t>(layout.rows);
  const std::span<std::uint8_t> colors = data.subspan(static_cast<std::size_t>(layout.color_start), 4 * width * rows);
  bool any_alpha = false;
  for (std::size_t p = 3; p < colors.size() && !any_alpha; p += 4) any_alpha = colors[p] != 0;
  if (!any_alpha) return;
  const auto mask_row = static_cast<std::size_t>(ScanlineBytes(static_cast<std::int64_t>(width), 1, 32));
  std::uint8_t* mask = data.data() + layout.color_start + layout.color_bytes;
  for (std::size_t y = 0; y < rows; ++y)
    for (std::size_t x = 0; x < width; ++x)
      if (colors[4 * (y * width + x) + 3] < 128) mask[y * mask_row + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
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

bool IsCloserSize(const formats::DirectoryEntry& current, const formats::DirectoryEntry& candidate, TSize target) {
  const int dx_candidate = candidate.Width() - target.width;
  const int dx_current = current.Width() - target.width;
  const int dy_candidate = candidate.Height() - target.height;
  const int dy_current = current.Height() - target.height;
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

std::size_t ClosestShownEntry(std::span<const formats::DirectoryEntry> entries, TSize target, std::int32_t screen_colors) {
  std::size_t best = 0;
  std::int32_t best_rank = ColorRank(entries[0].ColorWord());
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const std::int32_t rank = ColorRank(entries[i].ColorWord());
    if (rank <= screen_colors && rank >= best_rank && IsCloserSize(entries[best], entries[i], target)) {
      best = i;
      best_rank = rank;
    }
  }
  return best;
}

DecodedIcon DecodeIcon(TStream& stream, int count, int header_length, TSize requested) {
  if (count <= 0) Invalid({Cause::kNoImages});
  const std::int64_t file_start = stream.Position() - header_length;

  // Entries a short file leaves out stay zero. Zero entries are all alike, so one of them decides
  // as all of them would: the work follows the bytes the file has, not the count it claims.
  const std::int64_t available = std::max<std::int64_t>(0, stream.Size() - stream.Position());
  const auto present = static_cast<std::size_t>(
      std::min<std::int64_t>(count, (available + std::int64_t{kEntrySize} - 1) / std::int64_t{kEntrySize}));
  const std::size_t considered = std::min(static_cast<std::size_t>(count), present + 1);
  std::vector<std::uint8_t> directory(kEntrySize * considered);
  stream.Read(directory);
  std::vector<formats::DirectoryEntry> entries;
  entries.reserve(considered);
  for (std::size_t i = 0; i < considered; ++i) {
    entries.push_back(formats::LoadFileEntry(std::span<const std::uint8_t>(directory).subspan(i * kEntrySize, kEntrySize)));
  }

  const TSize target = requested.width != 0 || requested.height != 0
                           ? requested
                           : TSize{gdi::GetSystemMetrics(gdi::SM_CXICON), gdi::GetSystemMetrics(gdi::SM_CYICON)};
  const std::int32_t screen_colors = ScreenColors();

  const formats::DirectoryEntry& entry = entries[ClosestShownEntry(entries, target, screen_colors)];
  const TSize size{entry.Width(), entry.Height()};

  // Data the file cuts short reads as zeros; nothing outside the file is read.
  const std::int64_t file_size = stream.Size() - file_start;
  const std::int64_t data_available =
      std::clamp<std::int64_t>(file_size - std::int64_t{entry.offset}, 0, std::int64_t{entry.size});
  const auto read_at = [&](std::span<std::uint8_t> out) {
    const std::size_t length =
        static_cast<std::size_t>(std::min<std::int64_t>(data_available, static_cast<std::int64_t>(out.size())));
    if (length == 0) return;
    stream.SetPosition(file_start + entry.offset);
    stream.Read(out.first(length));
  };
  // An entry with no bytes in the file: nothing of it to read, not even zeros.
  if (data_available == 0) Invalid({Cause::kImageOutside, entry.offset, entry.size});
  std::array<std::uint8_t, gdi::kInfoHeaderSize> head{};
  read_at(head);

  std::vector<std::uint8_t> data;
  if (extract::IsPng(head)) {
    std::vector<std::uint8_t> png(static_cast<std::size_t>(data_available));
    read_at(png);
    data = BitmapEntryOfPng(png, size);
  } else {
    // The header says how much the entry needs, within the largest entry there is.
    const EntryLayout layout = LayoutOf(head);
    if (layout.length > std::int64_t{entry.size})
      Invalid({Cause::kCutShort, entry.size, static_cast<std::uint64_t>(layout.length)});
    data.resize(static_cast<std::size_t>(layout.length));
    read_at(data);
    MaskWhereAlphaIsUnderHalf(data, layout);
  }

  if (OwnedIcon icon = IconAtOwnSize(data, size)) return {std::move(icon), size};
  IconBitmaps bitmaps = SplitIconDib(data, size);
  gdi::BITMAP mask{};
  gdi::BITMAP color{};
  gdi::GetObjectA(bitmaps.mask.get(), mask);
  gdi::GetObjectA(bitmaps.color.get(), color);
  const auto mask_length = static_cast<std::size_t>(mask.bmWidthBytes) * mask.bmHeight * mask.bmPlanes;
  const auto color_length = static_cast<std::size_t>(color.bmWidthBytes) * color.bmHeight * color.bmPlanes;
  std::vector<std::uint8_t> bits(mask_length + color_length);
  const std::span<std::uint8_t> mask_bits = std::span(bits).first(mask_length);
  const std::span<std::uint8_t> color_bits = std::span(bits).subspan(mask_length);
  gdi::GetBitmapBits(bitmaps.mask.get(), mask_bits);
  gdi::GetBitmapBits(bitmaps.color.get(), color_bits);
  bitmaps = {};

  OwnedIcon icon(gdi::CreateIcon(gdi::HINSTANCE{}, size.width, size.height, static_cast<gdi::BYTE>(color.bmPlanes),
                                 static_cast<gdi::BYTE>(color.bmBitsPixel), mask_bits, color_bits));
  if (!icon) RaiseLastGraphicsError();
  return {std::move(icon), size};
}

}  // namespace imaging
