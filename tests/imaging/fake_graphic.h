// A graphic of another class than TIcon: keeps its bytes as they are, can be told to fail.
#pragma once

#include <memory>

#include "imaging/exception.h"
#include "imaging/graphic.h"
#include "imaging/stream.h"
#include "tests/imaging/ico_builder.h"

namespace imaging_test {

// Stands in where a test needs a graphic that is not a TIcon. Its bytes pass through reading and
// writing with no format check, so a test can give it the same bytes as an icon and still differ
// in class.
class TFakeGraphic : public imaging::TGraphic {
 public:
  std::string_view ClassName() const override { return "TFakeGraphic"; }
  std::unique_ptr<imaging::TGraphic> Create() const override { return std::make_unique<TFakeGraphic>(); }
  void CopyFrom(const imaging::TPersistent* source) override {
    // The cast also yields null for a null source, so both null and foreign classes reach the
    // base, which raises the assign error.
    if (const auto* fake = dynamic_cast<const TFakeGraphic*>(source)) {
      bytes = fake->bytes;
      NotifyChanged(*this);
    } else {
      TGraphic::CopyFrom(source);
    }
  }
  void DrawOn(imaging::TCanvas&, const gdi::RECT&) override {}
  bool IsEmpty() const override { return bytes.empty(); }
  int Height() const override { return 7; }
  int Width() const override { return 5; }
  void SetHeight(int) override {}
  void SetWidth(int) override {}
  void ReadFromStream(imaging::TStream& stream) override {
    // Takes all that is left from the current position, not the whole stream.
    bytes.assign(static_cast<std::size_t>(stream.Size() - stream.Position()), 0);
    stream.ReadBuffer(bytes);
  }
  void WriteToStream(imaging::TStream& stream) override {
    // Raised before the first byte goes out, so the stream stays untouched.
    if (fail_encoding) throw imaging::EInvalidGraphic("encoding failed");
    stream.WriteBuffer(bytes);
  }
  void ReadClipboardData(std::uint16_t, std::uintptr_t, gdi::HPALETTE) override {}
  void WriteClipboardData(std::uint16_t&, std::uintptr_t&, gdi::HPALETTE&) override {}

  Bytes bytes;
  bool fail_encoding = false;
};

}  // namespace imaging_test
