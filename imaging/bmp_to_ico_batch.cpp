#include "imaging/bmp_to_ico_batch.h"

#include <algorithm>
#include <utility>

#include "imaging/conversion.h"
#include "imaging/stream.h"
#include "platform/extract/sources_ahead.h"
#include "platform/fs/batch_names.h"
#include "platform/fs/cores.h"

namespace imaging {
namespace {

// Icons made ahead for each writing thread: threads are woken for a few files at once.
constexpr std::size_t kAheadPerThread = 4;
constexpr std::size_t kMostAhead = 32;

// Reading and scaling a picture takes about as long as writing its icon: half the threads do each.
std::size_t Readers(std::size_t jobs, std::size_t files) {
  return std::min(extract::SourcesAhead::kMostThreads, (fs::HelperThreads(jobs, files, 2) + 1) / 2);
}

// The jobs left to the writing (0: one a core, as for the reading).
std::size_t WriterJobs(std::size_t jobs, std::size_t files) {
  if (jobs == 0) jobs = fs::AvailableCores();
  return jobs - Readers(jobs, files);
}

}  // namespace

BmpToIcoBatch::BmpToIcoBatch(TImage& shown, std::vector<std::string> paths, TargetOf target_of,
                             std::size_t jobs)
    : shown_(shown),
      paths_(std::move(paths)),
      targets_(TargetsOf(paths_, target_of)),
      sources_(std::make_unique<extract::SourcesAhead>(paths_, Readers(jobs, paths_.size()))),
      writer_(paths_.size(), WriterJobs(jobs, paths_.size())) {
  // Written in turn, an icon gains nothing from being made aside.
  if (!writer_.Behind()) return;
  depth_ = std::min(kMostAhead, kAheadPerThread * writer_.Threads());
  own_name_ = fs::NamesOfTheirOwn(paths_, targets_);
}

BmpToIcoBatch::~BmpToIcoBatch() { DropAhead(); }

void BmpToIcoBatch::Make(std::size_t index, bool ahead) {
  Made& made = ahead_.emplace_back();
  made.index = index;
  made.ahead = ahead;
  try {
    // Taken again out of its turn, a file is opened anew.
    const std::unique_ptr<extract::Source> source = sources_->Take(paths_[index]);
    auto icon = std::make_unique<TIcon>();
    if (!AdoptFirstIcon(*source, *icon)) {
      made.refusal = source->Refusal();
      return;
    }
    writer_.Start(targets_[index], icon->Encoded(), depth_ > 0 && own_name_[index]);
    made.icon = std::move(icon);
  } catch (...) {
    made.failure = std::current_exception();
  }
}

void BmpToIcoBatch::MakeAhead() {
  std::size_t next = ahead_.empty() ? settled_ : ahead_.back().index + 1;
  while (ahead_.size() < depth_ && next < paths_.size()) {
    // A file not made stops the making ahead: it is made again in its turn, and the writes
    // begun keep the batch's order.
    if (!ahead_.empty() && !ahead_.back().icon) return;
    Make(next++, true);
  }
}

void BmpToIcoBatch::DropAhead() {
  writer_.AbandonAfter(0);
  ahead_.clear();
}

BmpToIcoBatch::Outcome BmpToIcoBatch::Next() {
  const std::size_t index = settled_;
  if (std::exchange(again_, false)) DropAhead();
  if (ahead_.empty()) Make(index, false);
  Made made = std::move(ahead_.front());
  ahead_.pop_front();
  if (!made.icon && made.ahead) {
    // Its turn may find the file otherwise; nothing was made after it.
    Make(index, false);
    made = std::move(ahead_.front());
    ahead_.pop_front();
  }
  ++settled_;
  Outcome outcome;
  outcome.index = index;
  outcome.target = targets_[index];
  if (made.failure) {
    outcome.kind = Outcome::Kind::kFailed;
    outcome.failure = made.failure;
    return outcome;
  }
  if (!made.icon) {
    outcome.kind = Outcome::Kind::kSkipped;
    outcome.refusal = made.refusal;
    return outcome;
  }
  shown_.Picture().AssignGraphic(made.icon.get());
  // The next pictures are made while this icon is written.
  MakeAhead();
  const int err = writer_.Finish();
  SettleWrite(outcome, err);
  again_ = outcome.kind == Outcome::Kind::kNameTaken;
  return outcome;
}

}  // namespace imaging
