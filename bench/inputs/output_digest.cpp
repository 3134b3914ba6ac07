// Prints a hash of every output the conversion paths make from a fixed, varied set of inputs, so
// that a change meant to be faster can be shown to leave every byte as it was:
//   output_digest > before.txt; (change, rebuild); output_digest | diff before.txt -
// Paths: ICO to BMP through the template, BMP to ICO through the extractor, every icon of a
// library saved; besides the written files, the 32-bit pixels of each icon read and each icon
// drawn over a grey 32-bit surface, which show the device's conversions whole.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/inputs/inputs.h"
#include "imaging/bitmap_canvas.h"
#include "imaging/exception.h"
#include "imaging/gdi_handles.h"
#include "imaging/icon.h"
#include "imaging/image.h"
#include "imaging/stream.h"
#include "platform/extract/extract.h"
#include "platform/gdi/gdi.h"
#include "resources/embedded.h"

namespace {

using bench_inputs::Bytes;

std::uint64_t Fnv(const std::uint8_t* data, std::size_t size, std::uint64_t h = 0xCBF29CE484222325ull) {
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001B3ull;
  return h;
}
std::uint64_t Fnv(const std::vector<std::uint8_t>& bytes) { return Fnv(bytes.data(), bytes.size()); }

void Line(const std::string& name, std::uint64_t hash, std::size_t size) {
  std::printf("%-28s %016llx %zu\n", name.c_str(), static_cast<unsigned long long>(hash), size);
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes Written(imaging::TGraphic& graphic) {
  imaging::TMemoryStream out;
  graphic.WriteToStream(out);
  return {out.Data().begin(), out.Data().end()};
}

// The colour and mask bits of an icon handle.
Bytes HandleBits(gdi::HICON icon) {
  gdi::ICONINFO info{};
  if (!gdi::GetIconInfo(icon, info)) return {};
  Bytes out;
  for (gdi::HBITMAP b : {info.hbmMask, info.hbmColor}) {
    if (!b) continue;
    gdi::BITMAP d{};
    gdi::GetObjectA(b, d);
    Bytes bits(std::size_t(d.bmWidthBytes) * std::size_t(d.bmHeight));
    gdi::GetBitmapBits(b, bits);
    out.insert(out.end(), bits.begin(), bits.end());
    gdi::DeleteObject(b);
  }
  return out;
}

// The icon drawn with the normal flags over a 40 x 40 grey 32-bit DIB section.
Bytes DrawnOverGrey(gdi::HICON icon) {
  gdi::BITMAPINFO info;
  info.bmiHeader = {40, 40, -40, 1, 32, gdi::BI_RGB, 0, 0, 0, 0, 0};
  gdi::BYTE* bits = nullptr;
  const gdi::HBITMAP dib = gdi::CreateDIBSection({}, info, gdi::DIB_RGB_COLORS, &bits);
  const gdi::HDC dc = gdi::CreateCompatibleDC({});
  const gdi::HGDIOBJ previous = gdi::SelectObject(dc, dib);
  for (int i = 0; i < 40 * 40 * 4; ++i) bits[i] = i % 4 == 3 ? 0 : 0x80;
  gdi::DrawIconEx(dc, 4, 4, icon, 0, 0, 0, {}, gdi::DI_NORMAL);
  Bytes out(bits, bits + 40 * 40 * 4);
  gdi::SelectObject(dc, previous);
  gdi::DeleteDC(dc);
  gdi::DeleteObject(dib);
  return out;
}

// A DIB section of `bpp` bits (a colour table of varied colours up to 8 bits), filled with a pattern.
gdi::HBITMAP PatternDib(int w, int h, int bpp) {
  gdi::BITMAPINFO info;
  info.bmiHeader = {40, w, h, 1, gdi::WORD(bpp), gdi::BI_RGB, 0, 0, 0, 0, 0};
  for (int i = 0; i < 256; ++i)
    info.bmiColors[i] = {gdi::BYTE(i * 37), gdi::BYTE(i * 11), gdi::BYTE(255 - i * 5), 0};
  info.bmiColors[0] = {0, 0, 0, 0};
  gdi::BYTE* bits = nullptr;
  const gdi::HBITMAP dib = gdi::CreateDIBSection({}, info, gdi::DIB_RGB_COLORS, &bits);
  gdi::BITMAP d{};
  gdi::GetObjectA(dib, d);
  for (int i = 0; i < d.bmWidthBytes * h; ++i) bits[i] = gdi::BYTE(i * 7 + i / 13);
  return dib;
}

Bytes Bits(gdi::HBITMAP b) {
  gdi::BITMAP d{};
  gdi::GetObjectA(b, d);
  Bytes bits(std::size_t(d.bmWidthBytes) * std::size_t(d.bmHeight));
  gdi::GetBitmapBits(b, bits);
  return bits;
}

// The icon's colour and mask bitmaps stretched (both ways) onto bitmaps of every kind, in every
// stretch mode and with copying and combining raster operations; and the icon drawn stretched.
std::uint64_t Stretches(gdi::HICON icon) {
  gdi::ICONINFO info{};
  if (!gdi::GetIconInfo(icon, info)) return 0;
  std::uint64_t h = 0xCBF29CE484222325ull;
  const gdi::HDC from = gdi::CreateCompatibleDC({});
  const gdi::HDC to = gdi::CreateCompatibleDC({});
  for (gdi::HBITMAP source : {info.hbmColor, info.hbmMask}) {
    if (!source) continue;
    gdi::BITMAP s{};
    gdi::GetObjectA(source, s);
    const gdi::HGDIOBJ old_from = gdi::SelectObject(from, source);
    for (int bpp : {0, 1, 4, 8, 16, 24, 32}) {
      for (const auto& size : {std::pair{23, 41}, std::pair{77, 9}}) {
        const gdi::HBITMAP target = bpp == 0 ? gdi::CreateBitmap(size.first, size.second, 1, 1)
                                             : PatternDib(size.first, size.second, bpp);
        const gdi::HGDIOBJ old_to = gdi::SelectObject(to, target);
        for (int mode : {gdi::BLACKONWHITE, gdi::WHITEONBLACK, gdi::COLORONCOLOR}) {
          gdi::SetStretchBltMode(to, mode);
          gdi::StretchBlt(to, -3, 2, size.first, size.second, from, 1, 0, s.bmWidth - 1, s.bmHeight, gdi::SRCCOPY);
          gdi::StretchBlt(to, 5, -4, size.first / 2, size.second * 2, from, 0, 2, s.bmWidth, s.bmHeight - 2,
                          gdi::SRCINVERT);
          gdi::StretchBlt(to, 0, 0, size.first, size.second, from, 0, 0, s.bmWidth, s.bmHeight, gdi::SRCAND);
          const Bytes bits = Bits(target);
          h = Fnv(bits.data(), bits.size(), h);
        }
        gdi::SelectObject(to, old_to);
        gdi::DeleteObject(target);
      }
    }
    gdi::SelectObject(from, old_from);
    gdi::DeleteObject(source);
  }
  for (int bpp : {8, 32}) {
    const gdi::HBITMAP target = PatternDib(50, 20, bpp);
    const gdi::HGDIOBJ old_to = gdi::SelectObject(to, target);
    gdi::DrawIconEx(to, 2, 1, icon, 45, 17, 0, {}, gdi::DI_NORMAL);
    const Bytes bits = Bits(target);
    h = Fnv(bits.data(), bits.size(), h);
    gdi::SelectObject(to, old_to);
    gdi::DeleteObject(target);
  }
  gdi::DeleteDC(from);
  gdi::DeleteDC(to);
  return h;
}

void IcoToBmp(int count) {
  imaging::TImage image;
  const auto form = resources::Find("template.dfmdata");
  imaging::TMemoryStream stream(Bytes(form->begin(), form->end()));
  image.Picture().ReadFormData(stream);
  for (int i = 0; i < count; ++i) {
    const std::string name = "ico_to_bmp/" + std::to_string(i);
    imaging::TCanvas& canvas = image.EditCanvas();
    canvas.Brush().SetStyle(imaging::bsSolid);
    canvas.FillArea(canvas.ClipBounds());
    try {
      imaging::TIcon icon;
      // The last one is a PNG entry alone, which the reader refuses.
      imaging::TMemoryStream in(i + 1 < count ? bench_inputs::Icon(std::uint64_t(i))
                                              : extract_test::IcoFile({bench_inputs::PngEntry(7, 48)}));
      icon.ReadFromStream(in);
      canvas.DrawGraphic(0, 0, &icon);
      Line(name + "/bits", Fnv(HandleBits(icon.IconHandle())), 0);
      Line(name + "/drawn", Fnv(DrawnOverGrey(icon.IconHandle())), 0);
      if (i % 3 == 0) Line(name + "/stretched", Stretches(icon.IconHandle()), 0);
      const Bytes bmp = Written(*image.Picture().Graphic());
      Line(name, Fnv(bmp), bmp.size());
    } catch (const imaging::Exception& e) {
      std::printf("%-28s error %s\n", name.c_str(), e.what());
    }
    imaging::ReleaseIdleBitmapContexts();
  }
}

// The extractor's icon `index` of `path`, as the page saves it.
void SaveExtracted(const std::string& name, const std::string& path, unsigned index) {
  const gdi::HICON handle = extract::ExtractIcon(path, index);
  if (!handle) {
    std::printf("%-28s no icon\n", name.c_str());
    return;
  }
  Line(name + "/bits", Fnv(HandleBits(handle)), 0);
  Line(name + "/drawn", Fnv(DrawnOverGrey(handle)), 0);
  imaging::TIcon icon;
  icon.AdoptHandle(handle);
  imaging::TPicture picture;
  picture.AssignGraphic(&icon);
  const Bytes ico = Written(picture.AsIcon());
  Line(name, Fnv(ico), ico.size());
}

// Entries whose directory states another size than their image has: the reader stretches them.
void Resized() {
  const int sizes[][3] = {{48, 16, 4}, {20, 64, 32}, {255, 3, 24}, {7, 40, 8}, {32, 31, 1}};
  for (const auto& size : sizes) {
    extract_test::Entry e = bench_inputs::DibEntry(std::uint64_t(size[0] * 7 + size[1]), size[1], size[2]);
    e.width = e.height = size[0];
    const std::string name = "resized/" + std::to_string(size[0]) + "_" + std::to_string(size[1]);
    try {
      imaging::TIcon icon;
      imaging::TMemoryStream in(extract_test::IcoFile({e}));
      icon.ReadFromStream(in);
      Line(name + "/bits", Fnv(HandleBits(icon.IconHandle())), 0);
      Line(name + "/stretched", Stretches(icon.IconHandle()), 0);
    } catch (const imaging::Exception& ex) {
      std::printf("%-28s error %s\n", name.c_str(), ex.what());
    }
  }
}

void BmpToIco(const std::filesystem::path& folder, int count) {
  for (int i = 0; i < count; ++i) {
    const std::filesystem::path path = folder / (std::to_string(i) + ".bmp");
    WriteFile(path, bench_inputs::Bitmap(std::uint64_t(i)));
    const std::string name = "bmp_to_ico/" + std::to_string(i);
    const unsigned n = extract::CountIcons(path.string());
    if (n == 0) {
      std::printf("%-28s count 0\n", name.c_str());
      continue;
    }
    SaveExtracted(name, path.string(), 0);
  }
}

void Library(const std::filesystem::path& folder, int groups) {
  const std::filesystem::path path = folder / "library.dll";
  WriteFile(path, bench_inputs::Library(groups));
  const unsigned n = extract::CountIcons(path.string());
  std::printf("library count %u\n", n);
  for (unsigned i = 0; i < n; ++i) SaveExtracted("library/" + std::to_string(i), path.string(), i);
}

}  // namespace

int main() {
  std::string pattern = (std::filesystem::temp_directory_path() / "output-digest-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return 1;
  const std::filesystem::path folder(pattern);
  int status = 0;
  try {
    IcoToBmp(96);
    Resized();
    BmpToIco(folder, 70);
    Library(folder, 184);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "output_digest: %s\n", e.what());
    status = 1;
  }
  std::filesystem::remove_all(folder);
  return status;
}
