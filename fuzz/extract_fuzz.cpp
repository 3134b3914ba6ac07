// Reads arbitrary bytes as a file for the icon extractor: the count, then every icon and one past
// the last, and each icon's group as stored. Every icon made must be a proper 32 x 32 icon, a
// rebuilt group must list what was read, every icon described at once must be the first ones as
// described alone, and nothing may be left behind.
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
    for (unsigned i = 0; i <= count && i < 4; ++i) {
      const auto described = file.Describe(i);
      const auto stored = file.ReadStored(i);
      if (i == count && (described || stored)) __builtin_trap();
      if (!stored) continue;
      if (!described || described->images.size() != stored->images.size()) __builtin_trap();
      std::size_t total = 0;
      for (const extract::StoredImage& image : stored->images) {
        total += image.bytes.size();
        if (const auto pixels = extract::DecodeStoredImage(image.bytes))
          if (pixels->rgba.size() != std::size_t(pixels->width) * std::size_t(pixels->height) * 4) __builtin_trap();
      }
      if (!stored->images.empty() && stored->ico.size() != 6 + 16 * stored->images.size() + total) __builtin_trap();
    }
    unsigned next = 0;
    file.DescribeEvery([&](unsigned i, std::optional<extract::StoredIcon> icon) {
      if (i != next++ || i >= count) __builtin_trap();
      if (i >= 4) return;
      const auto alone = file.Describe(i);
      if (icon.has_value() != alone.has_value()) __builtin_trap();
      if (!icon) return;
      if (icon->name != alone->name || icon->images.size() != alone->images.size()) __builtin_trap();
      for (std::size_t k = 0; k < icon->images.size(); ++k) {
        const extract::StoredImage &a = icon->images[k], &b = alone->images[k];
        if (a.width != b.width || a.height != b.height || a.depth != b.depth || a.png != b.png ||
            a.size != b.size)
          __builtin_trap();
      }
    });
    if (next != count) __builtin_trap();
  }
  if (gdi::testing::LiveObjects() != live) __builtin_trap();
  return 0;
}
