/*
 * Works on path texts by their bytes alone, and asks the system only for the home folder and for
 * what exists at a path. DefaultTargetFolder passes each candidate through FolderPathForm, whose
 * empty result sends it on to the next.
 */
#include "platform/fs/path.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace fs {

std::string_view FileNamePart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string ChangeFileExt(std::string_view path, std::string_view extension) {
  const std::size_t name_start = path.size() - FileNamePart(path).size();
  const std::size_t dot = path.rfind('.');
  // A dot before the name belongs to a folder: in "/a.b/c" the dot is at 2 and the name starts at
  // 5, so the extension is appended.
  const std::size_t stem_end = dot != std::string_view::npos && dot >= name_start ? dot : path.size();
  std::string changed(path.substr(0, stem_end));
  changed += extension;
  return changed;
}

std::string FolderPathForm(std::string_view absolute) {
  if (absolute.empty() || absolute.front() != '/') return {};
  std::string form = "/";
  form.reserve(absolute.size() + 1);
  std::size_t at = 0;
  while (at < absolute.size()) {
    // After the last "/" find gives npos, which min cuts to the size, so a final name without a
    // slash is still taken: "/a//./b" becomes "/a/b/".
    const std::size_t end = std::min(absolute.find('/', at), absolute.size());
    const std::string_view name = absolute.substr(at, end - at);
    // "." names the folder it stands in; ".." stays, since only the file system knows its parent.
    if (!name.empty() && name != ".") {
      form += name;
      form += '/';
    }
    at = end + 1;
  }
  return form;
}

namespace {

std::string PasswordHome() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it knows no limit.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry gives 0 with found null, so both are checked.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr) {
    return {};
  }
  // pw_dir points into buffer, so it is copied into the returned string before buffer goes.
  return found->pw_dir;
}

}  // namespace

std::string DefaultTargetFolder() {
  if (const char* home = std::getenv("HOME")) {
    if (std::string form = FolderPathForm(home); !form.empty()) return form;
  }
  if (std::string form = FolderPathForm(PasswordHome()); !form.empty()) return form;
  return "/";
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace fs
