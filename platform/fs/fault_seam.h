// The system calls of the safe writer, each one a place where a test can inject a failure
// (platform/fs/testing.h). Each returns 0 or an errno value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace fs::seam {

// Creates `path`, which must not exist, for writing (mode 0666 less the umask); fd is set on success.
int CreateNew(const std::string& path, int& fd);
// Creates a file without a name in `folder` for writing (mode 0666 less the umask); fd is set on
// success. EOPNOTSUPP, EISDIR or EINVAL: the kernel or the file system cannot.
int CreateUnnamed(const std::string& folder, int& fd);
// Writes every byte, going on after short writes and interruptions.
int WriteAll(int fd, const std::string& path, std::span<const std::uint8_t> data);
int Fsync(int fd, const std::string& path);
// The descriptor is released whatever the result.
int Close(int fd, const std::string& path);
int Rename(const std::string& from, const std::string& to);
// Gives the unnamed file open as `fd` the name `to`, which must not exist (EEXIST otherwise).
int Link(int fd, const std::string& to);
// The path through which an unnamed file open as `fd` can be reached.
std::string DescriptorPath(int fd);

}  // namespace fs::seam
