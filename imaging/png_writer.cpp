// libpng leaves a failing call by longjmp, so the frame that calls setjmp holds nothing with a
// destructor; the buffers live in the caller's frame.
#include "imaging/png_writer.h"

#include <png.h>

#include "imaging/exception.h"

namespace imaging {
namespace {

void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

void OnWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void OnFlush(png_structp) {}

class WriteStruct {
 public:
  WriteStruct() {
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (png_) info_ = png_create_info_struct(png_);
  }
  ~WriteStruct() { png_destroy_write_struct(&png_, info_ ? &info_ : nullptr); }
  WriteStruct(const WriteStruct&) = delete;
  WriteStruct& operator=(const WriteStruct&) = delete;
  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

bool Write(png_structp png, png_infop info, int width, int height, png_bytepp rows, PngUse use,
           std::vector<std::uint8_t>* out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, OnWrite, OnFlush);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Trying every row filter cost more than all the rest of a thumbnail; one filter suited to
  // flat artwork and a light zlib level keep icons small and the thumbnailer fast (see PngUse).
  png_set_filter(png, 0, use == PngUse::kThumbnail ? PNG_FILTER_NONE : PNG_FILTER_SUB);
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(int width, int height, std::span<const std::uint8_t> rgba, PngUse use) {
  if (width <= 0 || height <= 0 || rgba.size() != std::size_t(width) * std::size_t(height) * 4)
    throw EInvalidGraphic(text::kBitmapInvalid);
  WriteStruct write;
  if (!write.png() || !write.info()) throw EOutOfMemory(text::kOutOfMemory);
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    rows[std::size_t(y)] = const_cast<png_bytep>(rgba.data() + std::size_t(y) * std::size_t(width) * 4);
  std::vector<std::uint8_t> out;
  if (!Write(write.png(), write.info(), width, height, rows.data(), use, &out))
    throw EWriteError(text::kStreamWrite);
  return out;
}

}  // namespace imaging
