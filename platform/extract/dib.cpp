// DIBs: the images of icon resources (colour rows over an AND mask) and the pictures of .bmp files.
#include <algorithm>
#include <array>
#include <bit>
#include <limits>

#include "platform/extract/image.h"
#include "platform/gdi/widen.h"

namespace extract::detail {
namespace {

constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kBitfields = 3;
constexpr std::size_t kPngSignatureSize = 8;
constexpr std::uint8_t kPngSignature[kPngSignatureSize] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A colour mask of a 16- or 32-bit DIB, turned into an 8-bit channel.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
};

Channel MakeChannel(std::uint32_t mask) {
  if (mask == 0) return {};
  const int shift = std::countr_zero(mask);
  return {mask, shift, int(std::bit_width(mask >> shift))};
}

std::uint8_t Take(const Channel& c, std::uint32_t pixel) {
  if (c.mask == 0) return 0;
  return gdi::WidenChannel((pixel & c.mask) >> c.shift, c.bits);
}

struct DibFormat {
  int width = 0;
  int height = 0;  // of the colour image, always positive
  bool top_down = false;
  int bpp = 0;
  std::array<Channel, 4> channels{};  // red, green, blue, alpha of 16- and 32-bit pixels
  std::vector<std::uint32_t> table;  // 0x00RRGGBB
  std::size_t pixels_at = 0;  // where the rows start, after header, masks and table
};

constexpr std::uint64_t Stride(int width, int bpp) { return (std::uint64_t(width) * bpp + 31) / 32 * 4; }

bool KnownHeaderSize(std::uint32_t size) {
  return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// The header at the start of `bytes` with the masks and table that follow it. An icon image keeps
// its mask below the colour rows, so its height counts both.
std::optional<DibFormat> ParseDibHeader(ByteSpan bytes, bool icon) {
  if (bytes.size() < 40) return std::nullopt;
  const std::uint32_t header_size = LoadLE32(bytes, 0);
  if (!KnownHeaderSize(header_size) || header_size > bytes.size()) return std::nullopt;
  const std::int32_t width = LoadLEI32(bytes, 4);
  const std::int32_t stored_height = LoadLEI32(bytes, 8);
  const std::uint16_t planes = LoadLE16(bytes, 12);
  const std::uint16_t bpp = LoadLE16(bytes, 14);
  const std::uint32_t compression = LoadLE32(bytes, 16);
  const std::uint32_t colors_used = LoadLE32(bytes, 32);

  DibFormat f;
  if (icon) {
    // The planes field is not checked: icon writers have long left it zero.
    if (stored_height <= 0 || stored_height % 2 != 0) return std::nullopt;
    f.height = stored_height / 2;
  } else {
    if (planes != 1 || stored_height == 0 || stored_height == std::numeric_limits<std::int32_t>::min())
      return std::nullopt;
    f.height = stored_height < 0 ? -stored_height : stored_height;
    f.top_down = stored_height < 0;
  }
  if (width <= 0 || width > kMaxImageSide || f.height > kMaxImageSide) return std::nullopt;
  f.width = width;
  f.bpp = bpp;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return std::nullopt;
  const bool bitfields = compression == kBitfields;
  if (compression != kRgb && !(bitfields && (bpp == 16 || bpp == 32))) return std::nullopt;
  if (colors_used > 256) return std::nullopt;

  std::size_t table_at = header_size;
  if (bitfields) {
    if (header_size == 40) table_at += 12;
    if (bytes.size() < table_at) return std::nullopt;
    const std::uint32_t r = LoadLE32(bytes, 40), g = LoadLE32(bytes, 44), b = LoadLE32(bytes, 48);
    // Without an alpha mask of its own, a 32-bit pixel keeps alpha in the byte the colours leave free.
    std::uint32_t a = header_size >= 56 ? LoadLE32(bytes, 52) : 0;
    if (header_size < 56 && bpp == 32 && ((r | g | b) & 0xFF000000u) == 0) a = 0xFF000000u;
    f.channels = {MakeChannel(r), MakeChannel(g), MakeChannel(b), MakeChannel(a)};
  } else if (bpp == 16) {
    f.channels = {MakeChannel(0x7C00), MakeChannel(0x03E0), MakeChannel(0x001F), Channel{}};
  } else if (bpp == 32) {
    f.channels = {MakeChannel(0xFF0000), MakeChannel(0xFF00), MakeChannel(0xFF), MakeChannel(0xFF000000u)};
  }

  const std::uint32_t entries = colors_used != 0 ? colors_used : bpp <= 8 ? (1u << bpp) : 0;
  if (!Fits(bytes.size(), table_at, std::uint64_t(entries) * 4)) return std::nullopt;
  if (bpp <= 8) {
    f.table.resize(entries);
    for (std::uint32_t i = 0; i < entries; ++i) f.table[i] = LoadLE32(bytes, table_at + 4 * i) & 0xFFFFFFu;
  }
  f.pixels_at = table_at + std::size_t(entries) * 4;
  return f;
}

void PutColor(std::uint8_t* out, std::uint32_t rgb, std::uint8_t alpha) {
  out[0] = static_cast<std::uint8_t>(rgb);
  out[1] = static_cast<std::uint8_t>(rgb >> 8);
  out[2] = static_cast<std::uint8_t>(rgb >> 16);
  out[3] = alpha;
}

void DecodeRow(const DibFormat& f, const std::uint8_t* row, std::uint8_t* out) {
  for (int x = 0; x < f.width; ++x, out += 4) {
    if (f.bpp <= 8) {
      const int bit = x * f.bpp;
      const unsigned index = (row[bit / 8] >> (8 - f.bpp - bit % 8)) & ((1u << f.bpp) - 1);
      PutColor(out, index < f.table.size() ? f.table[index] : 0, 0);
    } else if (f.bpp == 24) {
      const std::uint8_t* p = row + 3 * x;
      PutColor(out, std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16), 0);
    } else {
      const std::uint8_t* p = row + (f.bpp / 8) * x;
      std::uint32_t v = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8);
      if (f.bpp == 32) v |= (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
      out[0] = Take(f.channels[2], v);
      out[1] = Take(f.channels[1], v);
      out[2] = Take(f.channels[0], v);
      out[3] = Take(f.channels[3], v);
    }
  }
}

// `rows` holds at least Stride(width, bpp) * height bytes.
Image DecodeColorRows(const DibFormat& f, ByteSpan rows) {
  Image image;
  image.width = f.width;
  image.height = f.height;
  const std::size_t pixels = std::size_t(f.width) * std::size_t(f.height);
  image.bgra.resize(pixels * 4);
  image.mask.assign(pixels, 0);
  const std::size_t stride = Stride(f.width, f.bpp);
  for (int y = 0; y < f.height; ++y) {
    const std::size_t stored = std::size_t(f.top_down ? y : f.height - 1 - y);
    DecodeRow(f, rows.data() + stored * stride, image.bgra.data() + std::size_t(y) * f.width * 4);
  }
  return image;
}

bool AnyAlpha(const Image& image) {
  for (std::size_t i = 3; i < image.bgra.size(); i += 4)
    if (image.bgra[i]) return true;
  return false;
}

void ClearAlpha(Image& image) {
  for (std::size_t i = 3; i < image.bgra.size(); i += 4) image.bgra[i] = 0;
}

// AND rows are stored bottom row first, one bit a pixel, most significant bit first.
void MaskFromRows(Image& image, ByteSpan rows) {
  const std::size_t stride = Stride(image.width, 1);
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* row = rows.data() + std::size_t(image.height - 1 - y) * stride;
    for (int x = 0; x < image.width; ++x)
      image.mask[std::size_t(y) * image.width + x] = (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
  }
}

}  // namespace

