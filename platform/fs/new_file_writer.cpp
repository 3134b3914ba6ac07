#include "platform/fs/new_file_writer.h"

#include <chrono>
#include <system_error>

#include "platform/fs/safe_write.h"

namespace fs {
namespace {

// A batch hands over a file every few tens of microseconds. Waking a sleeping thread can cost as
// much (more on a virtual machine), so a wait spins this long before it sleeps.
constexpr auto kSpin = std::chrono::microseconds(200);

// Batches smaller than this are written in turn.
constexpr std::size_t kThreadedBatch = 64;

void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Waits while `state` holds one of the two values, and returns the one it came to.
std::uint32_t AwaitOther(std::atomic<std::uint32_t>& state, std::uint32_t a, std::uint32_t b) {
  const auto until = std::chrono::steady_clock::now() + kSpin;
  for (unsigned turn = 0;; ++turn) {
    const std::uint32_t now = state.load(std::memory_order_acquire);
    if (now != a && now != b) return now;
    if (turn % 64 != 63 || std::chrono::steady_clock::now() < until) {
      Relax();
    } else {
      state.wait(now, std::memory_order_acquire);
    }
  }
}

}  // namespace

NewFileWriter::NewFileWriter(std::size_t files) {
  if (files < kThreadedBatch) return;
  try {
    thread_ = std::thread([this] { Work(); });
  } catch (const std::system_error&) {
  }
}

NewFileWriter::~NewFileWriter() {
  if (!thread_.joinable()) return;
  AwaitOther(state_, kQueued, kQueued);
  state_.store(kStop, std::memory_order_release);
  state_.notify_all();
  thread_.join();
}

void NewFileWriter::Start(std::string path, std::vector<std::uint8_t> data) {
  if (!thread_.joinable()) {
    result_ = WriteNewFileSafely(path, data);
    return;
  }
  path_ = std::move(path);
  data_ = std::move(data);
  state_.store(kQueued, std::memory_order_release);
  state_.notify_all();
}

int NewFileWriter::Finish() {
  if (thread_.joinable()) {
    AwaitOther(state_, kQueued, kQueued);
    state_.store(kIdle, std::memory_order_relaxed);
  }
  return result_;
}

void NewFileWriter::Work() {
  for (;;) {
    if (AwaitOther(state_, kIdle, kDone) == kStop) return;
    result_ = WriteNewFileSafely(path_, data_);
    state_.store(kDone, std::memory_order_release);
    state_.notify_all();
  }
}

}  // namespace fs
