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

}  // namespace

IcoToBmpBatch::IcoToBmpBatch(TImage& shown, std::size_t files, std::size_t jobs)
    : shown_(shown), writer_(files, std::min<std::size_t>(jobs == 0 ? fs::AvailableCores() : jobs, 2)) {
  // Written in turn, a file gains nothing from being drawn aside.
  auto* bitmap = dynamic_cast<TBitmap*>(shown_.Picture().Graphic());
  if (!bitmap || !writer_.Behind()) return;
  // The copies start as the template itself, drawn with the same brush.
  const TColor brush = shown_.EditCanvas().Brush().Color();
  for (TBitmap& copy : copies_) {
    copy.CopyFrom(bitmap);
    copy.DrawingCanvas().Brush().SetColor(brush);
  }
  use_copies_ = true;
}

void IcoToBmpBatch::Read(const std::string& path) {
  path_ = path;
  drawn_ = false;
  read_.emplace(path_);
  if (!use_copies_ || read_->Failed()) return;
  try {
    TBitmap& copy = copies_[next_];
    read_->DrawOnTemplate(copy.DrawingCanvas());
    encoded_ = Encoded(copy);
    drawn_ = true;
  } catch (...) {
    // Met again in the file's turn, on the template itself, where it can be reported.
  }
}

int IcoToBmpBatch::Settle() {
  writing_.reset();
  return writer_.Finish();
}

void IcoToBmpBatch::Show(bool again, const std::string& target, const std::function<void(TIcon&)>& on_read) {
  if (again || !drawn_) {
    // The way a single file goes.
    if (again || read_->Failed()) read_.emplace(path_);
    read_->DrawOnTemplate(shown_.EditCanvas(), on_read);
    encoded_ = Encoded(*shown_.Picture().Graphic());
  } else {
    read_->ShowHeader(on_read);
    shown_.Picture().AsBitmap().CopyFrom(&copies_[next_]);
    next_ ^= 1;
  }
  drawn_ = false;
  writer_.Start(target, std::move(encoded_));
  writing_ = target;
}

}  // namespace imaging
