// Encoding one 32 x 32, 16-colour .ico file from an icon handle, in memory: the part of BMP to ICO
// and of saving a library's icons that is neither reading nor writing files. The icons are made
// once, from the same generated bitmaps and library the conversion benchmarks use; each iteration
// encodes every one of them afresh.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/inputs/inputs.h"
#include "imaging/icon_writer.h"
#include "imaging/stream.h"
#include "platform/extract/extract.h"
#include "platform/gdi/gdi.h"

namespace {

struct Icons {
  std::vector<bench_inputs::Bytes> sources;
  std::vector<gdi::HICON> handles;
  Icons(const Icons&) = delete;
  Icons& operator=(const Icons&) = delete;
  explicit Icons(bool library) {
    if (library) {
      sources.push_back(bench_inputs::Library(184));
    } else {
      for (std::uint64_t i = 0; i < 64; ++i) sources.push_back(bench_inputs::Bitmap(i));
    }
    for (const auto& bytes : sources) {
      const extract::MemoryFile file(bytes);
      for (unsigned i = 0; i < file.Count(); ++i)
        if (const gdi::HICON icon = file.Extract(i); icon != gdi::HICON{}) handles.push_back(icon);
    }
  }
  ~Icons() {
    for (const gdi::HICON icon : handles) gdi::DestroyIcon(icon);
  }
};

// Argument 0: the first icons of 64 bitmaps (BMP to ICO); 1: the 184 icons of a library.
void BM_EncodeIcon(benchmark::State& state) {
  const Icons icons(state.range(0) != 0);
  for (auto _ : state) {
    for (const gdi::HICON icon : icons.handles) {
      imaging::TMemoryStream out;
      imaging::EncodeIconFile(out, icon);
      benchmark::DoNotOptimize(out.Data().data());
    }
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(icons.handles.size()));
  state.counters["us_per_icon"] =
      benchmark::Counter(double(state.iterations()) * double(icons.handles.size()) * 1e-6,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EncodeIcon)->ArgName("library")->Arg(0)->Arg(1);

}  // namespace
