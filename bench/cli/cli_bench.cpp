// icotarvix-cli as whole processes: the thumbnailer on a large library, beside Debian's Python
// thumbnailer (exe-thumbnailer, package icoextract-thumbnailer) when it is installed, and both
// batch conversions at the file counts the main window's benchmark runs.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "resources/embedded.h"
#include "tests/platform/extract/program_builders.h"

namespace {

namespace stdfs = std::filesystem;
using namespace extract_test;

constexpr int kLibraryIcons = 184;
// The size aimed at for the whole file, icons and padding together: 15 << 20 is 15,728,640 bytes.
constexpr std::size_t kLibraryBytes = 15 << 20;
constexpr const char* kPeer = "/usr/bin/exe-thumbnailer";

// Never destroyed, so that the clean-up at exit still finds it.
const stdfs::path& Folder() {
  static const stdfs::path* folder = [] {
    // mkdtemp replaces the XXXXXX in place with a unique suffix, so the pattern must be a writable
    // string, and it holds the folder's real name afterwards.
    std::string pattern = (stdfs::temp_directory_path() / "cli_bench_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    auto* made = new stdfs::path(pattern);
    std::atexit([] { stdfs::remove_all(Folder()); });
    return made;
  }();
  return *folder;
}

void WriteFile(const stdfs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// 184 groups of 16, 32 and 48 pixel DIBs and a 256 pixel PNG, padded with other data to 15 MB.
const std::string& LibraryPath() {
  // Built on the first call and kept for the whole process. Thumbnail asks for the path before its
  // timed loop, so the building is never part of a measurement.
  static const std::string path = [] {
    std::vector<Resource> resources;
    for (int g = 0; g < kLibraryIcons; ++g) {
      const std::uint32_t color = Rgb(std::uint8_t(g), std::uint8_t(255 - g), 77);
      // Four consecutive image ids for each group, starting at 1 and unique across the library:
      // group 0 has 1 to 4, and group 183 has 733 to 736. They must fit in 16 bits, as must the
      // group's own number, g + 1.
      const auto id = [&](int i) { return std::uint16_t(4 * g + i + 1); };
      Add(resources, IconGroup(Name{std::uint16_t(g + 1), {}},
                               {Entry{16, 16, 32, id(0), SolidIconImage(16, 16, color)},
                                Entry{32, 32, 32, id(1), SolidIconImage(32, 32, color)},
                                Entry{48, 48, 32, id(2), SolidIconImage(48, 48, color)},
                                Entry{256, 256, 32, id(3), SolidPng(256, 256, 0xFF000000u | color)}}));
    }
    // A first build without padding measures what the icons take, and the second adds the
    // difference: icons of 3 MB would get 12 MB of padding. The comparison guards the unsigned
    // subtraction, which would wrap to a huge number if the icons alone passed the target.
    const std::size_t icons_only = BuildPe(resources).bytes.size();
    PeOptions options;
    options.padding = kLibraryBytes > icons_only ? kLibraryBytes - icons_only : 0;
    const std::string out = (Folder() / "library.dll").string();
    WriteFile(out, BuildPe(resources, options).bytes);
    return out;
  }();
  return path;
}

// Runs the program to its end with its output streams discarded; its exit status.
int RunProcess(const std::vector<std::string>& argv) {
  const pid_t child = ::fork();
  // The child leaves through execv or _exit, never exit: exit would run the handlers registered
  // with atexit, and Folder's would delete the folder the parent is still using.
  if (child == 0) {
    std::FILE* null = std::fopen("/dev/null", "w");
    if (!null) ::_exit(127);
    ::dup2(::fileno(null), 1);
    ::dup2(::fileno(null), 2);
    // execv wants a null-terminated array of mutable pointers. They point into argv's strings,
    // which live until the program is replaced. There is no search of PATH, so argv[0] must be a
    // path to the program.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  // -1 stands for a failed fork, a failed wait or a child ended by a signal. An exit status is 0
  // to 255, with 127 also meaning that the program could not be started, so callers need only
  // compare with 0.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void Thumbnail(benchmark::State& state, const std::vector<std::string>& command) {
  const std::string output = (Folder() / "thumbnail.png").string();
  std::vector<std::string> argv = command;
  argv.push_back(LibraryPath());
  argv.push_back(output);
  for (auto _ : state) {
    // Without the removal, a picture left by the previous pass would satisfy the exists check
    // below even if this pass wrote nothing.
    stdfs::remove(output);
    if (RunProcess(argv) != 0 || !stdfs::exists(output)) {
      state.SkipWithError("the thumbnailer failed");
      return;
    }
  }
  state.counters["library_MB"] = double(stdfs::file_size(LibraryPath())) / (1 << 20);
  state.counters["icons"] = kLibraryIcons;
}

void BM_ThumbnailOurs(benchmark::State& state) { Thumbnail(state, {ICON_CLI_BINARY, "thumbnail", "-s", "128"}); }

void BM_ThumbnailPeer(benchmark::State& state) {
  if (::access(kPeer, X_OK) != 0) {
    state.SkipWithError("exe-thumbnailer is not installed (apt-get install icoextract-thumbnailer); ours is measured alone");
    return;
  }
  Thumbnail(state, {"/usr/bin/python3", kPeer, "-s", "128"});
}

// What starting any process costs here, below which no whole-process figure can go.
void BM_ProcessFloor(benchmark::State& state) {
  // Goes through the same RunProcess as the other benchmarks, so its fork, redirection, exec and
  // wait are the ones contained in their times.
  for (auto _ : state) {
    if (RunProcess({"/bin/true"}) != 0) {
      state.SkipWithError("/bin/true failed");
      return;
    }
  }
}

// Wall time is used here and below because the work happens in child processes, whose CPU time
// does not count as this process's own.
BENCHMARK(BM_ProcessFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThumbnailOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThumbnailPeer)->Unit(benchmark::kMillisecond)->UseRealTime();

// Inputs: the program's 32 x 32 artwork icon, and a 32 x 32
// 8-bit picture; copied N times.
struct Direction {
  const char* command;
  // Of the inputs, with its dot. It also selects what Inputs writes: ".ico" copies the artwork
  // icon, anything else gets the generated bitmap.
  const char* extension;
};

std::vector<std::string> Inputs(const Direction& direction, int count) {
  const stdfs::path folder = Folder() / (std::string(direction.command) + "_" + std::to_string(count));
  std::vector<std::string> paths;
  Bytes bytes;
  if (std::string(direction.extension) == ".ico") {
    const auto logo = resources::Find("logo.ico");
    if (!logo) std::abort();
    bytes.assign(logo->begin(), logo->end());
  } else {
    Dib picture;
    picture.width = picture.height = 32;
    picture.bpp = 8;
    for (int i = 0; i < 256; ++i) picture.table.push_back(Rgb(std::uint8_t(i), std::uint8_t(255 - i), 128));
    // The mask keeps each index within the 256 colours of the table: x = 31, y = 31 gives 279,
    // which becomes 23.
    picture.pixel = [](int x, int y) { return std::uint32_t((x * 8 + y) & 0xFF); };
    bytes = BmpFile(picture);
  }
  // The benchmark library may call BM_Convert several times for one count while it settles the
  // number of iterations. The folder is named by command and count, such as ico2bmp_250, so later
  // calls reuse its files and only list their paths again.
  if (!stdfs::exists(folder)) {
    stdfs::create_directories(folder);
    for (int i = 0; i < count; ++i) WriteFile(folder / ("in" + std::to_string(i) + direction.extension), bytes);
  }
  for (int i = 0; i < count; ++i) paths.push_back((folder / ("in" + std::to_string(i) + direction.extension)).string());
  return paths;
}

void BM_Convert(benchmark::State& state, Direction direction) {
  const int count = int(state.range(0));
  const std::vector<std::string> inputs = Inputs(direction, count);
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Each pass converts into a new, empty folder, so no output of an earlier pass is in the way.
    // Making and removing it happen with the timer paused.
    const stdfs::path target = Folder() / ("out_" + std::to_string(run++));
    stdfs::create_directories(target);
    std::vector<std::string> argv = {ICON_CLI_BINARY, direction.command, "-o", target.string()};
    // Every input is an argument of one command line, so the system's limit on argument size
    // bounds the counts in Sizes; beyond it execv fails and the run ends with status 127.
    argv.insert(argv.end(), inputs.begin(), inputs.end());
    state.ResumeTiming();
    if (RunProcess(argv) != 0) {
      state.SkipWithError("the conversion failed");
      return;
    }
    state.PauseTiming();
    stdfs::remove_all(target);
    state.ResumeTiming();
  }
  // The total of files over the measured time: 4 passes of 250 files in 2 seconds give 500.
  state.counters["files_per_s"] =
      benchmark::Counter(double(count) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1)->Arg(250)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK_CAPTURE(BM_Convert, ico2bmp, Direction{"ico2bmp", ".ico"})->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Convert, bmp2ico, Direction{"bmp2ico", ".bmp"})->Apply(Sizes);

}  // namespace
