// The scaler of a target an axis of which shrinks: each axis on its own, pixel replication where
// it grows, area averaging where it shrinks. A source row is first reduced across to the target
// width, then added into the target rows it covers, so rows may come in any order (bottom-up
// files, interlaced passes) and a row may be given in pieces. Colours are also summed weighted by
// alpha, so that the colour of transparent pixels does not bleed into their opaque neighbours of
// an image that is drawn blended.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/extract/divider.h"
#include "platform/extract/image.h"
#include "platform/extract/source_pixel.h"

namespace extract::detail {

// The row calls are those of Scaler (scaler.h).
class AreaScaler {
 public:
  // `streamed`: the source's rows come top to bottom, each once, and Finish is given keep_alpha.
  // Where the height does not grow, each target row is then finished as soon as no later source
  // row reaches it, and only the sums of two rows are kept rather than the target's.
  AreaScaler(int from_width, int from_height, int to_width, int to_height, bool keep_alpha,
             bool streamed = false);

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
  // The sums across the target width of one row, or of several rows alike, a plane of to_width
  // values a sum: weight, blue, green, red (always); blue, green and red by alpha, and alpha (once
  // a pixel had alpha); the mask (once a pixel had one). Every sum of a target pixel is its
  // pixels' values times their weights, so that any order of adding them gives the same sums.
  struct RowSums {
    std::vector<std::uint64_t> planes;  // 9 of them
    std::uint64_t whole = 0;  // the weight each target column has from whole rows, left out of the plane
    bool parts = false;       // the weight plane holds weights, of pixels given one by one
    bool alpha = false;
    bool mask = false;
    bool empty = true;
  };
  // Where a shrinking axis takes one source pixel: target `first` with `weight`, the next target
  // with `next` (0 when the pixel lies inside one target).
  struct Tap {
    int first = 0;
    std::uint32_t weight = 0;
    std::uint32_t next = 0;
  };

  // The source columns of one target column of a shrinking width: whole pixels [whole, end), each
  // of weight to_width, and at either side a pixel the column covers in part, when there is one.
  struct Box {
    int whole = 0;
    int end = 0;
    int left = -1;  // the pixel before `whole`, or -1
    int right = -1;  // `end`, or -1
    std::uint32_t left_weight = 0;
    std::uint32_t right_weight = 0;
  };

  void AddPixel(RowSums& sums, int i, const SourcePixel& p, std::uint64_t w);
  // A whole row, read through `colors`, into the sums of its target rows; with `by_alpha` (its
  // pixels as 4 bytes) also the sums by alpha.
  template <class Source>
  void WholeRow(int y, const Source& colors, const std::uint8_t* mask, const std::uint8_t* by_alpha);
  // The row's values as `source` reads them, across the target width, added to `planes`.
  template <class Source>
  void Across(const Source& source, std::uint64_t* planes) const;
  // The sums source row y goes into: those of the target row it lies wholly inside, which gather
  // unweighted until a row of another target comes, else `scratch_`.
  RowSums& SumsOfRow(int y);
  void AddToTarget(int row, RowSums& sums, std::uint64_t w);
  // Where a target row's sums are kept: its own place, or streamed one of two.
  std::size_t Slot(int row) const { return streamed_ ? std::size_t(row) % kStreamedRows : std::size_t(row); }
  // Streamed: the rows above `row` are finished into out_ and their sums made room for.
  void FinishRowsAbove(int row);
  // Target row `row`'s means from its sums into `out`.
  void FinishRow(int row, bool alpha, Image& out);
  void Clear(RowSums& sums) const;
  // Whole rows of 3- or 4-byte pixels (`stride`) gathered, added up byte by byte before they are
  // summed across; and their sums across added to gathered_, as they must be before it is used.
  void Stack(const std::uint8_t* row, int stride);
  void FoldStack();
  void FlushGathered();

  int from_width_, from_height_, to_width_, to_height_;
  bool keep_alpha_;
  std::vector<Tap> columns_;  // of a shrinking width, one a source column, made when a pixel first needs them
  std::vector<Box> boxes_;    // of a shrinking width, one a target column
  std::vector<int> sources_;  // of a growing width: the source column of each target column
  RowSums built_;             // the row being built with Pixel and Span
  RowSums scratch_;           // a whole row on its way to its target rows
  RowSums gathered_;          // whole rows wholly inside target row `gathered_row_`, unweighted
  int gathered_row_ = -1;
  // Where a target row takes four source rows or more (of a shrinking width), one pass across
  // for all its whole rows costs less than one for each: their bytes are stacked first.
  bool stack_ = false;
  std::vector<std::uint16_t> stacked_;  // the sums of each byte of the rows stacked
  int stacked_rows_ = 0;
  int stacked_stride_ = 0;
  // The target's sums, row after row: 4 planes of the colours, then those of alpha and of the
  // mask, each made when a pixel first needs them.
  std::vector<std::uint64_t> target_colors_, target_alpha_, target_mask_;
  std::vector<std::uint64_t> row_weights_;  // of each target row, from whole rows: left out of its weight plane
  static constexpr std::size_t kStreamedRows = 2;
  bool streamed_ = false;
  int finished_rows_ = 0;               // streamed: the rows above this one are in out_
  Image out_;                           // streamed: the target, as its rows are finished
  Divider finish_weight_{0};            // the divisor of the row last finished, which the next mostly shares
  std::vector<std::uint64_t> palette_;  // the palette's colours, packed as three lanes (see Packed)
  std::vector<std::uint64_t> palette_bytes_;  // the sums of the pixels of each byte of indexes
  int palette_bytes_bits_ = 0;  // the index size palette_bytes_ was made for
  bool any_alpha_ = false;
};

}  // namespace extract::detail
