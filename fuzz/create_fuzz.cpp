// Reads arbitrary bytes as an input of create (a PNG or .bmp picture, an .ico file) and makes a
// multi-size icon of it, every form of entry included; a PNG is also checked a row at a time,
// which must answer as its decoded pixels do.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "imaging/exception.h"
#include "imaging/icon_maker.h"
#include "platform/extract/extract.h"
#include "platform/extract/picture.h"

namespace {

void CheckAsDecoded(std::span<const std::uint8_t> bytes) {
  if (!extract::IsPng(bytes)) return;
  const std::optional<bool> checked = extract::PngColourUnderClear(bytes);
  const std::optional<extract::RgbaImage> decoded = extract::DecodePicture(bytes, 0, 0);
  if (checked.has_value() != decoded.has_value()) __builtin_trap();
  if (!decoded) return;
  bool found = false;
  for (std::size_t at = 0; at + 4 <= decoded->rgba.size(); at += 4)
    found = found || (decoded->rgba[at + 3] == 0 && (decoded->rgba[at] | decoded->rgba[at + 1] | decoded->rgba[at + 2]));
  if (*checked != found) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckAsDecoded(std::span(data, size));
  const imaging::IconPictures read = imaging::IconPicturesOf(std::span(data, size));
  if (read.pictures.empty() == read.error.empty()) __builtin_trap();  // one or the other
  if (read.pictures.empty()) return 0;
  imaging::IconOptions options;
  options.sizes = {3, 16, 48};
  options.upscale = true;
  options.classic = true;
  try {
    const imaging::MadeIcon icon = imaging::MakeIcon(read.pictures, options);
    if (!icon.entries.empty()) imaging::EncodeIcoFile(icon.entries);
    options.png_all = true;
    options.sizes = {16};
    imaging::MakeIcon(read.pictures, options);
  } catch (const imaging::Exception&) {
    // A picture whose header is sound and whose rows are not is refused here.
  }
  return 0;
}
