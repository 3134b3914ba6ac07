// The extractor's count plus every icon of generated libraries: time, bytes read from the file and
// the process's peak memory. Work must grow with the number of icons, not with the file's size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/scratch.h"
#include "platform/extract/extract.h"
#include "platform/extract/testing.h"
#include "platform/gdi/gdi.h"
#include "tests/platform/extract/program_builders.h"

namespace {

using namespace extract_test;

// Groups of 16, 32 and 48 pixel DIBs and a 256 pixel PNG, with `padding` bytes of other data.
Bytes Library(int groups, std::size_t padding) {
  const Bytes png = SolidPng(256, 256, 0xFF336699u);
  std::vector<Resource> resources;
  for (int g = 0; g < groups; ++g) {
    const std::uint32_t color = Rgb(std::uint8_t(g), std::uint8_t(g >> 8), 77);
    const auto id = [&](int i) { return std::uint16_t(4 * g + i + 1); };
    Add(resources, IconGroup(Name{std::uint16_t(g + 1), {}}, {Entry{16, 16, 32, id(0), SolidIconImage(16, 16, color)},
                                                             Entry{32, 32, 32, id(1), SolidIconImage(32, 32, color)},
                                                             Entry{48, 48, 32, id(2), SolidIconImage(48, 48, color)},
                                                             Entry{256, 256, 32, id(3), png}}));
  }
  PeOptions options;
  options.padding = padding;
  return BuildPe(resources, options).bytes;
}

struct Sample {
  int groups;
  std::size_t padding;
};
const std::map<std::string, Sample> kSamples = {
    {"groups50", {50, 0}}, {"groups500", {500, 0}}, {"groups10_3MB", {10, 3 << 20}}, {"groups10_30MB", {10, 30 << 20}}};

// Never destroyed, so that the clean-up at exit still finds it.
const std::filesystem::path& Folder() {
  static const std::filesystem::path* folder = [] {
    const std::filesystem::path made = bench_scratch::FolderMadeByChild("extract_bench", [](const std::string& at) {
      const auto write = [&](const std::string& name, const Bytes& bytes) {
        std::ofstream(at + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                               std::streamsize(bytes.size()));
      };
      for (const auto& [name, sample] : kSamples) write(name, Library(sample.groups, sample.padding));
      // Hostile shapes: the most sections a file can list, each language entry looked up among them;
      // a PNG entry inflating to 1 GiB past its rows.
      write("sections65k_languages100k", HostilePe(65534, 100000, false));
      write("png_inflating_1GiB", IcoFile({Entry{32, 32, 32, 0, OverlongPng(32, 0xFF336699u, 1ull << 30)}}));
      return true;
    });
    std::atexit([] { std::filesystem::remove_all(Folder()); });
    return new std::filesystem::path(made);
  }();
  return *folder;
}

using bench_scratch::PeakMegabytes;

void BM_CountAndExtractAll(benchmark::State& state, const std::string& name) {
  const std::string path = (Folder() / name).string();
  const double file_mb = double(std::filesystem::file_size(path)) / (1 << 20);
  const std::uint64_t read_before = extract::testing::FileBytesRead();
  unsigned icons = 0;
  for (auto _ : state) {
    extract::testing::ForgetLastFile();  // every pass parses the file again
    icons = extract::CountIcons(path);
    for (unsigned i = 0; i < icons; ++i) {
      const gdi::HICON icon = extract::ExtractIcon(path, i);
      if (!icon) state.SkipWithError("an icon could not be made");
      gdi::DestroyIcon(icon);
    }
  }
  const double passes = double(state.iterations());
  const double read_kb = double(extract::testing::FileBytesRead() - read_before) / 1024.0 / passes;
  state.counters["icons"] = icons;
  state.counters["file_MB"] = file_mb;
  state.counters["read_KB_per_pass"] = read_kb;
  state.counters["read_KB_per_icon"] = icons ? read_kb / icons : 0;
  state.counters["peak_rss_MB"] = PeakMegabytes();
  state.SetItemsProcessed(std::int64_t(state.iterations()) * icons);
}

BENCHMARK_CAPTURE(BM_CountAndExtractAll, groups50, std::string("groups50"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CountAndExtractAll, groups500, std::string("groups500"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CountAndExtractAll, groups10_3MB, std::string("groups10_3MB"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CountAndExtractAll, groups10_30MB, std::string("groups10_30MB"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CountAndExtractAll, sections65k_languages100k, std::string("sections65k_languages100k"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CountAndExtractAll, png_inflating_1GiB, std::string("png_inflating_1GiB"))
    ->Unit(benchmark::kMillisecond);

}  // namespace
