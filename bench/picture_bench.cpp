// Large pictures through the extractor, as BMP to ICO and page 2 read them: one icon of a .bmp file
// (8-bit, 1-bit, RLE8) or of an .ico file's PNG entry, from 1,024 to 8,192 pixels a side (the pixel
// budget). Time must grow with the picture's bytes and the process's peak memory must stay flat.
#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/scratch.h"
#include "platform/extract/extract.h"
#include "platform/extract/testing.h"
#include "platform/gdi/gdi.h"
#include "tests/platform/extract/image_builders.h"

namespace {

using extract_test::Bytes;

enum class Kind { kBmp8, kBmp1, kRle8, kPng };

struct Sample {
  Kind kind;
  int side;
};

const std::map<std::string, Sample> kSamples = {
    {"bmp8_1k", {Kind::kBmp8, 1024}},   {"bmp8_2k", {Kind::kBmp8, 2048}},
    {"bmp8_4k", {Kind::kBmp8, 4096}},   {"bmp8_8k", {Kind::kBmp8, 8192}},
    {"bmp1_8k", {Kind::kBmp1, 8192}},   {"rle8_1k", {Kind::kRle8, 1024}},
    {"rle8_8k", {Kind::kRle8, 8192}},   {"png_1k", {Kind::kPng, 1024}},
    {"png_4k", {Kind::kPng, 4096}},     {"png_8k", {Kind::kPng, 8192}},
};

std::uint8_t Index(int x, int y) { return std::uint8_t((x / 7) ^ (y / 5)); }

// A square .bmp of `bpp` bits, written a row at a time.
void WriteBmp(std::ofstream& out, int side, int bpp) {
  extract_test::Dib dib;
  dib.width = dib.height = side;
  dib.bpp = bpp;
  for (int i = 0; i < (1 << bpp); ++i)
    dib.table.push_back(extract_test::Rgb(std::uint8_t(i), std::uint8_t(255 - i), 7));
  const Bytes info = extract_test::DibHeader(dib, side);
  const std::size_t stride = std::size_t(extract_test::DibStride(side, bpp));
  const Bytes head = extract_test::FileHeaderBefore(info, stride * std::size_t(side));
  out.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
  Bytes row(stride);
  for (int y = 0; y < side; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < side; ++x) {
      if (bpp == 8)
        row[std::size_t(x)] = Index(x, y);
      else if (Index(x, y) & 1)
        row[std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
    }
    out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
  }
}

// RLE8 rows of runs of 7 pixels each, then the end of the picture; the header's image size is left 0,
// so the codes run to the end of the file.
void WriteRle8(std::ofstream& out, int side) {
  std::vector<std::uint32_t> table;
  for (int i = 0; i < 256; ++i) table.push_back(extract_test::Rgb(std::uint8_t(i), 0, std::uint8_t(255 - i)));
  const Bytes head = extract_test::RleBmpFile(side, side, 8, table, {});
  out.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
  Bytes codes;
  for (int y = 0; y < side; ++y) {
    codes.clear();
    for (int x = 0; x < side; x += 7)
      codes.insert(codes.end(), {std::uint8_t(std::min(7, side - x)), Index(x, y)});
    codes.insert(codes.end(), {0, 0});
    out.write(reinterpret_cast<const char*>(codes.data()), std::streamsize(codes.size()));
  }
  out.write("\0\1", 2);
}

void OnPngWrite(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::ofstream*>(png_get_io_ptr(png))
      ->write(reinterpret_cast<const char*>(data), std::streamsize(length));
}
void OnPngFlush(png_structp) {}

// An .ico file whose one entry is a square RGBA PNG, written a row at a time; the entry's size
// field is patched once the PNG is written.
void WritePngIco(std::ofstream& out, int side) {
  const Bytes directory = extract_test::IcoFile({extract_test::Entry{0, 0, 32, 0, Bytes{}}});
  out.write(reinterpret_cast<const char*>(directory.data()), std::streamsize(directory.size()));
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, OnPngWrite, OnPngFlush);
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, png_uint_32(side), png_uint_32(side), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  Bytes row(std::size_t(side) * 4);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const std::uint8_t v = Index(x, y);
      row[4 * std::size_t(x)] = v;
      row[4 * std::size_t(x) + 1] = std::uint8_t(y);
      row[4 * std::size_t(x) + 2] = 200;
      row[4 * std::size_t(x) + 3] = std::uint8_t(v | 0x80);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  const std::uint32_t size = std::uint32_t(std::uint64_t(out.tellp()) - directory.size());
  out.seekp(14);
  const char field[4] = {char(size), char(size >> 8), char(size >> 16), char(size >> 24)};
  out.write(field, 4);
}

// Never destroyed, so that the clean-up at exit still finds it.
const std::filesystem::path& Folder() {
  static const std::filesystem::path* folder = [] {
    const std::filesystem::path made = bench_scratch::FolderMadeByChild("picture_bench", [](const std::string& at) {
      for (const auto& [name, sample] : kSamples) {
        std::ofstream out(at + "/" + name, std::ios::binary);
        switch (sample.kind) {
          case Kind::kBmp8:
            WriteBmp(out, sample.side, 8);
            break;
          case Kind::kBmp1:
            WriteBmp(out, sample.side, 1);
            break;
          case Kind::kRle8:
            WriteRle8(out, sample.side);
            break;
          case Kind::kPng:
            WritePngIco(out, sample.side);
            break;
        }
        if (!out) return false;
      }
      return true;
    });
    std::atexit([] { std::filesystem::remove_all(Folder()); });
    return new std::filesystem::path(made);
  }();
  return *folder;
}

using bench_scratch::PeakMegabytes;

void BM_IconOfLargePicture(benchmark::State& state, const std::string& name) {
  const std::string path = (Folder() / name).string();
  const Sample sample = kSamples.at(name);
  const auto bytes = std::int64_t(std::filesystem::file_size(path));
  for (auto _ : state) {
    extract::testing::ForgetLastFile();  // every pass decodes the picture again
    if (extract::CountIcons(path) != 1) state.SkipWithError("the picture gave no icon");
    const gdi::HICON icon = extract::ExtractIcon(path, 0);
    if (!icon) state.SkipWithError("the icon could not be made");
    gdi::DestroyIcon(icon);
  }
  const double pixels = double(sample.side) * double(sample.side);
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["side"] = sample.side;
  state.counters["file_MB"] = double(bytes) / (1 << 20);
  state.counters["pixels_per_s"] = benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_rss_MB"] = PeakMegabytes();
}

#define PICTURE(name)                                                \
  BENCHMARK_CAPTURE(BM_IconOfLargePicture, name, std::string(#name)) \
      ->Unit(benchmark::kMillisecond)                                \
      ->UseRealTime()

PICTURE(bmp8_1k);
PICTURE(bmp8_2k);
PICTURE(bmp8_4k);
PICTURE(bmp8_8k);
PICTURE(bmp1_8k);
PICTURE(rle8_1k);
PICTURE(rle8_8k);
PICTURE(png_1k);
PICTURE(png_4k);
PICTURE(png_8k);

}  // namespace
