// The icon extractor: how many icons a file holds, and each of them as a new icon handle.
//
// The kind of a file is told by its content: PE32 and PE32+ programs and libraries (their
// group-icon resources, in stored order), NE programs and libraries, .ico files and .bmp files
// (one icon each). Every icon is made at the platform's large-icon size from the image of its
// group nearest to that size, then the deepest. Data of the file is never trusted: a malformed or
// hostile file gives a count of 0 or a zero handle.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/formats/refusal.h"
#include "platform/gdi/types.h"

namespace extract {

namespace detail {
struct Index;
}

// The number of icons of the file at `path`; 0 when it is missing, unreadable, of no known kind or
// holds none, and then formats::LastRefusal() says why. The file is parsed once and remembered (with its size and times) for the calls
// that follow, so that counting and then taking every icon reads each icon's bytes only once more;
// an icon that needs no more bytes (that of an .ico or .bmp file) is made without opening the
// file again while it is unchanged. A count and all the icons of one file: Source.
unsigned CountIcons(const std::string& path);
// Icon `index` (0 to the count - 1) of the file: a new icon that the caller owns, or zero when it
// cannot be made.
gdi::HICON ExtractIcon(const std::string& path, unsigned index, gdi::HINSTANCE instance = {});

// The classic shape: with index -1 the result's value is the count, with an index from 0 an icon as
// ExtractIcon gives it; zero for any other index.
gdi::HICON ExtractIconA(gdi::HINSTANCE instance, const std::string& path, int index);

// One image of an icon's group as the file stores it.
struct StoredImage {
  // As the image's own header (a DIB's information header, a PNG's IHDR) says them; the
  // directory's (a byte of 0 is 256) only where that header says nothing.
  int width = 0;
  int height = 0;
  int depth = 0;  // bits per pixel; 0 when neither says
  bool png = false;  // a PNG image; otherwise a DIB with its AND mask
  std::uint32_t size = 0;  // of the image's bytes
  std::vector<std::uint8_t> bytes;  // the image byte for byte; only from ReadStoredIcon
};

// An icon's group: every image it lists, in the directory's order.
struct StoredIcon {
  std::string name;  // its resource name (a number in decimal, or the name's text); empty outside programs
  std::vector<StoredImage> images;  // empty for a .bmp file, which keeps no group
  std::vector<std::uint8_t> ico;  // an .ico file of every image as stored; only from ReadStoredIcon
};

// Handed each icon of a file in turn, as DescribeStoredIcon gives it (nothing where it cannot be read).
using EachStoredIcon = std::function<void(unsigned index, std::optional<StoredIcon> icon)>;

// Icon `index` of the file as stored, without the images' bytes; nothing when the file has no such
// icon. Entries whose image is missing from the file are left out.
std::optional<StoredIcon> DescribeStoredIcon(const std::string& path, unsigned index);
// The same with every image's bytes and the .ico file rebuilt from them (for an .ico source its
// own entries); nothing when their total exceeds the file's size, which no honest group does.
std::optional<StoredIcon> ReadStoredIcon(const std::string& path, unsigned index);
// The bytes of image `image` (in DescribeStoredIcon's order) of icon `index`, and of no other.
std::optional<std::vector<std::uint8_t>> ReadStoredImage(const std::string& path, unsigned index, std::size_t image);

// Pixels top row first, 4 bytes each: red, green, blue, alpha (not premultiplied).
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// A stored image decoded (a DIB's mask becomes alpha 0); nothing when it is malformed or above
// 1024 pixels a side.
std::optional<RgbaImage> DecodeStoredImage(std::span<const std::uint8_t> bytes);
// Scaled as the extractor scales icons: area averaging down, replication up, colour weighted by alpha.
RgbaImage ScaleImage(const RgbaImage& image, int width, int height);

// A picture file (PNG or .bmp) or a stored icon image, as icons are made from it: at its own size
// (width and height 0; up to 1024 pixels a side) or scaled to width x height (1 to 256) while its
// rows are read, as ScaleImage would scale it, at any size the decoders take. A .bmp picture is
// opaque. Nothing when it is malformed or above those limits.
std::optional<RgbaImage> DecodePicture(std::span<const std::uint8_t> bytes, int width, int height);
// Its width and height as its header states them; nothing for a header too short or unknown.
std::optional<std::pair<int, int>> PictureSize(std::span<const std::uint8_t> bytes);

// One file opened once for its count and its icons: it stays open, under its shared lock, while
// the object lives, and every call reads from that one descriptor; a file of one icon (.ico,
// .bmp), made while it is parsed, is closed at once. A file that cannot be opened as a regular
// file counts 0 icons.
class Source {
 public:
  explicit Source(const std::string& path);
  ~Source();
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  unsigned Count() const;
  // Why a file of no icons holds none.
  formats::Refusal Refusal() const { return refusal_; }
  gdi::HICON Extract(unsigned index, gdi::HINSTANCE instance = {}) const;
  // Icon `index` as stored, as DescribeStoredIcon, ReadStoredIcon and ReadStoredImage give it, from
  // the descriptor already open: listing a library's icons opens it once. A file of one icon, let
  // go once parsed, is opened again by its path.
  std::optional<StoredIcon> Describe(unsigned index) const;
  // Every icon in order, each as Describe gives it, with the headers of images that lie close
  // together read at once: a listing of a library's thousands of images makes a few hundred reads.
  void DescribeEvery(const EachStoredIcon& use) const;
  std::optional<StoredIcon> ReadStored(unsigned index) const;
  std::optional<std::vector<std::uint8_t>> ReadImage(unsigned index, std::size_t image) const;
  // Whether its path still names the file it opened, with the same size and times, so that what
  // was parsed then is what the path holds now; false for a file it could not open.
  bool Unchanged() const;

 private:
  struct Open;
  std::unique_ptr<Open> open_;
  formats::Refusal refusal_;
};

// A file image held in memory, parsed once; the bytes must outlive it.
class MemoryFile {
 public:
  explicit MemoryFile(std::span<const std::uint8_t> bytes);
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  unsigned Count() const;
  formats::Refusal Refusal() const;
  gdi::HICON Extract(unsigned index, gdi::HINSTANCE instance = {}) const;
  std::optional<StoredIcon> Describe(unsigned index) const;
  void DescribeEvery(const EachStoredIcon& use) const;
  std::optional<StoredIcon> ReadStored(unsigned index) const;
  std::optional<std::vector<std::uint8_t>> ReadImage(unsigned index, std::size_t image) const;

 private:
  std::span<const std::uint8_t> bytes_;
  std::unique_ptr<detail::Index> index_;
};

}  // namespace extract
