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
    BmpToIco(folder, 70);
    Library(folder, 184);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "output_digest: %s\n", e.what());
    status = 1;
  }
  std::filesystem::remove_all(folder);
  return status;
}
