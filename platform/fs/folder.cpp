#include "platform/fs/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/fs/descriptor.h"

namespace fs {
namespace {

// The parts of `name` between "/"; empty when a part is empty, "." or "..", or holds a NUL.
std::vector<std::string> Parts(std::string_view name) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = name.find('/', start);
    const std::string_view part = name.substr(start, end == std::string_view::npos ? end : end - start);
    if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string_view::npos) return {};
    parts.emplace_back(part);
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

bool FolderExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int CreateFolderIn(const std::string& parent, std::string_view name) {
  const std::vector<std::string> parts = Parts(name);
  if (parts.empty()) return EINVAL;
  Descriptor folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Get() < 0) return errno;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const int next = ::openat(folder.Get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // A link on the way is refused (ENOTDIR or ELOOP): the name may not lead elsewhere.
    if (next < 0) return errno;
    folder.Reset(next);
  }
  return ::mkdirat(folder.Get(), parts.back().c_str(), 0777) == 0 ? 0 : errno;
}

int RemoveEmptyFolder(const std::string& path) {
  std::string target = path;
  // Without the final "/" the last part is the link itself, which rmdir refuses, not its target.
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  if (target.empty()) return ENOENT;
  if (target == "/") return EBUSY;
  return ::rmdir(target.c_str()) == 0 ? 0 : errno;
}

namespace {

// Whether the entry is a folder, or a link to one.
bool IsFolder(DIR* dir, const dirent* entry) {
  if (entry->d_type == DT_DIR) return true;
  if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return false;
  struct stat st;
  return ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

bool IsDots(std::string_view name) { return name == "." || name == ".."; }

}  // namespace

bool HoldsFolder(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (!found) {
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    found = !IsDots(entry->d_name) && IsFolder(dir, entry);
  }
  ::closedir(dir);
  return found;
}

int ListFolders(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return errno;
  while (true) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    if (!IsDots(entry->d_name) && IsFolder(dir, entry)) names.emplace_back(entry->d_name);
  }
  const int err = errno;
  ::closedir(dir);
  return err;
}

}  // namespace fs