std::optional<Image> DecodeIconImage(ByteSpan bytes) {
  if (bytes.size() >= kPngSignatureSize && std::equal(kPngSignature, kPngSignature + kPngSignatureSize, bytes.begin()))
    return DecodePng(bytes);
  const auto format = ParseDibHeader(bytes, true);
  if (!format) return std::nullopt;
  const std::uint64_t color_size = Stride(format->width, format->bpp) * std::uint64_t(format->height);
  const std::uint64_t mask_size = Stride(format->width, 1) * std::uint64_t(format->height);
  if (!Fits(bytes.size(), format->pixels_at, color_size + mask_size)) return std::nullopt;
  Image image = DecodeColorRows(*format, bytes.subspan(format->pixels_at, color_size));
  // An image with alpha is blended where it is drawn; its own AND mask still says which pixels a
  // drawing with the mask, or a file of fewer colours, leaves transparent.
  image.alpha = format->bpp == 32 && AnyAlpha(image);
  if (!image.alpha) ClearAlpha(image);
  MaskFromRows(image, bytes.subspan(format->pixels_at + color_size, mask_size));
  return image;
}

std::optional<Image> DecodeBitmapFile(Reader& reader) {
  constexpr std::uint64_t kFileHeader = 14;
  // The largest header, its masks and a full table.
  constexpr std::uint64_t kHeadLimit = kFileHeader + 124 + 12 + 256 * 4;
  const auto head = ReadBlock(reader, 0, std::min(reader.Size(), kHeadLimit), kHeadLimit);
  if (!head || head->size() < kFileHeader + 40 || (*head)[0] != 'B' || (*head)[1] != 'M') return std::nullopt;
  const std::uint32_t pixels_at = LoadLE32(*head, 10);
  const auto format = ParseDibHeader(ByteSpan(*head).subspan(kFileHeader), false);
  if (!format || pixels_at < kFileHeader + LoadLE32(*head, kFileHeader)) return std::nullopt;
  const std::uint64_t size = Stride(format->width, format->bpp) * std::uint64_t(format->height);
  const auto rows = ReadBlock(reader, pixels_at, size, size);
  if (!rows) return std::nullopt;
  Image image = DecodeColorRows(*format, *rows);
  ClearAlpha(image);
  return image;
}

}  // namespace extract::detail
