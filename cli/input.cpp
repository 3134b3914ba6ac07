/*
 * Puts one reading interface over two backings: an extract::Source for a path, an
 * extract::MemoryFile for standard input. Open sets either path_ or memory_, and the reading
 * methods choose their backing by whether memory_ is set. The Source is made from path_ only when
 * a method first needs it.
 */
#include "cli/input.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "cli/output.h"

namespace cli {
namespace {
// A pipe is held whole, so what it may bring is bounded; files are read where they lie instead.
constexpr std::size_t kMaxStandardInput = std::size_t{512} << 20;
}  // namespace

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
    // A size that cannot be had counts as 0 and does not fail the open.
    input->size_ = error ? 0 : std::uint64_t(size);
    return input;
  }
  std::vector<std::uint8_t>& bytes = input->bytes_;
  for (;;) {
    const std::size_t had = bytes.size();
    // Checked before the buffer grows, so the bytes held pass the limit by less than one 64 KB
    // step.
    if (had >= kMaxStandardInput) {
      reason = "larger than " + std::to_string(kMaxStandardInput >> 20) + " MB, more than a pipe is read into memory";
      return nullptr;
    }
    bytes.resize(had + (1 << 16));
    const ssize_t got = ::read(STDIN_FILENO, bytes.data() + had, bytes.size() - had);
    if (got < 0 && errno == EINTR) {
      // Takes back the step just added; otherwise its zeros would stand in the input as if they
      // had been read.
      bytes.resize(had);
      continue;
    }
    if (got < 0) {
      reason = std::strerror(errno);
      return nullptr;
    }
    // Cut to what came, as a pipe often gives less than was asked for. At the end of input this
    // restores the old size.
    bytes.resize(had + std::size_t(got));
    if (got == 0) break;
  }
  input->size_ = bytes.size();
  input->memory_ = std::make_unique<extract::MemoryFile>(bytes);
  return input;
}

Input::~Input() = default;

const extract::Source& Input::FileSource() const {
  if (!source_) source_ = std::make_unique<extract::Source>(path_);
  return *source_;
}

unsigned Input::Count() const {
  const unsigned count = memory_ ? memory_->Count() : FileSource().Count();
  // Hands on the reader's own cause, so that a caller seeing 0 can explain it through
  // formats::LastRefusal, as RunList does.
  if (count == 0) formats::RecordRefusal(memory_ ? memory_->Refusal() : FileSource().Refusal());
  return count;
}

gdi::HICON Input::Extract(unsigned index) const {
  return memory_ ? memory_->Extract(index) : FileSource().Extract(index);
}

std::optional<extract::StoredIcon> Input::Describe(unsigned index) const {
  return memory_ ? memory_->Describe(index) : FileSource().Describe(index);
}

void Input::DescribeEvery(const extract::EachStoredIcon& use) const {
  if (memory_) {
    memory_->DescribeEvery(use);
  } else {
    FileSource().DescribeEvery(use);
  }
}

std::optional<extract::StoredIcon> Input::ReadStored(unsigned index) const {
  return memory_ ? memory_->ReadStored(index) : FileSource().ReadStored(index);
}

std::optional<std::vector<std::uint8_t>> Input::ReadImage(unsigned index, std::size_t image) const {
  return memory_ ? memory_->ReadImage(index, image) : FileSource().ReadImage(index, image);
}

}  // namespace cli
