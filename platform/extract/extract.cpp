#include "platform/extract/extract.h"

#include <sys/stat.h>

#include <atomic>
#include <mutex>
#include <optional>

#include "platform/extract/index.h"
#include "platform/extract/testing.h"
#include "platform/fs/file.h"
#include "platform/fs/stamp.h"

namespace extract {
namespace {

// What tells that a file is still the one parsed last.
struct FileKey {
  std::string path;
  fs::FileStamp stamp;
  friend bool operator==(const FileKey&, const FileKey&) = default;
};

FileKey KeyOf(const std::string& path, const struct stat& info) { return {path, fs::StampOf(info)}; }

struct LastFile {
  FileKey key;
  std::shared_ptr<const detail::Index> index;
};

std::mutex last_mutex;
std::optional<LastFile> last_file;
std::atomic<std::uint64_t> files_parsed{0};
std::atomic<std::uint64_t> files_opened{0};

// The parse of the file `key` names, made now unless it is the one remembered.
// Parsed outside the lock, so that files opened ahead on other threads are parsed side by side.
std::shared_ptr<const detail::Index> ParseOf(const FileKey& key, detail::Reader& reader) {
  {
    const std::lock_guard lock(last_mutex);
    if (last_file && last_file->key == key) return last_file->index;
  }
  auto index = std::make_shared<const detail::Index>(detail::Parse(reader));
  ++files_parsed;
  const std::lock_guard lock(last_mutex);
  last_file = LastFile{key, index};
  return index;
}

// The remembered parse of `path` when it holds a single icon already made to size and the file is
// unchanged, so that the icon needs no read of it.
std::shared_ptr<const detail::Index> RememberedSingle(const std::string& path) {
  {
    const std::lock_guard lock(last_mutex);
    if (!last_file || last_file->key.path != path || !last_file->index->single) return nullptr;
  }
  const std::optional<fs::FileStamp> stamp = fs::StampAt(path);
  if (!stamp) return nullptr;
  const FileKey key{path, *stamp};
  const std::lock_guard lock(last_mutex);
  return last_file && last_file->key == key ? last_file->index : nullptr;
}

// Runs `use` on the file's parse and a reader of the file, which stays open under its shared lock
// for the call only; `failed` when the file cannot be opened as a regular file.
template <class Result, class Use>
Result WithFile(const std::string& path, Result failed, Use use) {
  int err = 0;
  const std::unique_ptr<fs::File> file = fs::File::OpenShared(path, err);
  if (!file) return failed;
  ++files_opened;
  const struct stat& info = file->InfoAtOpen();
  if (!S_ISREG(info.st_mode)) return failed;
  detail::FileReader reader(file->Descriptor(), std::uint64_t(info.st_size));
  const auto index = ParseOf(KeyOf(path, info), reader);
  return use(*index, reader);
}

}  // namespace

// A regular file open under its shared lock, a reader of it and its parse.
struct Source::Open {
  FileKey key;
  std::unique_ptr<fs::File> file;  // none once the parse holds all there is to make (a single icon)
  std::optional<detail::FileReader> reader;
  std::shared_ptr<const detail::Index> index;
};

Source::Source(const std::string& path) {
  int err = 0;
  refusal_ = {formats::Cause::kUnreadable};
  std::unique_ptr<fs::File> file = fs::File::OpenShared(path, err);
  if (!file) return;
  ++files_opened;
  const struct stat& info = file->InfoAtOpen();
  if (!S_ISREG(info.st_mode)) return;
  auto open = std::make_unique<Open>();
  open->key = KeyOf(path, info);
  open->file = std::move(file);
  open->reader.emplace(open->file->Descriptor(), std::uint64_t(info.st_size));
  open->index = ParseOf(open->key, *open->reader);
  refusal_ = open->index->refusal;
  if (open->index->single) {
    // Its one icon is made already: the file is let go at once, as a batch opens files ahead.
    open->reader.reset();
    open->file.reset();
  }
  open_ = std::move(open);
}

bool Source::Unchanged() const { return open_ && fs::StampAt(open_->key.path) == open_->key.stamp; }

Source::~Source() = default;

unsigned Source::Count() const { return open_ ? unsigned(open_->index->Count()) : 0u; }

gdi::HICON Source::Extract(unsigned index, gdi::HINSTANCE instance) const {
  if (!open_) return {};
  if (!open_->reader) {
    detail::MemoryReader nothing({});
    return detail::MakeIconAt(*open_->index, nothing, index, instance);
  }
  return detail::MakeIconAt(*open_->index, *open_->reader, index, instance);
}

std::optional<StoredIcon> Source::Describe(unsigned index) const {
  if (!open_) return std::nullopt;
  if (!open_->reader) return DescribeStoredIcon(open_->key.path, index);
  return detail::StoredIconAt(*open_->index, *open_->reader, index, false);
}

void Source::DescribeEvery(const EachStoredIcon& use) const {
  if (!open_) return;
  if (!open_->reader) {
    for (unsigned i = 0; i < Count(); ++i) use(i, Describe(i));
    return;
  }
  detail::EveryStoredIcon(*open_->index, *open_->reader, use);
}

std::optional<StoredIcon> Source::ReadStored(unsigned index) const {
  if (!open_) return std::nullopt;
  if (!open_->reader) return ReadStoredIcon(open_->key.path, index);
  return detail::StoredIconAt(*open_->index, *open_->reader, index, true);
}

std::optional<std::vector<std::uint8_t>> Source::ReadImage(unsigned index, std::size_t image) const {
  if (!open_) return std::nullopt;
  if (!open_->reader) return ReadStoredImage(open_->key.path, index, image);
  return detail::StoredImageAt(*open_->index, *open_->reader, index, image);
}

unsigned CountIcons(const std::string& path) {
  const Source source(path);
  if (source.Count() == 0) formats::RecordRefusal(source.Refusal());
  return source.Count();
}

gdi::HICON ExtractIcon(const std::string& path, unsigned index, gdi::HINSTANCE instance) {
  if (const auto single = RememberedSingle(path)) {
    detail::MemoryReader nothing({});
    return detail::MakeIconAt(*single, nothing, index, instance);
  }
  return Source(path).Extract(index, instance);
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

std::optional<std::vector<std::uint8_t>> ReadStoredImage(const std::string& path, unsigned index, std::size_t image) {
  return WithFile(path, std::optional<std::vector<std::uint8_t>>{}, [&](const detail::Index& parsed, detail::Reader& reader) {
    return detail::StoredImageAt(parsed, reader, index, image);
  });
}

MemoryFile::MemoryFile(std::span<const std::uint8_t> bytes) : bytes_(bytes) {
  detail::MemoryReader reader(bytes_);
  index_ = std::make_unique<detail::Index>(detail::Parse(reader));
}

MemoryFile::~MemoryFile() = default;

unsigned MemoryFile::Count() const { return unsigned(index_->Count()); }

formats::Refusal MemoryFile::Refusal() const { return index_->refusal; }

gdi::HICON MemoryFile::Extract(unsigned index, gdi::HINSTANCE instance) const {
  detail::MemoryReader reader(bytes_);
  return detail::MakeIconAt(*index_, reader, index, instance);
}

std::optional<StoredIcon> MemoryFile::Describe(unsigned index) const {
  detail::MemoryReader reader(bytes_);
  return detail::StoredIconAt(*index_, reader, index, false);
}

void MemoryFile::DescribeEvery(const EachStoredIcon& use) const {
  detail::MemoryReader reader(bytes_);
  detail::EveryStoredIcon(*index_, reader, use);
}

std::optional<StoredIcon> MemoryFile::ReadStored(unsigned index) const {
  detail::MemoryReader reader(bytes_);
  return detail::StoredIconAt(*index_, reader, index, true);
}

std::optional<std::vector<std::uint8_t>> MemoryFile::ReadImage(unsigned index, std::size_t image) const {
  detail::MemoryReader reader(bytes_);
  return detail::StoredImageAt(*index_, reader, index, image);
}

namespace testing {

std::uint64_t FilesParsed() { return files_parsed; }
std::uint64_t FilesOpened() { return files_opened; }

void ForgetLastFile() {
  const std::lock_guard lock(last_mutex);
  last_file.reset();
}

}  // namespace testing
}  // namespace extract
