// thumbnail: a freedesktop thumbnailer. The first icon of the file, from the stored image nearest
// the asked size, as a PNG with alpha.
#include <sys/stat.h>

#include <algorithm>
#include <array>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "imaging/stored_picture.h"
#include "imaging/exception.h"
#include "imaging/png_writer.h"
#include "platform/extract/extract.h"

namespace cli {
namespace {

constexpr const char* kHelp =
    "Usage: icotarvix-cli thumbnail -s SIZE INPUT OUTPUT.png [--overwrite]\n"
    "\n"
    "Writes the first icon of a program, library or .ico file as a PNG picture with alpha, for\n"
    "file managers (share/thumbnailers/icotarvix.thumbnailer runs it). The stored image of the\n"
    "asked size is taken as it is; without one the nearest larger image is scaled down to SIZE,\n"
    "and without a larger one the largest image is taken at its own size.\n"
    "\n"
    "  -s, --size SIZE  the thumbnail's size in pixels (1 to 1024)\n"
    "  --overwrite      replace OUTPUT when it already exists (an empty OUTPUT, which some\n"
    "                   desktops make for the thumbnailer, is filled without it)\n";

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

  if (const auto reason = UnreadableReason(input)) {
    ReportFailure(context, input, *reason);
    return kSomeFailed;
  }
  formats::ClearRefusal();
  const std::optional<extract::StoredIcon> icon = extract::ReadStoredIcon(input, 0);
  if (!icon || icon->images.empty()) {
    ReportFailure(context, input, RefusalReason(formats::LastRefusal(), "holds no icon to show"));
    return kSomeFailed;
  }
  auto picture = imaging::DecodePreferred(icon->images, *size, imaging::Nearness::kLargerFirst);
  if (!picture) {
    ReportFailure(context, input, RefusalReason(formats::LastRefusal(), "no image of its icon can be decoded"));
    return kSomeFailed;
  }
  const int side = std::max(picture->width, picture->height);
  if (side > int(*size)) {
    // The longer side becomes SIZE; the other keeps the proportion, at least one pixel.
    const int width = std::max(1, int(std::int64_t(picture->width) * int(*size) / side));
    const int height = std::max(1, int(std::int64_t(picture->height) * int(*size) / side));
    picture = extract::ScaleImage(*picture, width, height);
  }
  // Some desktops make OUTPUT as an empty temporary file before they run the thumbnailer; an
  // empty file holds nothing to lose, so it is filled without --overwrite.
  struct stat info {};
  const bool placeholder = ::lstat(output.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
  std::optional<std::string> failure;
  try {
    failure = WriteOutput(output, imaging::EncodePng(picture->width, picture->height, picture->rgba),
                          placeholder || arguments.Has("--overwrite"));
  } catch (const imaging::Exception& e) {
    failure = e.what();
  }
  if (failure) {
    ReportFailure(context, output, *failure);
    return kSomeFailed;
  }
  return kAllDone;
}

}  // namespace cli
