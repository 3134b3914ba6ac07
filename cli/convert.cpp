// ico2bmp and bmp2ico: the batch conversions of the windows' pages 3 and 4, file for file.
#include <sys/stat.h>

#include <array>
#include <functional>
#include <map>
#include <unordered_map>
#include <utility>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "imaging/bitmap_canvas.h"
#include "imaging/conversion.h"
#include "imaging/exception.h"
#include "imaging/icon.h"
#include "imaging/picture.h"
#include "platform/extract/sources_ahead.h"
#include "platform/fs/path.h"
#include "resources/embedded.h"

namespace cli {
namespace {

constexpr const char* kIcoToBmpHelp =
    "Usage: icotarvix-cli ico2bmp FILE... -o DIR [--overwrite]\n"
    "\n"
    "Draws each .ico file on a white 32 x 32, 8-bit picture and writes it into DIR as NAME.BMP\n"
    "(2,102 bytes each, the same bytes as the window's ICO to BMP page), printing each path.\n"
    "\n"
    "  -o, --output DIR  where the pictures go\n"
    "  --overwrite       replace files that already exist\n";

constexpr const char* kBmpToIcoHelp =
    "Usage: icotarvix-cli bmp2ico FILE... -o DIR [--overwrite]\n"
    "\n"
    "Makes an icon of each .bmp picture and writes it into DIR as NAME.ico: one 16-colour image\n"
    "(766 bytes at 32 x 32, the same bytes as the window's BMP to ICO page), printing each path.\n"
    "\n"
    "  -o, --output DIR  where the icons go\n"
    "  --overwrite       replace files that already exist\n";

// The outputs a run has written, each with the input that made it: two inputs of one name in
// different folders (a/x.ico, b/x.ico), or of names that differ only in the extension's case
// (x.ico, x.ICO), make one output name. Names are compared as they are, as Linux file systems
// do; where one folds letter case (or a link makes two names one file), the file's identity
// tells.
class OutputsMade {
 public:
  // The input that made the file `target` names, or null.
  const std::string* Maker(const std::string& target) const {
    if (const auto named = by_name_.find(target); named != by_name_.end()) return &named->second;
    struct stat info {};
    if (by_file_.empty() || ::stat(target.c_str(), &info) != 0) return nullptr;
    const auto file = by_file_.find({info.st_dev, info.st_ino});
    return file == by_file_.end() ? nullptr : &file->second;
  }
  void Add(const std::string& target, const std::string& input) {
    by_name_.emplace(target, input);
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0) by_file_.emplace(std::pair{info.st_dev, info.st_ino}, input);
  }

 private:
  std::unordered_map<std::string, std::string> by_name_;
  std::map<std::pair<dev_t, ino_t>, std::string> by_file_;
};

// One file's output bytes, or a reason why there are none; may raise the imaging errors.
using Convert = std::function<std::optional<std::string>(const std::string& path, imaging::TMemoryStream& out)>;
// Told the files before the first is converted.
using Begin = std::function<void(std::span<const std::string> paths)>;

int RunBatch(Context& context, std::span<const std::string> words, std::string_view command, const char* help,
             std::string_view extension, const Convert& convert, const Begin& begin = {}) {
  constexpr std::array<OptionSpec, 3> options = {
      {{"--help", "-h", false}, {"--output", "-o", true}, {"--overwrite", "", false}}};
  const ParseResult parsed = ParseArguments(words, options);
  if (!parsed.arguments) return UsageError(context, command, parsed.error);
  const Arguments& arguments = *parsed.arguments;
  if (arguments.Has("--help")) {
    context.out << help;
    return kAllDone;
  }
  if (arguments.operands.empty()) return UsageError(context, command, "no FILE given");
  const std::string* folder = arguments.Value("--output");
  if (!folder || folder->empty()) return UsageError(context, command, "-o DIR is needed");
  const bool overwrite = arguments.Has("--overwrite");

  int status = kAllDone;
  if (begin) begin(arguments.operands);
  Progress progress(context, arguments.operands.size());
  OutputsMade made;
  for (const std::string& path : arguments.operands) {
    progress.Step(path);
    const std::string target = JoinPath(*folder, fs::ChangeFileExt(fs::FileNamePart(path), extension));
    std::optional<std::string> failure;
    std::string failed = path;
    if (const std::string* earlier = made.Maker(target)) {
      // Converting it would replace, or meet, what the earlier input made in this very run.
      progress.Clear();
      ReportFailure(context, path, "makes " + target + " as " + *earlier + " does: not converted");
      status = kSomeFailed;
      continue;
    }
    try {
      imaging::TMemoryStream bytes;
      failure = convert(path, bytes);
      if (!failure) {
        failed = target;
        failure = WriteOutput(target, bytes.Data(), overwrite);
        if (!failure) made.Add(target, path);
      }
    } catch (const imaging::Exception& e) {
      failure = RefusalReason(e.Refusal(), e.what());
    }
    // Why an input could not be read is asked only once it failed: most open at the first try.
    if (failure && failed == path) {
      if (auto reason = UnreadableReason(path)) failure = std::move(reason);
    }
    if (failure) {
      progress.Clear();
      ReportFailure(context, failed, *failure);
      status = kSomeFailed;
      continue;
    }
    progress.Clear();
    context.out << target << '\n';
  }
  return status;
}

}  // namespace

int RunIcoToBmp(Context& context, std::span<const std::string> words) {
  // The template the window reads from its form data, read the same way.
  imaging::TPicture picture;
  bool loaded = false;
  const auto convert = [&](const std::string& path, imaging::TMemoryStream& out) -> std::optional<std::string> {
    if (!loaded) {
      const auto form_data = resources::Find("template.dfmdata");
      if (!form_data) throw imaging::EReadError("The conversion template is missing");
      imaging::TMemoryStream stream(std::vector<std::uint8_t>(form_data->begin(), form_data->end()));
      picture.ReadFormData(stream);
      loaded = true;
    }
    imaging::DrawIcoFileOnTemplate(picture.AsBitmap().DrawingCanvas(), path);
    picture.Graphic()->WriteToStream(out);
    return std::nullopt;
  };
  return RunBatch(context, words, "ico2bmp", kIcoToBmpHelp, ".BMP", convert);
}

int RunBmpToIco(Context& context, std::span<const std::string> words) {
  // The pictures after this one are read and scaled while its icon is written.
  std::optional<extract::SourcesAhead> ahead;
  const auto begin = [&](std::span<const std::string> paths) { ahead.emplace(std::vector(paths.begin(), paths.end())); };
  const auto convert = [&](const std::string& path, imaging::TMemoryStream& out) -> std::optional<std::string> {
    imaging::TIcon icon;
    const std::unique_ptr<extract::Source> source = ahead->Take(path);
    if (!imaging::AdoptFirstIcon(*source, icon)) return RefusalReason(source->Refusal(), "yields no icon");
    icon.WriteToStream(out);
    return std::nullopt;
  };
  return RunBatch(context, words, "bmp2ico", kBmpToIcoHelp, ".ico", convert, begin);
}

}  // namespace cli
