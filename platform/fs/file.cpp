#include "platform/fs/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace fs {
namespace {

// O_NONBLOCK keeps open() of a FIFO from waiting for its other end; File makes its reads block
// again where that matters (it does not for a regular file).
int OpenNonBlocking(const std::string& path, int flags, int& err) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) err = errno;
  return fd;
}

bool Lock(int fd, int operation, int& err) {
  int result;
  do {
    result = ::flock(fd, operation | LOCK_NB);
  } while (result < 0 && errno == EINTR);
  if (result < 0) {
    err = errno;
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<File> File::OpenShared(const std::string& path, int& err) {
  err = 0;
  const int fd = OpenNonBlocking(path, O_RDONLY, err);
  if (fd < 0) return nullptr;
  std::unique_ptr<File> file(new File(fd));
  // Locked first, so that what fstat says holds while the file is read.
  if (!Lock(fd, LOCK_SH, err)) return nullptr;
  if (::fstat(fd, &file->info_) < 0) {
    err = errno;
    return nullptr;
  }
  if (S_ISDIR(file->info_.st_mode)) {
    err = EISDIR;
    return nullptr;
  }
  // The status flags are the ones just asked for, so they need not be read back first.
  if (!S_ISREG(file->info_.st_mode) && ::fcntl(fd, F_SETFL, O_RDONLY) < 0) {
    err = errno;
    return nullptr;
  }
  file->size_at_open_ = static_cast<std::int64_t>(file->info_.st_size);
  return file;
}

File::~File() { ::close(fd_); }

std::size_t File::Read(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t got = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(position_));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
    position_ += got;
    // Short at the size seen at open: the end, which one more call would only confirm.
    if (done < out.size() && size_at_open_ > 0 && position_ >= size_at_open_) break;
  }
  return done;
}

std::int64_t File::Seek(std::int64_t offset, int whence) {
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
  std::int64_t base = 0;
  if (whence == SEEK_CUR) base = position_;
  if (whence == SEEK_END && (base = Size()) < 0) return -1;
  if (offset > 0 ? base > std::numeric_limits<std::int64_t>::max() - offset : base + offset < 0) return -1;
  position_ = base + offset;
  return position_;
}

std::int64_t File::Size() const {
  struct stat info {};
  if (::fstat(fd_, &info) < 0) return -1;
  return static_cast<std::int64_t>(info.st_size);
}

}  // namespace fs
