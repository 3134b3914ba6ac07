/*
 * Turns stat results into stamps that compare by value, each time folded into one count.
 */
#include "platform/fs/stamp.h"

namespace fs {
namespace {

// Widened before multiplying, so the product is 64-bit: 2 s and 5 ns give 2000000005.
std::int64_t Nanoseconds(const timespec& t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

}  // namespace

FileStamp StampOf(const struct stat& info) {
  return {info.st_dev, info.st_ino, info.st_size, Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim)};
}

std::optional<FileStamp> StampAt(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return StampOf(info);
}

}  // namespace fs
