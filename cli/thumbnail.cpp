// thumbnail: a freedesktop thumbnailer. The first icon of the file, from the stored image nearest
// the asked size, as a PNG with alpha.
#include <algorithm>
#include <array>
#include <cerrno>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/confine.h"
#include "cli/input.h"
#include "imaging/exception.h"
#include "imaging/png_writer.h"
#include "imaging/stored_picture.h"
#include "platform/extract/extract.h"
#include "platform/formats/png_header.h"
#include "platform/fs/write_into.h"

namespace cli {
namespace {

constexpr const char* kHelp =
    "Usage: icotarvix-cli thumbnail -s SIZE INPUT OUTPUT.png [--overwrite]\n"
    "\n"
    "Writes the first icon of a program, library or .ico file as a PNG picture with alpha, for\n"
    "file managers (share/thumbnailers/icotarvix.thumbnailer runs it). The stored image of the\n"
    "asked size is taken as it is; without one the nearest larger image is scaled down to SIZE,\n"
    "and without a larger one the largest image is taken at its own size. INPUT - is standard\n"
    "input, OUTPUT - standard output.\n"
    "\n"
    "  -s, --size SIZE  the thumbnail's size in pixels (1 to 1024)\n"
    "  --overwrite      write over an OUTPUT that holds something (an empty OUTPUT, which\n"
    "                   thumbnail services make and read back, is filled without it)\n";

// The thumbnail into OUTPUT. An empty file already there is written into, never renamed over:
// thumbnail services make it and read the picture back through their own descriptor. One that
// holds something is replaced as every other output is, so that a failed write never costs it.
std::optional<std::string> WriteThumbnail(Context& context, const std::string& output,
                                          std::span<const std::uint8_t> png, bool overwrite) {
  if (IsStandardStream(output)) return WriteResults(context, png);
  const int err = fs::WriteIntoExistingFile(output, png, true);
  switch (err) {
    case ENOENT:  // a new name
    case ELOOP:  // a link: followed by the safe writer, as every other output's
      return WriteOutput(output, png, overwrite);
    case ENOTEMPTY:
      if (overwrite) return WriteOutput(output, png, true);
      return std::string("already exists (--overwrite replaces it)");
    default:
      return WriteFailure(err);
  }
}

constexpr unsigned kMaxSize = 1024;

}  // namespace

int RunThumbnail(Context& context, std::span<const std::string> words) {
  constexpr std::array<OptionSpec, 3> options = {
      {{"--help", "-h", false}, {"--size", "-s", true}, {"--overwrite", "", false}}};
  const ParseResult parsed = ParseArguments(words, options);
  if (!parsed.arguments) return UsageError(context, "thumbnail", parsed.error);
  const Arguments& arguments = *parsed.arguments;
  if (arguments.Has("--help")) {
    context.out << kHelp;
    return kAllDone;
  }
  const std::string* size_text = arguments.Value("--size");
  if (!size_text) return UsageError(context, "thumbnail", "-s SIZE is needed");
  const auto size = ParseNumber(*size_text, 1, kMaxSize);
  if (!size) return UsageError(context, "thumbnail", "SIZE is a number from 1 to 1024");
  if (arguments.operands.size() != 2) return UsageError(context, "thumbnail", "give INPUT and OUTPUT");
  const std::string& input = arguments.operands[0];
  const std::string& output = arguments.operands[1];

  // Decoding, scaling and encoding run confined, so that a fault in a decoder can only fail. The
  // process is made before the file is read, to confine itself while the icon is looked up.
  const unsigned side = *size;
  const ConfinedProcess::Work make = [side](std::span<const std::uint8_t> bytes,
                                            std::vector<std::uint8_t>& out) -> std::optional<std::string> {
    // A child made after a failed image inherits what the parse recorded: only this image's cause counts.
    formats::ClearRefusal();
    extract::StoredImage image;
    image.png = formats::IsPng(bytes);
    auto made = imaging::PngFileOf(image, bytes, side, imaging::PngUse::kThumbnail);
    if (!made) return RefusalReason(formats::LastRefusal(), "no image of its icon can be decoded");
    out = std::move(*made);
    return std::nullopt;
  };
  auto confined = std::make_unique<ConfinedProcess>(make);

  std::string unreadable;
  const std::unique_ptr<Input> source = Input::Open(input, unreadable);
  if (!source) {
    ReportFailure(context, input, unreadable);
    return kSomeFailed;
  }
  const std::optional<extract::StoredIcon> icon = source->Count() == 0 ? std::nullopt : source->Describe(0);
  if (!icon || icon->images.empty()) {
    ReportFailure(context, input, RefusalReason(formats::LastRefusal(), "holds no icon to show"));
    return kSomeFailed;
  }
  // Only the image tried is read, the next only when it does not decode, each in a process of its own.
  std::vector<std::uint8_t> png;
  std::optional<std::string> refused = "no image of its icon can be decoded";
  for (const std::size_t k : imaging::CandidateImages(icon->images, *size, imaging::Nearness::kLargerFirst)) {
    std::optional<std::vector<std::uint8_t>> bytes;
    try {
      bytes = source->ReadImage(0, k);
    } catch (const std::bad_alloc&) {
      refused = "out of memory";
      continue;
    }
    if (!bytes) continue;
    if (!confined) confined = std::make_unique<ConfinedProcess>(make);
    refused = confined->Run(*bytes, png);
    if (!refused) break;
    confined.reset();
  }
  if (refused) {
    ReportFailure(context, input, *refused);
    return kSomeFailed;
  }
  std::optional<std::string> failure;
  try {
    failure = WriteThumbnail(context, output, png, arguments.Has("--overwrite"));
  } catch (const imaging::Exception& e) {
    failure = e.what();
  }
  if (failure) {
    ReportFailure(context, IsStandardStream(output) ? "standard output" : output, *failure);
    return kSomeFailed;
  }
  return kAllDone;
}

}  // namespace cli
