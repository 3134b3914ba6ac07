#include "platform/fs/new_file_writer.h"

#include <system_error>

#include "platform/fs/cores.h"

namespace fs {
namespace {

// Batches smaller than this are written in turn.
constexpr std::size_t kThreadedBatch = 64;

}  // namespace

NewFileWriter::NewFileWriter(std::size_t files, std::size_t jobs) {
  const std::size_t helpers = HelperThreads(jobs, files, kThreadedBatch);
  try {
    for (std::size_t i = 0; i < helpers; ++i) threads_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // Fewer threads, or none: the batch's own thread writes what they do not.
  }
}

NewFileWriter::~NewFileWriter() {
  while (!files_.empty()) Finish();
  {
    const std::lock_guard guard(lock_);
    stop_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void NewFileWriter::Start(std::string path, std::vector<std::uint8_t> data) {
  files_.push_back(std::make_unique<Job>(std::move(path), std::move(data)));
  if (threads_.empty()) return;
  {
    const std::lock_guard guard(lock_);
    waiting_.push_back(files_.back().get());
  }
  work_.notify_one();
}

int NewFileWriter::Finish(std::vector<std::uint8_t>* data) {
  std::unique_ptr<Job> job = std::move(files_.front());
  files_.pop_front();
  if (!threads_.empty()) {
    std::unique_lock lock(lock_);
    if (!job->claimed) {
      // Every thread is busy: this one writes it rather than wait. Claims go in order, so an
      // unclaimed oldest file is the first waiting.
      waiting_.pop_front();
    } else {
      prepared_.wait(lock, [&] { return job->prepared; });
    }
  }
  const int result = job->file.Link();
  if (data) *data = std::move(job->file.Data());
  return result;
}

void NewFileWriter::Work() {
  std::unique_lock lock(lock_);
  for (;;) {
    work_.wait(lock, [&] { return stop_ || !waiting_.empty(); });
    if (stop_) return;
    Job* job = waiting_.front();
    waiting_.pop_front();
    job->claimed = true;
    lock.unlock();
    job->file.Prepare();
    lock.lock();
    job->prepared = true;
    prepared_.notify_all();
  }
}

}  // namespace fs
