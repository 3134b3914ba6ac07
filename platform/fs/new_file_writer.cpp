#include "platform/fs/new_file_writer.h"

#include <algorithm>
#include <system_error>

#include "platform/fs/cores.h"

namespace fs {
namespace {

// Batches smaller than this are written in turn.
constexpr std::size_t kThreadedBatch = 64;

// A folder takes its new names one at a time: past four threads writing into one, the system
// only spends more time waiting for its locks (batch_floor: -j 8 and -j 15 no faster than -j 4, at
// twice and three times the system time).
constexpr std::size_t kMostThreads = 4;

// Waking a sleeping thread costs about as much as writing a file here, so a thread is woken for
// this many files at once; the oldest, when no thread has taken it, is written by the batch's own.
constexpr std::size_t kWakeFor = 4;

}  // namespace

NewFileWriter::NewFileWriter(std::size_t files, std::size_t jobs) {
  const std::size_t helpers = std::min(kMostThreads, HelperThreads(jobs, files, kThreadedBatch));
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

void NewFileWriter::Start(std::string path, std::vector<std::uint8_t> data, bool named_ahead) {
  files_.push_back(std::make_unique<Job>(std::move(path), std::move(data), named_ahead && !threads_.empty()));
  if (threads_.empty()) return;
  bool wake = false;
  {
    const std::lock_guard guard(lock_);
    waiting_.push_back(files_.back().get());
    wake = waiting_.size() >= kWakeFor;
  }
  if (wake) work_.notify_one();
}

int NewFileWriter::Finish(std::vector<std::uint8_t>* data) {
  std::unique_ptr<Job> job = std::move(files_.front());
  files_.pop_front();
  if (threads_.empty()) {
    job->file.Prepare();
  } else {
    Await(*job);
  }
  const int result = job->named_ahead ? job->result : job->file.Link();
  if (data) *data = std::move(job->file.Data());
  return result;
}

void NewFileWriter::Await(Job& job) {
  std::unique_lock lock(lock_);
  // While its file is under way on a thread, this one writes the next waiting rather than sleep.
  while (!job.prepared) {
    if (waiting_.empty()) {
      prepared_.wait(lock);
      continue;
    }
    // Claims go in order: an unclaimed oldest file is the first waiting.
    Job* next = waiting_.front();
    waiting_.pop_front();
    lock.unlock();
    Write(*next);
    lock.lock();
    next->prepared = true;
  }
}

void NewFileWriter::AbandonAfter(std::size_t keep) {
  std::unique_lock lock(lock_);
  while (files_.size() > keep) {
    Job* job = files_.back().get();
    if (const auto waiting = std::find(waiting_.begin(), waiting_.end(), job); waiting != waiting_.end()) {
      waiting_.erase(waiting);
    } else if (!threads_.empty()) {
      prepared_.wait(lock, [&] { return job->prepared; });  // a thread has it in hand
    }
    if (job->prepared && job->named_ahead && job->result == 0) job->file.TakeBack();
    files_.pop_back();
  }
}

void NewFileWriter::Write(Job& job) {
  job.file.Prepare();
  if (job.named_ahead) job.result = job.file.Link(true);
}

void NewFileWriter::Work() {
  std::unique_lock lock(lock_);
  for (;;) {
    work_.wait(lock, [&] { return stop_ || !waiting_.empty(); });
    if (stop_) return;
    Job* job = waiting_.front();
    waiting_.pop_front();
    lock.unlock();
    Write(*job);
    lock.lock();
    job->prepared = true;
    prepared_.notify_all();
  }
}

}  // namespace fs
