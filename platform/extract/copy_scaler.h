// The scaler of a target no axis of which shrinks (the source's own size, or larger): it holds the
// pixels themselves, not sums. Each target pixel is one source pixel, as area averaging would give
// it, the mask set where the source's is 128 or more; target row i takes source row
// i * from / to, and a column likewise. (A pixel given twice is the last one given, not a mean;
// the decoders give each once.)
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/extract/image.h"
#include "platform/extract/source_pixel.h"

namespace extract::detail {

// The row calls are those of Scaler (scaler.h).
class CopyScaler {
 public:
  CopyScaler(int from_width, int from_height, int to_width, int to_height, bool keep_alpha);

  int SourceWidth() const { return from_width_; }
  int SourceHeight() const { return from_height_; }
  void Row(int y, const std::uint8_t* bgra, const std::uint8_t* mask);
  void BgrRow(int y, const std::uint8_t* bgr, const std::uint8_t* mask);
  void IndexRow(int y, const std::uint8_t* indexes, int bits, const std::uint8_t* mask);
  void SetPalette(std::span<const SourcePixel> colors);
  void Pixel(int x, const SourcePixel& p);
  void Span(int x0, int x1, const SourcePixel& p);
  void EndRows(int y0, int y1);
  bool AnyAlpha() const { return any_alpha_; }
  Image Finish(bool alpha);

 private:
  void Put(int x, const SourcePixel& p);
  // The target rows source row y makes: `write(bgra, mask)` fills the first of them, and the
  // others are copies.
  template <class Write>
  void Rows(int y, Write write);
  // A whole row, read through `colors`.
  template <class Source>
  void WholeRow(int y, const Source& colors, const std::uint8_t* mask);

  int from_width_, from_height_, to_width_, to_height_;
  bool keep_alpha_;
  Image picture_;  // the target: its pixels, given or transparent
  bool picture_alpha_ = false;  // whether a pixel of picture_ may have an alpha other than 0
  std::vector<SourcePixel> row_;  // the row being built with Pixel and Span
  std::vector<int> given_;  // its columns given so far, so that a part of a row leaves the rest alone
  std::vector<std::uint8_t> given_columns_;  // of each source column, whether it is in given_
  std::vector<int> sources_;  // the source column of each target column
  std::vector<std::uint8_t> palette_;  // its colours as the target's 4 bytes, alpha 0
  bool any_alpha_ = false;
};

}  // namespace extract::detail
