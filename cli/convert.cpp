// ico2bmp and bmp2ico: the batch conversions of the windows' pages 3 and 4, file for file.
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "imaging/bmp_to_ico_batch.h"
#include "imaging/exception.h"
#include "imaging/ico_to_bmp_batch.h"
#include "imaging/image.h"
#include "imaging/stream.h"
#include "platform/fs/path.h"
#include "resources/embedded.h"

namespace cli {
namespace {

constexpr const char* kIcoToBmpHelp =
    "Usage: icotarvix-cli ico2bmp FILE... -o DIR [--overwrite] [-j N]\n"
    "\n"
    "Draws each .ico file on a white 32 x 32, 8-bit picture and writes it into DIR as NAME.BMP\n"
    "(2,102 bytes each, the same bytes as the window's ICO to BMP page), printing each path.\n"
    "\n"
    "  -o, --output DIR  where the pictures go\n"
    "  --overwrite       replace files that already exist\n"
    "  -j, --jobs N      work on up to N files at once (default: one a processor)\n";

constexpr const char* kBmpToIcoHelp =
    "Usage: icotarvix-cli bmp2ico FILE... -o DIR [--overwrite] [-j N]\n"
    "\n"
    "Makes an icon of each .bmp picture and writes it into DIR as NAME.ico: one 16-colour image\n"
    "(766 bytes at 32 x 32, the same bytes as the window's BMP to ICO page), printing each path.\n"
    "\n"
    "  -o, --output DIR  where the icons go\n"
    "  --overwrite       replace files that already exist\n"
    "  -j, --jobs N      work on up to N files at once (default: one a processor)\n";

// The outputs a run has written, each with the input that made it: two inputs of one name in
// different folders (a/x.ico, b/x.ico), or of names that differ only in the extension's case
// (x.ico, x.ICO), make one output name. Names are compared as they are, as Linux file systems
// do; where one folds letter case (or a link makes two names one file), the file's identity
// tells.
class OutputsMade {
 public:
  // The input that made the file `target` names, or null; asked only of a name found taken.
  const std::string* Maker(const std::string& target) {
    if (const auto named = by_name_.find(target); named != by_name_.end()) return &named->second;
    if (by_name_.empty()) return nullptr;
    // The outputs' identities are looked at only once they are needed: most runs never find a
    // name taken.
    if (!by_file_known_) {
      for (const auto& [made, input] : by_name_) AddFile(made, input);
      by_file_known_ = true;
    }
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) return nullptr;
    const auto file = by_file_.find({info.st_dev, info.st_ino});
    return file == by_file_.end() ? nullptr : &file->second;
  }
  void Add(const std::string& target, const std::string& input) {
    by_name_.emplace(target, input);
    if (by_file_known_) AddFile(target, input);
  }

 private:
  void AddFile(const std::string& target, const std::string& input) {
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0) by_file_.emplace(std::pair{info.st_dev, info.st_ino}, input);
  }

  std::unordered_map<std::string, std::string> by_name_;
  std::map<std::pair<dev_t, ino_t>, std::string> by_file_;
  bool by_file_known_ = false;
};

// The bytes of the batch's shown picture, for a run that writes it again itself.
using Encode = std::function<std::vector<std::uint8_t>()>;

struct Options {
  std::vector<std::string> paths;
  std::string folder;
  bool overwrite = false;
  std::size_t jobs = 0;  // one a processor
};

// Parses the words of a batch command; a status to return when the run does not go on.
std::optional<int> ParseBatch(Context& context, std::span<const std::string> words, std::string_view command,
                              const char* help, Options& options) {
  constexpr std::array<OptionSpec, 4> specs = {{{"--help", "-h", false},
                                                {"--output", "-o", true},
                                                {"--overwrite", "", false},
                                                {"--jobs", "-j", true}}};
  const ParseResult parsed = ParseArguments(words, specs);
  if (!parsed.arguments) return UsageError(context, command, parsed.error);
  const Arguments& arguments = *parsed.arguments;
  if (arguments.Has("--help")) {
    context.out << help;
    return kAllDone;
  }
  if (arguments.operands.empty()) return UsageError(context, command, "no FILE given");
  const std::string* folder = arguments.Value("--output");
  if (!folder || folder->empty()) return UsageError(context, command, "-o DIR is needed");
  options.paths = arguments.operands;
  options.folder = *folder;
  options.overwrite = arguments.Has("--overwrite");
  if (const std::string* value = arguments.Value("--jobs")) {
    const auto number = ParseNumber(*value, 1, 1024);
    if (!number) return UsageError(context, command, "-j is a number of jobs from 1 to 1024");
    options.jobs = *number;
  }
  return std::nullopt;
}

