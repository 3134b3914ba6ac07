#include "cli/input.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cli/output.h"

namespace cli {

std::unique_ptr<Input> Input::Open(const std::string& path, std::string& reason) {
  std::unique_ptr<Input> input(new Input);
  if (!IsStandardStream(path)) {
    if (auto unreadable = UnreadableReason(path)) {
      reason = std::move(*unreadable);
      return nullptr;
    }
    input->path_ = path;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    input->size_ = error ? 0 : std::uint64_t(size);
    return input;
  }
  std::vector<std::uint8_t>& bytes = input->bytes_;
  for (;;) {
    const std::size_t had = bytes.size();
    bytes.resize(had + (1 << 16));
    const ssize_t got = ::read(STDIN_FILENO, bytes.data() + had, bytes.size() - had);
    if (got < 0 && errno == EINTR) {
      bytes.resize(had);
      continue;
    }
    if (got < 0) {
      reason = std::strerror(errno);
      return nullptr;
    }
    bytes.resize(had + std::size_t(got));
    if (got == 0) break;
  }
  input->size_ = bytes.size();
  input->memory_ = std::make_unique<extract::MemoryFile>(bytes);
  return input;
}

Input::~Input() = default;

unsigned Input::Count() const {
  if (!memory_) return extract::CountIcons(path_);
  if (memory_->Count() == 0) formats::RecordRefusal(memory_->Refusal());
  return memory_->Count();
}

gdi::HICON Input::Extract(unsigned index) const {
  return memory_ ? memory_->Extract(index) : extract::ExtractIcon(path_, index);
}

std::optional<extract::StoredIcon> Input::Describe(unsigned index) const {
  return memory_ ? memory_->Describe(index) : extract::DescribeStoredIcon(path_, index);
}

std::optional<extract::StoredIcon> Input::ReadStored(unsigned index) const {
  return memory_ ? memory_->ReadStored(index) : extract::ReadStoredIcon(path_, index);
}

std::optional<std::vector<std::uint8_t>> Input::ReadImage(unsigned index, std::size_t image) const {
  return memory_ ? memory_->ReadImage(index, image) : extract::ReadStoredImage(path_, index, image);
}

}  // namespace cli
