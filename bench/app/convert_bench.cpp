// The conversion pages at work: runs of N files through the main window, ICO to BMP and BMP to
// ICO, on Qt's offscreen platform with scripted services. Inputs are the program's own artwork
// (a 32 x 32 icon) and its conversion template (a 32 x 32, 8-bit bitmap), copied N times into a
// temporary folder; every run writes into a fresh target folder, so no overwrite question comes.
// One file is the per-file work with the end of a run; files per second that stay level from 250
// to 8,000 files show that the work per file does not grow with the queue.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QEvent>
#include <QtTest/QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "app/application.h"
#include "app/change.h"
#include "imaging/bitmap_canvas.h"
#include "desktop/ui/scripted_services.h"
#include "resources/embedded.h"

namespace {

namespace stdfs = std::filesystem;

struct Direction {
  int page;
  const char* extension;
  std::string_view resource;
  std::size_t skip;  // bytes before the file in the resource
};
constexpr Direction kIcoToBmp{3, ".ico", "logo.ico", 0};
constexpr Direction kBmpToIco{4, ".bmp", "template.dfmdata", 12};  // past the class name and length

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

// The input files, made once for all benchmarks.
class Inputs {
 public:
  Inputs() {
    std::string pattern = (stdfs::temp_directory_path() / "convert-bench-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
  }
  ~Inputs() { stdfs::remove_all(root_); }
  const stdfs::path& Root() const { return root_; }

  // N copies of the direction's input.
  const QStringList& Of(const Direction& d, int n) {
    QStringList& inputs = inputs_[d.page][n];
    if (!inputs.isEmpty()) return inputs;
    const auto data = resources::Find(d.resource);
    const stdfs::path folder = root_ / ("in" + std::to_string(d.page) + "_" + std::to_string(n));
    stdfs::create_directory(folder);
    for (int i = 0; i < n; ++i) {
      const stdfs::path path = folder / (std::to_string(i) + d.extension);
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(data->data() + d.skip),
                 static_cast<std::streamsize>(data->size() - d.skip));
      inputs.push_back(QString::fromStdString(path.string()));
    }
    return inputs;
  }

 private:
  stdfs::path root_;
  std::map<int, std::map<int, QStringList>> inputs_;
};

Inputs& TheInputs() {
  static Inputs inputs;
  return inputs;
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

 private:
  stdfs::path out_;
  ui::ScriptedServices services_;
  std::unique_ptr<app::Tmain_frm> window_;
  DrawCounter gauge_draws_;
};

void BM_Run(benchmark::State& state, const Direction& d) {
  const int n = static_cast<int>(state.range(0));
  const QStringList& inputs = TheInputs().Of(d, n);
  Bench bench(TheInputs().Root() / "out");
  for (auto _ : state) {
    state.PauseTiming();
    bench.Prepare(d, inputs);
    state.ResumeTiming();
    bench.Run(d);
    state.PauseTiming();
    Bench::AfterClick();
    state.ResumeTiming();
  }
  if (bench.Failed()) state.SkipWithError("a conversion failed");
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["gauge_draws"] =
      static_cast<double>(bench.GaugeDraws()) / static_cast<double>(state.iterations());
  state.counters["files_per_s"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1)->Arg(250)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime();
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
