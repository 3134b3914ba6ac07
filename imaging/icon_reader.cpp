#include "imaging/icon_reader.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

#include "platform/byte_order.h"
#include "imaging/dib.h"
#include "imaging/exception.h"
#include "platform/gdi/gdi.h"

namespace imaging {
namespace {

constexpr std::size_t kEntrySize = 16;
constexpr std::int32_t kMaxColors = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMaxDimension = 256;

IconDirEntry LoadEntry(std::span<const std::uint8_t> bytes) {
  IconDirEntry entry;
  entry.width = bytes[0];
  entry.height = bytes[1];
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
  return bits <= 8 ? std::int32_t{1} << bits : kMaxColors;
}

bool IsSupportedBitCount(int bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

[[noreturn]] void Invalid() { throw EInvalidGraphic(text::kIconInvalid); }

}  // namespace

std::int32_t ColorRank(std::uint16_t color_word) { return color_word == 0 ? kMaxColors : color_word; }

bool IsCloserSize(const IconDirEntry& current, const IconDirEntry& candidate, TSize target) {
  const int dx_candidate = candidate.width - target.width;
  const int dx_current = current.width - target.width;
  const int dy_candidate = candidate.height - target.height;
  const int dy_current = current.height - target.height;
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
    result.reset(gdi::CreateCompatibleBitmap(screen.get(), size.width, size.height));
    if (!result) RaiseLastGraphicsError();
  }
  if (result) {
    const SelectedObject source_selected(source_dc.get(), bitmap);
    const SelectedObject result_selected(result_dc.get(), result.get());
    gdi::StretchBlt(result_dc.get(), 0, 0, size.width, size.height, source_dc.get(), 0, 0, source.bmWidth,
                    source.bmHeight, gdi::SRCCOPY);
  }
  return result;
}

IconBitmaps SplitIconDib(std::span<const std::uint8_t> data, TSize target) {
  if (data.size() < gdi::kInfoHeaderSize) Invalid();
  gdi::BITMAPINFO info{};
  gdi::BITMAPINFOHEADER& header = info.bmiHeader;
  header = LoadInfoHeader(data);
  // The height counts colour and mask rows.
  const std::uint32_t rows = static_cast<std::uint32_t>(header.biHeight) >> 1;
  if (header.biSize != gdi::kInfoHeaderSize || header.biWidth < 1 || header.biWidth > kMaxDimension || rows < 1 ||
      rows > static_cast<std::uint32_t>(kMaxDimension) || !IsSupportedBitCount(header.biBitCount)) {
    Invalid();
  }
  header.biHeight = static_cast<gdi::LONG>(rows);
  const int table_entries = TableColorCount(header.biBitCount);
  const std::int64_t color_bytes = ScanlineBytes(header.biWidth, header.biBitCount, 32) * header.biHeight;
  const std::int64_t mask_bytes = ScanlineBytes(header.biWidth, 1, 32) * header.biHeight;
  const std::int64_t color_start = gdi::kInfoHeaderSize + 4 * std::int64_t{table_entries};
  if (color_start + color_bytes + mask_bytes > static_cast<std::int64_t>(data.size())) Invalid();

  header.biSizeImage = static_cast<gdi::DWORD>(color_bytes);
  for (int i = 0; i < table_entries; ++i) {
    const std::size_t at = gdi::kInfoHeaderSize + 4 * static_cast<std::size_t>(i);
    info.bmiColors[i] = {data[at], data[at + 1], data[at + 2], data[at + 3]};
  }
  const auto color_rows = data.subspan(static_cast<std::size_t>(color_start), static_cast<std::size_t>(color_bytes));
  const auto mask_rows =
      data.subspan(static_cast<std::size_t>(color_start + color_bytes), static_cast<std::size_t>(mask_bytes));

  const ScreenDC screen;
  if (!screen) throw EOutOfResources(text::kOutOfResources);
  IconBitmaps result;
  {
    const OwnedBitmap color(
        gdi::CreateDIBitmap(screen.get(), header, gdi::CBM_INIT, color_rows, info, gdi::DIB_RGB_COLORS));
    if (!color) RaiseLastGraphicsError();
    result.color = CopyToSize(color.get(), target, false);
  }

  header.biBitCount = 1;
  header.biSizeImage = static_cast<gdi::DWORD>(mask_bytes);
  header.biClrUsed = 2;
  header.biClrImportant = 2;
  info.bmiColors[0] = {0, 0, 0, 0};
  info.bmiColors[1] = {255, 255, 255, 0};
  const OwnedBitmap mask(
      gdi::CreateDIBitmap(screen.get(), header, gdi::CBM_INIT, mask_rows, info, gdi::DIB_RGB_COLORS));
  if (!mask) RaiseLastGraphicsError();
  result.mask = CopyToSize(mask.get(), target, true);
  return result;
}

DecodedIcon DecodeIcon(TStream& stream, int count, int header_length, TSize requested) {
  if (count <= 0) Invalid();
  const std::int64_t file_start = stream.Position() - header_length;

  // Entries a short file leaves out stay zero. Zero entries are all alike, so one of them decides
  // as all of them would: the work follows the bytes the file has, not the count it claims.
  const std::int64_t available = std::max<std::int64_t>(0, stream.Size() - stream.Position());
  const auto present = static_cast<std::size_t>(
      std::min<std::int64_t>(count, (available + std::int64_t{kEntrySize} - 1) / std::int64_t{kEntrySize}));
  const std::size_t considered = std::min(static_cast<std::size_t>(count), present + 1);
  std::vector<std::uint8_t> directory(kEntrySize * considered);
  stream.Read(directory);
  std::vector<IconDirEntry> entries;
  entries.reserve(considered);
  for (std::size_t i = 0; i < considered; ++i) {
    entries.push_back(LoadEntry(std::span<const std::uint8_t>(directory).subspan(i * kEntrySize, kEntrySize)));
  }

  const TSize target = requested.width != 0 || requested.height != 0
                           ? requested
                           : TSize{gdi::GetSystemMetrics(gdi::SM_CXICON), gdi::GetSystemMetrics(gdi::SM_CYICON)};
  const std::int32_t screen_colors = ScreenColors();

  std::size_t best = 0;
  std::int32_t best_rank = ColorRank(entries[0].color_word);
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const std::int32_t rank = ColorRank(entries[i].color_word);
    if (rank <= screen_colors && rank >= best_rank && IsCloserSize(entries[best], entries[i], target)) {
      best = i;
      best_rank = rank;
    }
  }
  const IconDirEntry& entry = entries[best];
  const TSize size{entry.width, entry.height};
  if (size.width == 0 || size.height == 0) Invalid();

  const std::int64_t file_size = stream.Size() - file_start;
  if (entry.data_size < gdi::kInfoHeaderSize ||
      std::int64_t{entry.data_offset} + std::int64_t{entry.data_size} > file_size) {
    Invalid();
  }
  std::vector<std::uint8_t> data(entry.data_size);
  stream.SetPosition(file_start + entry.data_offset);
  stream.Read(data);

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
