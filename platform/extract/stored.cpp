// Icon groups as the file stores them: their entries, the images' bytes untouched, and an .ico file
// rebuilt from them; and the decoding of one stored image into plain RGBA pixels.
#include <algorithm>
#include <array>
#include <string>

#include "platform/extract/directory.h"
#include "platform/extract/index.h"
#include "platform/extract/scaler.h"

namespace extract {
namespace detail {
namespace {

// Width, height, colours, reserved, planes, bit count: the part both directory forms share.
constexpr std::size_t kEntryHead = 8;
// The PNG signature, IHDR's length and name, size, bit depth and colour type.
constexpr std::size_t kPeekSize = 26;
constexpr std::size_t kPngSignatureSize = 8;
constexpr std::uint8_t kPngSignature[kPngSignatureSize] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Longer names are cut; a name only labels a listing.
constexpr std::uint32_t kMaxNameLength = 256;

// A directory entry whose image range LocateEntries has checked against the file. The head is kept
// as stored, so that RebuildIco can copy it back byte for byte.
struct Located {
  std::array<std::uint8_t, kEntryHead> head{};
  Range data;
};

bool IsPng(ByteSpan bytes) {
  return bytes.size() >= kPngSignatureSize && std::equal(kPngSignature, kPngSignature + kPngSignatureSize, bytes.begin());
}

// The depth an image's own header gives, for directories that leave the bit count 0.
int HeaderDepth(ByteSpan peek) {
  // Eight bytes of signature, eight of chunk length and name and eight of width and height put the
  // bit depth at byte 24 and the colour type at 25. The depth counts whole pixels, so 8 bits of
  // colour type 6 (four channels) give 32. A PNG cut short before byte 26 gives 0, as does an
  // unknown type.
  if (IsPng(peek)) {
    if (peek.size() < kPeekSize) return 0;
    const int bits = peek[24];
    switch (peek[25]) {
      case 0: case 3: return bits;
      case 2: return 3 * bits;
      case 4: return 2 * bits;
      case 6: return 4 * bits;
      default: return 0;
    }
  }
  // Other images are taken to start with a BITMAPINFOHEADER, whose bit count is the two bytes at
  // 14, hence at least 16 bytes.
  return peek.size() >= 16 ? LoadLE16(peek, 14) : 0;
}

// The bit count wins over the colour count, which is rounded up to an index size: 16 colours give
// 4, 17 give 8. With both 0 the result is 0, which sends StoredIconAt to HeaderDepth.
int DirectoryDepth(const std::array<std::uint8_t, kEntryHead>& head) {
  const std::uint16_t bit_count = std::uint16_t(head[6] | head[7] << 8);
  if (bit_count != 0) return bit_count;
  const std::uint8_t colors = head[2];
  if (colors == 0) return 0;
  return colors <= 2 ? 1 : colors <= 16 ? 4 : 8;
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
  const auto add = [&](ByteSpan head, Range data) {
    // An entry that fails here is skipped and the rest stay, so the result may be shorter than the
    // directory's count and its positions need not match the directory's.
    if (data.size == 0 || data.size > kMaxImageSize || !Fits(reader.Size(), data.offset, data.size)) return;
    Located& located = out.emplace_back();
    std::copy_n(head.begin(), kEntryHead, located.head.begin());
    located.data = data;
  };
  // An .ico file has its one directory at offset 0, and its entries give the image's size at byte
  // 8 and its offset at byte 12. A directory that cannot be read whole gives no entries.
  if (index.single) {
    std::uint8_t header[kDirectoryHeaderSize] = {};
    if (!reader.Read(0, header)) return out;
    const std::size_t count = DirectoryCount(header);
    if (count == 0) return out;
    const std::uint64_t size = kDirectoryHeaderSize + std::uint64_t(count) * kIcoEntrySize;
    const auto directory = ReadBlock(reader, 0, size, size);
    if (!directory) return out;
    for (std::size_t e = 0; e < count; ++e) {
      const ByteSpan entry = ByteSpan(*directory).subspan(kDirectoryHeaderSize + e * kIcoEntrySize, kIcoEntrySize);
      add(entry, Range{LoadLE32(entry, 12), LoadLE32(entry, 8)});
    }
    return out;
  }
  const Index::Group& group = index.groups[i];
  const auto directory = ReadBlock(reader, group.directory.offset, group.directory.size, kMaxGroupDirectorySize);
  if (!directory) return out;
  const std::size_t count = DirectoryCount(*directory);
  if (!Fits(directory->size(), kDirectoryHeaderSize, std::uint64_t(count) * kGroupEntrySize)) return out;
  for (std::size_t e = 0; e < count; ++e) {
    const ByteSpan entry = ByteSpan(*directory).subspan(kDirectoryHeaderSize + e * kGroupEntrySize, kGroupEntrySize);
    // A group's entry holds a 16-bit image number at byte 12 instead of an offset. The range comes
    // from the image found for that number and the group's language; an entry without such an
    // image is skipped.
    if (const Index::IconImage* image = FindImage(index, LoadLE16(entry, 12), group.language)) add(entry, image->data);
  }
  return out;
}

// `entries` and `images` run in step, one image an entry. The stored heads are written back, but
// sizes and offsets are made anew, since the images now lie one after another.
std::vector<std::uint8_t> RebuildIco(std::span<const Located> entries, std::span<const StoredImage> images) {
  std::vector<std::uint8_t> out;
  platform::AppendLE16(out, 0);
  platform::AppendLE16(out, 1);
  platform::AppendLE16(out, std::uint16_t(images.size()));
  // The first image follows the 6-byte header and 16 bytes an entry: with two images it starts at
  // 38, and if it has 100 bytes the second starts at 138.
  std::uint32_t at = std::uint32_t(kDirectoryHeaderSize + images.size() * kIcoEntrySize);
  for (std::size_t e = 0; e < images.size(); ++e) {
    out.insert(out.end(), entries[e].head.begin(), entries[e].head.end());
    platform::AppendLE32(out, images[e].size);
    platform::AppendLE32(out, at);
    at += images[e].size;
  }
  for (const StoredImage& image : images) out.insert(out.end(), image.bytes.begin(), image.bytes.end());
  return out;
}

}  // namespace

// Gives nothing when `i` is out of range or an image cannot be read; a group with no usable
// entries still gives an icon, with no images and no .ico. Without `with_bytes` only the first
// bytes of each image are read.
std::optional<StoredIcon> StoredIconAt(const Index& index, Reader& reader, std::size_t i, bool with_bytes) {
  if (i >= index.Count()) return std::nullopt;
  StoredIcon icon;
  if (!index.single) icon.name = GroupName(index, reader, index.groups[i]);
  const std::vector<Located> entries = LocateEntries(index, reader, i);
  // Many entries may name one image; their peeks then come from the cache, not one read each.
  BufferedReader peeks(reader);
  if (with_bytes) {
    // Each entry gets its own copy of the bytes, so the total is checked before any image is
    // loaded: 100 entries naming one 1 MB image would take 100 MB. Such a group can still be
    // listed without bytes.
    std::uint64_t total = 0;
    for (const Located& e : entries) total += e.data.size;
    if (total > reader.Size()) return std::nullopt;  // images named again and again
  }
  for (const Located& e : entries) {
    StoredImage& image = icon.images.emplace_back();
    // The directory has one byte a side, in which 256 is stored as 0.
    image.width = e.head[0] == 0 ? 256 : e.head[0];
    image.height = e.head[1] == 0 ? 256 : e.head[1];
    image.size = std::uint32_t(e.data.size);
    std::array<std::uint8_t, kPeekSize> peek{};
    const std::size_t peeked = std::size_t(std::min<std::uint64_t>(e.data.size, kPeekSize));
    if (with_bytes) {
      auto bytes = ReadBlock(reader, e.data.offset, e.data.size, kMaxImageSize);
      if (!bytes) return std::nullopt;
      image.bytes = std::move(*bytes);
      std::copy_n(image.bytes.begin(), peeked, peek.begin());
    } else if (!peeks.Read(e.data.offset, std::span(peek.data(), peeked))) {
      return std::nullopt;
    }
    // Cut to what was read, so that the zeros filling the peek of a short image are not taken for
    // header fields.
    const ByteSpan head(peek.data(), peeked);
    image.png = IsPng(head);
    image.depth = DirectoryDepth(e.head);
    if (image.depth == 0) image.depth = HeaderDepth(head);
  }
  if (with_bytes && !icon.images.empty()) icon.ico = RebuildIco(entries, icon.images);
  return icon;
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
