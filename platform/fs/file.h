// A file open for reading under a shared advisory lock. Files are written by WriteFileSafely
// (safe_write.h), which holds the exclusive lock while it replaces one.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace fs {

class File {
 public:
  // Opens for reading under a shared lock. On failure returns null and sets err to an errno value
  // (EWOULDBLOCK while a writer holds the file, EISDIR for a folder).
  static std::unique_ptr<File> OpenShared(const std::string& path, int& err);

  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Returns the bytes read at the position, which moves past them; fewer than asked means end of
  // file or an error.
  std::size_t Read(std::span<std::uint8_t> out);
  // whence is SEEK_SET, SEEK_CUR or SEEK_END; returns the new position, or -1 (nothing moved)
  // for one before the start. The position is kept here: moving it asks nothing of the system.
  std::int64_t Seek(std::int64_t offset, int whence);
  // -1 when the size cannot be read.
  std::int64_t Size() const;
  // What fstat gave as it was opened (0 for what has none, as a pipe).
  std::int64_t SizeAtOpen() const { return size_at_open_; }
  // All of what fstat gave as it was opened, under the lock.
  const struct stat& InfoAtOpen() const { return info_; }
  int Descriptor() const { return fd_; }

 private:
  explicit File(int fd) : fd_(fd) {}
  int fd_;
  std::int64_t position_ = 0;
  std::int64_t size_at_open_ = 0;
  struct stat info_ {};
};

}  // namespace fs
