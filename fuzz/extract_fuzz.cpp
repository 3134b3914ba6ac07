// Reads arbitrary bytes as a file for the icon extractor: the count, then every icon and one past
// the last. Every icon made must be a proper 32 x 32 icon, and nothing may be left behind.
#include <cstddef>
#include <cstdint>

#include "platform/extract/extract.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/testing.h"

namespace {

bool IsIconOfIconSize(gdi::HICON icon) {
  gdi::ICONINFO info;
  if (!gdi::GetIconInfo(icon, info)) return false;
  gdi::BITMAP color, mask;
  const bool ok = info.hbmColor && gdi::GetObjectA(info.hbmColor, color) && gdi::GetObjectA(info.hbmMask, mask) &&
                  color.bmWidth == 32 && color.bmHeight == 32 && color.bmBitsPixel == 32 && mask.bmHeight == 32;
  gdi::DeleteObject(info.hbmMask);
  if (info.hbmColor) gdi::DeleteObject(info.hbmColor);
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t live = gdi::testing::LiveObjects();
  {
    const extract::MemoryFile file({data, size});
    const unsigned count = file.Count();
    for (unsigned i = 0; i <= count; ++i) {
      const gdi::HICON icon = file.Extract(i);
      if (!icon) continue;
      if (i == count || !IsIconOfIconSize(icon) || !gdi::DestroyIcon(icon)) __builtin_trap();
    }
  }
  if (gdi::testing::LiveObjects() != live) __builtin_trap();
  return 0;
}
