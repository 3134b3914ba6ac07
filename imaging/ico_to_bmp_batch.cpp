#include "imaging/ico_to_bmp_batch.h"

#include <algorithm>
#include <utility>

#include "imaging/bitmap_canvas.h"
#include "imaging/stream.h"
#include "platform/fs/cores.h"

namespace imaging {
namespace {

std::vector<std::uint8_t> Encoded(TGraphic& graphic) {
  TMemoryStream stream;
  graphic.WriteToStream(stream);
  return {stream.Data().begin(), stream.Data().end()};
}

// Files drawn ahead for each writing thread: threads are woken for a few files at once.
constexpr std::size_t kAheadPerThread = 4;
constexpr std::size_t kMostAhead = 32;

}  // namespace

IcoToBmpBatch::IcoToBmpBatch(TImage& shown, std::size_t files, std::size_t jobs)
    : shown_(shown), writer_(files, std::min<std::size_t>(jobs == 0 ? fs::AvailableCores() : jobs, 2)) {
  // Written in turn, a file gains nothing from being drawn aside.
  if (writer_.Behind()) MakeCopies(2);
}

IcoToBmpBatch::IcoToBmpBatch(TImage& shown, std::vector<std::string> paths, TargetOf target_of,
                             std::size_t jobs)
    : shown_(shown),
      paths_(std::move(paths)),
      target_of_(std::move(target_of)),
      writer_(paths_.size(), jobs) {
  if (!writer_.Behind()) return;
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

void IcoToBmpBatch::Read(const std::string& path) {
  path_ = path;
  drawn_ = false;
  if (depth_ > 0) {
    if (!ahead_.empty() && ahead_.front().path == path) return DrawAhead();
    DropAhead();
    if (shown_count_ < paths_.size() && paths_[shown_count_] == path) {
      cursor_ = shown_count_;
      return DrawAhead();
    }
    // Out of the batch's order: read in its turn.
    read_.emplace(path_);
    return;
  }
  read_.emplace(path_);
  if (copies_.empty() || read_->Failed()) return;
  try {
    TBitmap& copy = *copies_[std::size_t(next_)];
    read_->DrawOnTemplate(copy.DrawingCanvas());
    encoded_ = Encoded(copy);
    drawn_ = true;
  } catch (...) {
    // Met again in the file's turn, on the template itself, where it can be reported.
  }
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
      file.target = target_of_(file.path, index);
      writer_.Start(file.target, Encoded(copy));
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
  writer_.AbandonAfter(writing_ ? 1 : 0);
  ahead_.clear();
}

int IcoToBmpBatch::Settle() {
  writing_.reset();
  return writer_.Finish();
}

void IcoToBmpBatch::Show(bool again, const std::string& target, const std::function<void(TIcon&)>& on_read) {
  ++shown_count_;
  if (depth_ > 0 && !ahead_.empty() && ahead_.front().path == path_) {
    Ahead& file = ahead_.front();
    if (!again && file.copy && file.target == target) {
      file.read->ShowHeader(on_read);
      shown_.Picture().AsBitmap().CopyFrom(file.copy);
      ahead_.pop_front();
      writing_ = target;  // begun when it was drawn
      return;
    }
    // The files drawn after it are drawn again after it.
    DropAhead();
    read_.reset();
  }
  if (again || !drawn_) {
    // The way a single file goes.
    if (again || !read_ || read_->Failed()) read_.emplace(path_);
    read_->DrawOnTemplate(shown_.EditCanvas(), on_read);
    encoded_ = Encoded(*shown_.Picture().Graphic());
  } else {
    read_->ShowHeader(on_read);
    shown_.Picture().AsBitmap().CopyFrom(copies_[std::size_t(next_)].get());
    next_ ^= 1;
  }
  drawn_ = false;
  writer_.Start(target, std::move(encoded_));
  writing_ = target;
}

}  // namespace imaging
