// The conversion paths against their floor, in one run (after the extractor's benchmarks, whose peak
// memory figures these inputs would otherwise cloud): each iteration makes the outputs of N
// generated, varied inputs through the program's own path and through a loop that only reads the
// bytes it must and writes files of the output's size, each into a fresh folder. The time shown
// is the program's path; `ratio` is its time over the floor's.
//   ICO to BMP: fill the template, read the icon, draw it, write it where its name is new (the page
//   asks about a taken name only when the write finds it taken); the next files read and drawn
//   aside while the ones before are written on the writer's threads, as the page does
//   (IcoToBmpBatch).
//   BMP to ICO: count, make the first icon, write it the same way; the files after it opened and
//   scaled ahead, as the page does.
//   Library: count, make and write every icon (page 2 saving each one).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/inputs/files.h"
#include "imaging/bitmap_canvas.h"
#include "imaging/conversion.h"
#include "imaging/icon.h"
#include "imaging/ico_to_bmp_batch.h"
#include "imaging/image.h"
#include "imaging/picture.h"
#include "imaging/stream.h"
#include "platform/extract/extract.h"
#include "platform/extract/sources_ahead.h"
#include "platform/fs/path.h"
#include "platform/fs/safe_write.h"
#include "platform/fs/testing.h"
#include "resources/embedded.h"

