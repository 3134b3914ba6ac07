// ico2bmp and bmp2ico: the batch conversions of the windows' pages 3 and 4, file for file.
#include <sys/stat.h>

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <set>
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
#include "platform/fs/cores.h"
#include "platform/fs/new_file_writer.h"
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
// Told the files, how many jobs may run at once (0: one a processor) and which files an earlier
// output of the run may replace (to be read only in their turn), before the first is converted;
// gives the jobs it leaves to the writing.
using Begin = std::function<std::size_t(std::span<const std::string> paths, std::size_t jobs,
                                        const std::set<std::string>& in_turn)>;

// A file converted and not yet settled (its output named, its result told).
struct Turn {
  const std::string* path;
  std::string target;
  std::optional<std::string> failure;  // of the conversion
  bool writing = false;
  bool ahead = false;  // converted while files before it were unsettled
};

// One file's conversion: its failure, or its output begun writing.
void ConvertInto(const Convert& convert, fs::NewFileWriter& writer, Turn& turn, bool named_ahead) {
  try {
    imaging::TMemoryStream bytes;
    turn.failure = convert(*turn.path, bytes);
    if (!turn.failure) {
      writer.Start(turn.target, {bytes.Data().begin(), bytes.Data().end()}, named_ahead);
      turn.writing = true;
    }
  } catch (const imaging::Exception& e) {
    turn.failure = RefusalReason(e.Refusal(), e.what());
  }
}

int RunBatch(Context& context, std::span<const std::string> words, std::string_view command, const char* help,
             std::string_view extension, const Convert& convert, const Begin& begin = {}) {
  constexpr std::array<OptionSpec, 4> options = {{{"--help", "-h", false},
                                                  {"--output", "-o", true},
                                                  {"--overwrite", "", false},
                                                  {"--jobs", "-j", true}}};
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
  std::size_t jobs = 0;  // one a processor
  if (const std::string* value = arguments.Value("--jobs")) {
    const auto number = ParseNumber(*value, 1, 1024);
    if (!number) return UsageError(context, command, "-j is a number of jobs from 1 to 1024");
    jobs = *number;
  }

  // An input named as an earlier output is read once that output is in place (links to one
  // are not looked for).
  const std::span<const std::string> paths = arguments.operands;
  std::vector<std::string> targets;
  std::set<std::string> in_turn;
  // How many outputs, and inputs, have each name, in any letter case: an output whose name no
  // other file of the run has is named as soon as it is written; the others in their turn. Either
  // way an earlier output of the run at that name is looked for in the file's turn.
  const auto folded = [](std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    return lower;
  };
  std::map<std::string, int> names;
  {
    std::set<std::string, std::less<>> output_names;
    for (const std::string& path : paths) {
      if (output_names.contains(fs::FileNamePart(path))) in_turn.insert(path);
      targets.push_back(JoinPath(*folder, fs::ChangeFileExt(fs::FileNamePart(path), extension)));
      output_names.emplace(fs::FileNamePart(targets.back()));
      ++names[folded(fs::FileNamePart(targets.back()))];
    }
    for (const std::string& path : paths) {
      if (const auto name = names.find(folded(fs::FileNamePart(path))); name != names.end()) ++name->second;
    }
  }

  int status = kAllDone;
  if (begin) jobs = begin(paths, jobs, in_turn);
  Progress progress(context, arguments.operands.size());
  // Outputs are written on other threads while the next files are converted; each is named, and
  // told, in the files' order, so the run gives what converting them one by one gives.
  fs::NewFileWriter writer(arguments.operands.size(), jobs);
  // Deep enough that each thread is woken for a few files at once.
  const std::size_t depth = 8 * writer.Threads();
  std::deque<Turn> turns;
  OutputsMade made;
  const auto settle = [&] {
    Turn turn = std::move(turns.front());
    turns.pop_front();
    if (const std::string* earlier = made.Maker(turn.target)) {
      // Converting it would replace, or meet, what the earlier input made in this very run.
      if (turn.writing) writer.Drop();
      progress.Clear();
      ReportFailure(context, *turn.path, "makes " + turn.target + " as " + *earlier + " does: not converted");
      status = kSomeFailed;
      return;
    }
    std::optional<std::string> failure = std::move(turn.failure);
    std::string failed = *turn.path;
    if (turn.writing) {
      std::vector<std::uint8_t> bytes;
      const int err = writer.Finish(&bytes);
      failed = turn.target;
      failure = FinishOutput(turn.target, bytes, overwrite, err);
    } else if (failure && turn.ahead) {
      // Met ahead of its turn: tried again now that the outputs before it are in place.
      try {
        imaging::TMemoryStream bytes;
        failure = convert(*turn.path, bytes);
        if (!failure) {
          failed = turn.target;
          failure = WriteOutput(turn.target, bytes.Data(), overwrite);
        }
      } catch (const imaging::Exception& e) {
        failure = RefusalReason(e.Refusal(), e.what());
      }
    }
    // Why an input could not be read is asked only once it failed: most open at the first try.
    if (failure && failed == *turn.path) {
      if (auto reason = UnreadableReason(*turn.path)) failure = std::move(reason);
    }
    progress.Clear();
    if (failure) {
      ReportFailure(context, failed, *failure);
      status = kSomeFailed;
      return;
    }
    made.Add(turn.target, *turn.path);
    context.out << turn.target << '\n';
  };
  for (std::size_t i = 0; i < paths.size(); ++i) {
    progress.Step(paths[i]);
    if (in_turn.contains(paths[i])) {
      while (!turns.empty()) settle();
    }
    // A name taken already is not given by the link, and is settled in turn.
    const bool alone = names.find(folded(fs::FileNamePart(targets[i])))->second == 1;
    Turn& turn =
        turns.emplace_back(Turn{&paths[i], std::move(targets[i]), std::nullopt, false, !turns.empty()});
    ConvertInto(convert, writer, turn, alone);
    while (turns.size() > depth) settle();
  }
  while (!turns.empty()) settle();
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
  // Reading and scaling a picture takes about as long as writing its icon: half the threads do each.
  const auto begin = [&](std::span<const std::string> paths, std::size_t jobs,
                         const std::set<std::string>& in_turn) {
    if (jobs == 0) jobs = fs::AvailableCores();
    const std::size_t readers =
        std::min(extract::SourcesAhead::kMostThreads, (fs::HelperThreads(jobs, paths.size(), 2) + 1) / 2);
    ahead.emplace(std::vector(paths.begin(), paths.end()), readers, in_turn);
    return jobs - readers;
  };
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
