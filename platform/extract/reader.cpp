/*
 * Serves byte ranges from memory or an open file, refusing a range outside the data before
 * touching it. Callers enter through Reader::Read, which checks the range and then calls the
 * subclass's ReadInside, so those bodies rely on that check. BufferedReader loads its pages
 * through another reader's Read, where they are checked again.
 */
#include "platform/extract/reader.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/extract/testing.h"
#include "platform/formats/refusal.h"

namespace extract {
namespace {
std::atomic<std::uint64_t> file_bytes_read{0};
std::atomic<std::uint64_t> file_reads{0};
}  // namespace

namespace detail {

bool Reader::Read(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (!Fits(Size(), offset, out.size())) {
    formats::RecordRefusal({formats::Cause::kCutShort, Size(), offset + out.size()});
    return false;
  }
  // An empty range inside the data succeeds here, so ReadInside always has at least one byte to
  // fill.
  if (out.empty() || ReadInside(offset, out)) return true;
  formats::RecordRefusal({formats::Cause::kUnreadable});
  return false;
}

std::optional<std::vector<std::uint8_t>> ReadBlock(Reader& reader, std::uint64_t offset, std::uint64_t length,
                                                   std::uint64_t limit) {
  if (length > limit) return formats::Refuse(formats::Cause::kTooLarge, length);
  if (!Fits(reader.Size(), offset, length)) return formats::Refuse(formats::Cause::kCutShort, reader.Size(), offset + length);
  std::vector<std::uint8_t> block(static_cast<std::size_t>(length));
  if (!reader.Read(offset, block)) return std::nullopt;
  return block;
}

bool MemoryReader::ReadInside(std::uint64_t offset, std::span<std::uint8_t> out) {
  std::memcpy(out.data(), bytes_.data() + offset, out.size());
  return true;
}

bool FileReader::ReadInside(std::uint64_t offset, std::span<std::uint8_t> out) {
  std::size_t done = 0;
  // pread may return fewer bytes than asked, so the loop goes on from `done`; an interrupted call
  // is retried but still counted in file_reads.
  while (done < out.size()) {
    const ssize_t got = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    ++file_reads;
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // an error, or the file shrank under us
    done += static_cast<std::size_t>(got);
    file_bytes_read += static_cast<std::uint64_t>(got);
  }
  return true;
}

// The page returned holds only until the next Fetch, which may reuse it or move the whole vector.
const BufferedReader::Page* BufferedReader::Fetch(std::uint64_t number) {
  ++uses_;
  for (Page& page : pages_) {
    if (page.number == number) {
      page.last_use = uses_;
      return &page;
    }
  }
  Page* page = nullptr;
  if (pages_.size() < kPages) {
    page = &pages_.emplace_back();
  } else {
    page = &*std::min_element(pages_.begin(), pages_.end(),
                              [](const Page& a, const Page& b) { return a.last_use < b.last_use; });
  }
  const std::uint64_t start = number * kPageSize;
  page->number = number;
  page->last_use = uses_;
  // The last page may be short: of 40,000 bytes, page 2 starts at 32,768 and holds 7,232.
  page->bytes.resize(static_cast<std::size_t>(std::min(kPageSize, Size() - start)));
  if (!inner_.Read(start, page->bytes)) {
    page->bytes.clear();
    // No 64-bit offset divided by kPageSize gives this number, so the emptied page never matches a
    // lookup.
    page->number = ~std::uint64_t{0};
    return nullptr;
  }
  return page;
}

bool BufferedReader::ReadInside(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (out.size() > 2 * kPageSize) return inner_.Read(offset, out);
  std::size_t done = 0;
  while (done < out.size()) {
    const std::uint64_t at = offset + done;
    const Page* page = Fetch(at / kPageSize);
    if (!page) return false;
    const std::size_t inside = static_cast<std::size_t>(at % kPageSize);
    // Stops at the page's end: 10 bytes from 16,380 take 4 from page 0 and 6 from page 1.
    const std::size_t n = std::min(out.size() - done, page->bytes.size() - inside);
    std::memcpy(out.data() + done, page->bytes.data() + inside, n);
    done += n;
  }
  return true;
}

}  // namespace detail

namespace testing {
std::uint64_t FileBytesRead() { return file_bytes_read; }
std::uint64_t FileReads() { return file_reads; }
}  // namespace testing

}  // namespace extract
