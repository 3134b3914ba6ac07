// Bounded, checked reads of a file image, from memory or from an open file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/byte_order.h"

namespace extract::detail {

// The bottom layer's little-endian helpers, by their short names inside the extractor.
using platform::ByteSpan;
using platform::Fits;
using platform::LoadLE16;
using platform::LoadLE32;
using platform::LoadLEI32;

class Reader {
 public:
  virtual ~Reader() = default;
  virtual std::uint64_t Size() const = 0;
  // Fills `out` from `offset`; false when the range is not wholly inside the data or a read fails.
  bool Read(std::uint64_t offset, std::span<std::uint8_t> out);

 private:
  virtual bool ReadInside(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
};

// [offset, offset + length) in a buffer of its own; empty when outside the data or above `limit`, so
// that no field of the file sizes an allocation before it has been checked.
std::optional<std::vector<std::uint8_t>> ReadBlock(Reader& reader, std::uint64_t offset, std::uint64_t length,
                                                   std::uint64_t limit);

class MemoryReader final : public Reader {
 public:
  explicit MemoryReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }

 private:
  bool ReadInside(std::uint64_t offset, std::span<std::uint8_t> out) override;
  std::span<const std::uint8_t> bytes_;
};

// Reads with pread, so that only the bytes asked for leave the file; the descriptor stays the caller's.
class FileReader final : public Reader {
 public:
  FileReader(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  std::uint64_t Size() const override { return size_; }

 private:
  bool ReadInside(std::uint64_t offset, std::span<std::uint8_t> out) override;
  int fd_;
  std::uint64_t size_;
};

// Bytes [offset, offset + size) of another reader, read as a whole of their own; the caller has
// checked that they lie inside it.
class WindowReader final : public Reader {
 public:
  WindowReader(Reader& inner, std::uint64_t offset, std::uint64_t size) : inner_(inner), offset_(offset), size_(size) {}
  std::uint64_t Size() const override { return size_; }

 private:
  bool ReadInside(std::uint64_t offset, std::span<std::uint8_t> out) override {
    return inner_.Read(offset_ + offset, out);
  }
  Reader& inner_;
  std::uint64_t offset_;
  std::uint64_t size_;
};

// Serves the many small reads of a directory walk from a few cached pages of the underlying reader;
// a walk reads several tables at once (names, languages, data entries), so one window would thrash.
class BufferedReader final : public Reader {
 public:
  explicit BufferedReader(Reader& inner) : inner_(inner) {}
  std::uint64_t Size() const override { return inner_.Size(); }

 private:
  static constexpr std::uint64_t kPageSize = 16 * 1024;
  static constexpr std::size_t kPages = 8;
  struct Page {
    std::uint64_t number = 0;
    std::uint64_t last_use = 0;
    std::vector<std::uint8_t> bytes;
  };
  bool ReadInside(std::uint64_t offset, std::span<std::uint8_t> out) override;
  const Page* Fetch(std::uint64_t number);

  Reader& inner_;
  std::vector<Page> pages_;
  std::uint64_t uses_ = 0;
};

}  // namespace extract::detail
