// DIBs: the images of icon resources (colour rows over an AND mask) and the pictures of .bmp files,
// read a few rows at a time into the scaler.
#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <memory>

#include "platform/extract/image.h"
#include "platform/extract/scaler.h"
#include "platform/formats/bmp_file_header.h"
#include "platform/formats/dib_header.h"
#include "platform/formats/pixel_budget.h"
#include "platform/formats/png_header.h"
#include "platform/formats/refusal.h"
#include "platform/gdi/widen.h"

namespace extract::detail {
namespace {

using formats::Cause;
using formats::Refuse;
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
  formats::DibHeader header;
  int width = 0;
  int height = 0;  // of the colour image, always positive
  bool top_down = false;
  int bpp = 0;
  std::array<Channel, 4> channels{};  // red, green, blue, alpha of 16- and 32-bit pixels
  bool plain_32 = false;              // 32 bits stored as blue, green, red, alpha bytes
  std::vector<SourcePixel> table;     // the colours of the indexes
};

using formats::DibStride;
constexpr std::uint64_t Stride(int width, int bpp) { return DibStride(std::uint64_t(width), bpp); }

// A colour without alpha, not masked.
SourcePixel Color(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
  return {{blue, green, red, 0}, 0};
}

// The header at the start of `head` (the first bytes of the data) with the masks and table that
// follow it, as the extractor decodes them.
std::optional<DibFormat> ParseFormat(ByteSpan head, formats::DibUse use) {
  const auto header = formats::ParseDibHeader(head, use);
  if (!header) return std::nullopt;
  if (header->width > kMaxImageSide || header->height > kMaxImageSide)
    return Refuse(Cause::kTooLarge, std::uint64_t(std::max(header->width, header->height)));
  if (!formats::WithinPixelBudget(std::uint64_t(header->width), std::uint64_t(header->height))) return std::nullopt;
  DibFormat f;
  f.header = *header;
  f.width = header->width;
  f.height = header->height;
  f.top_down = header->top_down;
  f.bpp = header->bit_count;
  const std::array<std::uint32_t, 4>& masks = header->masks;
  f.plain_32 = f.bpp == 32 && masks == std::array<std::uint32_t, 4>{0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
  for (std::size_t c = 0; c < 4; ++c) f.channels[c] = MakeChannel(masks[c], !f.plain_32);
  if (f.bpp <= 8) {
    // Every index a pixel can hold has an entry; those past the table are black.
    f.table.resize(header->IndexCount());
    for (std::uint32_t i = 0; i < header->table_entries; ++i) {
      const std::size_t at = header->table_at + header->table_entry_size * i;
      f.table[i] = Color(head[at], head[at + 1], head[at + 2]);
    }
  }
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
// data skips, or leaves behind at an end of picture, take index 0. Data that ends before the
// last row and without an end of picture was cut short: false. The work is linear in the data
// and the picture's height: a run or a gap costs the same whatever its length. `Out` is the
// scaler the target chose: runs give pixels a few at a time, too often to choose at every call.
template <class Out>
bool ReadRunLength(ByteStream& in, const DibFormat& f, Out& out) {
  const bool rle4 = f.header.compression == formats::kBiRle4;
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
  bool ended = false;  // by an end of picture
  bool cut = false;    // inside a code
  while (row < f.height) {
    if (!in.Next(count)) break;
    if (!in.Next(value)) {
      cut = true;
      break;
    }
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
      ended = true;
      break;
    } else if (value == 2) {
      std::uint8_t dx = 0, dy = 0;
      if (!in.Next(dx) || !in.Next(dy)) {
        cut = true;
        break;
      }
      if (dy > 0) next_row(dy - 1);
      x += dx;
    } else {
      const int bytes = rle4 ? (value + 1) / 2 : value;
      std::uint8_t b = 0;
      for (int i = 0; i < bytes && !cut; ++i) {
        if (!in.Next(b)) {
          cut = true;
          break;
        }
        if (rle4) {
          put(b >> 4);
          if (2 * i + 1 < value) put(b & 0x0F);
        } else {
          put(b);
        }
      }
      if (cut) break;
      // The pad byte of an odd run; a picture whose data ends on its last row may leave it out.
      if (bytes % 2 && !in.Next(b)) break;
    }
    x = std::min(x, f.width);
  }
  // Data that stops on the last row without its end of line still gave every row.
  if (cut || (!ended && row < f.height - 1)) return false;
  if (row < f.height) next_row(f.height);
  return true;
}

}  // namespace

std::optional<Image> DecodeIconImage(Reader& reader, int width, int height) {
  const std::uint64_t limit = formats::kDibHeadLimit;
  const auto head = ReadBlock(reader, 0, std::min(reader.Size(), limit), limit);
  if (!head) return std::nullopt;
  if (formats::IsPng(*head)) return DecodePngImage(reader, width, height);
  const auto format = ParseFormat(*head, formats::DibUse::kIconImage);
  if (!format) return std::nullopt;
  const std::uint64_t color_size = Stride(format->width, format->bpp) * std::uint64_t(format->height);
  const std::uint64_t mask_size = Stride(format->width, 1) * std::uint64_t(format->height);
  const std::uint64_t pixels_at = format->header.PixelsAt();
  if (!Fits(reader.Size(), pixels_at, color_size + mask_size))
    return Refuse(Cause::kCutShort, reader.Size(), pixels_at + color_size + mask_size);
  const auto target = ResolveTarget(format->width, format->height, width, height);
  if (!target) return std::nullopt;
  Scaler scaler(format->width, format->height, target->first, target->second);
  if (!ReadRows(reader, *format, pixels_at, pixels_at + color_size, scaler)) return std::nullopt;
  // An image with alpha is blended where it is drawn. Writers that leave its AND mask empty let
  // alpha say what is transparent, so a drawing with the mask, or a file of fewer colours, leaves
  // a pixel out where either says so.
  const bool alpha = format->bpp == 32 && scaler.AnyAlpha();
  Image image = scaler.Finish(alpha);
  if (alpha)
    for (std::size_t p = 0; p < image.mask.size(); ++p)
      if (image.bgra[4 * p + 3] < 128) image.mask[p] = 255;
  return image;
}

std::optional<Image> DecodeBitmapFile(Reader& reader, int width, int height) {
  const std::uint64_t limit = formats::kBmpFileHeaderSize + formats::kDibHeadLimit;
  const auto head = ReadBlock(reader, 0, std::min(reader.Size(), limit), limit);
  if (!head) return std::nullopt;
  const auto file = formats::ParseBmpFileHeader(*head);
  if (!file) return std::nullopt;
  const ByteSpan dib = ByteSpan(*head).subspan(formats::kBmpFileHeaderSize);
  const auto format = ParseFormat(dib, formats::DibUse::kPicture);
  if (!format) return std::nullopt;
  // Pixels that start inside the header or the table would read them as pixels. Above 8 bits the
  // table is not used and a writer may have left it anywhere.
  const formats::DibHeader& header = format->header;
  const std::uint64_t pixels_at = file->pixels_at;
  const std::uint64_t first_free =
      formats::kBmpFileHeaderSize + (format->bpp <= 8 ? header.PixelsAt() : header.table_at);
  if (pixels_at < first_free) return Refuse(Cause::kPixelsInHeader, pixels_at, first_free);
  if (pixels_at > reader.Size()) return Refuse(Cause::kCutShort, reader.Size(), pixels_at);
  const auto target = ResolveTarget(format->width, format->height, width, height);
  if (!target) return std::nullopt;
  Scaler scaler(format->width, format->height, target->first, target->second, Scaler::Alpha::kIgnored);
  if (header.RunLength()) {
    const std::uint64_t left = reader.Size() - pixels_at;
    const std::uint64_t length = header.image_size != 0 ? std::min<std::uint64_t>(header.image_size, left) : left;
    ByteStream in(reader, pixels_at, length);
    if (!scaler.With([&](auto& chosen) { return ReadRunLength(in, *format, chosen); }))
      return Refuse(Cause::kCutShort, reader.Size(), header.image_size != 0 ? pixels_at + header.image_size : 0);
  } else {
    const std::uint64_t size = Stride(format->width, format->bpp) * std::uint64_t(format->height);
    if (!Fits(reader.Size(), pixels_at, size)) return Refuse(Cause::kCutShort, reader.Size(), pixels_at + size);
    if (!ReadRows(reader, *format, pixels_at, std::nullopt, scaler)) return std::nullopt;
  }
  return scaler.Finish(false);
}

}  // namespace extract::detail
