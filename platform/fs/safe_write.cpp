#include "platform/fs/safe_write.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>

#include "platform/fs/descriptor.h"
#include "platform/fs/fault_seam.h"

namespace fs {
namespace {

// Symbolic links resolved at most this many times, as the kernel does for a path.
constexpr int kMaxLinks = 40;

// Everything up to and including the last "/"; empty for a bare name.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The rule of the kernel's fs.protected_symlinks, which never sees the links resolved here: in a
// sticky folder that everyone may write to, only a link of this user or of the folder's owner is
// followed, so that nobody can plant one in /tmp that makes us write where they choose. Applied to
// root as well.
int MayFollow(const std::string& path, const struct stat& link) {
  if (link.st_uid == ::geteuid()) return 0;
  const std::string folder = FolderOf(path);
  struct stat info {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &info) < 0) return errno;
  constexpr mode_t kShared = S_ISVTX | S_IWOTH;
  if ((info.st_mode & kShared) != kShared || info.st_uid == link.st_uid) return 0;
  return kLinkOfAnotherUser;
}

// Follows links at the last part of `path` until it names something that is not a link, or
// nothing. `exists` tells which, `info` describes what is there.
int ResolveTarget(std::string& path, bool& exists, struct stat& info) {
  for (int hops = 0;; ++hops) {
    if (::lstat(path.c_str(), &info) < 0) {
      if (errno != ENOENT) return errno;
      exists = false;
      return 0;
    }
    if (!S_ISLNK(info.st_mode)) {
      exists = true;
      return 0;
    }
    if (hops == kMaxLinks) return ELOOP;
    if (int err = MayFollow(path, info); err != 0) return err;
    std::string text(static_cast<std::size_t>(info.st_size) + 256, '\0');
    const ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
    if (length < 0) return errno;
    if (static_cast<std::size_t>(length) == text.size()) return ENAMETOOLONG;
    text.resize(static_cast<std::size_t>(length));
    if (text.empty()) return ENOENT;
    path = text.front() == '/' ? text : FolderOf(path) + text;
  }
}

// A name of our own in `folder` that nobody uses yet; hidden, so that a crash part way leaves
// nothing in the way of the user's files.
std::string TemporaryName(const std::string& folder) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  char suffix[17];
  std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
  return folder + ".icotarvix-" + suffix + ".tmp";
}

int CreateTemporary(const std::string& folder, std::string& temporary, int& fd) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = TemporaryName(folder);
    const int err = seam::CreateNew(temporary, fd);
    if (err != EEXIST) return err;
  }
  return EEXIST;
}

// Gives the unnamed file open as `fd` a hidden name of its own in `folder`.
int LinkTemporary(int fd, const std::string& folder, std::string& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = TemporaryName(folder);
    const int err = seam::Link(fd, temporary);
    if (err != EEXIST) return err;
  }
  return EEXIST;
}

// Fills, flushes and closes the temporary file and renames it over `target`; the caller removes
// the temporary file when this fails.
int FillAndRename(int fd, const std::string& temporary, const std::string& target, bool replacing,
                  mode_t permissions, std::span<const std::uint8_t> data) {
  int err = seam::WriteAll(fd, temporary, data);
  if (err == 0 && replacing && ::fchmod(fd, permissions) < 0) err = errno;
  if (err == 0 && replacing) err = seam::Fsync(fd, temporary);
  const int closed = seam::Close(fd, temporary);
  if (err == 0) err = closed;
  if (err == 0) err = seam::Rename(temporary, target);
  return err;
}

// What writing a new name as an unnamed file came to.
enum class Unnamed {
  Written,
  Taken,   // something has the name: nothing changed
  Unable,  // unnamed files cannot be made or linked here: nothing changed
  Failed,  // `err` tells why; nothing is left behind
};

