/*
 * Checks the signature and length before loading the two fields.
 */
#include "platform/formats/bmp_file_header.h"

#include "platform/formats/refusal.h"

namespace formats {

std::optional<BmpFileHeader> ParseBmpFileHeader(platform::ByteSpan bytes) {
  // Signature goes before length: five bytes starting "BM" are cut short, a lone 'B' is no bitmap.
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') return Refuse(bytes.empty() ? Cause::kEmpty : Cause::kNotBitmap);
  if (bytes.size() < kBmpFileHeaderSize) return Refuse(Cause::kCutShort, bytes.size(), kBmpFileHeaderSize);
  return BmpFileHeader{platform::LoadLE32(bytes, 2), platform::LoadLE32(bytes, 10)};
}

}  // namespace formats
