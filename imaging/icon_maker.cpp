#include "imaging/icon_maker.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "imaging/exception.h"
#include "platform/extract/picture.h"
#include "platform/fs/file.h"

namespace imaging {
namespace {

// Pictures up to this side are decoded once and scaled from memory; larger ones are decoded
// again for each size, scaled while their rows are read, so that memory stays a few rows.
constexpr int kHeldSide = 1024;

bool IsPngFile(std::span<const std::uint8_t> bytes) { return extract::IsPng(bytes); }
bool IsBitmapFile(std::span<const std::uint8_t> bytes) { return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M'; }

std::uint32_t LoadBE32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 | std::uint32_t(bytes[at + 2]) << 8 |
         bytes[at + 3];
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
  if (size->first > kHeldSide) {
    out.pictures.emplace_back(size->first, std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end()));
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

IconPictures StoredPictures(const extract::StoredIcon& icon) {
  struct Kept {
    int depth;
    extract::RgbaImage pixels;
  };
  std::vector<Kept> kept;
  bool non_square = false;
  for (const extract::StoredImage& image : icon.images) {
    auto pixels = extract::DecodePicture(image.bytes, 0, 0);
    if (!pixels) continue;
    if (pixels->width != pixels->height) {
      non_square = true;
      continue;
    }
    const auto same = std::find_if(kept.begin(), kept.end(), [&](const Kept& k) { return k.pixels.width == pixels->width; });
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

bool AnyColourUnderClear(const extract::RgbaImage& picture) {
  for (std::size_t at = 0; at < picture.rgba.size(); at += 4)
    if (picture.rgba[at + 3] == 0 && (picture.rgba[at] | picture.rgba[at + 1] | picture.rgba[at + 2])) return true;
  return false;
}

// Invisible pixels all alike, whatever colour the picture gave them.
void ClearTransparent(extract::RgbaImage& picture) {
  for (std::size_t at = 0; at < picture.rgba.size(); at += 4)
    if (picture.rgba[at + 3] == 0) std::memset(picture.rgba.data() + at, 0, 3);
}

// The picture a size is made from: the first of its own side, else the smallest larger one, else
// (growing) the largest that it is a whole multiple of.
const IconPicture* SourceFor(std::span<const IconPicture> pictures, int side, bool upscale) {
  const IconPicture* best = nullptr;
  for (const IconPicture& p : pictures)
    if (p.Side() == side) return &p;
  for (const IconPicture& p : pictures)
    if (p.Side() > side && (!best || p.Side() < best->Side())) best = &p;
  if (best || !upscale) return best;
  for (const IconPicture& p : pictures)
    if (side % p.Side() == 0 && (!best || p.Side() > best->Side())) best = &p;
  return best;
}

}  // namespace

IconPicture::IconPicture(extract::RgbaImage pixels, std::vector<std::uint8_t> png)
    : side_(pixels.width), pixels_(std::move(pixels)), png_(std::move(png)) {}

bool PngFitAsEntry(std::span<const std::uint8_t> png) {
  // The signature, then chunks: length, type, data, check value.
  constexpr std::size_t kSignature = 8;
  constexpr std::array<std::uint32_t, 9> kHarmless = {0x49484452u /* IHDR */, 0x49444154u /* IDAT */,
                                                      0x49454E44u /* IEND */, 0x74455874u /* tEXt */,
                                                      0x7A545874u /* zTXt */, 0x69545874u /* iTXt */,
                                                      0x74494D45u /* tIME */, 0x70485973u /* pHYs */,
                                                      0x73524742u /* sRGB */};
  if (!extract::IsPng(png) || png.size() < kSignature + 8 + 13) return false;
  // IHDR: 8 bits, RGBA, not interlaced.
  if (LoadBE32(png, 12) != kHarmless[0] || png[24] != 8 || png[25] != 6 || png[28] != 0) return false;
  std::size_t at = kSignature;
  while (png.size() - at >= 12) {
    const std::uint64_t length = LoadBE32(png, at);
    const std::uint32_t type = LoadBE32(png, at + 4);
    if (std::find(kHarmless.begin(), kHarmless.end(), type) == kHarmless.end() || length > png.size() - at - 12)
      return false;
    at += 12 + std::size_t(length);
    if (type == 0x49454E44u) return at == png.size();
  }
  return false;
}

IconPicture::IconPicture(int side, std::shared_ptr<const std::vector<std::uint8_t>> bytes)
    : side_(side), bytes_(std::move(bytes)) {}

std::optional<extract::RgbaImage> IconPicture::At(int side) const {
  if (pixels_ && side == side_) return *pixels_;
  if (pixels_) {
    extract::RgbaImage scaled = extract::ScaleImage(*pixels_, side, side);
    if (scaled.rgba.empty()) return std::nullopt;
    return scaled;
  }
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

IconPictures ReadIconPictures(const std::string& path) {
  int err = 0;
  const std::unique_ptr<fs::File> file = fs::File::OpenShared(path, err);
  if (!file) return {{}, err == EWOULDBLOCK ? "is being written by another program" : std::strerror(err)};
  std::vector<std::uint8_t> bytes(std::size_t(std::max<std::int64_t>(file->SizeAtOpen(), 0)));
  const std::size_t read = file->Read(bytes);
  if (read != bytes.size()) return {{}, "cannot be read whole"};
  return IconPicturesOf(bytes);
}

MadeIcon MakeIcon(std::span<const IconPicture> pictures, const IconOptions& options) {
  std::vector<int> sizes = options.sizes;
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  struct Size {
    int side;
    const IconPicture* source;
    const extract::RgbaImage* own;  // the source's pixels where they serve as they are
    std::optional<extract::RgbaImage> made;  // otherwise
  };
  std::vector<Size> plan;
  MadeIcon out;
  for (const int side : sizes) {
    if (side < 1 || side > 256) throw EInvalidGraphic(text::kIconInvalid);
    const IconPicture* source = SourceFor(pictures, side, options.upscale);
    if (!source) {
      out.left_out.push_back(side);
      continue;
    }
    const extract::RgbaImage* own = source->Side() == side ? source->Pixels() : nullptr;
    if (own && AnyColourUnderClear(*own)) own = nullptr;
    plan.push_back({side, source, own, std::nullopt});
  }
  // Each size scaled from a large picture is a few milliseconds: they are made side by side.
  std::vector<Size*> to_make;
  for (Size& s : plan)
    if (!s.own) to_make.push_back(&s);
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next++; i < to_make.size(); i = next++) {
      Size& s = *to_make[i];
      s.made = s.source->At(s.side);
      if (s.made) ClearTransparent(*s.made);
    }
  };
  if (!to_make.empty()) {
    const std::size_t helpers =
        std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), to_make.size()) - 1;
    std::vector<std::jthread> threads;
    for (std::size_t t = 0; t < helpers; ++t) {
      try {
        threads.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // where no thread starts, this one does all the work
      }
    }
    work();
  }
  for (const Size& s : plan)
    if (!s.own && !s.made) {
      out.damaged = std::size_t(s.source - pictures.data());
      out.entries.clear();
      return out;
    }
  for (const Size& s : plan) {
    const extract::RgbaImage& picture = s.own ? *s.own : *s.made;
    const EntryForm form = s.side == 256 || options.png_all ? EntryForm::kPng : EntryForm::kDib32;
    if (form == EntryForm::kPng && s.own && !s.source->StoredPng().empty())
      out.entries.push_back({s.side, form, s.source->StoredPng()});
    else
      out.entries.push_back(EncodeIconEntry(picture, form));
    if (options.classic && std::find(std::begin(kClassicIconSizes), std::end(kClassicIconSizes), s.side) !=
                               std::end(kClassicIconSizes)) {
      out.entries.push_back(EncodeIconEntry(picture, EntryForm::kDib8));
      out.entries.push_back(EncodeIconEntry(picture, EntryForm::kDib4));
    }
  }
  return out;
}

}  // namespace imaging
