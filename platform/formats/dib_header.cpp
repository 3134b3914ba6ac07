/*
 * Turns the first bytes of a DIB into a checked DibHeader. LoadDibFields takes the fields as
 * stored, and ParseDibHeader builds on it: it settles the sides, refuses depths and compressions
 * it does not take, then works out the colour masks and the colour table. The order matters, since
 * the later steps rely on the header size and bit count checked before them.
 */
#include "platform/formats/dib_header.h"

#include <algorithm>

#include "platform/formats/refusal.h"

namespace formats {
namespace {

using platform::LoadLE16;
using platform::LoadLE32;
using platform::LoadLEI32;

bool KnownHeaderSize(std::uint32_t size) {
  return size == kCoreHeaderSize || size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

}  // namespace

// Asks for no more than the fields it loads: 40 bytes of a 124-byte header pass here, while
// ParseDibHeader wants all 124.
std::optional<DibHeader> LoadDibFields(ByteSpan head) {
  if (head.size() < 4) return Refuse(Cause::kCutShort, head.size(), 4);
  DibHeader h;
  h.header_size = LoadLE32(head, 0);
  if (!KnownHeaderSize(h.header_size)) return Refuse(Cause::kHeaderSize, h.header_size);
  h.core = h.header_size == kCoreHeaderSize;
  const std::size_t fields = h.core ? kCoreHeaderSize : kInfoHeaderSize;
  if (head.size() < fields) return Refuse(Cause::kCutShort, head.size(), fields);
  // The short header's sides are unsigned 16-bit values, so only the longer headers can give a
  // negative, top-down height.
  h.stored_width = h.core ? LoadLE16(head, 4) : LoadLEI32(head, 4);
  h.stored_height = h.core ? LoadLE16(head, 6) : LoadLEI32(head, 8);
  h.planes = LoadLE16(head, h.core ? 8 : 12);
  h.bit_count = LoadLE16(head, h.core ? 10 : 14);
  if (!h.core) {
    h.compression = LoadLE32(head, 16);
    h.image_size = LoadLE32(head, 20);
    h.x_pels_per_meter = LoadLEI32(head, 24);
    h.y_pels_per_meter = LoadLEI32(head, 28);
    h.colors_used = LoadLE32(head, 32);
    h.colors_important = LoadLE32(head, 36);
  }
  return h;
}

std::optional<DibHeader> ParseDibHeader(ByteSpan head, DibUse use) {
  auto fields = LoadDibFields(head);
  if (!fields) return std::nullopt;
  DibHeader& h = *fields;
  if (h.header_size > head.size()) return Refuse(Cause::kCutShort, head.size(), h.header_size);
  // In 64 bits, negating a height of -2147483648 cannot overflow; the resulting 2147483648 is
  // refused below as too large.
  const std::int64_t width = h.stored_width;
  const std::int64_t stored_height = h.stored_height;

  std::int64_t height = 0;
  // An icon's stored height counts the colour rows and the mask rows together: 64 means 32 pixels
  // high.
  if (use == DibUse::kIconImage) {
    if (stored_height <= 0) return Refuse(Cause::kNoPixels);
    if (stored_height % 2 != 0) return Refuse(Cause::kOddIconHeight, std::uint64_t(stored_height));
    height = stored_height / 2;
  } else {
    if (h.planes != 1) return Refuse(Cause::kPlanes, h.planes);
    height = stored_height < 0 ? -stored_height : stored_height;
    h.top_down = stored_height < 0;
  }
  if (width <= 0 || height == 0) return Refuse(Cause::kNoPixels);
  // Beyond what any limit of a caller takes, so that the sides fit an int.
  if (height > 0x7FFFFFFF) return Refuse(Cause::kTooLarge, std::uint64_t(height));
  h.width = int(width);
  h.height = int(height);
  // A picture stored as JPEG or PNG leaves its bit count 0: the compression is what is refused.
  if (h.compression == kBiJpeg || h.compression == kBiPng) return Refuse(Cause::kCompression, h.compression, std::uint64_t(h.bit_count));
  if (!IsDibBitCount(h.bit_count) || (h.core && (h.bit_count == 16 || h.bit_count == 32)))
    return Refuse(Cause::kBitDepth, std::uint64_t(h.bit_count));

  h.bitfields = h.compression == kBiBitfields;
  const bool run_length = use == DibUse::kPicture && ((h.compression == kBiRle8 && h.bit_count == 8) ||
                                                     (h.compression == kBiRle4 && h.bit_count == 4));
  if (h.compression != kBiRgb && !run_length && !(h.bitfields && (h.bit_count == 16 || h.bit_count == 32)))
    return Refuse(Cause::kCompression, h.compression, std::uint64_t(h.bit_count));
  // Above 8 bits no pixel indexes the table, so its length only says where it ends.
  if (h.bit_count <= 8 && h.colors_used > h.IndexCount()) return Refuse(Cause::kColorTable, h.colors_used);

  h.table_at = h.header_size;
  if (h.bitfields) {
    // A 40-byte header keeps its three masks after it; longer ones hold them.
    if (h.header_size == kInfoHeaderSize) h.table_at += 12;
    // Either way the masks start at byte 40; after a 40-byte header this asks for 52 bytes, enough
    // for all three.
    if (head.size() < h.table_at) return Refuse(Cause::kCutShort, head.size(), h.table_at);
    const std::uint32_t r = LoadLE32(head, 40), g = LoadLE32(head, 44), b = LoadLE32(head, 48);
    std::uint32_t a = h.header_size >= 56 ? LoadLE32(head, 52) : 0;
    // With no alpha mask stored, a top byte the colours leave free is taken as alpha; a red mask
    // of 0xFF000000 leaves alpha at 0.
    if (h.header_size < 56 && h.bit_count == 32 && ((r | g | b) & 0xFF000000u) == 0) a = 0xFF000000u;
    h.masks = {r, g, b, a};
  } else if (h.bit_count == 16) {
    h.masks = {0x7C00, 0x03E0, 0x001F, 0};
  } else if (h.bit_count == 32) {
    h.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
  }

  h.table_entry_size = h.core ? 3 : 4;
  if (h.bit_count <= 8) {
    h.table_entries = h.colors_used != 0 ? h.colors_used : h.IndexCount();
    // The head must hold the table too: a 40-byte header with 16 entries of 4 bytes needs 104
    // bytes.
    if (!platform::Fits(head.size(), h.table_at, std::uint64_t(h.table_entries) * h.table_entry_size))
      return Refuse(Cause::kCutShort, head.size(), h.PixelsAt());
  }
  return fields;
}

}  // namespace formats
