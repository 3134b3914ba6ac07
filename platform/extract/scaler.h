// Scaling a picture to the icon size while its rows are read: memory for the target and one source
// row, never for the whole picture, and time linear in the source.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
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
  // Sides from 1 up as ResolveTarget gives them. A target of the source's own size holds the
  // pixels themselves, not their sums.
  Scaler(int from_width, int from_height, int to_width, int to_height);

  int SourceWidth() const { return from_width_; }
  int SourceHeight() const { return from_height_; }

  // A whole source row: `bgra` of 4 bytes a pixel and `mask` of one, from_width pixels each. The
  // fast way for rows that are decoded whole.
  void Row(int y, const std::uint8_t* bgra, const std::uint8_t* mask);

  // Pixels of the source row being built: [x, x + 1), or [x0, x1) all alike. Pixels of a row that
  // are never given count for nothing, as though outside the picture.
  void Pixel(int x, const SourcePixel& p);
  void Span(int x0, int x1, const SourcePixel& p);
  // Ends the row being built as source rows [y0, y1) (several rows alike: runs and gaps of
  // compressed pictures) and starts the next one.
  void EndRows(int y0, int y1);

  // Whether any pixel given had a non-zero alpha.
  bool AnyAlpha() const { return any_alpha_; }
  // The target. With `alpha`, colours are weighted by alpha and the alpha kept; otherwise alpha is 0.
  Image Finish(bool alpha) const;

 private:
  struct Sums {
    std::uint64_t weight = 0;
    std::array<std::uint64_t, 3> color{};
    std::array<std::uint64_t, 3> color_by_alpha{};
    std::uint64_t alpha = 0;
    std::uint64_t mask = 0;
    void Add(const Sums& s, std::uint64_t w);
    void Add(const SourcePixel& p, std::uint64_t w);
  };
  // Where a shrinking axis takes one source pixel: target `first` with `weight`, the next target
  // with `next` (0 when the pixel lies inside one target).
  struct Tap {
    int first = 0;
    std::uint32_t weight = 0;
    std::uint32_t next = 0;
  };

  // The source columns of one target column of a shrinking width: `first` and `last` with their
  // weights, and between them whole pixels, each of weight to_width.
  struct Box {
    int first = 0;
    int last = 0;
    std::uint32_t first_weight = 0;
    std::uint32_t last_weight = 0;  // 0 when last is first
  };

  void Put(int x, const SourcePixel& p);
  // A whole row onto a shrinking width; the sums of alpha and of the mask only where the row has any.
  template <bool kAlpha, bool kMask>
  void ShrinkRow(const std::uint8_t* bgra, const std::uint8_t* mask);

  int from_width_, from_height_, to_width_, to_height_;
  bool identity_ = false;
  Image direct_;  // of a target of the source's own size: its pixels, given or transparent
  std::vector<SourcePixel> direct_row_;  // the row being built there
  std::vector<int> given_;  // its columns given so far, so that a part of a row leaves the rest alone
  std::vector<Tap> columns_;  // of a shrinking width, one a source column
  std::vector<Box> boxes_;    // of a shrinking width, one a target column
  std::vector<int> sources_;  // of a growing width: the source column of each target column
  std::vector<Sums> row_;     // the row being built, across the target width
  bool row_empty_ = true;
  std::vector<Sums> target_;
  bool any_alpha_ = false;
};

}  // namespace extract::detail
