// Scaling a picture to the icon size while its rows are read: memory for the target and one source
// row, never for the whole picture, and time linear in the source. The target chooses the scaler:
// one no axis of which shrinks copies pixels (copy_scaler.h), any other sums areas
// (area_scaler.h); both read rows through source_rows.h.
#pragma once

#include <optional>
#include <span>
#include <utility>
#include <variant>

#include "platform/extract/area_scaler.h"
#include "platform/extract/copy_scaler.h"
#include "platform/extract/image.h"
#include "platform/extract/source_pixel.h"

namespace extract::detail {

// The target size for a source of from_width x from_height asked to be width x height (kOwnSize
// for both: the source's own size); nothing when it is too large.
std::optional<std::pair<int, int>> ResolveTarget(int from_width, int from_height, int width, int height);

class Scaler {
 public:
  // Whether the target keeps alpha. A picture drawn opaque leaves it out, and its sums with it.
  enum class Alpha { kKept, kIgnored };
  // How the rows come: in any order (bottom-up files, interlaced passes), or top to bottom, each
  // once, with the target finished with alpha as it is kept; then a shrinking target keeps the
  // sums of two of its rows, not of all of them.
  enum class Rows { kAnyOrder, kTopDown };

 private:
  // First, so that the calls below can deduce its type.
  template <class Call>
  decltype(auto) Visit(Call call) {
    if (auto* copy = std::get_if<CopyScaler>(&scaler_)) return call(*copy);
    return call(*std::get_if<AreaScaler>(&scaler_));
  }
  template <class Call>
  decltype(auto) Visit(Call call) const {
    if (const auto* copy = std::get_if<CopyScaler>(&scaler_)) return call(*copy);
    return call(*std::get_if<AreaScaler>(&scaler_));
  }

 public:
  // Sides from 1 up as ResolveTarget gives them.
  Scaler(int from_width, int from_height, int to_width, int to_height, Alpha alpha = Alpha::kKept,
         Rows rows = Rows::kAnyOrder);

  int SourceWidth() const {
    return Visit([](const auto& s) { return s.SourceWidth(); });
  }
  int SourceHeight() const {
    return Visit([](const auto& s) { return s.SourceHeight(); });
  }

  // Whole source rows, from_width pixels each, for rows decoded whole; `mask` holds a byte a
  // pixel, or is null for a row wholly opaque. A row being built with Pixel and Span is left alone.
  //   Row: `bgra` of 4 bytes a pixel.
  //   BgrRow: 3 bytes a pixel, without alpha.
  //   IndexRow: indexes of `bits` (1, 2, 4 or 8) a pixel, most significant first, into the
  //   colours SetPalette gave last; their alpha is 0.
  void Row(int y, const std::uint8_t* bgra, const std::uint8_t* mask) {
    Visit([&](auto& s) { s.Row(y, bgra, mask); });
  }
  void BgrRow(int y, const std::uint8_t* bgr, const std::uint8_t* mask) {
    Visit([&](auto& s) { s.BgrRow(y, bgr, mask); });
  }
  void IndexRow(int y, const std::uint8_t* indexes, int bits, const std::uint8_t* mask) {
    Visit([&](auto& s) { s.IndexRow(y, indexes, bits, mask); });
  }
  // Up to 256 colours; only blue, green and red count.
  void SetPalette(std::span<const SourcePixel> colors) {
    Visit([&](auto& s) { s.SetPalette(colors); });
  }

  // Pixels of the source row being built: [x, x + 1), or [x0, x1) all alike. Pixels of a row that
  // are never given count for nothing, as though outside the picture.
  void Pixel(int x, const SourcePixel& p) {
    Visit([&](auto& s) { s.Pixel(x, p); });
  }
  void Span(int x0, int x1, const SourcePixel& p) {
    Visit([&](auto& s) { s.Span(x0, x1, p); });
  }
  // Ends the row being built as source rows [y0, y1) (several rows alike: runs and gaps of
  // compressed pictures) and starts the next one.
  void EndRows(int y0, int y1) {
    Visit([&](auto& s) { s.EndRows(y0, y1); });
  }

  // Whether any pixel given had a non-zero alpha; false where alpha is ignored.
  bool AnyAlpha() const {
    return Visit([](const auto& s) { return s.AnyAlpha(); });
  }
  // `call` with the scaler the target chose, CopyScaler or AreaScaler: for a decoder that gives
  // pixels a few at a time, one choice for the whole picture rather than one at every call.
  template <class Call>
  decltype(auto) With(Call call) {
    return Visit(call);
  }

  // The target. With `alpha` (never where it is ignored), colours are weighted by alpha and the
  // alpha kept; otherwise alpha is 0.
  Image Finish(bool alpha) {
    return Visit([&](auto& s) { return s.Finish(alpha); });
  }

 private:
  using Either = std::variant<CopyScaler, AreaScaler>;
  static Either Chosen(int from_width, int from_height, int to_width, int to_height, Alpha alpha, Rows rows);

  Either scaler_;
};

}  // namespace extract::detail