// Writes a new name as an unnamed file in its folder and links it into place: one change to the
// folder, and a crash part way leaves nothing behind.
Unnamed WriteUnnamed(const std::string& target, std::span<const std::uint8_t> data, int& err) {
  const std::string folder = FolderOf(target);
  int fd = -1;
  err = seam::CreateUnnamed(folder.empty() ? std::string(".") : folder, fd);
  if (err == EOPNOTSUPP || err == EISDIR || err == EINVAL) return Unnamed::Unable;
  if (err != 0) return Unnamed::Failed;
  const std::string temporary = seam::DescriptorPath(fd);
  err = seam::WriteAll(fd, temporary, data);
  bool linked = false;
  if (err == 0) {
    err = seam::Link(fd, target);
    // ENOENT: no /proc to link from.
    if (err == EEXIST || err == ENOENT) {
      seam::Close(fd, temporary);
      return err == EEXIST ? Unnamed::Taken : Unnamed::Unable;
    }
    linked = err == 0;
  }
  const int closed = seam::Close(fd, temporary);
  if (err == 0) err = closed;
  // The name was new and is ours: taking it away again leaves the folder as it was.
  if (err != 0 && linked) ::unlink(target.c_str());
  return err == 0 ? Unnamed::Written : Unnamed::Failed;
}

// Replaces the existing `target` by an unnamed file, filled, given `permissions` and flushed
// before it is named for the rename: a process killed part way leaves nothing behind.
Unnamed ReplaceUnnamed(const std::string& target, mode_t permissions, std::span<const std::uint8_t> data,
                       int& err) {
  const std::string folder = FolderOf(target);
  int fd = -1;
  err = seam::CreateUnnamed(folder.empty() ? std::string(".") : folder, fd);
  if (err == EOPNOTSUPP || err == EISDIR || err == EINVAL) return Unnamed::Unable;
  if (err != 0) return Unnamed::Failed;
  const std::string unnamed = seam::DescriptorPath(fd);
  err = seam::WriteAll(fd, unnamed, data);
  if (err == 0 && ::fchmod(fd, permissions) < 0) err = errno;
  if (err == 0) err = seam::Fsync(fd, unnamed);
  std::string temporary;
  bool named = false;
  if (err == 0) {
    err = LinkTemporary(fd, folder, temporary);
    if (err == ENOENT) {  // no /proc to link from
      seam::Close(fd, unnamed);
      return Unnamed::Unable;
    }
    named = err == 0;
  }
  const int closed = seam::Close(fd, unnamed);
  if (err == 0) err = closed;
  if (err == 0) err = seam::Rename(temporary, target);
  if (err != 0 && named) ::unlink(temporary.c_str());
  return err == 0 ? Unnamed::Written : Unnamed::Failed;
}

// The whole way: links followed where the user may follow them, an existing file locked, flushed
// and replaced, a new name written as an unnamed file (when `unnamed` and the file system can) or
// as a named one; an existing file is replaced through an unnamed file under the same condition.
int WriteResolved(const std::string& path, std::span<const std::uint8_t> data, bool unnamed) {
  for (bool replace_unnamed = unnamed;; unnamed = false) {
    std::string target = path;
    bool exists = false;
    struct stat info {};
    if (target.empty()) return ENOENT;
    if (int err = ResolveTarget(target, exists, info); err != 0) return err;
    if (target.back() == '/') return EISDIR;

    if (!exists && unnamed) {
      int err = 0;
      const Unnamed result = WriteUnnamed(target, data, err);
      if (result == Unnamed::Written) return 0;
      if (result == Unnamed::Failed) return err;
      continue;  // the named way, resolved again: another program may have made the name meanwhile
    }

    Descriptor lock;
    if (exists) {
      if (S_ISDIR(info.st_mode)) return EISDIR;
      // Renaming over a device or a pipe would destroy the node, not fill it.
      if (!S_ISREG(info.st_mode)) return EINVAL;
      // Opening for writing also asks whether the user may change the file at all: a read-only
      // file is refused, as it would be when written in place.
      lock.Reset(::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
      if (lock.Get() < 0) return errno;
      int locked;
      do {
        locked = ::flock(lock.Get(), LOCK_EX | LOCK_NB);
      } while (locked < 0 && errno == EINTR);
      if (locked < 0) return errno;
      if (::fstat(lock.Get(), &info) < 0) return errno;
      if (!S_ISREG(info.st_mode)) return EINVAL;
    }

    if (exists && replace_unnamed) {
      int err = 0;
      const Unnamed result = ReplaceUnnamed(target, info.st_mode & 0777, data, err);
      if (result != Unnamed::Unable) return result == Unnamed::Written ? 0 : err;
    }
    std::string temporary;
    int fd = -1;
    if (int err = CreateTemporary(FolderOf(target), temporary, fd); err != 0) return err;
    const int err = FillAndRename(fd, temporary, target, exists, info.st_mode & 0777, data);
    if (err != 0) ::unlink(temporary.c_str());
    return err;
  }
}

// The name tried as a new one first: most names written are, and linking an unnamed file into
// place asks whether the name is free and takes it in one lookup.
Unnamed TryAsNew(const std::string& path, std::span<const std::uint8_t> data) {
  if (path.empty() || path.back() == '/') return Unnamed::Failed;
  int err = 0;
  return WriteUnnamed(path, data, err);
}

}  // namespace

