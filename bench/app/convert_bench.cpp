// The conversion pages at work: runs of N files through the main window, ICO to BMP and BMP to
// ICO, on Qt's offscreen platform with scripted services, against their floor in the same run.
// Inputs are generated, varied multi-entry icons and bitmaps (bench/inputs); every run writes into
// a fresh target folder, so no overwrite question comes. Each iteration also times a loop that
// only reads each input and writes a file of the output's size (2,102 or 766 bytes); `ratio` is the
// run's time over that loop's. One file is the per-file work with the end of a run; a ratio and
// files per second that stay level from 250 to 10,000 files show that the work per file does not
// grow with the queue.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QEvent>
#include <QtTest/QTest>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "app/application.h"
#include "bench/inputs/files.h"
#include "app/change.h"
#include "imaging/bitmap_canvas.h"
#include "platform/fs/path.h"
#include "desktop/ui/scripted_services.h"

namespace {

namespace stdfs = std::filesystem;

struct Direction {
  int page;
  const char* kind;  // of the inputs: "ico" or "bmp"
  const char* extension;  // of the outputs
  std::size_t output_size;
};
constexpr Direction kIcoToBmp{3, "ico", ".BMP", 2102};
constexpr Direction kBmpToIco{4, "bmp", ".ico", 766};

// Counts how often the gauge is drawn: after every file while the step is above 0.
class DrawCounter final : public QObject {
 public:
  long long draws = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++draws;
    return false;
  }
};

// The input files of a direction, as the open dialog returns them.
QStringList InputsOf(const Direction& d, int n) {
  QStringList paths;
  for (const std::string& path : bench_inputs::TheFolders().Of(d.kind, n)) paths.push_back(QString::fromStdString(path));
  return paths;
}

// The floor: reads every input whole and writes a file of the output's size for it.
void Floor(const Direction& d, const QStringList& inputs, const std::string& out) {
  std::vector<std::uint8_t> buffer;
  const std::vector<std::uint8_t> output(d.output_size, 0x42);
  for (const QString& input : inputs) {
    const std::string path = input.toStdString();
    bench_inputs::ReadWhole(path, buffer);
    bench_inputs::WriteNew(out + std::string(fs::ChangeFileExt(fs::FileNamePart(path), d.extension)), output);
  }
}

// A fresh main window for each benchmark, so that none inherits the state another left.
class Bench {
 public:
  explicit Bench(stdfs::path out) : out_(std::move(out)) {
    window_ = std::make_unique<app::Tmain_frm>(services_.Get());
    window_->show();
    // The gauge is drawn at once only in a window on the screen, as in the program.
    if (!QTest::qWaitForWindowExposed(window_.get())) std::abort();
    window_->FlatGauge1->installEventFilter(&gauge_draws_);
  }

  // Picks the inputs and points the page at an empty target folder.
  void Prepare(const Direction& d, const QStringList& inputs) {
    stdfs::remove_all(out_);
    stdfs::create_directory(out_);
    const QString target = QString::fromStdString(out_.string() + "/");
    window_->path_lab->setText(target);
    window_->path_edt->setText(target);
    while (window_->page_no != d.page)
      window_->page_no < d.page ? window_->next_btnClick() : window_->back_btnClick();
    services_.dialogs.Choose(inputs);
    (d.page == 3 ? window_->FlatButton5 : window_->FlatButton9)->Click();
    QCoreApplication::processEvents();
  }
  void Run(const Direction& d) { (d.page == 3 ? window_->FlatButton4 : window_->FlatButton8)->Click(); }
  // What the event loop does after the click.
  static void AfterClick() {
    QCoreApplication::processEvents();
    imaging::ReleaseIdleBitmapContexts();
  }
  bool Failed() const { return !services_.error_report.shown.empty(); }
  long long GaugeDraws() const { return gauge_draws_.draws; }
  widgets::FlatGauge& Gauge() { return *window_->FlatGauge1; }

 private:
  stdfs::path out_;
  ui::ScriptedServices services_;
  std::unique_ptr<app::Tmain_frm> window_;
  DrawCounter gauge_draws_;
};

void BM_Run(benchmark::State& state, const Direction& d) {
  const int n = static_cast<int>(state.range(0));
  const QStringList inputs = InputsOf(d, n);
  const stdfs::path out = bench_inputs::TheFolders().Root() / "run";
  Bench bench(out);
  double run_total = 0, floor_total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench.Prepare(d, inputs);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    bench.Run(d);
    run_total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    Bench::AfterClick();
    const std::string floor_out = bench_inputs::TheFolders().FreshOutput();
    const auto floor_start = std::chrono::steady_clock::now();
    Floor(d, inputs, floor_out);
    floor_total += std::chrono::duration<double>(std::chrono::steady_clock::now() - floor_start).count();
    state.ResumeTiming();
  }
  if (bench.Failed()) state.SkipWithError("a conversion failed");
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["ratio"] = run_total / floor_total;
  state.counters["gauge_draws"] =
      static_cast<double>(bench.GaugeDraws()) / static_cast<double>(state.iterations());
  state.counters["files_per_s"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}

// One step of the gauge that moves its picture, drawn at once in the window on the screen.
void BM_GaugeStep(benchmark::State& state) {
  Bench bench(bench_inputs::TheFolders().Root() / "run");
  bench.Prepare(kIcoToBmp, InputsOf(kIcoToBmp, 1));
  widgets::FlatGauge& gauge = bench.Gauge();
  int progress = 0;
  for (auto _ : state) {
    progress = progress == 500 ? 0 : progress + 5;
    gauge.SetProgress(progress);
  }
  state.counters["gauge_draws"] = static_cast<double>(bench.GaugeDraws()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GaugeStep)->Unit(benchmark::kMicrosecond);

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1)->Arg(10)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK_CAPTURE(BM_Run, ico_to_bmp, kIcoToBmp)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Run, bmp_to_ico, kBmpToIco)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  app::Application application(argc, argv);
  ui::SetApplicationTitle(QStringLiteral("ICOTarvixv1.0"));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
