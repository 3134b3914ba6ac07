#include "imaging/icon_inputs.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>

#include "platform/extract/extract.h"
#include "platform/extract/picture.h"
#include "platform/fs/cores.h"
#include "platform/fs/file.h"

namespace imaging {
namespace {

// Pictures of at least this many pixels are decoded on a thread of their own when there are
// others to decode meanwhile. A 128 px PNG takes 100 to 300 us, and a new thread as long to start
// running; with the 128 and 256 px pictures of a packed icon on threads of their own it is made
// 150 us sooner than on one thread, and 250 us sooner than with one helper.
constexpr std::uint64_t kAsideCost = 128 * 128;

bool IsPictureFile(std::span<const std::uint8_t> bytes) {
  return extract::IsPng(bytes) || (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M');
}

bool ReadWhole(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
  int err = 0;
  const std::unique_ptr<fs::File> file = fs::File::OpenShared(path, err);
  if (!file) {
    error = err == EWOULDBLOCK ? "is being written by another program" : std::strerror(err);
    return false;
  }
  bytes.resize(std::size_t(std::max<std::int64_t>(file->SizeAtOpen(), 0)));
  if (file->Read(bytes) != bytes.size()) {
    error = "cannot be read whole";
    return false;
  }
  return true;
}

struct Input {
  std::vector<std::uint8_t> bytes;
  int side = 0;            // of a square PNG or .bmp picture that is held; 0 otherwise
  bool stored_png = false;  // a PNG that may be stored as it is
  std::uint64_t cost = 0;   // about how many pixels decoding it means
};

Input Classify(std::vector<std::uint8_t> bytes) {
  Input in;
  in.bytes = std::move(bytes);
  if (!IsPictureFile(in.bytes)) {
    in.cost = in.bytes.size();  // an icon's images, about a byte a pixel
    return in;
  }
  const auto size = extract::PictureSize(in.bytes);
  if (!size || size->first != size->second || size->first > kHeldPictureSide) return in;
  in.side = size->first;
  in.cost = std::uint64_t(in.side) * std::uint64_t(in.side);
  in.stored_png = in.side <= 256 && PngFitAsEntry(in.bytes);
  return in;
}

bool Wanted(std::span<const int> sizes, int side) { return std::find(sizes.begin(), sizes.end(), side) != sizes.end(); }

}  // namespace

bool StoredWithoutPixels(int side, std::span<const int> drawn, const IconOptions& options) {
  for (const int wanted : options.sizes) {
    if (wanted == side) {
      const bool png_entry = wanted == 256 || options.png_all;
      if (!png_entry || (options.classic && Wanted(kClassicIconSizes, wanted))) return false;
      continue;
    }
    if (Wanted(drawn, wanted)) continue;
    if (wanted < side || (options.upscale && wanted % side == 0)) return false;
  }
  return true;
}

std::vector<IconPictures> ReadIconInputs(std::span<const std::string> paths, const IconOptions& options) {
  std::vector<IconPictures> out(paths.size());
  std::vector<Input> inputs(paths.size());
  struct Job {
    std::size_t index;
    bool check_only;
  };
  std::vector<Job> jobs;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWhole(paths[i], bytes, out[i].error)) continue;
    inputs[i] = Classify(std::move(bytes));
    jobs.push_back({i, false});
  }
  for (Job& job : jobs) {
    const Input& in = inputs[job.index];
    if (!in.stored_png) continue;
    std::vector<int> drawn;
    for (const Job& other : jobs)
      if (other.index != job.index && inputs[other.index].side != 0) drawn.push_back(inputs[other.index].side);
    job.check_only = StoredWithoutPixels(in.side, drawn, options);
  }
  // The largest first, so that the threads finish together.
  std::stable_sort(jobs.begin(), jobs.end(),
                   [&](const Job& a, const Job& b) { return inputs[a.index].cost > inputs[b.index].cost; });
  const auto large = std::size_t(std::count_if(
      jobs.begin(), jobs.end(), [&](const Job& j) { return inputs[j.index].cost >= kAsideCost; }));
  std::vector<std::exception_ptr> failures(jobs.size());
  const auto decode = [&](std::size_t j) {
    Input& in = inputs[jobs[j].index];
    try {
      out[jobs[j].index] =
          jobs[j].check_only ? CheckedPngPictures(in.side, std::move(in.bytes)) : IconPicturesOf(in.bytes);
    } catch (...) {
      failures[j] = std::current_exception();
    }
    std::vector<std::uint8_t>().swap(in.bytes);
  };
  // A thread for each large picture beside this one, which takes the largest: it starts at once
  // where a new thread takes a while, and its memory is already at hand.
  const std::size_t helpers = jobs.size() < 2 ? 0 : std::min(large, fs::AvailableCores() - 1);
  std::atomic<std::size_t> next{1};
  const auto work = [&] {
    for (std::size_t j = next++; j < jobs.size(); j = next++) decode(j);
  };
  if (!jobs.empty()) {
    std::vector<std::jthread> threads;
    for (std::size_t t = 0; t < helpers; ++t) {
      try {
        threads.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // where no thread starts, this one decodes them all
      }
    }
    decode(0);
    work();
  }
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
  return out;
}

}  // namespace imaging
