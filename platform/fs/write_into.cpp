#include "platform/fs/write_into.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs/descriptor.h"
#include "platform/fs/fault_seam.h"

namespace fs {

int WriteIntoExistingFile(const std::string& path, std::span<const std::uint8_t> data, bool only_if_empty) {
  if (path.empty()) return ENOENT;
  // O_NONBLOCK: a pipe or a device node at the name must not hang the open.
  Descriptor fd(::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  // ENXIO: a pipe nobody reads or a device without its driver, neither of them a file.
  if (fd.Get() < 0) return errno == ENXIO ? EINVAL : errno;
  struct stat info {};
  if (::fstat(fd.Get(), &info) < 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  int locked;
  do {
    locked = ::flock(fd.Get(), LOCK_EX | LOCK_NB);
  } while (locked < 0 && errno == EINTR);
  if (locked < 0) return errno;
  // Asked under the lock, so that no writer of ours fills it meanwhile.
  if (::fstat(fd.Get(), &info) < 0) return errno;
  if (only_if_empty && info.st_size != 0) return ENOTEMPTY;
  const int flags = ::fcntl(fd.Get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) < 0) return errno;
  if (::ftruncate(fd.Get(), 0) < 0) return errno;
  int err = seam::WriteAll(fd.Get(), path, data);
  // A reader must see no picture rather than a part of one.
  if (err != 0) {
    (void)::ftruncate(fd.Get(), 0);
    return err;
  }
  return seam::Close(fd.Release(), path);
}

}  // namespace fs
