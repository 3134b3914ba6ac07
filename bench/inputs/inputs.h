// Varied inputs for the conversion benchmarks and the output digest, made in memory from a seed:
// multi-entry icons (16 to 256 pixels, 4 to 32 bits, some PNG entries), bitmaps (4 to 32 bits, up
// to banner size) and a library of many icon groups. The same seed always gives the same bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "tests/platform/extract/program_builders.h"

namespace bench_inputs {

using extract_test::Bytes;

// splitmix64: a well-spread value for any (seed, x, y).
inline std::uint64_t Mix(std::uint64_t v) {
  v += 0x9E3779B97F4A7C15ull;
  v = (v ^ (v >> 30)) * 0xBF58476D1CE4E5B9ull;
  v = (v ^ (v >> 27)) * 0x94D049BB133111EBull;
  return v ^ (v >> 31);
}
inline std::uint32_t Noise(std::uint64_t seed, int x, int y) {
  return std::uint32_t(
      Mix(seed * 0x100000001ull + std::uint64_t(std::uint32_t(x)) * 65537u + std::uint32_t(y)));
}

// Smooth gradients with some noise, so that blended and matched colours vary from pixel to pixel.
inline std::uint32_t Colour(std::uint64_t seed, int x, int y, int w, int h) {
  const std::uint32_t n = Noise(seed, x, y);
  const std::uint32_t base = std::uint32_t(Mix(seed));
  const auto channel = [&](int shift, int along, int size) {
    return std::uint8_t(((base >> shift) & 0xFF) + along * 255 / (size > 1 ? size : 1) +
                        ((n >> shift) & 0x1F));
  };
  return extract_test::Rgb(channel(0, x, w), channel(8, y, h), channel(16, x + y, w + h));
}

inline std::vector<std::uint32_t> Table(std::uint64_t seed, int entries) {
  std::vector<std::uint32_t> table;
  for (int i = 0; i < entries; ++i) table.push_back(std::uint32_t(Mix(seed + std::uint64_t(i))) & 0xFFFFFF);
  return table;
}

// A DIB of the given depth: table indexes up to 8 bits, packed colours above; 32-bit images carry
// alpha in one of three patterns (opaque, a ramp, holes), masks cut out a corner or a ring.
inline extract_test::Dib Picture(std::uint64_t seed, int w, int h, int bpp) {
  extract_test::Dib dib;
  dib.width = w;
  dib.height = h;
  dib.bpp = bpp;
  const int alpha = int(Mix(seed ^ 0xA1) % 3);
  if (bpp <= 8) {
    dib.table = Table(seed, 1 << bpp);
    dib.pixel = [=](int x, int y) {
      return (Noise(seed, x / 3, y / 2) ^ std::uint32_t(x + y)) % (1u << bpp);
    };
  } else if (bpp == 16) {
    dib.pixel = [=](int x, int y) { return Noise(seed, x, y) & 0x7FFF; };
  } else {
    dib.pixel = [=](int x, int y) {
      std::uint32_t c = Colour(seed, x, y, w, h);
      if (bpp == 32) {
        const std::uint32_t a = alpha == 0   ? 255u
                                : alpha == 1 ? std::uint32_t(x * 255 / (w > 1 ? w - 1 : 1))
                                             : ((x / 4 + y / 4) % 3 == 0 ? 0u : 255u);
        c |= a << 24;
      }
      return c;
    };
  }
  const int mask = int(Mix(seed ^ 0x3C) % 3);
  dib.transparent = [=](int x, int y) {
    if (mask == 0) return false;
    if (mask == 1) return x + y < w / 3;
    const int dx = 2 * x - w, dy = 2 * y - h;
    return dx * dx + dy * dy > w * h;
  };
  return dib;
}

inline extract_test::Entry DibEntry(std::uint64_t seed, int side, int bpp) {
  extract_test::Entry e = extract_test::Sized(side, side, bpp, bpp == 4 ? 16 : 0);
  e.image = extract_test::IconImage(Picture(seed, side, side, bpp));
  return e;
}

inline extract_test::Entry PngEntry(std::uint64_t seed, int side) {
  extract_test::Png png;
  png.width = png.height = side;
  png.sample = [=](int x, int y, int c) {
    if (c == 3) return (x + y) % 7 == 0 ? 0u : 255u;
    return (Colour(seed, x, y, side, side) >> (16 - 8 * c)) & 0xFFu;
  };
  extract_test::Entry e = extract_test::Sized(side, side, 32);
  e.image = extract_test::PngBytes(png);
  return e;
}

// The entries of icon number i: one of eight shapes, from a single 32 x 32 image to five sizes
// with a PNG at 256.
inline std::vector<extract_test::Entry> IconEntries(std::uint64_t i) {
  const std::uint64_t s = Mix(i);
  switch (i % 8) {
    case 0:
      return {DibEntry(s, 16, 4), DibEntry(s + 1, 32, 4), DibEntry(s + 2, 48, 8)};
    case 1:
      return {DibEntry(s, 16, 32), DibEntry(s + 1, 32, 32), DibEntry(s + 2, 48, 32), PngEntry(s + 3, 256)};
    case 2:
      return {DibEntry(s, 32, 8), DibEntry(s + 1, 16, 8)};
    case 3:
      return {DibEntry(s, 48, 24), DibEntry(s + 1, 24, 24), DibEntry(s + 2, 64, 32)};
    case 4:
      return {PngEntry(s, 256), DibEntry(s + 1, 128, 32), DibEntry(s + 2, 32, 24)};
    case 5:
      return {DibEntry(s, 32, 16), DibEntry(s + 1, 16, 4)};
    case 6:
      return {DibEntry(s, 20, 24), DibEntry(s + 1, 256, 32)};
    default:
      return {DibEntry(s, 16, 8), DibEntry(s + 1, 24, 8), DibEntry(s + 2, 32, 32), DibEntry(s + 3, 48, 32),
              PngEntry(s + 4, 256)};
  }
}

inline Bytes Icon(std::uint64_t i) { return extract_test::IcoFile(IconEntries(i)); }

// Bitmap number i: 4 to 32 bits, from 16 x 16 up to a 728 x 90 banner, some top-down, some 16-bit
// with 5-6-5 bit fields.
inline Bytes Bitmap(std::uint64_t i) {
  constexpr int kDepths[] = {4, 8, 16, 24, 32, 8, 24};
  constexpr int kSizes[][2] = {{16, 16},   {32, 32},  {48, 48},  {100, 37},
                               {256, 256}, {468, 60}, {728, 90}, {33, 31}};
  const std::uint64_t s = Mix(i ^ 0xB0);
  const int bpp = kDepths[i % 7];
  const auto& size = kSizes[(i / 7 + i) % 8];
  extract_test::Dib dib = Picture(s, size[0], size[1], bpp);
  if (bpp == 16 && i % 2) {
    dib.bitfields = true;
    dib.masks[0] = 0xF800;
    dib.masks[1] = 0x07E0;
    dib.masks[2] = 0x001F;
  }
  return extract_test::BmpFile(dib, i % 5 == 0);
}

// A library of `groups` icon groups, each with two to four entries, every third with a PNG; and the
// byte ranges of it that making every icon needs: the headers, the resource tables, each group's
// directory and the image its icon is made from.
struct LibraryFile {
  Bytes bytes;
  std::vector<std::pair<std::size_t, std::size_t>> needed;  // offset, length
};

inline LibraryFile MakeLibrary(int groups) {
  std::vector<extract_test::Resource> resources;
  std::vector<std::pair<std::size_t, std::size_t>> chosen;  // resource numbers: group, image
  std::uint16_t next_id = 1;
  for (int g = 0; g < groups; ++g) {
    const std::uint64_t s = Mix(std::uint64_t(g) ^ 0x11B);
    std::vector<extract_test::Entry> entries;
    switch (g % 4) {
      case 0: entries = {DibEntry(s, 16, 4), DibEntry(s + 1, 32, 4)}; break;
      case 1: entries = {DibEntry(s, 16, 32), DibEntry(s + 1, 32, 32), DibEntry(s + 2, 48, 32)}; break;
      case 2: entries = {DibEntry(s, 32, 8), DibEntry(s + 1, 48, 8), DibEntry(s + 2, 24, 24)}; break;
      default: entries = {DibEntry(s, 16, 32), DibEntry(s + 1, 48, 32), DibEntry(s + 2, 64, 32)}; break;
    }
    if (g % 3 == 0) entries.push_back(PngEntry(s + 5, 256));
    // The extractor's choice: nearest to 32 x 32, then the deepest, then the first.
    std::size_t best = 0;
    const auto distance = [](const extract_test::Entry& e) { return std::abs(e.width - 32) + std::abs(e.height - 32); };
    for (std::size_t i = 1; i < entries.size(); ++i) {
      const auto& e = entries[i];
      const auto& b = entries[best];
      if (distance(e) < distance(b) || (distance(e) == distance(b) && e.depth > b.depth)) best = i;
    }
    chosen.push_back({resources.size(), resources.size() + 1 + best});
    for (auto& e : entries) e.id = next_id++;
    extract_test::Add(resources, extract_test::IconGroup(extract_test::Name{std::uint16_t(g + 1), {}}, entries));
  }
  const extract_test::PeFile pe = extract_test::BuildPe(resources);
  LibraryFile file{pe.bytes, {}};
  std::size_t first_data = pe.bytes.size();
  for (std::size_t at : pe.data) first_data = std::min(first_data, at);
  file.needed.push_back({0, pe.sections + 40 * 2});  // the headers and the section table
  file.needed.push_back({pe.directory, first_data - pe.directory});
  for (const auto& [group, image] : chosen) {
    file.needed.push_back({pe.data[group], resources[group].data.size()});
    file.needed.push_back({pe.data[image], resources[image].data.size()});
  }
  return file;
}

inline Bytes Library(int groups) { return MakeLibrary(groups).bytes; }

}  // namespace bench_inputs
