// DIBs: the images of icon resources (colour rows over an AND mask) and the pictures of .bmp files,
// read a few rows at a time into the scaler.
#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <memory>

#include "platform/extract/image.h"
#include "platform/extract/scaler.h"
#include "platform/gdi/widen.h"

namespace extract::detail {
namespace {

constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitfields = 3;
constexpr std::uint32_t kCoreHeaderSize = 12;
// The largest header, its masks and a full table.
constexpr std::uint64_t kHeadLimit = 124 + 12 + 256 * 4;
// Rows are read in pieces of about this many bytes.
constexpr std::uint64_t kChunkBytes = 64 * 1024;

// A colour mask of a 16- or 32-bit DIB, turned into an 8-bit channel. A channel of up to 8 bits
// widens through a table of its values.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  std::array<std::uint8_t, 256> widened{};
};

// `widen`: whether its pixels will be widened through the table (plain 32-bit pixels never are).
Channel MakeChannel(std::uint32_t mask, bool widen) {
  if (mask == 0) return {};
  const int shift = std::countr_zero(mask);
  Channel c{mask, shift, int(std::bit_width(mask >> shift)), {}};
  if (widen && c.bits <= 8)
    for (std::uint32_t v = 0; v < (1u << c.bits); ++v) c.widened[v] = gdi::WidenChannel(v, c.bits);
  return c;
}

std::uint8_t Take(const Channel& c, std::uint32_t pixel) {
  if (c.mask == 0) return 0;
  const std::uint32_t v = (pixel & c.mask) >> c.shift;
  return c.bits <= 8 ? c.widened[v] : gdi::WidenChannel(v, c.bits);
}

struct DibFormat {
  int width = 0;
  int height = 0;  // of the colour image, always positive
  bool top_down = false;
  int bpp = 0;
  std::uint32_t compression = kRgb;
  std::uint32_t image_size = 0;       // as the header gives it; the length of compressed data
  std::array<Channel, 4> channels{};  // red, green, blue, alpha of 16- and 32-bit pixels
  bool plain_32 = false;              // 32 bits stored as blue, green, red, alpha bytes
  std::vector<SourcePixel> table;     // the colours of the indexes
  std::size_t pixels_at = 0;          // where the rows start, after header, masks and table
};

constexpr std::uint64_t Stride(int width, int bpp) { return (std::uint64_t(width) * bpp + 31) / 32 * 4; }

bool KnownHeaderSize(std::uint32_t size) {
  return size == kCoreHeaderSize || size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// A colour without alpha, not masked.
SourcePixel Color(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
  return {{blue, green, red, 0}, 0};
}

// The header at the start of `head` (the first bytes of the data) with the masks and table that
// follow it. An icon image keeps its mask below the colour rows, so its height counts both.
std::optional<DibFormat> ParseDibHeader(ByteSpan head, bool icon) {
  if (head.size() < 4) return std::nullopt;
  const std::uint32_t header_size = LoadLE32(head, 0);
  if (!KnownHeaderSize(header_size) || header_size > head.size()) return std::nullopt;
  const bool core = header_size == kCoreHeaderSize;
  // A core header holds 16-bit unsigned sides and no compression, masks or colour count.
  const std::int64_t width = core ? LoadLE16(head, 4) : LoadLEI32(head, 4);
  const std::int64_t stored_height = core ? LoadLE16(head, 6) : LoadLEI32(head, 8);
  const std::uint16_t planes = LoadLE16(head, core ? 8 : 12);
  const std::uint16_t bpp = LoadLE16(head, core ? 10 : 14);
  const std::uint32_t compression = core ? kRgb : LoadLE32(head, 16);
  const std::uint32_t colors_used = core ? 0 : LoadLE32(head, 32);

  DibFormat f;
  std::int64_t height = 0;
  if (icon) {
    // The planes field is not checked: icon writers have long left it zero.
    if (stored_height <= 0 || stored_height % 2 != 0) return std::nullopt;
    height = stored_height / 2;
  } else {
    if (planes != 1 || stored_height == 0) return std::nullopt;
    height = stored_height < 0 ? -stored_height : stored_height;
    f.top_down = stored_height < 0;
  }
  if (width <= 0 || width > kMaxImageSide || height > kMaxImageSide) return std::nullopt;
  f.width = int(width);
  f.height = int(height);
  f.bpp = bpp;
  f.compression = compression;
  f.image_size = core ? 0 : LoadLE32(head, 20);
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return std::nullopt;
  if (core && (bpp == 16 || bpp == 32)) return std::nullopt;
  const bool bitfields = compression == kBitfields;
  const bool run_length = !icon && ((compression == kRle8 && bpp == 8) || (compression == kRle4 && bpp == 4));
  if (compression != kRgb && !run_length && !(bitfields && (bpp == 16 || bpp == 32))) return std::nullopt;
  if (colors_used > 256) return std::nullopt;

  std::size_t table_at = header_size;
  std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha
  if (bitfields) {
    if (header_size == 40) table_at += 12;
    if (head.size() < table_at) return std::nullopt;
    const std::uint32_t r = LoadLE32(head, 40), g = LoadLE32(head, 44), b = LoadLE32(head, 48);
    // Without an alpha mask of its own, a 32-bit pixel keeps alpha in the byte the colours leave free.
    std::uint32_t a = header_size >= 56 ? LoadLE32(head, 52) : 0;
    if (header_size < 56 && bpp == 32 && ((r | g | b) & 0xFF000000u) == 0) a = 0xFF000000u;
    masks = {r, g, b, a};
  } else if (bpp == 16) {
    masks = {0x7C00, 0x03E0, 0x001F, 0};
  } else if (bpp == 32) {
    masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
  }
  f.plain_32 = bpp == 32 && masks == std::array<std::uint32_t, 4>{0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
  for (std::size_t c = 0; c < 4; ++c) f.channels[c] = MakeChannel(masks[c], !f.plain_32);

  const std::uint32_t entries = colors_used != 0 ? colors_used : bpp <= 8 ? (1u << bpp) : 0;
  const std::size_t entry_size = core ? 3 : 4;
  if (!Fits(head.size(), table_at, std::uint64_t(entries) * entry_size)) return std::nullopt;
  if (bpp <= 8) {
    // Every index a pixel can hold has an entry; those past the table are black.
    f.table.resize(std::max<std::size_t>(entries, std::size_t{1} << bpp));
    for (std::uint32_t i = 0; i < entries; ++i) {
      const std::size_t at = table_at + entry_size * i;
      f.table[i] = Color(head[at], head[at + 1], head[at + 2]);
    }
  }
  f.pixels_at = table_at + std::size_t(entries) * entry_size;
  return f;
}

SourcePixel IndexColor(const DibFormat& f, unsigned index) {
  return index < f.table.size() ? f.table[index] : SourcePixel{};
}

int ImageRow(const DibFormat& f, int stored) { return f.top_down ? stored : f.height - 1 - stored; }

// A stored row of 16 or 32 bits a pixel through its channel masks, as blue, green, red, alpha.
void DecodeMaskedRow(const DibFormat& f, const std::uint8_t* row, std::uint8_t* bgra) {
  const Channel& red = f.channels[0];
  const Channel& green = f.channels[1];
  const Channel& blue = f.channels[2];
  const Channel& alpha = f.channels[3];
  const bool tables = red.bits <= 8 && green.bits <= 8 && blue.bits <= 8 && alpha.bits <= 8;
  const int bytes = f.bpp / 8;
  for (int x = 0; x < f.width; ++x, row += bytes, bgra += 4) {
    std::uint32_t v = std::uint32_t(row[0]) | (std::uint32_t(row[1]) << 8);
    if (bytes == 4) v |= (std::uint32_t(row[2]) << 16) | (std::uint32_t(row[3]) << 24);
    if (tables) {
      // A channel without a mask widens its value 0 to 0.
      bgra[0] = blue.widened[(v & blue.mask) >> blue.shift];
      bgra[1] = green.widened[(v & green.mask) >> green.shift];
      bgra[2] = red.widened[(v & red.mask) >> red.shift];
      bgra[3] = alpha.widened[(v & alpha.mask) >> alpha.shift];
    } else {
      bgra[0] = Take(blue, v);
      bgra[1] = Take(green, v);
      bgra[2] = Take(red, v);
      bgra[3] = Take(alpha, v);
    }
  }
}

// The mask bytes of each byte of AND bits, most significant bit first.
constexpr std::array<std::array<std::uint8_t, 8>, 256> kMaskBytes = [] {
  std::array<std::array<std::uint8_t, 8>, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte)
    for (unsigned bit = 0; bit < 8; ++bit) table[byte][bit] = (byte >> (7 - bit)) & 1 ? 255 : 0;
  return table;
}();

// Uncompressed colour rows at `at`, with the AND rows of an icon at `mask_at` (bottom row first, one
// bit a pixel, most significant bit first), a chunk of rows at a time. Indexes, 24-bit pixels and
// plain 32-bit ones go to the scaler as stored; other pixels are decoded first.
bool ReadRows(Reader& reader, const DibFormat& f, std::uint64_t at, std::optional<std::uint64_t> mask_at,
              Scaler& out) {
  const std::uint64_t stride = Stride(f.width, f.bpp);
  const std::uint64_t mask_stride = mask_at ? Stride(f.width, 1) : 0;
  const int chunk =
      int(std::clamp<std::uint64_t>(kChunkBytes / (stride + mask_stride), 1, std::uint64_t(f.height)));
  // Filled by each read before it is used.
  const std::size_t rows_size = std::size_t(stride) * std::size_t(chunk);
  const std::unique_ptr<std::uint8_t[]> rows = std::make_unique_for_overwrite<std::uint8_t[]>(rows_size);
  std::vector<std::uint8_t> masks(std::size_t(mask_stride) * std::size_t(chunk));
  const bool decoded = f.bpp > 8 && f.bpp != 24 && !f.plain_32;
  std::vector<std::uint8_t> bgra(decoded ? 4 * std::size_t(f.width) : 0);
  // Whole bytes of AND bits are expanded: the mask of a row is rounded up to 8 pixels.
  const std::size_t mask_bytes = (std::size_t(f.width) + 7) / 8;
  std::vector<std::uint8_t> mask(mask_at ? 8 * mask_bytes : 0);
  if (f.bpp <= 8) out.SetPalette(f.table);
  for (int first = 0; first < f.height; first += chunk) {
    const int count = std::min(chunk, f.height - first);
    if (!reader.Read(at + std::uint64_t(first) * stride,
                     std::span(rows.get(), rows_size).first(std::size_t(stride) * std::size_t(count))))
      return false;
    if (mask_at && !reader.Read(*mask_at + std::uint64_t(first) * mask_stride,
                                std::span(masks).first(std::size_t(mask_stride) * std::size_t(count))))
      return false;
    for (int r = 0; r < count; ++r) {
      const std::uint8_t* row = rows.get() + std::size_t(r) * stride;
      const std::uint8_t* row_mask = nullptr;
      if (mask_at) {
        const std::uint8_t* bits = masks.data() + std::size_t(r) * mask_stride;
        for (std::size_t b = 0; b < mask_bytes; ++b) std::copy_n(kMaskBytes[bits[b]].begin(), 8, mask.begin() + std::ptrdiff_t(8 * b));
        row_mask = mask.data();
      }
      const int y = ImageRow(f, first + r);
      if (f.bpp <= 8) {
        out.IndexRow(y, row, f.bpp, row_mask);
      } else if (f.bpp == 24) {
        out.BgrRow(y, row, row_mask);
      } else if (f.plain_32) {
        out.Row(y, row, row_mask);
      } else {
        DecodeMaskedRow(f, row, bgra.data());
        out.Row(y, bgra.data(), row_mask);
      }
    }
  }
  return true;
}

// Bytes of a reader one at a time, through a buffer.
class ByteStream {
 public:
  ByteStream(Reader& reader, std::uint64_t at, std::uint64_t length)
      : reader_(reader), at_(at), end_(at + length) {}
  bool Next(std::uint8_t& out) {
    if (pos_ == buffer_.size()) {
      const std::uint64_t left = end_ - at_;
      if (left == 0) return false;
      buffer_.resize(std::size_t(std::min(left, kChunkBytes)));
      if (!reader_.Read(at_, buffer_)) return false;
      at_ += buffer_.size();
      pos_ = 0;
    }
    out = buffer_[pos_++];
    return true;
  }

 private:
  Reader& reader_;
  std::uint64_t at_, end_;
  std::vector<std::uint8_t> buffer_;
  std::size_t pos_ = 0;
};

// RLE8 and RLE4 data: runs of one index (two alternating ones in RLE4), absolute runs padded to
// 16 bits, end of line, delta and end of picture. Runs are cut at the picture's edge; pixels the
// data skips or never reaches take index 0. Data that ends early ends the picture. The work is
// linear in the data and the picture's height: a run or a gap costs the same whatever its length.
void ReadRunLength(ByteStream& in, const DibFormat& f, Scaler& out) {
  const bool rle4 = f.compression == kRle4;
  const SourcePixel blank = IndexColor(f, 0);
  int row = 0, x = 0, filled = 0;  // `row` counts stored rows; [0, filled) of it are given
  const auto fill_to = [&](int to) {
    to = std::min(to, f.width);
    if (to > filled) out.Span(filled, to, blank);
    filled = std::max(filled, to);
  };
  // Ends the current row and leaves `skipped` blank rows after it.
  const auto next_row = [&](int skipped) {
    fill_to(f.width);
    const int y = ImageRow(f, row);
    out.EndRows(y, y + 1);
    const int first = row + 1, last = std::min(row + 1 + skipped, f.height);
    if (first < last) {
      out.Span(0, f.width, blank);
      f.top_down ? out.EndRows(first, last) : out.EndRows(f.height - last, f.height - first);
    }
    row = last;
    filled = 0;
  };
  const auto put = [&](unsigned index) {
    if (x < f.width) {
      fill_to(x);
      out.Pixel(x, IndexColor(f, index));
      filled = x + 1;
    }
    ++x;
  };

  std::uint8_t count = 0, value = 0;
  while (row < f.height && in.Next(count) && in.Next(value)) {
    if (count > 0) {
      const unsigned first = rle4 ? value >> 4 : value, second = rle4 ? value & 0x0F : value;
      if (first == second) {
        fill_to(x);
        const int end = std::min(x + count, f.width);
        if (x < end) out.Span(x, end, IndexColor(f, first));
        filled = std::max(filled, end);
        x += count;
      } else {
        for (int i = 0; i < count; ++i) put(i % 2 ? second : first);
      }
    } else if (value == 0) {
      next_row(0);
      x = 0;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      std::uint8_t dx = 0, dy = 0;
      if (!in.Next(dx) || !in.Next(dy)) break;
      if (dy > 0) next_row(dy - 1);
      x += dx;
    } else {
      const int bytes = rle4 ? (value + 1) / 2 : value;
      std::uint8_t b = 0;
      for (int i = 0; i < bytes; ++i) {
        if (!in.Next(b)) break;
        if (rle4) {
          put(b >> 4);
          if (2 * i + 1 < value) put(b & 0x0F);
        } else {
          put(b);
        }
      }
      if (bytes % 2 && !in.Next(b)) break;
    }
    x = std::min(x, f.width);
  }
  if (row < f.height) next_row(f.height);
}

}  // namespace

std::optional<Image> DecodeIconImage(Reader& reader, int width, int height) {
  const auto head = ReadBlock(reader, 0, std::min(reader.Size(), kHeadLimit), kHeadLimit);
  if (!head) return std::nullopt;
  if (IsPng(*head)) return DecodePngImage(reader, width, height);
  const auto format = ParseDibHeader(*head, true);
  if (!format) return std::nullopt;
  const std::uint64_t color_size = Stride(format->width, format->bpp) * std::uint64_t(format->height);
  const std::uint64_t mask_size = Stride(format->width, 1) * std::uint64_t(format->height);
  if (!Fits(reader.Size(), format->pixels_at, color_size + mask_size)) return std::nullopt;
  const auto target = ResolveTarget(format->width, format->height, width, height);
  if (!target) return std::nullopt;
  Scaler scaler(format->width, format->height, target->first, target->second);
  if (!ReadRows(reader, *format, format->pixels_at, format->pixels_at + color_size, scaler))
    return std::nullopt;
  // An image with alpha is blended where it is drawn; its own AND mask still says which pixels a
  // drawing with the mask, or a file of fewer colours, leaves transparent.
  return scaler.Finish(format->bpp == 32 && scaler.AnyAlpha());
}

std::optional<Image> DecodeBitmapFile(Reader& reader, int width, int height) {
  constexpr std::uint64_t kFileHeader = 14;
  const auto head =
      ReadBlock(reader, 0, std::min(reader.Size(), kFileHeader + kHeadLimit), kFileHeader + kHeadLimit);
  if (!head || head->size() < kFileHeader + kCoreHeaderSize || (*head)[0] != 'B' || (*head)[1] != 'M')
    return std::nullopt;
  const std::uint32_t pixels_at = LoadLE32(*head, 10);
  const auto format = ParseDibHeader(ByteSpan(*head).subspan(kFileHeader), false);
  if (!format || pixels_at < kFileHeader + LoadLE32(*head, kFileHeader) || pixels_at > reader.Size())
    return std::nullopt;
  const auto target = ResolveTarget(format->width, format->height, width, height);
  if (!target) return std::nullopt;
  Scaler scaler(format->width, format->height, target->first, target->second, Scaler::Alpha::kIgnored);
  if (format->compression == kRle8 || format->compression == kRle4) {
    const std::uint64_t left = reader.Size() - pixels_at;
    ByteStream in(reader, pixels_at,
                  format->image_size != 0 ? std::min<std::uint64_t>(format->image_size, left) : left);
    ReadRunLength(in, *format, scaler);
  } else {
    const std::uint64_t size = Stride(format->width, format->bpp) * std::uint64_t(format->height);
    if (!Fits(reader.Size(), pixels_at, size) || !ReadRows(reader, *format, pixels_at, std::nullopt, scaler))
      return std::nullopt;
  }
  return scaler.Finish(false);
}

}  // namespace extract::detail
