// ICO to BMP over a batch of files, as fast as the disk allows: while one file's bitmap is written
// on another thread, the next file is read and drawn on a copy of the template. A file is shown on
// the template, and its bitmap begun writing, only once the one before it is settled, so that a
// window shows and asks what it would converting file by file, and writes the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/conversion.h"
#include "imaging/image.h"
#include "platform/fs/new_file_writer.h"

namespace imaging {

class IcoToBmpBatch {
 public:
  // `shown`: the image holding the template a window shows; `files`: how many the batch converts;
  // `jobs`: how many may run at once (0: one a core). One file is drawn ahead and one written
  // behind, so a second job is all it uses.
  IcoToBmpBatch(TImage& shown, std::size_t files, std::size_t jobs = 0);

  // Reads the .ico file at `path` and draws it on a copy of the template. Nothing is shown and
  // nothing raised yet: that waits for the file's turn (Show).
  void Read(const std::string& path);
  // The target of the write begun last, until it is settled.
  const std::optional<std::string>& Writing() const { return writing_; }
  // Waits for that write and gives what fs::WriteNewFileSafely gave: 0, EEXIST (nothing changed)
  // or an errno value.
  int Settle();
  // The file read last, in its turn: shown on the template as DrawIcoFileOnTemplate draws it
  // (`on_read` included), raising what that raises; then its bitmap is begun writing to `target`
  // as a new file. With `again` (after a question, which lets time pass) the file is read again
  // first, and so is a file whose reading ahead failed.
  void Show(bool again, const std::string& target, const std::function<void(TIcon&)>& on_read);

 private:
  TImage& shown_;
  TBitmap copies_[2];  // drawn in turn: the one shown last is never the one drawn next
  bool use_copies_ = false;
  int next_ = 0;
  std::string path_;
  std::optional<IcoFileRead> read_;
  bool drawn_ = false;  // on copies_[next_], and encoded
  std::vector<std::uint8_t> encoded_;
  std::optional<std::string> writing_;
  fs::NewFileWriter writer_;  // last: it finishes a write under way before the rest goes
};

}  // namespace imaging
