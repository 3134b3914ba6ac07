// list: every icon of each file, with the images its group stores.
#include <array>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "platform/extract/extract.h"

namespace cli {
namespace {

constexpr const char* kHelp =
    "Usage: icotarvix-cli list FILE...\n"
    "\n"
    "Lists every icon of each program, library or .ico file: its index (what extract --index\n"
    "takes), its resource name, and the images its group stores, each with its size, depth,\n"
    "form (PNG or DIB) and length in bytes.\n";

}  // namespace

int RunList(Context& context, std::span<const std::string> words) {
  constexpr std::array<OptionSpec, 1> options = {{{"--help", "-h", false}}};
  const ParseResult parsed = ParseArguments(words, options);
  if (!parsed.arguments) return UsageError(context, "list", parsed.error);
  const Arguments& arguments = *parsed.arguments;
  if (arguments.Has("--help")) {
    context.out << kHelp;
    return kAllDone;
  }
  if (arguments.operands.empty()) return UsageError(context, "list", "no FILE given");

  int status = kAllDone;
  Progress progress(context, arguments.operands.size());
  for (const std::string& path : arguments.operands) {
    progress.Step(path);
    const auto fail = [&](std::string_view reason) {
      progress.Clear();
      ReportFailure(context, path, reason);
      status = kSomeFailed;
    };
    if (const auto reason = UnreadableReason(path)) {
      fail(*reason);
      continue;
    }
    const unsigned count = extract::CountIcons(path);
    if (count == 0) {
      fail(RefusalReason(formats::LastRefusal(), "holds no icons"));
      continue;
    }
    progress.Clear();
    context.out << path << ": " << count << (count == 1 ? " icon\n" : " icons\n");
    for (unsigned i = 0; i < count; ++i) {
      const auto icon = extract::DescribeStoredIcon(path, i);
      context.out << "  " << i;
      if (!icon) {
        context.out << ": unreadable\n";
        continue;
      }
      if (!icon->name.empty()) context.out << " (" << icon->name << ')';
      if (icon->images.empty()) {
        // Only a program's groups have names; a picture's icon is made, not stored.
        context.out << (icon->name.empty() ? ": a picture, made into an icon; no stored images\n"
                                           : ": its group names no image the file holds\n");
        continue;
      }
      context.out << ": " << icon->images.size() << (icon->images.size() == 1 ? " image\n" : " images\n");
      for (const extract::StoredImage& image : icon->images) {
        context.out << "    " << image.width << 'x' << image.height << ' ';
        if (image.depth != 0) {
          context.out << image.depth << "-bit ";
        } else {
          context.out << "?-bit ";
        }
        context.out << (image.png ? "PNG" : "DIB") << ' ' << image.size << " bytes\n";
      }
    }
  }
  return status;
}

}  // namespace cli
