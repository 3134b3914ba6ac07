// The icon of each of BMP to ICO's generated bitmaps, made from bytes in memory: the extractor's
// own share of that path (parse, decode, scale, make the handle), without the disk.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/inputs/inputs.h"
#include "platform/extract/extract.h"
#include "platform/gdi/gdi.h"

namespace {

void BM_IconOfGeneratedBitmaps(benchmark::State& state) {
  std::vector<bench_inputs::Bytes> bitmaps;
  for (std::uint64_t i = 0; i < 1000; ++i) bitmaps.push_back(bench_inputs::Bitmap(i));
  for (auto _ : state) {
    for (const auto& bytes : bitmaps) {
      const extract::MemoryFile file(bytes);
      const gdi::HICON icon = file.Extract(0);
      if (!icon) state.SkipWithError("a bitmap gave no icon");
      gdi::DestroyIcon(icon);
    }
  }
  // Seconds a file.
  state.counters["per_file"] = benchmark::Counter(
      double(state.iterations()) * double(bitmaps.size()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(bitmaps.size()));
}
BENCHMARK(BM_IconOfGeneratedBitmaps)->Unit(benchmark::kMillisecond);

}  // namespace
