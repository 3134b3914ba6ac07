// Writes the seed corpus of the extractor's fuzzer: small PE32, PE32+, NE, .ico and .bmp files made
// by the test writers, with pictures of every shape (RLE8, RLE4, core headers, top-down rows,
// interlaced PNGs, sides above and below the icon size).  Usage: make_extract_seeds FOLDER
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/platform/extract/program_builders.h"

namespace {

using namespace extract_test;

Bytes FourBitImage(int side) {
  Dib dib;
  dib.width = dib.height = side;
  dib.bpp = 4;
  for (std::uint32_t i = 0; i < 16; ++i) dib.table.push_back(i * 0x111111u);
  dib.pixel = [](int x, int y) { return std::uint32_t(x + y) % 16; };
  dib.transparent = [](int x, int y) { return x == y; };
  return IconImage(dib);
}

Bytes AlphaImage(int side) {
  Dib dib;
  dib.width = dib.height = side;
  dib.pixel = [](int x, int y) { return Argb(std::uint8_t(x * 16), 200, std::uint8_t(y * 16), 40); };
  return IconImage(dib);
}

std::vector<Resource> ProgramResources() {
  std::vector<Resource> resources;
  Add(resources, IconGroup(Name{0, u"MAIN"}, {Entry{16, 16, 4, 1, FourBitImage(16)}, Entry{8, 8, 32, 2, AlphaImage(8)}}));
  Add(resources, IconGroup(Name{2, {}}, {Entry{16, 16, 32, 3, SolidPng(16, 16, 0x80FF8000u)}}, 0x407));
  return resources;
}

Bytes Bitmap(int bpp) {
  Dib dib;
  dib.width = 12;
  dib.height = 6;
  dib.bpp = bpp;
  if (bpp <= 8) dib.table = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  dib.colors_used = bpp <= 8 ? 4 : 0;
  dib.pixel = [bpp](int x, int y) { return bpp <= 8 ? std::uint32_t(x + y) % 4 : Rgb(std::uint8_t(x * 20), std::uint8_t(y * 40), 9); };
  return BmpFile(dib);
}

// Run-length codes of every kind: runs, an odd absolute run and its pad, end of line, a delta, a
// run past the edge, the end of the picture.
Bytes RleBitmap(int bpp) {
  const Bytes codes = {5, 0x12, 0, 3, 0x21, 0x30, 0x11, 0, 0, 0, 2, 2, 1, 40, 0x33, 0, 0, 0, 1};
  return RleBmpFile(12, 6, bpp, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF}, codes);
}

Bytes CoreBitmap() {
  Dib dib;
  dib.width = 10;
  dib.height = 5;
  dib.bpp = 4;
  for (std::uint32_t i = 0; i < 16; ++i) dib.table.push_back(i * 0x100F01u);
  dib.pixel = [](int x, int y) { return std::uint32_t(x * y) % 16; };
  return CoreBmpFile(dib);
}

// Wider than the icon and top-down, so rows are averaged down in the order they are stored.
Bytes WideTopDownBitmap() {
  Dib dib;
  dib.width = 300;
  dib.height = 7;
  dib.bpp = 24;
  dib.pixel = [](int x, int y) { return Rgb(std::uint8_t(x), std::uint8_t(y * 30), 50); };
  return BmpFile(dib, true);
}

Bytes InterlacedPng(int width, int height) {
  Png png;
  png.width = width;
  png.height = height;
  png.interlaced = true;
  png.sample = [](int x, int y, int c) { return std::uint32_t(c == 3 ? x * 4 : x * y + c); };
  return PngBytes(png);
}

Bytes CoreIcon() {
  Dib dib;
  dib.width = dib.height = 8;
  dib.bpp = 1;
  dib.table = {0x000000, 0xFFFFFF};
  dib.pixel = [](int x, int y) { return std::uint32_t(x + y) % 2; };
  dib.transparent = [](int x, int) { return x == 0; };
  return CoreIconImage(dib);
}

bool Write(const std::string& folder, const std::string& name, const Bytes& bytes) {
  std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  PeOptions plus;
  plus.plus = true;
  std::vector<NeResource> ne = NeIconGroup(1, {Entry{16, 16, 4, 1, FourBitImage(16)}});
  for (NeResource& r : NeIconGroup(0, {Entry{8, 8, 32, 2, AlphaImage(8)}}, "APP")) ne.push_back(r);
  const bool ok = Write(folder, "library32.dll", BuildPe(ProgramResources()).bytes) &&
                  Write(folder, "library64.dll", BuildPe(ProgramResources(), plus).bytes) &&
                  Write(folder, "program16.exe", BuildNe(ne, 4).bytes) &&
                  Write(folder, "icon.ico",
                        IcoFile({Entry{16, 16, 4, 0, FourBitImage(16)}, Entry{16, 16, 32, 0, SolidPng(16, 16, 0xFF0000FFu)}})) &&
                  Write(folder, "png.ico", IcoFile({Entry{8, 8, 32, 0, SolidPng(8, 8, 0x7F123456u)}})) &&
                  Write(folder, "picture8.bmp", Bitmap(8)) && Write(folder, "picture24.bmp", Bitmap(24)) &&
                  // Small forms of hostile shapes: many sections, language entries sharing one data
                  // entry, a PNG whose data inflates far past its rows.
                  Write(folder, "sections.dll", HostilePe(100, 20, false)) &&
                  Write(folder, "shared_entries.dll", HostilePe(0, 100, true)) &&
                  Write(folder, "overlong_png.ico", IcoFile({Entry{8, 8, 32, 0, OverlongPng(8, 0xFF102030u, 1 << 20)}})) &&
                  Write(folder, "rle8.bmp", RleBitmap(8)) && Write(folder, "rle4.bmp", RleBitmap(4)) &&
                  Write(folder, "core4.bmp", CoreBitmap()) && Write(folder, "wide_top_down.bmp", WideTopDownBitmap()) &&
                  Write(folder, "interlaced.ico", IcoFile({Entry{0, 0, 32, 0, InterlacedPng(70, 45)},
                                                           Entry{8, 8, 32, 0, InterlacedPng(3, 5)}})) &&
                  Write(folder, "core_icon.ico", IcoFile({Entry{8, 8, 1, 0, CoreIcon()}}));
  if (!ok) std::fprintf(stderr, "%s: cannot write into %s\n", argv[0], folder.c_str());
  return ok ? 0 : 1;
}
