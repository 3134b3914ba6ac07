// What tells that a path still names the same content without reading it again: the file it
// names, its size and its times. Writing a file changes its times; replacing it (as the safe
// writer does) changes the file.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

namespace fs {

struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp StampOf(const struct stat& info);
// That of the regular file `path` names now (links followed); nothing for anything else.
std::optional<FileStamp> StampAt(const std::string& path);

}  // namespace fs
