#include "imaging/ico_to_bmp_batch.h"

#include <algorithm>
#include <utility>

#include "imaging/bitmap_canvas.h"
#include "imaging/stream.h"
#include "platform/fs/batch_names.h"

namespace imaging {
namespace {

// Files drawn ahead for each writing thread: threads are woken for a few files at once.
constexpr std::size_t kAheadPerThread = 4;
constexpr std::size_t kMostAhead = 32;

}  // namespace

IcoToBmpBatch::IcoToBmpBatch(TImage& shown, std::vector<std::string> paths, TargetOf target_of,
                             std::size_t jobs)
    : shown_(shown),
      paths_(std::move(paths)),
      targets_(TargetsOf(paths_, target_of)),
      writer_(paths_.size(), jobs) {
  // Written in turn, a file gains nothing from being drawn aside.
  if (!writer_.Behind()) return;
  own_name_ = fs::NamesOfTheirOwn(paths_, targets_);
  depth_ = std::min(kMostAhead, kAheadPerThread * writer_.Threads());
  MakeCopies(depth_ + 1);
  if (copies_.empty()) depth_ = 0;
}

IcoToBmpBatch::~IcoToBmpBatch() { DropAhead(); }

void IcoToBmpBatch::MakeCopies(std::size_t count) {
  auto* bitmap = dynamic_cast<TBitmap*>(shown_.Picture().Graphic());
  if (!bitmap) return;
  // The copies start as the template itself, drawn with the same brush.
  const TColor brush = shown_.EditCanvas().Brush().Color();
  for (std::size_t i = 0; i < count; ++i) {
    TBitmap& copy = *copies_.emplace_back(std::make_unique<TBitmap>());
    copy.CopyFrom(bitmap);
    copy.DrawingCanvas().Brush().SetColor(brush);
  }
}

void IcoToBmpBatch::Read(std::size_t index) {
  if (depth_ == 0) {
    read_.emplace(paths_[index]);
    read_index_ = index;
    return;
  }
  // The files drawn ahead start at the next to show; drawing goes on behind them.
  if (ahead_.empty()) cursor_ = index;
  DrawAhead();
}

void IcoToBmpBatch::DrawAhead() {
  while (ahead_.size() < depth_ && cursor_ < paths_.size()) {
    // A file not drawn stops the drawing ahead: the writes begun keep the batch's order.
    if (!ahead_.empty() && !ahead_.back().copy) return;
    Ahead& file = ahead_.emplace_back();
    const std::size_t index = cursor_++;
    file.path = paths_[index];
    file.read.emplace(file.path);
    if (file.read->Failed()) continue;
    try {
      TBitmap& copy = *copies_[std::size_t(next_)];
      file.read->DrawOnTemplate(copy.DrawingCanvas());
      writer_.Start(targets_[index], copy.Encoded(), own_name_[index]);
      file.copy = &copy;
      next_ = int((std::size_t(next_) + 1) % copies_.size());
    } catch (...) {
      // Met again in the file's turn, on the template itself, where it can be reported.
    }
  }
}

void IcoToBmpBatch::DropAhead() {
  if (ahead_.empty()) return;
  // The copy shown last is the one before the first drawn ahead: the next is drawn after it.
  next_ = int(std::size_t(std::find_if(copies_.begin(), copies_.end(),
                                       [&](const auto& copy) { return copy.get() == ahead_.front().copy; }) -
                          copies_.begin()));
  if (std::size_t(next_) == copies_.size()) next_ = 0;
  writer_.AbandonAfter(state_ == State::kWriting ? 1 : 0);
  ahead_.clear();
}

void IcoToBmpBatch::Show(std::size_t index, bool again) {
  if (!ahead_.empty()) {
    Ahead& file = ahead_.front();
    if (!again && file.copy) {
      shown_.Picture().AsBitmap().CopyFrom(file.copy);
      ahead_.pop_front();
      state_ = State::kWriting;  // begun when it was drawn
      return;
    }
    // The files drawn after it are drawn again after it.
    DropAhead();
    read_.reset();
  }
  // The way a single file goes.
  if (again || !read_ || read_index_ != index || read_->Failed()) read_.emplace(paths_[index]);
  read_index_ = index;
  read_->DrawOnTemplate(shown_.EditCanvas());
  writer_.Start(targets_[index], shown_.Picture().Graphic()->Encoded());
  state_ = State::kWriting;
}

IcoToBmpBatch::Outcome IcoToBmpBatch::Next() {
  const std::size_t index = settled_++;
  Outcome outcome;
  outcome.index = index;
  outcome.target = targets_[index];
  const bool again = std::exchange(again_, false);
  if (state_ == State::kIdle) Read(index);
  try {
    Show(index, again);
  } catch (...) {
    state_ = State::kIdle;
    outcome.kind = Outcome::Kind::kFailed;
    outcome.failure = std::current_exception();
    return outcome;
  }
  // The next file is read and drawn while this one's bitmap is written.
  if (index + 1 < paths_.size()) Read(index + 1);
  const int err = writer_.Finish();
  state_ = index + 1 < paths_.size() ? State::kDrawnAhead : State::kIdle;
  SettleWrite(outcome, err);
  again_ = outcome.kind == Outcome::Kind::kNameTaken;
  return outcome;
}

}  // namespace imaging
