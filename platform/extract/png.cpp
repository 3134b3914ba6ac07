// PNG icon images through libpng. libpng leaves a failing call by longjmp, so the frames that call
// setjmp hold nothing with a destructor; the owners live in the caller's frame, outside the jump.
#include <png.h>

#include <cstring>
#include <vector>

#include "platform/extract/image.h"

namespace extract::detail {
namespace {

// Ancillary chunks and their decompressed text stay small; the image itself is bounded by the limits.
constexpr png_alloc_size_t kChunkMemoryLimit = 1 << 20;
constexpr png_uint_32 kChunkCountLimit = 128;

// After the last row libpng inflates whatever compressed data follows, which a hostile file makes
// a gigabyte long. A sound file has only the end of its stream and a checksum left by then.
constexpr std::size_t kReadAfterRows = 4096;

struct Input {
  ByteSpan bytes;
  std::size_t at = 0;
  png_uint_32 rows = 0;  // the image's height once its rows are being read
  std::size_t after_rows = kReadAfterRows;
  bool rows_complete = false;  // reading stopped after every row had been read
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
  if (!Fits(input->bytes.size(), input->at, length)) png_error(png, "truncated");
  std::memcpy(out, input->bytes.data() + input->at, length);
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

// Reads the header and asks for 8-bit blue, green, red, alpha rows whatever the colour type.
bool ReadHeader(png_structp png, png_infop info, Input* input, png_uint_32* width, png_uint_32* height) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_set_chunk_malloc_max(png, kChunkMemoryLimit);
  png_set_chunk_cache_max(png, kChunkCountLimit);
  png_set_read_fn(png, input, OnRead);
  png_read_info(png, info);
  const png_byte color_type = png_get_color_type(png, info);
  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (png_get_bit_depth(png, info) < 8 && !(color_type & PNG_COLOR_MASK_COLOR)) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  png_set_strip_16(png);
  if (!(color_type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // only where no alpha is stored
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  *width = png_get_image_width(png, info);
  *height = png_get_image_height(png, info);
  return png_get_rowbytes(png, info) == std::size_t(*width) * 4;
}

bool ReadRows(png_structp png, Input* input, png_uint_32 height, png_bytepp rows) {
  input->rows = height;
  if (setjmp(png_jmpbuf(png))) return input->rows_complete;
  png_read_image(png, rows);
  return true;
}

}  // namespace

std::optional<Image> DecodePng(ByteSpan bytes) {
  ReadStruct read;
  if (!read.png() || !read.info()) return std::nullopt;
  Input input{bytes};
  png_uint_32 width = 0, height = 0;
  if (!ReadHeader(read.png(), read.info(), &input, &width, &height)) return std::nullopt;
  if (width == 0 || height == 0 || width > png_uint_32(kMaxImageSide) || height > png_uint_32(kMaxImageSide))
    return std::nullopt;

  Image image;
  image.width = int(width);
  image.height = int(height);
  image.alpha = true;
  image.bgra.resize(std::size_t(width) * height * 4);
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = image.bgra.data() + std::size_t(y) * width * 4;
  if (!ReadRows(read.png(), &input, height, rows.data())) return std::nullopt;
  image.mask.resize(std::size_t(width) * height);
  // A PNG has no mask of its own: a pixel more transparent than not is masked.
  for (std::size_t i = 0; i < image.mask.size(); ++i) image.mask[i] = image.bgra[4 * i + 3] < 128 ? 255 : 0;
  return image;
}

}  // namespace extract::detail
