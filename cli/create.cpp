// create: a full-quality icon of several sizes from PNG, .bmp and .ico pictures.
#include <malloc.h>

#include <array>
#include <sstream>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "imaging/exception.h"
#include "imaging/icon_inputs.h"
#include "imaging/icon_maker.h"

namespace cli {
namespace {

// Builds one icon out of several pictures and writes it to a single output file. RunCreate checks
// the command's words, reads every input into one flat list of pictures, hands that list to
// imaging::MakeIcon and writes the encoded entries. The steps keep this order so that a bad option
// costs no reading, and a bad input or a damaged picture ends the run before WriteOutput is
// reached. ParseSizes turns the text of --sizes into numbers for the icon's options. The output
// path is printed only after the write has succeeded.
constexpr const char* kHelp =
    "Usage: icotarvix-cli create INPUT... -o OUT.ico [--sizes LIST] [--upscale] [--classic]\n"
    "                            [--png-all] [--overwrite]\n"
    "\n"
    "Makes one icon of several sizes from PNG pictures (any kind, with alpha), .bmp pictures and\n"
    ".ico files (their images), and prints its path. An input drawn at a wanted size is taken as it\n"
    "is; every other size is scaled down by area averaging from the smallest larger input. Entries\n"
    "of 256 pixels are PNG images, the others 32-bit bitmaps whose mask is transparent where alpha\n"
    "is below 128.\n"
    "\n"
    "  -o, --output OUT.ico  the icon to write\n"
    "  --sizes LIST          the sizes, 1 to 256, separated by commas (16,24,32,48,64,128,256)\n"
    "  --upscale             make sizes larger than every input by repeating pixels, from an input\n"
    "                        whose size divides them\n"
    "  --classic             add 256- and 16-colour entries at 16, 32 and 48 pixels for old systems\n"
    "  --png-all             write every 32-bit entry as a PNG image\n"
    "  --overwrite           replace OUT.ico when it already exists\n";

// One bad part refuses the whole list: "16,300" gives nothing, not {16}. Order and duplicates are
// kept as typed.
std::optional<std::vector<int>> ParseSizes(const std::string& text) {
  std::vector<int> sizes;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) {
    const auto size = ParseNumber(part, 1, 256);
    if (!size) return std::nullopt;
    sizes.push_back(int(*size));
  }
  // For "16," getline yields no empty last part, so the list would pass as {16}; the trailing
  // comma has to be looked for in the text itself. The test for no sizes comes first because
  // back() needs a non-empty string.
  if (sizes.empty() || text.back() == ',') return std::nullopt;
  return sizes;
}

}  // namespace

int RunCreate(Context& context, std::span<const std::string> words) {
  constexpr std::array<OptionSpec, 7> options = {{{"--help", "-h", false},
                                                  {"--output", "-o", true},
                                                  {"--sizes", "", true},
                                                  {"--upscale", "", false},
                                                  {"--classic", "", false},
                                                  {"--png-all", "", false},
                                                  {"--overwrite", "", false}}};
  const ParseResult parsed = ParseArguments(words, options);
  if (!parsed.arguments) return UsageError(context, "create", parsed.error);
  const Arguments& arguments = *parsed.arguments;
  if (arguments.Has("--help")) {
    context.out << kHelp;
    return kAllDone;
  }
  if (arguments.operands.empty()) return UsageError(context, "create", "no INPUT given");
  const std::string* output = arguments.Value("--output");
  if (!output || output->empty()) return UsageError(context, "create", "-o OUT.ico is needed");
  imaging::IconOptions make;
  if (const std::string* sizes = arguments.Value("--sizes")) {
    auto list = ParseSizes(*sizes);
    if (!list)
      return UsageError(context, "create", "--sizes takes numbers from 1 to 256 separated by commas");
    make.sizes = std::move(*list);
  }
  make.upscale = arguments.Has("--upscale");
  make.classic = arguments.Has("--classic");
  make.png_all = arguments.Has("--png-all");

  // One short run: memory freed between pictures is kept for the next rather than given back and
  // faulted in again, page by page (zlib's window alone is eight pages a PNG).
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  // Blocks below 32 MiB then come from the heap; with a mapping of their own they would go back to
  // the system on free, whatever the trim threshold.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);

  // Every input is read before anything is written: an icon missing an input is not the one asked for.
  std::vector<imaging::IconPicture> pictures;
  // Kept in step with `pictures`, since MakeIcon names a damaged picture by its index there. If
  // a.ico gives three pictures and b.png one, index 3 leads back to b.png. The pointers refer into
  // arguments.operands, which must not change while they are in use.
  std::vector<const std::string*> origins;  // the input of each picture
  bool failed = false;
  std::vector<imaging::IconPictures> inputs = imaging::ReadIconInputs(arguments.operands, make);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string& path = arguments.operands[i];
    if (inputs[i].pictures.empty()) {
      ReportFailure(context, path, inputs[i].error);
      failed = true;
      // Going on lets one run report every unreadable input; `failed` ends it after the loop.
      continue;
    }
    for (imaging::IconPicture& p : inputs[i].pictures) {
      pictures.push_back(std::move(p));
      origins.push_back(&path);
    }
  }
  if (failed) return kSomeFailed;

  std::optional<std::string> failure;
  try {
    const imaging::MadeIcon icon = imaging::MakeIcon(pictures, make);
    if (icon.damaged) {
      ReportFailure(context, *origins[*icon.damaged], "is a damaged picture");
      return kSomeFailed;
    }
    // A size left out is only a notice and does not change the exit status: if 16 can be made and
    // 256 cannot, the icon is written with 16 and the run returns kAllDone. Only an icon with no
    // entries at all is a failure.
    for (const int side : icon.left_out)
      context.err << "icotarvix-cli create: " << side << " px left out: "
                  << (make.upscale ? "no input is a whole fraction of it"
                                   : "larger than every input (--upscale)")
                  << '\n';
    if (icon.entries.empty()) {
      ReportFailure(context, *output, "no wanted size can be made from the inputs");
      return kSomeFailed;
    }
    failure = WriteOutput(*output, imaging::EncodeIcoFile(icon.entries), arguments.Has("--overwrite"));
  } catch (const imaging::Exception& e) {
    failure = e.what();
  }
  if (failure) {
    ReportFailure(context, *output, *failure);
    return kSomeFailed;
  }
  context.out << *output << '\n';
  return kAllDone;
}

}  // namespace cli
