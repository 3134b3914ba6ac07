// Logical palettes.
#include <algorithm>

#include "platform/gdi/colors.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/object_table.h"

namespace gdi {
using namespace detail;

namespace {
constexpr std::size_t kMaxPaletteEntries = 1024;
}

HPALETTE CreatePalette(const LOGPALETTE& palette) {
  // Accepts from 1 to 1024 entries, and only with this version number.
  if (palette.palVersion != 0x300 || palette.palPalEntry.empty() ||
      palette.palPalEntry.size() > kMaxPaletteEntries) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return {};
  }
  return HPALETTE{{Add(PaletteObj{{palette.palPalEntry.begin(), palette.palPalEntry.end()}})}};
}

HPALETTE CreateHalftonePalette(HDC dc) {
  // A null context is allowed. A given one is only checked for existence; the colours are the same
  // for every context.
  if (dc && !Lookup<DcObj>(dc.value, ERROR_DC_NOT_FOUND)) return {};
  const auto& colors = HalftoneColors();
  return HPALETTE{{Add(PaletteObj{{colors.begin(), colors.end()}})}};
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, std::span<PALETTEENTRY> out) {
  auto* object = Lookup<PaletteObj>(palette.value);
  if (!object) return 0;
  const auto& entries = object->entries;
  // An empty span asks for the number of entries, and `start` is then ignored.
  if (out.empty()) return UINT(entries.size());
  if (start >= entries.size()) return 0;
  // The check above keeps the subtraction from wrapping. With 256 entries, start 250 and room for
  // 10, 6 are copied.
  std::size_t count = std::min(out.size(), entries.size() - start);
  std::copy_n(entries.begin() + start, count, out.begin());
  return UINT(count);
}

}  // namespace gdi
