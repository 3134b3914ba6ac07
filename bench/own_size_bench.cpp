// Pictures read at the size they are made: the icons of a library (most of them a 32 x 32 DIB made
// into a 32 x 32 icon) without saving them, one 32 x 32 DIB of each depth from memory, and a
// 256 x 256 PNG entry decoded at its own size as the .ico reader does.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/inputs/files.h"
#include "platform/extract/extract.h"
#include "platform/extract/picture.h"
#include "platform/gdi/gdi.h"

namespace {

// As page 2 does, without the writing: one open of the file for the count and every icon.
void BM_LibraryMakeEvery(benchmark::State& state) {
  const std::string& path = bench_inputs::TheFolders().LibraryOf(int(state.range(0)));
  unsigned icons = 0;
  for (auto _ : state) {
    const extract::Source source(path);
    icons = source.Count();
    for (unsigned i = 0; i < icons; ++i) {
      const gdi::HICON icon = source.Extract(i);
      if (!icon) state.SkipWithError("an icon could not be made");
      gdi::DestroyIcon(icon);
    }
  }
  state.counters["us_per_icon"] = benchmark::Counter(double(state.iterations()) * icons,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(std::int64_t(state.iterations()) * icons);
}
BENCHMARK(BM_LibraryMakeEvery)->Arg(184)->Unit(benchmark::kMicrosecond);

// An .ico file of one 32 x 32 entry of `bpp` bits with its mask: parsed, decoded and made an icon.
void BM_IconOfOwnSizeDib(benchmark::State& state) {
  const int bpp = int(state.range(0));
  const bench_inputs::Bytes bytes = extract_test::IcoFile({bench_inputs::DibEntry(std::uint64_t(bpp) * 7, 32, bpp)});
  for (auto _ : state) {
    const extract::MemoryFile file(bytes);
    const gdi::HICON icon = file.Extract(0);
    if (!icon) state.SkipWithError("no icon");
    gdi::DestroyIcon(icon);
  }
}
BENCHMARK(BM_IconOfOwnSizeDib)->Arg(4)->Arg(8)->Arg(24)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_PngAtOwnSize(benchmark::State& state) {
  const int side = int(state.range(0));
  const bench_inputs::Bytes png = bench_inputs::PngEntry(5, side).image;
  for (auto _ : state) {
    const auto picture = extract::DecodePng(png, side, side);
    if (!picture) state.SkipWithError("no picture");
    benchmark::DoNotOptimize(picture->bgra.data());
  }
}
BENCHMARK(BM_PngAtOwnSize)->Arg(32)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace
