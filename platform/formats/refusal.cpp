/*
 * Keeps the latest refusal of each thread and puts it into words. A failed check overwrites the
 * record, and a caller takes a copy and has it described: the cause's name first, then whichever
 * numbers mean something for that cause.
 */
#include "platform/formats/refusal.h"

namespace formats {
namespace {

// One record a thread, so a refusal has to be fetched on the thread that did the reading; another
// thread sees only its own.
thread_local Refusal last;

// 4394 as "4,394": the numbers are byte counts and sides, read faster with groups.
std::string Grouped(std::uint64_t n) {
  std::string digits = std::to_string(n);
  // Works from the right, so an insertion never shifts a position still to come: 1234567 gets a
  // comma at 4, then at 1. The index is signed because it ends at 0 or below; three digits start
  // at 0 and get none.
  for (std::ptrdiff_t at = std::ptrdiff_t(digits.size()) - 3; at > 0; at -= 3) digits.insert(std::size_t(at), 1, ',');
  return digits;
}

// Empty for an unknown value, which makes Describe print the number instead.
std::string_view CompressionName(std::uint64_t compression) {
  switch (compression) {
    case 0: return "none";
    case 1: return "RLE8";
    case 2: return "RLE4";
    case 3: return "bit fields";
    case 4: return "JPEG";
    case 5: return "PNG";
    case 6: return "alpha bit fields";
    default: return {};
  }
}

}  // namespace

std::string_view CauseName(Cause cause) {
  switch (cause) {
    case Cause::kNone: return "refused";
    case Cause::kEmpty: return "empty file";
    case Cause::kUnreadable: return "cannot be read";
    case Cause::kUnknownKind: return "not an icon, program or bitmap";
    case Cause::kNotBitmap: return "not a bitmap";
    case Cause::kNoImages: return "its icon directory lists no images";
    case Cause::kNoIcons: return "holds no icons";
    case Cause::kBadResources: return "damaged resource table";
    case Cause::kImageOutside: return "image lies outside the file";
    case Cause::kCutShort: return "cut short";
    case Cause::kHeaderSize: return "unsupported header size";
    case Cause::kNoPixels: return "no pixels";
    case Cause::kOddIconHeight: return "icon height without its mask";
    case Cause::kTooLarge: return "too large";
    case Cause::kPixelBudget: return "over the pixel budget";
    case Cause::kPlanes: return "unsupported planes";
    case Cause::kBitDepth: return "unsupported bit depth";
    case Cause::kCompression: return "unsupported compression";
    case Cause::kColorTable: return "too many table colours";
    case Cause::kPixelsInHeader: return "pixel data inside its header or colour table";
    case Cause::kBadPng: return "damaged PNG";
    case Cause::kOutOfMemory: return "out of memory";
  }
  // Reached only by a value that is no enumerator. The switch has no default, so a compiler can
  // warn when a new cause lacks its words.
  return "refused";
}

std::string Describe(const Refusal& refusal) {
  std::string text(CauseName(refusal.cause));
  switch (refusal.cause) {
    case Cause::kCutShort:
      // A needed count of 0 means the reader gave no numbers, so the name stands alone.
      if (refusal.needed != 0) text += ": " + Grouped(refusal.value) + " of " + Grouped(refusal.needed) + " bytes";
      break;
    case Cause::kHeaderSize:
      text += ": " + Grouped(refusal.value) + " bytes";
      if (refusal.value == 16 || refusal.value == 64) text += " (OS/2 2.x)";
      break;
    case Cause::kCompression: {
      const std::string_view name = CompressionName(refusal.value);
      text += ": " + (name.empty() ? Grouped(refusal.value) : std::string(name));
      // Here `needed` carries the bit count, not bytes: value 1 with 4 reads "unsupported
      // compression: RLE8 at 4 bits". JPEG and PNG are named without a depth.
      if (refusal.needed != 0 && refusal.value != 4 && refusal.value != 5) text += " at " + Grouped(refusal.needed) + " bits";
      break;
    }
    case Cause::kTooLarge:
      text += ": " + Grouped(refusal.value) + " pixels a side";
      break;
    case Cause::kPixelBudget:
      text += ": " + Grouped(refusal.value) + " pixels";
      break;
    case Cause::kPlanes:
    case Cause::kBitDepth:
    case Cause::kColorTable:
    case Cause::kNoPixels:
    case Cause::kOddIconHeight:
      // For planes and bit depth 0 can itself be the refused value and is printed; for the other
      // causes here it adds nothing and is left out.
      if (refusal.value != 0 || refusal.cause == Cause::kPlanes || refusal.cause == Cause::kBitDepth)
        text += ": " + Grouped(refusal.value);
      break;
    default:
      break;
  }
  return text;
}

Refusal LastRefusal() { return last; }
void ClearRefusal() { last = {}; }
void RecordRefusal(Refusal refusal) { last = refusal; }

}  // namespace formats
