#include "platform/extract/extract.h"

#include <sys/stat.h>

#include <atomic>
#include <mutex>
#include <optional>

#include "platform/extract/index.h"
#include "platform/extract/testing.h"
#include "platform/fs/file.h"

namespace extract {
namespace {

// What tells that a file is still the one parsed last.
struct FileKey {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  friend bool operator==(const FileKey&, const FileKey&) = default;
};

std::int64_t Nanoseconds(const timespec& t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

struct LastFile {
  FileKey key;
  detail::Index index;
};

std::mutex last_mutex;
std::optional<LastFile> last_file;
std::atomic<std::uint64_t> files_parsed{0};

// Runs `use` on the file's parse and a reader of the file, which stays open under its shared lock
// for the call only; `failed` when the file cannot be opened as a regular file.
template <class Result, class Use>
Result WithFile(const std::string& path, Result failed, Use use) {
  int err = 0;
  const std::unique_ptr<fs::File> file = fs::File::OpenShared(path, err);
  if (!file) return failed;
  struct stat info {};
  if (::fstat(file->Descriptor(), &info) != 0 || !S_ISREG(info.st_mode)) return failed;
  FileKey key{path, info.st_dev, info.st_ino, info.st_size, Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim)};
  detail::FileReader reader(file->Descriptor(), std::uint64_t(info.st_size));

  const std::lock_guard lock(last_mutex);
  if (!last_file || last_file->key != key) {
    last_file.reset();
    detail::Index index = detail::Parse(reader);
    ++files_parsed;
    last_file = LastFile{std::move(key), std::move(index)};
  }
  return use(last_file->index, reader);
}

}  // namespace

unsigned CountIcons(const std::string& path) {
  return WithFile(path, 0u, [](const detail::Index& index, detail::Reader&) { return unsigned(index.Count()); });
}

gdi::HICON ExtractIcon(const std::string& path, unsigned index, gdi::HINSTANCE instance) {
  return WithFile(path, gdi::HICON{}, [&](const detail::Index& parsed, detail::Reader& reader) {
    return detail::MakeIconAt(parsed, reader, index, instance);
  });
}

gdi::HICON ExtractIconA(gdi::HINSTANCE instance, const std::string& path, int index) {
  if (index == -1) return gdi::HICON{CountIcons(path)};
  if (index < 0) return {};
  return ExtractIcon(path, unsigned(index), instance);
}

std::optional<StoredIcon> DescribeStoredIcon(const std::string& path, unsigned index) {
  return WithFile(path, std::optional<StoredIcon>{}, [&](const detail::Index& parsed, detail::Reader& reader) {
    return detail::StoredIconAt(parsed, reader, index, false);
  });
}

std::optional<StoredIcon> ReadStoredIcon(const std::string& path, unsigned index) {
  return WithFile(path, std::optional<StoredIcon>{}, [&](const detail::Index& parsed, detail::Reader& reader) {
    return detail::StoredIconAt(parsed, reader, index, true);
  });
}

MemoryFile::MemoryFile(std::span<const std::uint8_t> bytes) : bytes_(bytes) {
  detail::MemoryReader reader(bytes_);
  index_ = std::make_unique<detail::Index>(detail::Parse(reader));
}

MemoryFile::~MemoryFile() = default;

unsigned MemoryFile::Count() const { return unsigned(index_->Count()); }

gdi::HICON MemoryFile::Extract(unsigned index, gdi::HINSTANCE instance) const {
  detail::MemoryReader reader(bytes_);
  return detail::MakeIconAt(*index_, reader, index, instance);
}

std::optional<StoredIcon> MemoryFile::Describe(unsigned index) const {
  detail::MemoryReader reader(bytes_);
  return detail::StoredIconAt(*index_, reader, index, false);
}

std::optional<StoredIcon> MemoryFile::ReadStored(unsigned index) const {
  detail::MemoryReader reader(bytes_);
  return detail::StoredIconAt(*index_, reader, index, true);
}

namespace testing {

std::uint64_t FilesParsed() { return files_parsed; }

void ForgetLastFile() {
  const std::lock_guard lock(last_mutex);
  last_file.reset();
}

}  // namespace testing
}  // namespace extract