int WriteFileSafely(const std::string& path, std::span<const std::uint8_t> data) {
  // A name found taken (a file, a link), or a failure, goes the whole way.
  const Unnamed first = TryAsNew(path, data);
  if (first == Unnamed::Written) return 0;
  return WriteResolved(path, data, first != Unnamed::Unable);
}

int WriteNewFileSafely(const std::string& path, std::span<const std::uint8_t> data) {
  const Unnamed first = TryAsNew(path, data);
  if (first == Unnamed::Written) return 0;
  if (first == Unnamed::Taken) return EEXIST;
  // Asked the long way, so that what is there, or the failure, is told as before.
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) return EEXIST;
  return WriteResolved(path, data, first != Unnamed::Unable);
}

void NewFile::Prepare() {
  if (path_.empty() || path_.back() == '/') return;
  const std::string folder = FolderOf(path_);
  int fd = -1;
  if (seam::CreateUnnamed(folder.empty() ? std::string(".") : folder, fd) != 0) return;
  if (seam::WriteAll(fd, seam::DescriptorPath(fd), data_) != 0) {
    seam::Close(fd, seam::DescriptorPath(fd));
    return;
  }
  unnamed_.Reset(fd);
}

int NewFile::Link(bool may_take_back) {
  if (unnamed_.Get() < 0) return Named(WriteNewFileSafely(path_, data_), may_take_back);
  const int fd = unnamed_.Get();
  const std::string temporary = seam::DescriptorPath(fd);
  int err = seam::Link(fd, path_);
  if (err == ENOENT) {
    // No /proc to link from: the named way.
    unnamed_.Reset(-1);
    return Named(WriteNewFileSafely(path_, data_), may_take_back);
  }
  const bool linked = err == 0;
  struct stat info {};
  if (linked && may_take_back && ::fstat(fd, &info) == 0) Remember(info);
  // Close releases the descriptor whatever it answers.
  unnamed_.Release();
  const int closed = seam::Close(fd, temporary);
  if (err == 0) err = closed;
  if (err != 0 && linked) ::unlink(path_.c_str());
  if (err != 0) named_ = false;
  return err;
}

int NewFile::Named(int err, bool may_take_back) {
  struct stat info {};
  if (err == 0 && may_take_back && ::lstat(path_.c_str(), &info) == 0) Remember(info);
  return err;
}

void NewFile::Remember(const struct stat& info) {
  named_ = true;
  named_device_ = info.st_dev;
  named_file_ = info.st_ino;
}

void NewFile::TakeBack() {
  if (!std::exchange(named_, false)) return;
  struct stat info {};
  if (::lstat(path_.c_str(), &info) != 0 || info.st_dev != named_device_ || info.st_ino != named_file_) return;
  ::unlink(path_.c_str());
}

}  // namespace fs
