// Icon groups as the file stores them: their entries, the images' bytes untouched, and an .ico file
// rebuilt from them; and the decoding of one stored image into plain RGBA pixels.
#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "platform/extract/index.h"
#include "platform/extract/scaler.h"
#include "platform/formats/dib_header.h"
#include "platform/formats/icon_directory.h"
#include "platform/formats/image_header.h"
#include "platform/formats/png_header.h"

namespace extract {
namespace detail {
namespace {

// Width, height, colours, reserved, planes, bit count: the part both directory forms share.
constexpr std::size_t kEntryHead = 8;
// Enough of an image for its own header's sizes and depth: a PNG's IHDR, a DIB's first fields.
constexpr std::size_t kPeekSize = formats::kImageHeaderPeek;
// Longer names are cut; a name only labels a listing.
constexpr std::uint32_t kMaxNameLength = 256;

struct Located {
  std::array<std::uint8_t, kEntryHead> head{};
  formats::DirectoryEntry entry;
  Range data;
};

// The sizes and depth an image's own header gives: directories lie (a side byte of 0 for 128,
// entries overwritten by other bytes), the image is what it is. The directory's values stay where
// the header says nothing.
void TakeOwnHeader(ByteSpan peek, StoredImage& image) {
  const auto own = formats::ReadImageHeader(peek);
  if (!own || own->width > 0x7FFFFFFF || own->height > 0x7FFFFFFF) return;
  image.width = int(own->width);
  image.height = int(own->height);
  if (own->bit_count != 0) image.depth = own->bit_count;
}

// The lead byte takes the top bits and each later byte six more: U+20AC becomes E2 82 AC.
// Surrogates are not caught here; FromUtf16 replaces them first.
void AppendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out.push_back(char(c));
  } else if (c < 0x800) {
    out.push_back(char(0xC0 | c >> 6));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(char(0xE0 | c >> 12));
    out.push_back(char(0x80 | (c >> 6 & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else {
    out.push_back(char(0xF0 | c >> 18));
    out.push_back(char(0x80 | (c >> 12 & 0x3F)));
    out.push_back(char(0x80 | (c >> 6 & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  }
}

// Unpaired surrogates become U+FFFD, so that the text is always valid UTF-8.
std::string FromUtf16(ByteSpan bytes) {
  std::string out;
  // An odd byte at the end is dropped.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const std::uint32_t unit = LoadLE16(bytes, i);
    if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
      const std::uint32_t low = LoadLE16(bytes, i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The extra step of 2 then
        // passes over the low half, which would otherwise be read again as unpaired.
        AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    AppendUtf8(out, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
  }
  return out;
}

// A group without a name offset is named by its number. A name is stored as a count followed by
// that many characters, the count being two bytes for UTF-16 names and one otherwise; a name that
// cannot be read or runs out of the name area comes back empty, and the icon is still listed.
std::string GroupName(const Index& index, Reader& reader, const Index::Group& group) {
  if (!group.name_offset) return std::to_string(group.number);
  const Range& area = index.name_area;
  const std::uint64_t at = *group.name_offset;
  const std::size_t count_size = index.utf16_names ? 2 : 1;
  std::uint8_t count_bytes[2] = {};
  if (!Fits(area.size, at, count_size) || !reader.Read(area.offset + at, std::span(count_bytes, count_size))) return {};
  // The cut comes before the size is worked out, so only the kept part has to fit and be read.
  // Only a two-byte count can exceed the limit. A cut inside a surrogate pair leaves a lone high
  // half, which FromUtf16 turns into U+FFFD.
  const std::uint32_t length = std::min<std::uint32_t>(index.utf16_names ? LoadLE16(count_bytes, 0) : count_bytes[0],
                                                       kMaxNameLength);
  const std::uint64_t size = index.utf16_names ? 2 * std::uint64_t(length) : length;
  if (!Fits(area.size, at + count_size, size)) return {};
  const auto text = ReadBlock(reader, area.offset + at + count_size, size, size);
  if (!text) return {};
  if (index.utf16_names) return FromUtf16(*text);
  std::string out;
  for (const std::uint8_t c : *text) out.push_back(c < 0x80 ? char(c) : '?');  // NE names are ASCII
  return out;
}

// The entries of icon `i` whose images lie inside the file; none for a .bmp file.
std::vector<Located> LocateEntries(const Index& index, Reader& reader, std::size_t i) {
  std::vector<Located> out;
  const auto add = [&](ByteSpan head, const formats::DirectoryEntry& entry, Range data) {
    if (data.size == 0 || data.size > kMaxImageSize || !Fits(reader.Size(), data.offset, data.size)) return;
    Located& located = out.emplace_back();
    std::copy_n(head.begin(), kEntryHead, located.head.begin());
    located.entry = entry;
    located.data = data;
  };
  const auto entries_of = [&](ByteSpan directory, std::size_t entry_size) {
    return entry_size == formats::kFileEntrySize ? formats::ParseFileDirectory(directory)
                                                 : formats::ParseGroupDirectory(directory);
  };
  std::optional<std::vector<std::uint8_t>> directory;
  std::size_t entry_size = formats::kGroupEntrySize;
  if (index.single) {
    std::uint8_t header[formats::kDirectoryHeaderSize] = {};
    if (!reader.Read(0, header)) return out;
    const auto parsed = formats::ParseDirectoryHeader(header);
    if (!parsed || parsed->type != formats::DirectoryType::kIcon) return out;
    entry_size = formats::kFileEntrySize;
    const std::uint64_t size = formats::kDirectoryHeaderSize + std::uint64_t(parsed->count) * entry_size;
    directory = ReadBlock(reader, 0, size, size);
  } else {
    const Index::Group& group = index.groups[i];
    directory = ReadBlock(reader, group.directory.offset, group.directory.size, kMaxGroupDirectorySize);
  }
  if (!directory) return out;
  const auto entries = entries_of(*directory, entry_size);
  if (!entries) return out;
  out.reserve(entries->size());
  for (std::size_t e = 0; e < entries->size(); ++e) {
    const ByteSpan head = ByteSpan(*directory).subspan(formats::kDirectoryHeaderSize + e * entry_size, kEntryHead);
    const formats::DirectoryEntry& entry = (*entries)[e];
    if (index.single) {
      add(head, entry, Range{entry.offset, entry.size});
    } else if (const Index::IconImage* image = FindImage(index, entry.offset, index.groups[i].language)) {
      add(head, entry, image->data);
    }
  }
  return out;
}

std::vector<std::uint8_t> RebuildIco(std::span<const Located> entries, std::span<const StoredImage> images) {
  std::vector<std::uint8_t> out;
  platform::AppendLE16(out, 0);
  platform::AppendLE16(out, 1);
  platform::AppendLE16(out, std::uint16_t(images.size()));
  std::uint32_t at = std::uint32_t(formats::kDirectoryHeaderSize + images.size() * formats::kFileEntrySize);
  for (std::size_t e = 0; e < images.size(); ++e) {
    out.insert(out.end(), entries[e].head.begin(), entries[e].head.end());
    platform::AppendLE32(out, images[e].size);
    platform::AppendLE32(out, at);
    at += images[e].size;
  }
  for (const StoredImage& image : images) out.insert(out.end(), image.bytes.begin(), image.bytes.end());
  return out;
}

// The header first peeked at each offset of one group. A group has a few entries, searched in a
// row; a hostile one may have thousands, kept in a map.
class PeekMemo {
 public:
  using Head = std::array<std::uint8_t, kPeekSize>;
  const Head* Find(std::uint64_t offset) const {
    if (!many_.empty()) {
      const auto at = many_.find(offset);
      return at != many_.end() ? &at->second : nullptr;
    }
    for (const auto& [o, head] : few_)
      if (o == offset) return &head;
    return nullptr;
  }
  void Add(std::uint64_t offset, const Head& head) {
    if (many_.empty() && few_.size() < kFew) {
      few_.emplace_back(offset, head);
      return;
    }
    if (many_.empty()) many_.insert(few_.begin(), few_.end());
    many_.emplace(offset, head);
  }

 private:
  static constexpr std::size_t kFew = 16;
  std::vector<std::pair<std::uint64_t, Head>> few_;
  std::map<std::uint64_t, Head> many_;
};

// The images of `entries` as stored, their bytes left out: `peek(offset, out)` gives the first
// bytes of an image, false when they cannot be read.
template <class Peek>
std::optional<StoredIcon> DescribeEntries(std::string name, std::span<const Located> entries, Peek peek) {
  StoredIcon icon;
  icon.name = std::move(name);
  icon.images.reserve(entries.size());
  // Each image's header once: many entries may name one image.
  PeekMemo peeks;
  for (const Located& e : entries) {
    StoredImage& image = icon.images.emplace_back();
    image.width = e.entry.Width();
    image.height = e.entry.Height();
    image.size = std::uint32_t(e.data.size);
    PeekMemo::Head head_bytes{};
    const std::size_t peeked = std::size_t(std::min<std::uint64_t>(e.data.size, kPeekSize));
    if (const PeekMemo::Head* known = peeks.Find(e.data.offset)) {
      head_bytes = *known;
    } else {
      if (!peek(e.data.offset, std::span(head_bytes.data(), peeked))) return std::nullopt;
      peeks.Add(e.data.offset, head_bytes);
    }
    const ByteSpan head(head_bytes.data(), peeked);
    image.png = formats::IsPng(head);
    image.depth = e.entry.Depth();
    TakeOwnHeader(head, image);
  }
  return icon;
}

// Image headers wanted by a run of icons, read together where they lie close: a read costs about
// what copying a few kilobytes does, so headers up to kGap apart share one, of up to kMaxRun bytes.
class HeaderReads {
 public:
  static constexpr std::uint64_t kGap = 4096;
  static constexpr std::uint64_t kMaxRun = 32 * 1024;

  void Want(std::uint64_t offset, std::size_t length) { wanted_.push_back({offset, length, {}, false}); }

  void ReadAll(Reader& reader) {
    std::sort(wanted_.begin(), wanted_.end(), [](const Header& a, const Header& b) {
      return a.offset != b.offset ? a.offset < b.offset : a.length > b.length;
    });
    wanted_.erase(std::unique(wanted_.begin(), wanted_.end(),
                              [](const Header& a, const Header& b) { return a.offset == b.offset; }),
                  wanted_.end());
    for (std::size_t first = 0; first < wanted_.size();) {
      // Every header lies inside the file, so the run from the first to the last of them does.
      const std::uint64_t start = wanted_[first].offset;
      std::uint64_t end = start + wanted_[first].length;
      std::size_t last = first + 1;
      for (; last < wanted_.size(); ++last) {
        const Header& next = wanted_[last];
        const std::uint64_t next_end = std::max(end, next.offset + next.length);
        if (next.offset > end + kGap || next_end - start > kMaxRun) break;
        end = next_end;
      }
      run_.resize(std::size_t(end - start));
      const bool whole = last - first == 1 ? false : reader.Read(start, run_);
      for (std::size_t k = first; k < last; ++k) {
        Header& h = wanted_[k];
        if (whole) {
          std::copy_n(run_.begin() + std::ptrdiff_t(h.offset - start), h.length, h.bytes.begin());
          h.read = true;
        } else {
          // Alone, or the run failed (a file cut short under us): each on its own, as it would be.
          h.read = reader.Read(h.offset, std::span(h.bytes.data(), h.length));
        }
      }
      first = last;
    }
  }

  bool Peek(std::uint64_t offset, std::span<std::uint8_t> out) const {
    const auto at = std::lower_bound(wanted_.begin(), wanted_.end(), offset,
                                     [](const Header& h, std::uint64_t o) { return h.offset < o; });
    if (at == wanted_.end() || at->offset != offset || !at->read || out.size() > at->length) return false;
    std::copy_n(at->bytes.begin(), out.size(), out.begin());
    return true;
  }

  void Clear() { wanted_.clear(); }

 private:
  struct Header {
    std::uint64_t offset;
    std::size_t length;
    std::array<std::uint8_t, kPeekSize> bytes;
    bool read;
  };
  std::vector<Header> wanted_;
  std::vector<std::uint8_t> run_;
};

}  // namespace

std::optional<StoredIcon> StoredIconAt(const Index& index, Reader& reader, std::size_t i, bool with_bytes) {
  if (i >= index.Count()) return std::nullopt;
  std::string name = index.single ? std::string() : GroupName(index, reader, index.groups[i]);
  const std::vector<Located> entries = LocateEntries(index, reader, i);
  if (!with_bytes)
    return DescribeEntries(std::move(name), entries, [&](std::uint64_t offset, std::span<std::uint8_t> out) {
      return reader.Read(offset, out);
    });
  StoredIcon icon;
  icon.name = std::move(name);
  std::uint64_t total = 0;
  for (const Located& e : entries) total += e.data.size;
  if (total > reader.Size()) return std::nullopt;  // images named again and again
  for (const Located& e : entries) {
    StoredImage& image = icon.images.emplace_back();
    image.width = e.entry.Width();
    image.height = e.entry.Height();
    image.size = std::uint32_t(e.data.size);
    auto bytes = ReadBlock(reader, e.data.offset, e.data.size, kMaxImageSize);
    if (!bytes) return std::nullopt;
    image.bytes = std::move(*bytes);
    const ByteSpan head(image.bytes.data(), std::size_t(std::min<std::uint64_t>(e.data.size, kPeekSize)));
    image.png = formats::IsPng(head);
    image.depth = e.entry.Depth();
    TakeOwnHeader(head, image);
  }
  if (!icon.images.empty()) icon.ico = RebuildIco(entries, icon.images);
  return icon;
}

void EveryStoredIcon(const Index& index, Reader& reader, const EachStoredIcon& use) {
  if (index.single) {
    if (index.Count() != 0) use(0u, StoredIconAt(index, reader, 0, false));
    return;
  }
  // Names and group directories lie together in a few tables: served from a few pages.
  BufferedReader tables(reader);
  // A batch's entries are held until its headers are read; a hostile file's groups may name
  // thousands each, so a batch ends once it holds this many.
  constexpr std::size_t kBatchEntries = 512;
  struct Pending {
    std::size_t index;
    std::string name;
    std::vector<Located> entries;
  };
  std::vector<Pending> batch;
  std::size_t held = 0;
  HeaderReads headers;
  const auto flush = [&] {
    for (const Pending& p : batch)
      for (const Located& e : p.entries)
        headers.Want(e.data.offset, std::size_t(std::min<std::uint64_t>(e.data.size, kPeekSize)));
    headers.ReadAll(reader);
    for (Pending& p : batch)
      use(unsigned(p.index), DescribeEntries(std::move(p.name), p.entries,
                                             [&](std::uint64_t offset, std::span<std::uint8_t> out) {
                                               return headers.Peek(offset, out);
                                             }));
    headers.Clear();
    batch.clear();
    held = 0;
  };
  for (std::size_t i = 0; i < index.groups.size(); ++i) {
    Pending& p = batch.emplace_back();
    p.index = i;
    p.name = GroupName(index, tables, index.groups[i]);
    p.entries = LocateEntries(index, tables, i);
    held += p.entries.size();
    if (held >= kBatchEntries) flush();
  }
  flush();
}

std::optional<std::vector<std::uint8_t>> StoredImageAt(const Index& index, Reader& reader, std::size_t i, std::size_t k) {
  if (i >= index.Count()) return std::nullopt;
  const std::vector<Located> entries = LocateEntries(index, reader, i);
  if (k >= entries.size()) return std::nullopt;
  return ReadBlock(reader, entries[k].data.offset, entries[k].data.size, kMaxImageSize);
}

}  // namespace detail

// Decodes at the image's own size and turns BGRA into RGBA; nothing when the decoder gives
// nothing.
std::optional<RgbaImage> DecodeStoredImage(std::span<const std::uint8_t> bytes) {
  detail::MemoryReader reader(bytes);
  const std::optional<detail::Image> decoded = detail::DecodeIconImage(reader, detail::kOwnSize, detail::kOwnSize);
  if (!decoded) return std::nullopt;
  RgbaImage out;
  out.width = decoded->width;
  out.height = decoded->height;
  out.rgba.resize(decoded->bgra.size());
  for (std::size_t p = 0; p < decoded->mask.size(); ++p) {
    const std::uint8_t* in = decoded->bgra.data() + 4 * p;
    std::uint8_t* to = out.rgba.data() + 4 * p;
    to[0] = in[2];
    to[1] = in[1];
    to[2] = in[0];
    // Without alpha in the picture the mask decides: a mask of 255 becomes alpha 0, a mask of 0
    // becomes 255.
    to[3] = decoded->alpha ? in[3] : decoded->mask[p] ? 0 : 255;
  }
  return out;
}

RgbaImage ScaleImage(const RgbaImage& image, int width, int height) {
  // The signs are tested first, because a negative side cast to size_t would become a huge number.
  // The buffer must hold exactly four bytes a pixel, as the loop below reads it without further
  // checks.
  if (width <= 0 || height <= 0 || image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != std::size_t(image.width) * std::size_t(image.height) * 4)
    return {};
  // Thumbnails go up to the largest image decoded whole.
  if (width > detail::kMaxUnscaledSide || height > detail::kMaxUnscaledSide) return {};
  detail::Scaler scaler(image.width, image.height, width, height);
  // One row's buffers, refilled for each source row, so the source is never copied whole.
  std::vector<std::uint8_t> bgra(4 * std::size_t(image.width));
  std::vector<std::uint8_t> mask(std::size_t(image.width));
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* in = image.rgba.data() + 4 * std::size_t(y) * std::size_t(image.width);
    for (int x = 0; x < image.width; ++x, in += 4) {
      std::uint8_t* to = bgra.data() + 4 * std::size_t(x);
      to[0] = in[2];
      to[1] = in[1];
      to[2] = in[0];
      to[3] = in[3];
      // Only a wholly transparent pixel is masked; alpha 1 already counts as opaque here.
      mask[std::size_t(x)] = in[3] == 0 ? 255 : 0;
    }
    scaler.Row(y, bgra.data(), mask.data());
  }
  // Asking for alpha keeps it and weights the colours by it, so the result's alpha is copied as it
  // is and its mask serves only to count the pixels.
  const detail::Image scaled = scaler.Finish(true);
  RgbaImage out;
  out.width = width;
  out.height = height;
  out.rgba.resize(scaled.bgra.size());
  for (std::size_t p = 0; p < scaled.mask.size(); ++p) {
    const std::uint8_t* in = scaled.bgra.data() + 4 * p;
    std::uint8_t* to = out.rgba.data() + 4 * p;
    to[0] = in[2];
    to[1] = in[1];
    to[2] = in[0];
    to[3] = in[3];
  }
  return out;
}

}  // namespace extract
