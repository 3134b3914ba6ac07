// An open file with an advisory lock: shared for readers, exclusive for a writer.
#pragma once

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
  // Creates or opens for writing under an exclusive lock, then empties a regular file. The file is
  // emptied only once the lock is held, so a refused attempt leaves its content alone.
  static std::unique_ptr<File> CreateExclusive(const std::string& path, int& err);

  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Both return the bytes transferred; fewer than asked means end of file or an error.
  std::size_t Read(std::span<std::uint8_t> out);
  std::size_t Write(std::span<const std::uint8_t> data);
  // whence is SEEK_SET, SEEK_CUR or SEEK_END; returns the new position, or -1.
  std::int64_t Seek(std::int64_t offset, int whence);
  // -1 when the size cannot be read.
  std::int64_t Size() const;
  int Descriptor() const { return fd_; }

 private:
  explicit File(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace fs
