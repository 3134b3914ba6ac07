#include "imaging/icon_maker.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>

#include "imaging/exception.h"

namespace imaging {
namespace {

bool AnyColourUnderClear(const extract::RgbaImage& picture) {
  for (std::size_t at = 0; at < picture.rgba.size(); at += 4)
    if (picture.rgba[at + 3] == 0 && (picture.rgba[at] | picture.rgba[at + 1] | picture.rgba[at + 2]))
      return true;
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

MadeIcon MakeIcon(std::span<const IconPicture> pictures, const IconOptions& options) {
  std::vector<int> sizes = options.sizes;
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  struct Size {
    int side;
    const IconPicture* source;
    EntryForm form;
    bool classic;  // 8- and 4-bit entries too
    bool stored;   // the entry is the source's PNG file as it is
    const extract::RgbaImage* own;           // the source's pixels where they serve as they are
    std::optional<extract::RgbaImage> made;  // otherwise, where pixels are needed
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
    const EntryForm form = side == 256 || options.png_all ? EntryForm::kPng : EntryForm::kDib32;
    const bool classic = options.classic && std::find(std::begin(kClassicIconSizes), std::end(kClassicIconSizes),
                                                      side) != std::end(kClassicIconSizes);
    const extract::RgbaImage* own = source->Side() == side ? source->Pixels() : nullptr;
    if (own && AnyColourUnderClear(*own)) own = nullptr;
    // A picture kept as its PNG file was found clean when it was read.
    const bool stored = form == EntryForm::kPng && source->Side() == side && !source->StoredPng().empty() &&
                        (own || !source->Pixels());
    plan.push_back({side, source, form, classic, stored, own, std::nullopt});
  }
  const auto needs_pixels = [](const Size& s) { return !s.own && (!s.stored || s.classic); };
  // Each size scaled from a large picture is a few milliseconds: they are made side by side.
  std::vector<Size*> to_make;
  for (Size& s : plan)
    if (needs_pixels(s)) to_make.push_back(&s);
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
    if (needs_pixels(s) && !s.made) {
      out.damaged = std::size_t(s.source - pictures.data());
      out.entries.clear();
      return out;
    }
  for (const Size& s : plan) {
    const extract::RgbaImage* picture = s.own ? s.own : s.made ? &*s.made : nullptr;
    if (s.stored)
      out.entries.push_back({s.side, s.form, s.source->StoredPng()});
    else
      out.entries.push_back(EncodeIconEntry(*picture, s.form));
    if (s.classic) {
      out.entries.push_back(EncodeIconEntry(*picture, EntryForm::kDib8));
      out.entries.push_back(EncodeIconEntry(*picture, EntryForm::kDib4));
    }
  }
  return out;
}

}  // namespace imaging
