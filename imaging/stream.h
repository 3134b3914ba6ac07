// Byte streams: the abstract stream, a growable memory stream and a file stream for reading.
// Files are written whole from memory by SaveToFile (file_save.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace fs {
class File;
}

namespace imaging {

enum class SeekOrigin { Begin, Current, End };

class TStream {
 public:
  virtual ~TStream() = default;

  // Reads up to out.size() bytes at the position; returns how many were read.
  virtual std::size_t Read(std::span<std::uint8_t> out) = 0;
  // Writes at the position; returns how many bytes were taken.
  virtual std::size_t Write(std::span<const std::uint8_t> data) = 0;
  // Moves the position; returns the new one. A position before the start fails with EStreamError.
  virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;

  virtual std::int64_t Size();
  std::int64_t Position() { return Seek(0, SeekOrigin::Current); }
  void SetPosition(std::int64_t position) { Seek(position, SeekOrigin::Begin); }

  // Exactly out.size() bytes, or EReadError "Stream read error".
  void ReadBuffer(std::span<std::uint8_t> out);
  // Every byte, or EWriteError "Stream write error".
  void WriteBuffer(std::span<const std::uint8_t> data);
};

class TMemoryStream final : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  std::size_t Read(std::span<std::uint8_t> out) override;
  // Grows the stream as needed; writing past the end fills the gap with zeros.
  std::size_t Write(std::span<const std::uint8_t> data) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }

  // Resizes (new bytes are zero); the position is kept within the new size.
  void SetSize(std::size_t size);
  std::span<const std::uint8_t> Data() const { return bytes_; }
  std::span<std::uint8_t> Data() { return bytes_; }
  // Hands the bytes over, leaving the stream empty.
  std::vector<std::uint8_t> Take() {
    position_ = 0;
    return std::exchange(bytes_, {});
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// A file opened for reading, shared with readers, not with writers. Failing to open raises
// EFOpenError "Cannot open file <path>". Nothing can be written to it.
class TFileStream final : public TStream {
 public:
  enum class Mode { OpenRead };
  TFileStream(const std::string& path, Mode mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  // Small reads are served from a block read at once: a reader that takes a header, a directory
  // and an entry one after another asks the system once where they lie close together.
  std::size_t Read(std::span<std::uint8_t> out) override;
  // Takes nothing.
  std::size_t Write(std::span<const std::uint8_t> data) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  // The size it had when opened: files are read under a shared lock, and the program's writers
  // replace a file rather than change it.
  std::int64_t Size() override;

 private:
  std::unique_ptr<fs::File> file_;
  std::unique_ptr<std::uint8_t[]> block_;  // made on the first small read; not cleared
  std::size_t block_length_ = 0;           // the bytes of block_ read from block_start_
  std::int64_t block_start_ = 0;
};

}  // namespace imaging