// Settles each file of `batch` in its turn, as the window does, save that a taken name is
// replaced only with --overwrite and never when an earlier input of the run made it; every
// failure is reported and the run goes on.
template <class Batch>
int Settle(Context& context, const Options& options, Batch& batch, const Encode& shown) {
  const std::vector<std::string>& paths = options.paths;
  int status = kAllDone;
  Progress progress(context, paths.size());
  OutputsMade made;
  while (!batch.Done()) {
    const imaging::BatchOutcome outcome = batch.Next();
    const std::string& path = paths[outcome.index];
    progress.Step(path);
    std::optional<std::string> failure;
    std::string failed = outcome.target;
    switch (outcome.kind) {
      case imaging::BatchOutcome::Kind::kWritten:
        break;
      case imaging::BatchOutcome::Kind::kNameTaken:
        batch.Unasked();  // a rule settles it, no question
        if (const std::string* earlier = made.Maker(outcome.target)) {
          // Converting it would replace what the earlier input made in this very run.
          failed = path;
          failure = "makes " + outcome.target + " as " + *earlier + " does: not converted";
          break;
        }
        failure = FinishOutput(outcome.target, options.overwrite ? shown() : std::vector<std::uint8_t>{},
                               options.overwrite, EEXIST);
        break;
      case imaging::BatchOutcome::Kind::kSkipped:
        failed = path;
        failure = RefusalReason(outcome.refusal, "yields no icon");
        break;
      case imaging::BatchOutcome::Kind::kFailed:
        if (outcome.write_error != 0) {
          failure = FinishOutput(outcome.target, options.overwrite ? shown() : std::vector<std::uint8_t>{},
                                 options.overwrite, outcome.write_error);
          break;
        }
        failed = path;
        try {
          std::rethrow_exception(outcome.failure);
        } catch (const imaging::Exception& e) {
          failure = RefusalReason(e.Refusal(), e.what());
        }
        break;
    }
    // Why an input could not be read is asked only once it failed: most open at the first try.
    if (failure && failed == path && outcome.kind != imaging::BatchOutcome::Kind::kNameTaken) {
      if (auto reason = UnreadableReason(path)) failure = std::move(reason);
    }
    progress.Clear();
    if (failure) {
      ReportFailure(context, failed, *failure);
      status = kSomeFailed;
      continue;
    }
    made.Add(outcome.target, path);
    context.out << outcome.target << '\n';
  }
  return status;
}

std::string TargetIn(const std::string& folder, const std::string& path, std::string_view extension) {
  return JoinPath(folder, fs::ChangeFileExt(fs::FileNamePart(path), extension));
}

}  // namespace

int RunIcoToBmp(Context& context, std::span<const std::string> words) {
  Options options;
  if (const auto status = ParseBatch(context, words, "ico2bmp", kIcoToBmpHelp, options)) return *status;
  // The template the window reads from its form data, read the same way.
  const auto form_data = resources::Find("template.dfmdata");
  if (!form_data) throw imaging::EReadError("The conversion template is missing");
  imaging::TImage shown;
  imaging::TMemoryStream stream(std::vector<std::uint8_t>(form_data->begin(), form_data->end()));
  shown.Picture().ReadFormData(stream);
  imaging::IcoToBmpBatch batch(
      shown, options.paths,
      [&](const std::string& path, std::size_t) { return TargetIn(options.folder, path, ".BMP"); }, options.jobs);
  return Settle(context, options, batch, [&] { return shown.Picture().Graphic()->Encoded(); });
}

int RunBmpToIco(Context& context, std::span<const std::string> words) {
  Options options;
  if (const auto status = ParseBatch(context, words, "bmp2ico", kBmpToIcoHelp, options)) return *status;
  imaging::TImage shown;
  imaging::BmpToIcoBatch batch(
      shown, options.paths,
      [&](const std::string& path, std::size_t) { return TargetIn(options.folder, path, ".ico"); }, options.jobs);
  return Settle(context, options, batch, [&] { return shown.Picture().Graphic()->Encoded(); });
}

}  // namespace cli
