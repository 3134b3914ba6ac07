// The two CPU halves of ICO to BMP, apart from any file: making the icon handle from the chosen
// entry of each of the 1,000 generated icons (held in memory), and filling the 8-bit template and
// drawing each decoded icon onto it (decoding counts making the handle and freeing it). A pass is 1,000 files: its milliseconds are microseconds a file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/inputs/inputs.h"
#include "imaging/canvas.h"
#include "imaging/icon.h"
#include "imaging/image.h"
#include "imaging/picture.h"
#include "imaging/stream.h"
#include "resources/embedded.h"

namespace {

constexpr int kIcons = 1000;

const std::vector<bench_inputs::Bytes>& IconFiles() {
  static const std::vector<bench_inputs::Bytes> files = [] {
    std::vector<bench_inputs::Bytes> out;
    for (int i = 0; i < kIcons; ++i) out.push_back(bench_inputs::Icon(std::uint64_t(i)));
    return out;
  }();
  return files;
}

void ReadIcon(imaging::TIcon& icon, const bench_inputs::Bytes& file) {
  imaging::TMemoryStream stream(file);
  icon.ReadFromStream(stream);
}

void BM_IcoDecode(benchmark::State& state) {
  const auto& files = IconFiles();
  for (auto _ : state) {
    // Holding the bytes is the reading's part, not the decoding's.
    std::vector<std::unique_ptr<imaging::TIcon>> icons;
    for (const auto& file : files) {
      icons.push_back(std::make_unique<imaging::TIcon>());
      ReadIcon(*icons.back(), file);
    }
    const auto start = std::chrono::steady_clock::now();
    for (const auto& icon : icons) benchmark::DoNotOptimize(icon->IconHandle());
    icons.clear();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetItemsProcessed(state.iterations() * kIcons);
}
BENCHMARK(BM_IcoDecode)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_IcoDrawOnTemplate(benchmark::State& state) {
  const auto& files = IconFiles();
  std::vector<std::unique_ptr<imaging::TIcon>> icons;
  for (const auto& file : files) {
    icons.push_back(std::make_unique<imaging::TIcon>());
    ReadIcon(*icons.back(), file);
    icons.back()->IconHandle();
  }
  imaging::TImage image;
  const auto form = resources::Find("template.dfmdata");
  imaging::TMemoryStream stream(std::vector<std::uint8_t>(form->begin(), form->end()));
  image.Picture().ReadFormData(stream);
  imaging::TCanvas& canvas = image.EditCanvas();
  for (auto _ : state) {
    for (const auto& icon : icons) {
      canvas.Brush().SetStyle(imaging::bsSolid);
      canvas.FillArea(canvas.ClipBounds());
      canvas.DrawGraphic(0, 0, icon.get());
    }
  }
  state.SetItemsProcessed(state.iterations() * kIcons);
}
BENCHMARK(BM_IcoDrawOnTemplate)->Unit(benchmark::kMillisecond);

}  // namespace
