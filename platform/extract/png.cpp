// PNG icon images through libpng, read row by row into the scaler. libpng leaves a failing call by
// longjmp, so the frames that call setjmp hold nothing with a destructor; the owners live in the
// caller's frame, outside the jump.
#include <png.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/extract/image.h"
#include "platform/extract/scaler.h"
#include "platform/formats/pixel_budget.h"
#include "platform/formats/png_header.h"
#include "platform/formats/refusal.h"

namespace extract {
namespace detail {
namespace {

// Ancillary chunks and their decompressed text stay small; the image itself is bounded by the limits.
constexpr png_alloc_size_t kChunkMemoryLimit = 1 << 20;
constexpr png_uint_32 kChunkCountLimit = 128;
// After the last row libpng inflates whatever compressed data follows, which a hostile file makes
// a gigabyte long. A sound file has only the end of its stream and a checksum left by then.
constexpr std::size_t kReadAfterRows = 4096;

// Where the row being read goes: `count` pixels, pixel i at column first + i * step of image row y.
struct RowPlace {
  png_uint_32 count = 0;
  png_uint_32 first = 0;
  png_uint_32 step = 1;
  int y = 0;
};

struct Input {
  Reader* reader = nullptr;
  std::uint64_t at = 0;
  png_uint_32 rows = 0;  // the image's height once its rows are being read
  std::size_t after_rows = kReadAfterRows;
  bool rows_complete = false;  // reading stopped after every row had been read
  RowPlace reading;  // of the row png_read_row is reading, which the stop may leave undelivered
};

bool RowsDone(png_structp png, png_uint_32 rows) {
  return rows != 0 && (png_get_current_pass_number(png) >= 7 || png_get_current_row_number(png) >= rows);
}

void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp png, png_bytep out, png_size_t length) {
  auto* input = static_cast<Input*>(png_get_io_ptr(png));
  if (RowsDone(png, input->rows)) {
    if (length > input->after_rows) {
      input->rows_complete = true;
      png_error(png, "rows complete");
    }
    input->after_rows -= length;
  }
  if (!input->reader->Read(input->at, std::span(out, length))) png_error(png, "truncated");
  input->at += length;
}

class ReadStruct {
 public:
  ReadStruct() {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (png_) info_ = png_create_info_struct(png_);
  }
  ~ReadStruct() { png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr); }
  ReadStruct(const ReadStruct&) = delete;
  ReadStruct& operator=(const ReadStruct&) = delete;
  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

// A PNG has no mask of its own: a pixel more transparent than not is masked.

// Reads the header and asks for 8-bit blue, green, red, alpha rows whatever the colour type. An
// interlaced image's passes are read as they are stored, each pixel put in its place by us, so
// that no whole image is ever held.
// With `any_order` an 8-bit RGBA image keeps its rows as stored, red first: for a reader to
// whom the order of the colours is all one.
bool ReadHeader(png_structp png, png_infop info, Input* input, png_uint_32* width, png_uint_32* height, bool* interlaced,
                bool any_order) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_set_chunk_malloc_max(png, kChunkMemoryLimit);
  png_set_chunk_cache_max(png, kChunkCountLimit);
  png_set_read_fn(png, input, OnRead);
  png_read_info(png, info);
  const png_byte color_type = png_get_color_type(png, info);
  if (!any_order || color_type != PNG_COLOR_TYPE_RGB_ALPHA || png_get_bit_depth(png, info) != 8) {
    if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (png_get_bit_depth(png, info) < 8 && !(color_type & PNG_COLOR_MASK_COLOR)) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    png_set_strip_16(png);
    if (!(color_type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // only where no alpha is stored
    png_set_bgr(png);
  }
  png_read_update_info(png, info);
  *width = png_get_image_width(png, info);
  *height = png_get_image_height(png, info);
  *interlaced = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7;
  return png_get_rowbytes(png, info) == std::size_t(*width) * 4;
}

// Hands a row to the scaler (or to a sink with the scaler's calls for rows); a whole row goes the
// fast way.
template <class Rows>
void AddRow(Rows& out, const png_byte* row, std::uint8_t* mask, const RowPlace& place) {
  if (place.step == 1 && place.first == 0 && place.count == png_uint_32(out.SourceWidth())) {
    if constexpr (!requires { Rows::kWithoutMask; })
      for (png_uint_32 x = 0; x < place.count; ++x) mask[x] = row[4 * std::size_t(x) + 3] < 128 ? 255 : 0;
    out.Row(place.y, row, mask);
    return;
  }
  for (png_uint_32 i = 0; i < place.count; ++i, row += 4) {
    const std::uint8_t alpha = row[3];
    out.Pixel(int(place.first + i * place.step),
              SourcePixel{{row[0], row[1], row[2], alpha}, std::uint8_t(alpha < 128 ? 255 : 0)});
  }
  out.EndRows(place.y, place.y + 1);
}

// Every row, as stored: an interlaced image's passes one after the other, each of its pixels put
// in its place. `row` holds a row of the whole width, `mask` a byte for each of its pixels. The
// row being read when reading stops after the last one is delivered here.
template <class Rows>
bool ReadRows(png_structp png, Input* input, png_bytep row, std::uint8_t* mask, bool interlaced, Rows* out) {
  input->rows = png_uint_32(out->SourceHeight());
  if (setjmp(png_jmpbuf(png))) {
    if (input->rows_complete) AddRow(*out, row, mask, input->reading);
    return input->rows_complete;
  }
  const png_uint_32 width = png_uint_32(out->SourceWidth()), height = png_uint_32(out->SourceHeight());
  const auto read = [&](const RowPlace& place) {
    input->reading = place;
    png_read_row(png, row, nullptr);
    AddRow(*out, row, mask, place);
  };
  if (!interlaced) {
    for (png_uint_32 y = 0; y < height; ++y) read({width, 0, 1, int(y)});
    return true;
  }
  // libpng skips the passes an image is too small to have pixels in.
  for (int pass = 0; pass < 7; ++pass) {
    const png_uint_32 columns = PNG_PASS_COLS(width, pass), rows = PNG_PASS_ROWS(height, pass);
    if (columns == 0 || rows == 0) continue;
    for (png_uint_32 r = 0; r < rows; ++r)
      read({columns, png_uint_32(PNG_COL_FROM_PASS_COL(0, pass)), png_uint_32(1) << PNG_PASS_COL_SHIFT(pass),
            int(PNG_ROW_FROM_PASS_ROW(r, pass))});
  }
  return true;
}

// Finds whether any pixel of no alpha has a colour, a row at a time.
class ClearColour {
 public:
  static constexpr bool kWithoutMask = true;  // whole rows come without one
  ClearColour(int width, int height) : width_(width), height_(height) {}
  int SourceWidth() const { return width_; }
  int SourceHeight() const { return height_; }
  void Row(int, const std::uint8_t* bgra, const std::uint8_t*) {
    for (int x = 0; x < width_; ++x, bgra += 4) Check(bgra);
  }
  void Pixel(int, const SourcePixel& p) { Check(p.bgra.data()); }
  void EndRows(int, int) {}
  bool Found() const { return found_; }

 private:
  void Check(const std::uint8_t* bgra) {
    found_ |= (bgra[3] == 0) & ((bgra[0] | bgra[1] | bgra[2]) != 0);
  }

  int width_;
  int height_;
  bool found_ = false;
};

// Reads the PNG header within the limits, then has `rows(png, input, width, height, interlaced)`
// read the rows; `any_order` as for ReadHeader.
template <class Rows>
auto ReadPng(Reader& reader, bool any_order, Rows rows) -> decltype(rows(nullptr, nullptr, 0u, 0u, false)) {
  ReadStruct read;
  if (!read.png() || !read.info()) return std::nullopt;
  Input input;
  input.reader = &reader;
  png_uint_32 from_width = 0, from_height = 0;
  bool interlaced = false;
  // The sides are told before libpng is asked, which refuses large ones with no reason given.
  std::uint8_t ihdr[formats::kPngHeaderSize] = {};
  if (!reader.Read(0, std::span(ihdr, std::min<std::uint64_t>(reader.Size(), sizeof ihdr)))) return std::nullopt;
  const auto header = formats::ParsePngHeader(std::span(ihdr, std::min<std::uint64_t>(reader.Size(), sizeof ihdr)));
  if (!header) return std::nullopt;
  if (header->width > png_uint_32(kMaxImageSide) || header->height > png_uint_32(kMaxImageSide))
    return formats::Refuse(formats::Cause::kTooLarge, std::max(header->width, header->height));
  if (!formats::WithinPixelBudget(header->width, header->height)) return std::nullopt;
  if (!ReadHeader(read.png(), read.info(), &input, &from_width, &from_height, &interlaced, any_order))
    return formats::Refuse(formats::Cause::kBadPng);
  if (from_width == 0 || from_height == 0 || from_width > png_uint_32(kMaxImageSide) ||
      from_height > png_uint_32(kMaxImageSide))
    return formats::Refuse(formats::Cause::kBadPng);
  return rows(read.png(), &input, from_width, from_height, interlaced);
}

}  // namespace

std::optional<Image> DecodePngImage(Reader& reader, int width, int height) {
  if (!ResolveTarget(1, 1, width, height)) return std::nullopt;
  return ReadPng(reader, false, [&](png_structp png, Input* input, png_uint_32 from_width, png_uint_32 from_height,
                             bool interlaced) -> std::optional<Image> {
    const auto target = ResolveTarget(int(from_width), int(from_height), width, height);
    if (!target) return std::nullopt;
    // Rows come top to bottom but for an interlaced image's passes.
    Scaler scaler(int(from_width), int(from_height), target->first, target->second, Scaler::Alpha::kKept,
                  interlaced ? Scaler::Rows::kAnyOrder : Scaler::Rows::kTopDown);
    std::vector<png_byte> row(std::size_t(from_width) * 4);
    std::vector<std::uint8_t> mask(from_width);
    if (!ReadRows(png, input, row.data(), mask.data(), interlaced, &scaler))
      return formats::Refuse(formats::Cause::kBadPng);
    return scaler.Finish(true);
  });
}

}  // namespace detail

bool IsPng(std::span<const std::uint8_t> bytes) { return formats::IsPng(bytes); }

std::optional<Picture> DecodePng(std::span<const std::uint8_t> bytes, int width, int height) {
  detail::MemoryReader reader(bytes);
  return detail::DecodePngImage(reader, width, height);
}

std::optional<bool> PngColourUnderClear(std::span<const std::uint8_t> bytes) {
  detail::MemoryReader reader(bytes);
  return detail::ReadPng(reader, true, [](png_structp png, detail::Input* input, png_uint_32 width, png_uint_32 height,
                                    bool interlaced) -> std::optional<bool> {
    // The same limit as the image decoded at its own size.
    if (!detail::ResolveTarget(int(width), int(height), detail::kOwnSize, detail::kOwnSize)) return std::nullopt;
    detail::ClearColour rows{int(width), int(height)};
    std::vector<png_byte> row(std::size_t(width) * 4);
    std::vector<std::uint8_t> mask(width);
    if (!detail::ReadRows(png, input, row.data(), mask.data(), interlaced, &rows))
      return formats::Refuse(formats::Cause::kBadPng);
    return rows.Found();
  });
}

}  // namespace extract
