/*
 * Sorts input bytes by content and turns them into square pictures that can be asked for at a
 * given side. PNG and bitmap files yield one picture, while other files go through the icon
 * extractor and yield one picture per distinct width. A picture holds decoded pixels, a PNG file
 * or shared undecoded bytes, and At draws on whichever is there. Refusals travel as text in the
 * error field beside an empty list, not as exceptions.
 */
#include "imaging/icon_pictures.h"

#include <algorithm>
#include <array>

#include "platform/byte_order.h"
#include "platform/extract/picture.h"

namespace imaging {
namespace {

bool IsPngFile(std::span<const std::uint8_t> bytes) { return extract::IsPng(bytes); }
bool IsBitmapFile(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

std::string SizeText(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

IconPictures OnePicture(std::span<const std::uint8_t> bytes) {
  IconPictures out;
  const auto size = extract::PictureSize(bytes);
  if (!size) {
    out.error = "is a damaged picture";
    return out;
  }
  if (size->first != size->second) {
    out.error = "is " + SizeText(size->first, size->second) + " pixels; icons are square";
    return out;
  }
  if (size->first > kHeldPictureSide) {
    // No rows are decoded here, so damage in them shows only later, when At returns nothing. The
    // bytes are copied, so the picture does not depend on the caller's buffer.
    out.pictures.emplace_back(size->first,
                              std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end()));
    return out;
  }
  auto pixels = extract::DecodePicture(bytes, 0, 0);
  if (!pixels) {
    out.error = "is a damaged picture";
    return out;
  }
  std::vector<std::uint8_t> png;
  if (PngFitAsEntry(bytes)) png.assign(bytes.begin(), bytes.end());
  out.pictures.emplace_back(std::move(*pixels), std::move(png));
  return out;
}

// Images are matched by decoded width, and only a strictly greater depth replaces one already
// kept, so the first of equals stays. Widths of 32 at depths 4, 32 and 8 leave just the 32-bit
// one, in the place of the first.
IconPictures StoredPictures(const extract::StoredIcon& icon) {
  struct Kept {
    int depth;
    extract::RgbaImage pixels;
  };
  std::vector<Kept> kept;
  bool non_square = false;
  for (const extract::StoredImage& image : icon.images) {
    auto pixels = extract::DecodePicture(image.bytes, 0, 0);
    // One image that fails to decode does not spoil the rest; an error is set only when nothing at
    // all was kept.
    if (!pixels) continue;
    if (pixels->width != pixels->height) {
      non_square = true;
      continue;
    }
    const auto same = std::find_if(kept.begin(), kept.end(),
                                   [&](const Kept& k) { return k.pixels.width == pixels->width; });
    if (same == kept.end())
      kept.push_back({image.depth, std::move(*pixels)});
    else if (image.depth > same->depth)
      *same = {image.depth, std::move(*pixels)};
  }
  IconPictures out;
  for (Kept& k : kept) out.pictures.emplace_back(std::move(k.pixels));
  if (out.pictures.empty()) out.error = non_square ? "holds no square image" : "holds no image that decodes";
  return out;
}

}  // namespace

bool PngFitAsEntry(std::span<const std::uint8_t> png) {
  // The signature, then chunks: length, type, data, check value.
  constexpr std::size_t kSignature = 8;
  constexpr std::array<std::uint32_t, 9> kHarmless = {
      0x49484452u /* IHDR */, 0x49444154u /* IDAT */, 0x49454E44u /* IEND */,
      0x74455874u /* tEXt */, 0x7A545874u /* zTXt */, 0x69545874u /* iTXt */,
      0x74494D45u /* tIME */, 0x70485973u /* pHYs */, 0x73524742u /* sRGB */};
  // Signature, chunk length and type, and 13 bytes of IHDR data make 29 bytes, so png[28] below is
  // the last byte this guarantees.
  if (!extract::IsPng(png) || png.size() < kSignature + 8 + 13) return false;
  // IHDR: 8 bits, RGBA, not interlaced.
  if (platform::LoadBE32(png, 12) != kHarmless[0] || png[24] != 8 || png[25] != 6 || png[28] != 0)
    return false;
  std::size_t at = kSignature;
  // `at` never passes the end, since a chunk's length is checked against what remains after its 12
  // bytes of framing; the subtraction therefore cannot wrap. Check values are not compared.
  while (png.size() - at >= 12) {
    const std::uint64_t length = platform::LoadBE32(png, at);
    const std::uint32_t type = platform::LoadBE32(png, at + 4);
    if (std::find(kHarmless.begin(), kHarmless.end(), type) == kHarmless.end() ||
        length > png.size() - at - 12)
      return false;
    at += 12 + std::size_t(length);
    // IEND must finish the file exactly: even one trailing byte makes it unfit.
    if (type == 0x49454E44u) return at == png.size();
  }
  return false;
}

IconPicture::IconPicture(extract::RgbaImage pixels, std::vector<std::uint8_t> png)
    : side_(pixels.width), pixels_(std::move(pixels)), png_(std::move(png)) {}

IconPicture::IconPicture(int side, std::shared_ptr<const std::vector<std::uint8_t>> bytes)
    : side_(side), bytes_(std::move(bytes)) {}

IconPicture IconPicture::KeptAsPng(int side, std::vector<std::uint8_t> png) {
  IconPicture picture(side, nullptr);
  picture.png_ = std::move(png);
  return picture;
}

// Held pixels come first, then the PNG file, then the shared bytes, so a picture having both
// pixels and a file is not decoded again.
std::optional<extract::RgbaImage> IconPicture::At(int side) const {
  if (pixels_ && side == side_) return *pixels_;
  if (pixels_) {
    extract::RgbaImage scaled = extract::ScaleImage(*pixels_, side, side);
    if (scaled.rgba.empty()) return std::nullopt;
    return scaled;
  }
  // Scaled while its rows are read, as ScaleImage would scale the held pixels.
  if (!png_.empty()) return extract::DecodePicture(png_, side, side);
  if (!bytes_) return std::nullopt;
  return extract::DecodePicture(*bytes_, side, side);
}

IconPictures IconPicturesOf(std::span<const std::uint8_t> bytes) {
  if (IsPngFile(bytes) || IsBitmapFile(bytes)) return OnePicture(bytes);
  const extract::MemoryFile file(bytes);
  const std::optional<extract::StoredIcon> icon = file.Count() != 0 ? file.ReadStored(0) : std::nullopt;
  if (!icon || icon->images.empty()) return {{}, "is not a PNG, .bmp or .ico file"};
  return StoredPictures(*icon);
}

IconPictures CheckedPngPictures(int side, std::vector<std::uint8_t> png) {
  const std::optional<bool> colour_under_clear = extract::PngColourUnderClear(png);
  if (!colour_under_clear) return {{}, "is a damaged picture"};
  // The full route decodes and holds the pixels, as a side of at most 256 is below
  // kHeldPictureSide.
  if (*colour_under_clear) return IconPicturesOf(png);
  IconPictures out;
  out.pictures.push_back(IconPicture::KeptAsPng(side, std::move(png)));
  return out;
}

}  // namespace imaging
