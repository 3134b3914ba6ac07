// Scaling a picture to the icon size while its rows are read: memory for the target and one source
// row, never for the whole picture, and time linear in the source.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/extract/image.h"

namespace extract::detail {

// One source pixel: blue, green, red, alpha, and its mask (255 transparent, 0 opaque).
struct SourcePixel {
  std::array<std::uint8_t, 4> bgra{};
  std::uint8_t mask = 0;
};

// Each axis on its own: pixel replication where it grows, area averaging where it shrinks. A source
// row is first reduced across to the target width, then added into the target rows it covers, so
// rows may come in any order (bottom-up files, interlaced passes) and a row may be given in pieces.
// Colours are also summed weighted by alpha, so that the colour of transparent pixels does not
// bleed into their opaque neighbours of an image that is drawn blended.
// The target size for a source of from_width x from_height asked to be width x height (kOwnSize
// for both: the source's own size); nothing when it is too large.
std::optional<std::pair<int, int>> ResolveTarget(int from_width, int from_height, int width, int height);

class Scaler {
 public:
  // Whether the target keeps alpha. A picture drawn opaque leaves it out, and its sums with it.
  enum class Alpha { kKept, kIgnored };

  // Sides from 1 up as ResolveTarget gives them. A target no axis of which shrinks (the source's
  // own size, or larger) holds the pixels themselves, not their sums: each target pixel is one
  // source pixel, as the sums would give it, the mask set where the source's is 128 or more.
  // (A pixel given twice there is the last one given, not a mean; the decoders give each once.)
  Scaler(int from_width, int from_height, int to_width, int to_height, Alpha alpha = Alpha::kKept);

  int SourceWidth() const { return from_width_; }
  int SourceHeight() const { return from_height_; }

  // Whole source rows, from_width pixels each, for rows decoded whole; `mask` holds a byte a
  // pixel, or is null for a row wholly opaque. A row being built with Pixel and Span is left alone.
  //   Row: `bgra` of 4 bytes a pixel.
  //   BgrRow: 3 bytes a pixel, without alpha.
  //   IndexRow: indexes of `bits` (1, 2, 4 or 8) a pixel, most significant first, into the
  //   colours SetPalette gave last; their alpha is 0.
  void Row(int y, const std::uint8_t* bgra, const std::uint8_t* mask);
  void BgrRow(int y, const std::uint8_t* bgr, const std::uint8_t* mask);
  void IndexRow(int y, const std::uint8_t* indexes, int bits, const std::uint8_t* mask);
  // Up to 256 colours; only blue, green and red count.
  void SetPalette(std::span<const SourcePixel> colors);

  // Pixels of the source row being built: [x, x + 1), or [x0, x1) all alike. Pixels of a row that
  // are never given count for nothing, as though outside the picture.
  void Pixel(int x, const SourcePixel& p);
  void Span(int x0, int x1, const SourcePixel& p);
  // Ends the row being built as source rows [y0, y1) (several rows alike: runs and gaps of
  // compressed pictures) and starts the next one.
  void EndRows(int y0, int y1);

  // Whether any pixel given had a non-zero alpha; false where alpha is ignored.
  bool AnyAlpha() const { return any_alpha_; }
  // The target. With `alpha` (never where it is ignored), colours are weighted by alpha and the
  // alpha kept; otherwise alpha is 0.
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

  void Put(int x, const SourcePixel& p);
  // The target rows source row y makes, where no axis shrinks: `write(bgra, mask)` fills the first
  // of them, and the others are copies.
  template <class Write>
  void DirectRows(int y, Write write);
  void AddPixel(RowSums& sums, int i, const SourcePixel& p, std::uint64_t w);
  // A whole row, read through `colors`, into the sums of its target rows; with `by_alpha` (its
  // pixels as 4 bytes) also the sums by alpha.
  template <class Source>
  void WholeRow(int y, const Source& colors, const std::uint8_t* mask, const std::uint8_t* by_alpha);
  // The row's values as `source` reads them, across the target width, added to `planes`.
  template <class Source>
  void Across(const Source& source, std::uint64_t* planes) const;
  // A whole row of a target no axis of which shrinks.
  template <class Source>
  void DirectRow(int y, const Source& colors, const std::uint8_t* mask);
  // The sums source row y goes into: those of the target row it lies wholly inside, which gather
  // unweighted until a row of another target comes, else `scratch_`.
  RowSums& SumsOfRow(int y);
  void AddToTarget(int row, RowSums& sums, std::uint64_t w);
  void Clear(RowSums& sums) const;
  // Whole rows of 3- or 4-byte pixels (`stride`) gathered, added up byte by byte before they are
  // summed across; and their sums across added to gathered_, as they must be before it is used.
  void Stack(const std::uint8_t* row, int stride);
  void FoldStack();
  void FlushGathered();

  int from_width_, from_height_, to_width_, to_height_;
  bool direct_ = false;  // no axis shrinks
  bool keep_alpha_ = true;
  Image picture_;  // of a direct target: its pixels, given or transparent
  bool picture_alpha_ = false;  // whether a pixel of picture_ may have an alpha other than 0
  std::vector<SourcePixel> direct_row_;  // the row being built there
  std::vector<int> given_;  // its columns given so far, so that a part of a row leaves the rest alone
  std::vector<std::uint8_t> given_columns_;  // of each source column, whether it is in given_
  std::vector<Tap> columns_;  // of a shrinking width, one a source column, made when a pixel first needs them
  std::vector<Box> boxes_;    // of a shrinking width, one a target column
  std::vector<int> sources_;  // of a growing width (or a direct target): the source column of each target column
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
  std::vector<std::uint64_t> palette_;  // the palette's colours, packed as three lanes (see Packed)
  std::vector<std::uint8_t> direct_palette_;  // of a direct target: its colours as its pixels' 4 bytes
  std::vector<std::uint64_t> palette_bytes_;  // the sums of the pixels of each byte of indexes
  int palette_bytes_bits_ = 0;  // the index size palette_bytes_ was made for
  bool any_alpha_ = false;
};

}  // namespace extract::detail
