// Writing a whole file so that no failure costs the file it replaces.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/fs/descriptor.h"

namespace fs {

// What the writers return for a link at the target that the kernel's fs.protected_symlinks would
// not let this user follow: in a sticky folder that everyone may write to (/tmp), a link whose
// owner is neither the user nor the folder's owner. No errno value: nothing else means this.
inline constexpr int kLinkOfAnotherUser = -1;

// Puts `data` into a new file in the target's folder and renames it over `path`; where the file
// system can, that file is unnamed (O_TMPFILE) until it is complete, and a new name is linked into
// place directly (one change to the folder). A link at `path` is followed as the kernel would
// follow it for the user: the file it names is replaced. An existing target keeps its permission
// bits, is flushed to disk first (a crash leaves the old file or the new one) and is held under an
// exclusive lock while it is replaced. On any failure the temporary file is removed, the target
// is left exactly as it was and no file is left at a new name. Returns 0, kLinkOfAnotherUser, or
// an errno value: EWOULDBLOCK when another program holds the target's lock, EISDIR for a folder,
// EINVAL for something that is not a regular file (a device, a pipe).
int WriteFileSafely(const std::string& path, std::span<const std::uint8_t> data);

// The same for a name that nothing has yet: EEXIST, with nothing changed, when anything is there
// (a file, a folder, a link, even one that names nothing): cheaper than asking first and then
// writing, as the name is looked up once.
int WriteNewFileSafely(const std::string& path, std::span<const std::uint8_t> data);

// WriteNewFileSafely in two steps, so that a batch can write its next files on other threads and
// still give each its name in turn: Prepare (on any thread) writes the bytes to an unnamed file in
// the target's folder; Link gives it the name and answers as WriteNewFileSafely would now. Where
// Prepare could not make the file, or failed, Link does the whole write, so that what it meets is
// what writing then meets. Gone unlinked, the file leaves nothing behind.
class NewFile {
 public:
  NewFile(std::string path, std::vector<std::uint8_t> data)
      : path_(std::move(path)), data_(std::move(data)) {}
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  void Prepare();
  // With `may_take_back`, the file it names is remembered for TakeBack.
  int Link(bool may_take_back = false);
  // Removes the name a Link gave, while it still names that very file: a batch that named a file
  // ahead of its turn and then stops before it leaves nothing of it, and never removes what
  // another program put there since.
  void TakeBack();
  const std::string& Path() const { return path_; }
  std::vector<std::uint8_t>& Data() { return data_; }

 private:
  int Named(int err, bool may_take_back);
  void Remember(const struct stat& info);

  std::string path_;
  std::vector<std::uint8_t> data_;
  Descriptor unnamed_;  // written whole, no name yet
  bool named_ = false;  // by Link, remembered as `named_file_`
  dev_t named_device_ = 0;
  ino_t named_file_ = 0;
};

}  // namespace fs
