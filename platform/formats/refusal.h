// Why a reader refused outside data: one cause for each check, with the numbers that show it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace formats {

enum class Cause : std::uint8_t {
  kNone,
  kEmpty,            // a file of no bytes
  kUnreadable,       // the system would not give its bytes
  kUnknownKind,      // not an icon, cursor, program, library or bitmap
  kNotBitmap,        // no "BM" where a bitmap file starts
  kNoImages,         // an icon directory that lists none
  kNoIcons,          // a program or library without icon resources
  kBadResources,     // a resource table that loops, nests too deep or leaves its section
  kImageOutside,     // an image that starts or ends outside the file
  kCutShort,         // the data ends before what its header says
  kHeaderSize,       // a DIB header of a size nobody reads (OS/2 2.x among them)
  kNoPixels,         // a width or height of 0 or less
  kOddIconHeight,    // an icon image whose height does not count its mask's rows too
  kTooLarge,         // a side above the largest the readers take
  kPixelBudget,      // more pixels than one picture may cost
  kPlanes,           // planes other than 1
  kBitDepth,         // bits a pixel that no DIB has
  kCompression,      // a compression the readers do not take for that depth
  kColorTable,       // more table colours than the depth can index
  kPixelsInHeader,   // pixel data that starts inside the header or the colour table
  kBadPng,           // a PNG that libpng refuses
  kOutOfMemory,
};

// The numbers of a refusal: for kCutShort the bytes there are and the bytes needed; otherwise the
// value the check refused (a header size, planes, bits, compression, colours, side, pixels).
struct Refusal {
  Cause cause = Cause::kNone;
  std::uint64_t value = 0;
  std::uint64_t needed = 0;
};

// A few English words, as the command line prints them ("cut short").
std::string_view CauseName(Cause cause);
// The cause with its numbers: "cut short: 4,394 of 8,788 bytes", "unsupported bit depth: 2".
std::string Describe(const Refusal& refusal);

// The last refusal a reader recorded on this thread; readers record where a check fails, callers
// clear before a read and take it after one that failed.
Refusal LastRefusal();
void ClearRefusal();
void RecordRefusal(Refusal refusal);

// Records and gives the empty result, so that a check reads `return Refuse(...)`.
inline std::nullopt_t Refuse(Cause cause, std::uint64_t value = 0, std::uint64_t needed = 0) {
  RecordRefusal({cause, value, needed});
  return std::nullopt;
}

}  // namespace formats
