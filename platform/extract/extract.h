// The icon extractor: how many icons a file holds, and each of them as a new icon handle.
//
// The kind of a file is told by its content: PE32 and PE32+ programs and libraries (their
// group-icon resources, in stored order), NE programs and libraries, .ico files and .bmp files
// (one icon each). Every icon is made at the platform's large-icon size from the image of its
// group nearest to that size, then the deepest. Data of the file is never trusted: a malformed or
// hostile file gives a count of 0 or a zero handle.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/gdi/types.h"

namespace extract {

namespace detail {
struct Index;
}

// The number of icons of the file at `path`; 0 when it is missing, unreadable, of no known kind or
// holds none. The file is parsed once and remembered (with its size and times) for the calls
// that follow, so that counting and then taking every icon reads each icon's bytes only once more.
unsigned CountIcons(const std::string& path);
// Icon `index` (0 to the count - 1) of the file: a new icon that the caller owns, or zero when it
// cannot be made.
gdi::HICON ExtractIcon(const std::string& path, unsigned index, gdi::HINSTANCE instance = {});

// The classic shape: with index -1 the result's value is the count, with an index from 0 an icon as
// ExtractIcon gives it; zero for any other index.
gdi::HICON ExtractIconA(gdi::HINSTANCE instance, const std::string& path, int index);

// A file image held in memory, parsed once; the bytes must outlive it.
class MemoryFile {
 public:
  explicit MemoryFile(std::span<const std::uint8_t> bytes);
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  unsigned Count() const;
  gdi::HICON Extract(unsigned index, gdi::HINSTANCE instance = {}) const;

 private:
  std::span<const std::uint8_t> bytes_;
  std::unique_ptr<detail::Index> index_;
};

}  // namespace extract