namespace {

using bench_inputs::TheFolders;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kBmpSize = 2102;  // the 32 x 32, 8-bit template as a file
constexpr std::size_t kIcoSize = 766;   // a 32 x 32, 16-colour icon file

double Seconds(const std::function<void()>& pass) {
  const auto start = Clock::now();
  pass();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Times the program's pass and the floor's, alternately, each into an empty folder.
void Compare(benchmark::State& state, std::size_t files, const std::function<void(const std::string&)>& program,
             const std::function<void(const std::string&)>& floor) {
  double program_total = 0, floor_total = 0;
  for (auto _ : state) {
    std::string out = TheFolders().FreshOutput();
    floor_total += Seconds([&] { floor(out); });
    out = TheFolders().FreshOutput();
    const double t = Seconds([&] { program(out); });
    program_total += t;
    state.SetIterationTime(t);
  }
  const double passes = double(state.iterations());
  state.counters["ratio"] = program_total / floor_total;
  state.counters["us_per_file"] = program_total / passes / double(files) * 1e6;
  state.counters["floor_us_per_file"] = floor_total / passes / double(files) * 1e6;
  state.SetItemsProcessed(std::int64_t(state.iterations() * files));
}

std::string Name(const std::string& path, const char* extension) {
  return std::string(fs::ChangeFileExt(fs::FileNamePart(path), extension));
}

void BM_IcoToBmp(benchmark::State& state) {
  const auto& inputs = TheFolders().Of("ico", int(state.range(0)));
  imaging::TImage image;
  const auto form = resources::Find("template.dfmdata");
  imaging::TMemoryStream stream(std::vector<std::uint8_t>(form->begin(), form->end()));
  image.Picture().ReadFormData(stream);
  std::vector<std::uint8_t> buffer;
  const std::vector<std::uint8_t> bmp(kBmpSize, 0x42);
  Compare(
      state, inputs.size(),
      [&](const std::string& out) {
        // As the page does: the next files read and drawn aside while the ones before are
        // written (all names are new here: a taken one would be asked about).
        imaging::IcoToBmpBatch batch(
            image, inputs, [&](const std::string& path, std::size_t) { return out + Name(path, ".BMP"); });
        while (!batch.Done()) {
          if (batch.Next().kind != imaging::IcoToBmpBatch::Outcome::Kind::kWritten) std::abort();
        }
        imaging::ReleaseIdleBitmapContexts();
      },
      [&](const std::string& out) {
        for (const std::string& path : inputs) {
          bench_inputs::ReadWhole(path, buffer);
          bench_inputs::WriteNew(out + Name(path, ".BMP"), bmp);
        }
      });
}
BENCHMARK(BM_IcoToBmp)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BmpToIco(benchmark::State& state) {
  const auto& inputs = TheFolders().Of("bmp", int(state.range(0)));
  std::vector<std::uint8_t> buffer;
  const std::vector<std::uint8_t> ico(kIcoSize, 0x42);
  imaging::TPicture picture;
  Compare(
      state, inputs.size(),
      [&](const std::string& out) {
        extract::SourcesAhead ahead(inputs);
        for (const std::string& path : inputs) {
          if (imaging::TIcon icon; imaging::AdoptFirstIcon(*ahead.Take(path), icon)) {
            picture.AssignGraphic(&icon);
            if (!picture.AsIcon().WriteToNewFile(out + Name(path, ".ico"))) std::abort();
          }
        }
      },
      [&](const std::string& out) {
        for (const std::string& path : inputs) {
          bench_inputs::ReadWhole(path, buffer);
          bench_inputs::WriteNew(out + Name(path, ".ico"), ico);
        }
      });
}
BENCHMARK(BM_BmpToIco)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LibrarySaveEvery(benchmark::State& state) {
  const int groups = int(state.range(0));
  const std::string& path = TheFolders().LibraryOf(groups);
  const auto needed = bench_inputs::MakeLibrary(groups).needed;
  const std::vector<std::uint8_t> ico(kIcoSize, 0x42);
  std::vector<std::uint8_t> buffer;
  Compare(
      state, std::size_t(groups),
      [&](const std::string& out) {
        // As page 2 does: one open of the file for the count and every icon.
        const extract::Source source(path);
        const unsigned n = source.Count();
        for (unsigned i = 0; i < n; ++i) {
          imaging::TIcon icon;
          icon.AdoptHandle(source.Extract(i));
          icon.WriteToFile(out + std::to_string(i) + ".ico");
        }
      },
      [&](const std::string& out) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        for (const auto& [offset, length] : needed) {
          buffer.resize(length);
          if (::pread(fd, buffer.data(), length, off_t(offset)) != ssize_t(length)) std::abort();
        }
        ::close(fd);
        for (int i = 0; i < groups; ++i) bench_inputs::WriteNew(out + std::to_string(i) + ".ico", ico);
      });
}
BENCHMARK(BM_LibrarySaveEvery)->Arg(10)->Arg(184)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

// What emptying a file just created costs (the program's writer does it to every file it makes).
void BM_CreateFile(benchmark::State& state) {
  const bool truncate = state.range(0) != 0;
  const std::vector<std::uint8_t> bmp(kBmpSize, 0x42);
  Compare(
      state, 1000,
      [&](const std::string& out) {
        for (int i = 0; i < 1000; ++i) bench_inputs::WriteNew(out + std::to_string(i), bmp, truncate);
      },
      [&](const std::string& out) {
        for (int i = 0; i < 1000; ++i) bench_inputs::WriteNew(out + std::to_string(i), bmp);
      });
}
BENCHMARK(BM_CreateFile)->ArgName("ftruncate")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// New files through the safe writer against a plain create: as unnamed files linked into place,
// and the named way (a temporary file renamed) that file systems without unnamed files take.
void BM_SafeWriteNew(benchmark::State& state) {
  const bool named = state.range(0) != 0;
  const std::vector<std::uint8_t> bmp(kBmpSize, 0x42);
  std::optional<fs::testing::Fault> no_unnamed;
  if (named) no_unnamed.emplace(fs::testing::Step::CreateUnnamed, EOPNOTSUPP);
  Compare(
      state, 1000,
      [&](const std::string& out) {
        for (int i = 0; i < 1000; ++i)
          if (fs::WriteFileSafely(out + std::to_string(i), bmp) != 0) std::abort();
      },
      [&](const std::string& out) {
        for (int i = 0; i < 1000; ++i) bench_inputs::WriteNew(out + std::to_string(i), bmp);
      });
}
BENCHMARK(BM_SafeWriteNew)->ArgName("named")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
