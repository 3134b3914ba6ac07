/*
 * Supplies the shared stream helpers and the memory and file streams. ReadBuffer and WriteBuffer
 * turn a short count from the virtual Read or Write into an exception. The file stream adds a
 * block cache for small reads but keeps no position of its own: the underlying file's position is
 * the stream's, so cached reads must still move it.
 */
#include "imaging/stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "imaging/exception.h"
#include "platform/fs/file.h"

namespace imaging {
namespace {

constexpr const char* kSeekError = "Stream seek error";

int Whence(SeekOrigin origin) {
  switch (origin) {
    case SeekOrigin::Begin:
      return SEEK_SET;
    case SeekOrigin::Current:
      return SEEK_CUR;
    case SeekOrigin::End:
      return SEEK_END;
  }
  return SEEK_SET;
}

}  // namespace

std::int64_t TStream::Size() {
  // Measures by seeking to the end and then back to where the stream stood.
  const std::int64_t position = Seek(0, SeekOrigin::Current);
  const std::int64_t size = Seek(0, SeekOrigin::End);
  Seek(position, SeekOrigin::Begin);
  return size;
}

void TStream::ReadBuffer(std::span<std::uint8_t> out) {
  if (Read(out) != out.size()) throw EReadError(text::kStreamRead);
}

void TStream::WriteBuffer(std::span<const std::uint8_t> data) {
  if (Write(data) != data.size()) throw EWriteError(text::kStreamWrite);
}

std::size_t TMemoryStream::Read(std::span<std::uint8_t> out) {
  // Seek may leave the position past the end; returning here also keeps the subtraction below from
  // wrapping.
  if (position_ >= bytes_.size()) return 0;
  const std::size_t count = std::min(out.size(), bytes_.size() - position_);
  if (count != 0) std::memcpy(out.data(), bytes_.data() + position_, count);
  position_ += count;
  return count;
}

std::size_t TMemoryStream::Write(std::span<const std::uint8_t> data) {
  if (data.empty()) return 0;
  // Compared by subtraction because position_ + data.size() could wrap.
  if (position_ > bytes_.max_size() - data.size()) throw std::bad_alloc();
  const std::size_t end = position_ + data.size();
  if (end > bytes_.size()) {
    try {
      bytes_.resize(end);  // zeros fill any gap between the old end and the position
    } catch (const std::length_error&) {
      // Callers then see one exception type for a size the vector refuses and for memory running
      // out.
      throw std::bad_alloc();
    }
  }
  std::memcpy(bytes_.data() + position_, data.data(), data.size());
  position_ = end;
  return data.size();
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
  std::int64_t base = 0;
  if (origin == SeekOrigin::Current) base = static_cast<std::int64_t>(position_);
  if (origin == SeekOrigin::End) base = static_cast<std::int64_t>(bytes_.size());
  // The base is never negative, so only a positive offset can overflow. A negative one is caught
  // below: base 10 with offset -12 gives -2.
  if (offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset) throw EStreamError(kSeekError);
  const std::int64_t target = base + offset;
  if (target < 0) throw EStreamError(kSeekError);
  position_ = static_cast<std::size_t>(target);
  return target;
}

void TMemoryStream::SetSize(std::size_t size) {
  try {
    bytes_.resize(size);
  } catch (const std::length_error&) {
    throw std::bad_alloc();
  }
  if (position_ > size) position_ = size;
}

TFileStream::TFileStream(const std::string& path, Mode) {
  int err = 0;
  file_ = fs::File::OpenShared(path, err);
  if (!file_) throw EFOpenError(text::kCannotOpen + path);
}

// Defined here because the header only declares fs::File, and destroying the unique_ptr needs the
// complete type.
TFileStream::~TFileStream() = default;

namespace {

constexpr std::size_t kBlock = 8192;

}  // namespace

std::size_t TFileStream::Read(std::span<std::uint8_t> out) {
  // Large reads go straight to the caller's buffer and leave the cached block as it is.
  if (out.size() >= kBlock) return file_->Read(out);
  const std::int64_t position = file_->Seek(0, SEEK_CUR);
  const auto inside = [&] {
    // The whole request must lie in the block: with 8192 bytes cached from 100, 100 bytes at 8200
    // end at offset 8200 and miss.
    return position >= block_start_ &&
           static_cast<std::uint64_t>(position - block_start_) + out.size() <= block_length_;
  };
  if (!inside()) {
    // A block from here; a file that ends sooner leaves a shorter one.
    if (!block_) block_ = std::make_unique_for_overwrite<std::uint8_t[]>(kBlock);
    block_length_ = file_->Read(std::span(block_.get(), kBlock));
    block_start_ = position;
    file_->Seek(position, SEEK_SET);
    // Still outside means the block came up short: at position 250 of a 300-byte file, a request
    // for 100 bytes gets 50.
    if (!inside()) {
      const std::size_t n = std::min(out.size(), block_length_);
      std::copy_n(block_.get(), n, out.begin());
      file_->Seek(position + static_cast<std::int64_t>(n), SEEK_SET);
      return n;
    }
  }
  std::copy_n(block_.get() + (position - block_start_), out.size(), out.begin());
  // Advances by the bytes handed out, not by the block read ahead, so the next read or relative
  // seek starts at the right place.
  file_->Seek(position + static_cast<std::int64_t>(out.size()), SEEK_SET);
  return out.size();
}

std::int64_t TFileStream::Size() { return file_->SizeAtOpen(); }

// The count of 0 makes WriteBuffer throw for any data that is not empty.
std::size_t TFileStream::Write(std::span<const std::uint8_t>) { return 0; }

std::int64_t TFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
  const std::int64_t position = file_->Seek(offset, Whence(origin));
  if (position < 0) throw EStreamError(kSeekError);
  return position;
}

}  // namespace imaging
