/*
 * Recognises a PNG by its signature, reads its size and pixel form from the fixed positions of
 * IHDR, and finds its end by stepping from chunk to chunk. No checksum is verified and no pixel
 * data decoded.
 */
#include "platform/formats/png_header.h"

#include <algorithm>

#include "platform/formats/refusal.h"

namespace formats {
namespace {

constexpr std::uint8_t kSignature[kPngSignatureSize] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

using platform::LoadBE32;

}  // namespace

int PngHeader::BitsPerPixel() const {
  // Channels times depth: type 6 at 8 bits gives 32. Type 3 stores one palette index a pixel, so
  // it counts like grey.
  switch (color_type) {
    case 0: case 3: return bit_depth;
    case 2: return 3 * bit_depth;
    case 4: return 2 * bit_depth;
    case 6: return 4 * bit_depth;
    default: return 0;
  }
}

bool IsPng(platform::ByteSpan bytes) {
  return bytes.size() >= kPngSignatureSize && std::equal(kSignature, kSignature + kPngSignatureSize, bytes.begin());
}

std::optional<std::size_t> PngLength(platform::ByteSpan bytes) {
  if (!IsPng(bytes)) return std::nullopt;
  std::uint64_t at = kPngSignatureSize;
  // Length, type, data and checksum: each chunk is at least 12 bytes, so this ends within the bytes.
  while (platform::Fits(bytes.size(), at, 12)) {
    // Summed in 64 bits, so a length near 2^32 cannot wrap and send the walk backwards. An empty
    // chunk at 33 ends at 45.
    const std::uint64_t end = at + 12 + std::uint64_t(LoadBE32(bytes, std::size_t(at)));
    if (end > bytes.size()) return std::nullopt;
    if (bytes[at + 4] == 'I' && bytes[at + 5] == 'E' && bytes[at + 6] == 'N' && bytes[at + 7] == 'D') return std::size_t(end);
    at = end;
  }
  return std::nullopt;
}

std::optional<PngHeader> ParsePngHeader(platform::ByteSpan bytes) {
  if (!IsPng(bytes)) return Refuse(Cause::kBadPng);
  if (bytes.size() < kPngHeaderSize) return Refuse(Cause::kCutShort, bytes.size(), kPngHeaderSize);
  if (LoadBE32(bytes, 8) != 13 || bytes[12] != 'I' || bytes[13] != 'H' || bytes[14] != 'D' || bytes[15] != 'R')
    return Refuse(Cause::kBadPng);
  // Bytes 26 and 27, the compression and filter methods, are passed over unchecked.
  PngHeader h{LoadBE32(bytes, 16), LoadBE32(bytes, 20), bytes[24], bytes[25], bytes[28]};
  if (h.width == 0 || h.height == 0) return Refuse(Cause::kNoPixels);
  if (h.width > 0x7FFFFFFFu || h.height > 0x7FFFFFFFu) return Refuse(Cause::kBadPng);
  return h;
}

}  // namespace formats
