/*
 * Turns pictures embedded in the program into a TIcon or a QImage. Both loaders look the resource
 * up by name, copy its bytes into a memory stream and let the image class read itself from there.
 */
#include "app/artwork.h"

#include <span>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/exception.h"
#include "imaging/stream.h"
#include "desktop/widgets/graphic_image.h"
#include "resources/embedded.h"

namespace app {
namespace {

std::vector<std::uint8_t> ResourceBytes(const char* name) {
  const auto bytes = resources::Find(name);
  // Raised before any parsing, so a missing name is told apart from bad data.
  if (!bytes) throw imaging::EFOpenError(imaging::text::kCannotOpen + std::string(name));
  return {bytes->begin(), bytes->end()};
}

}  // namespace

std::unique_ptr<imaging::TIcon> LoadIcon(const char* name) {
  imaging::TMemoryStream stream(ResourceBytes(name));
  auto icon = std::make_unique<imaging::TIcon>();
  icon->ReadFromStream(stream);
  return icon;
}

QImage LoadGlyph(const char* name) {
  imaging::TMemoryStream stream(ResourceBytes(name));
  imaging::TBitmap bitmap;
  bitmap.ReadFromStream(stream);
  return widgets::RenderGraphic(bitmap, QSize(bitmap.Width(), bitmap.Height()), Qt::white);
}

}  // namespace app
