// extract: icons of a file saved as the window saves them, as stored, or as PNG pictures.
#include <array>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/input.h"
#include "imaging/stored_picture.h"
#include "imaging/exception.h"
#include "imaging/icon.h"
#include "imaging/png_writer.h"
#include "platform/extract/extract.h"
#include "platform/fs/path.h"

namespace cli {
namespace {

// Takes icons out of one file and saves each as a file of its own, or sends a single one to
// standard output. RunExtract checks the words, opens the input, counts its icons and then handles
// the wanted ones in turn. For each, Sixteen or Stored returns the finished bytes or a reason for
// having none, and RunExtract does the writing. A failed icon is reported and the loop goes on, so
// the exit status tells whether any failed. The calls to Stored share one budget of image bytes,
// which shrinks as icons are accepted.
constexpr const char* kHelp =
    "Usage: icotarvix-cli extract FILE [--index N] [--format ico16|ico|png] [--size N] [-o DIR]\n"
    "                             [--overwrite]\n"
    "\n"
    "Saves icons of a program, library or .ico file into DIR (default: the current folder) as\n"
    "NAME-INDEX.ico or NAME-INDEX.png, and prints the path of each file written. FILE - is\n"
    "standard input (NAME: stdin); -o - writes the one icon asked for to standard output.\n"
    "\n"
    "  --index N      only icon N (see list); default: every icon\n"
    "  --format ico   the icon's group as stored: every size and depth, byte for byte (default)\n"
    "  --format ico16 the one-image 16-colour icon that the window saves (766 bytes at 32 x 32)\n"
    "  --format png   one image of the group with its alpha: the one nearest --size,\n"
    "                 default the largest\n"
    "  --size N       with --format png: the size in pixels to come nearest to (1 to 1024)\n"
    "  -o, --output DIR  where the files go (-: standard output, for one icon)\n"
    "  --overwrite    replace files that already exist\n";

enum class Format { kIco16, kIco, kPng };

// `input` is borrowed from the unique_ptr in RunExtract and is set only after the file has opened.
// A `size` of 0 means that no --size was given.
struct Job {
  const Input* input = nullptr;
  Format format = Format::kIco;
  unsigned size = 0;
};

// The bytes of icon `i` in the asked form, or the reason there are none.
struct Encoded {
  std::vector<std::uint8_t> bytes;
  // Empty means success; callers test this and not `bytes`.
  std::string failure;
};

// Imaging exceptions are not caught here but in RunExtract's loop, which then goes on to the next
// icon.
Encoded Sixteen(const Job& job, unsigned i) {
  const gdi::HICON handle = job.input->Extract(i);
  if (handle == gdi::HICON{}) return {{}, "icon " + std::to_string(i) + " cannot be made"};
  imaging::TIcon icon;
  icon.AdoptHandle(handle);
  return {icon.Encoded(), {}};
}

// Groups may share images, so their images together may exceed the file a little; many times the
// file is a file built to make us read one image again and again.
constexpr std::uint64_t kReadBudgetFactor = 4;

Encoded Stored(const Job& job, unsigned i, std::uint64_t& budget) {
  const std::optional<extract::StoredIcon> icon = job.input->ReadStored(i);
  const std::string which = "icon " + std::to_string(i);
  if (!icon) return {{}, which + " cannot be read"};
  std::uint64_t size = 0;
  for (const extract::StoredImage& image : icon->images) size += image.size;
  // Tested before the subtraction, which would otherwise wrap the unsigned budget round to a huge
  // value. With a 10,000-byte file the budget is 40,000: an icon of 30,000 leaves 10,000, the next
  // of 12,000 is refused and costs nothing, and a later one of 9,000 still passes.
  if (size > budget) return {{}, which + ": the icons' images add up to many times the file; not read"};
  budget -= size;
  if (icon->images.empty()) return {{}, which + " is a picture with no stored images (--format ico16 makes an icon of it)"};
  if (job.format == Format::kIco) return {icon->ico, {}};
  // The candidates are tried in order and the first that yields a PNG wins, so one image that
  // cannot be decoded does not fail the icon while another can stand in.
  for (const std::size_t k : imaging::CandidateImages(icon->images, job.size, imaging::Nearness::kAnySide))
    if (auto png = imaging::PngFileOf(icon->images[k], icon->images[k].bytes, 0)) return {std::move(*png), {}};
  return {{}, "no image of " + which + " can be decoded"};
}

}  // namespace

int RunExtract(Context& context, std::span<const std::string> words) {
  constexpr std::array<OptionSpec, 6> options = {{{"--help", "-h", false},
                                                  {"--index", "", true},
                                                  {"--format", "", true},
                                                  {"--size", "", true},
                                                  {"--output", "-o", true},
                                                  {"--overwrite", "", false}}};
  const ParseResult parsed = ParseArguments(words, options);
  if (!parsed.arguments) return UsageError(context, "extract", parsed.error);
  const Arguments& arguments = *parsed.arguments;
  if (arguments.Has("--help")) {
    context.out << kHelp;
    return kAllDone;
  }
  if (arguments.operands.size() != 1) return UsageError(context, "extract", "give exactly one FILE");
  Job job;
  const std::string& path = arguments.operands[0];
  if (const std::string* format = arguments.Value("--format")) {
    if (*format == "ico16") {
      job.format = Format::kIco16;
    } else if (*format == "ico") {
      job.format = Format::kIco;
    } else if (*format == "png") {
      job.format = Format::kPng;
    } else {
      return UsageError(context, "extract", "--format is ico16, ico or png, not '" + *format + "'");
    }
  }
  if (const std::string* size = arguments.Value("--size")) {
    // The format has been settled above, so this holds whichever order the two options were typed
    // in.
    if (job.format != Format::kPng) return UsageError(context, "extract", "--size goes with --format png");
    const auto value = ParseNumber(*size, 1, 1024);
    if (!value) return UsageError(context, "extract", "--size is a number from 1 to 1024");
    job.size = *value;
  }
  std::optional<unsigned> only;
  if (const std::string* index = arguments.Value("--index")) {
    only = ParseNumber(*index, 0, 65535);
    // An empty `only` also stands for every icon, so a bad number must return here or it would
    // extract them all.
    if (!only) return UsageError(context, "extract", "--index is a number from 0");
  }
  const std::string folder = arguments.Value("--output") ? *arguments.Value("--output") : ".";
  const bool overwrite = arguments.Has("--overwrite");

  std::string unreadable;
  const std::unique_ptr<Input> input = Input::Open(path, unreadable);
  if (!input) {
    ReportFailure(context, path, unreadable);
    return kSomeFailed;
  }
  job.input = input.get();
  std::uint64_t budget = kReadBudgetFactor * input->Size();
  const unsigned count = input->Count();
  if (count == 0) {
    ReportFailure(context, path, RefusalReason(formats::LastRefusal(), "holds no icons"));
    return kSomeFailed;
  }
  // The count is known not to be 0 by now, so count - 1 cannot wrap. This also keeps the loop's
  // range below within the file's icons.
  if (only && *only >= count) {
    ReportFailure(context, path,
                  "has no icon " + std::to_string(*only) + " (icons 0 to " + std::to_string(count - 1) + ")");
    return kSomeFailed;
  }
  const bool to_results = IsStandardStream(folder);
  // This can be judged only after the count is known: a file with a single icon needs no --index.
  if (to_results && !only && count > 1)
    return UsageError(context, "extract", "-o - takes one icon: give --index (the file holds " + std::to_string(count) + ")");
  const std::string name = IsStandardStream(path) ? std::string("stdin") : std::string(fs::FileNamePart(path));
  std::string stem = fs::ChangeFileExt(name, "");
  // When taking off the extension leaves nothing, as for a file named just .ico, the whole name
  // serves, giving .ico-0.ico and not -0.ico.
  if (stem.empty()) stem = name;

  int status = kAllDone;
  // A half-open range: --index 3 gives 3 to 4, one pass. The file name uses the icon's own index,
  // so that icon is NAME-3 here as in a full run.
  const unsigned first = only ? *only : 0, last = only ? *only + 1 : count;
  Progress progress(context, last - first);
  for (unsigned i = first; i < last; ++i) {
    const std::string target =
        JoinPath(folder, stem + "-" + std::to_string(i) + (job.format == Format::kPng ? ".png" : ".ico"));
    progress.Step(target);
    std::optional<std::string> failure;
    try {
      Encoded encoded = job.format == Format::kIco16 ? Sixteen(job, i) : Stored(job, i, budget);
      if (!encoded.failure.empty()) {
        progress.Clear();
        // Reported against the input's path, since the icon itself is at fault; failures caught or
        // returned further down are reported against the target.
        ReportFailure(context, path, encoded.failure);
        status = kSomeFailed;
        continue;
      }
      if (to_results) {
        if (auto failed = WriteResults(context, encoded.bytes)) {
          ReportFailure(context, "standard output", *failed);
          return kSomeFailed;
        }
        // Leaving here is right because the checks above let standard output through only when the
        // range holds one icon.
        return status;
      }
      failure = WriteOutput(target, encoded.bytes, overwrite);
    } catch (const imaging::Exception& e) {
      failure = "icon " + std::to_string(i) + ": " + e.what();
    }
    if (failure) {
      progress.Clear();
      ReportFailure(context, target, *failure);
      status = kSomeFailed;
      continue;
    }
    progress.Clear();
    context.out << target << '\n';
  }
  return status;
}

}  // namespace cli
