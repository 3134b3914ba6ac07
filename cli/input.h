// An input file of list, extract and thumbnail: a path, or "-" for standard input, which is read
// whole into memory once (a pipe cannot be read twice), so that a file manager or a script can
// pipe a download straight in.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/extract/extract.h"

namespace cli {

class Input {
 public:
  // Nothing, with `reason` set, when it cannot be read.
  static std::unique_ptr<Input> Open(const std::string& path, std::string& reason);
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  unsigned Count() const;
  gdi::HICON Extract(unsigned index) const;
  std::optional<extract::StoredIcon> Describe(unsigned index) const;
  void DescribeEvery(const extract::EachStoredIcon& use) const;
  std::optional<extract::StoredIcon> ReadStored(unsigned index) const;
  std::optional<std::vector<std::uint8_t>> ReadImage(unsigned index, std::size_t image) const;
  std::uint64_t Size() const { return size_; }

 private:
  Input() = default;
  std::string path_;  // empty for standard input
  std::vector<std::uint8_t> bytes_;
  std::unique_ptr<extract::MemoryFile> memory_;
  // A file opened once for its count and all its icons, when first asked.
  mutable std::unique_ptr<extract::Source> source_;
  const extract::Source& FileSource() const;
  std::uint64_t size_ = 0;
};

}  // namespace cli
