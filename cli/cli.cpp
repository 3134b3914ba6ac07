// The program's entry: which subcommand, the overall help and the version.
#include <array>

#include "cli/arguments.h"
#include "cli/commands.h"

namespace cli {
namespace {

constexpr const char* kHelp =
    "Usage: icotarvix-cli COMMAND [OPTIONS] ARGUMENTS\n"
    "\n"
    "Icons of programs, libraries and .ico files, from scripts and file managers.\n"
    "\n"
    "Commands:\n"
    "  list [--json] FILE...              every icon: index, resource name, its images\n"
    "  extract FILE [--index N] [--format ico16|ico|png] [--size N] [-o DIR]\n"
    "                                     save icons as .ico or .png files\n"
    "  ico2bmp FILE... -o DIR             .ico files to 32 x 32, 8-bit .bmp pictures\n"
    "  bmp2ico FILE... -o DIR             .bmp pictures to 16-colour .ico files\n"
    "  thumbnail -s SIZE INPUT OUTPUT.png a thumbnail of a file's first icon\n"
    "  create INPUT... -o OUT.ico         a multi-size icon from PNG, .bmp and .ico pictures\n"
    "\n"
    "Every command takes --help and --version. Existing files are only replaced with\n"
    "--overwrite. A FILE of - is standard input, an output of - standard output.\n"
    "Exit status: 0 all done, 1 some inputs failed, 2 wrong usage.\n";

// Ties the word typed to its function, which gets only the words after that name.
struct Command {
  const char* name;
  int (*run)(Context&, std::span<const std::string>);
};

// The size must match the entries: with one too few, the last name would be null, and Run compares
// each name with a std::string.
constexpr std::array<Command, 6> kCommands = {{
    {"list", RunList},
    {"extract", RunExtract},
    {"ico2bmp", RunIcoToBmp},
    {"bmp2ico", RunBmpToIco},
    {"thumbnail", RunThumbnail},
    {"create", RunCreate},
}};

}  // namespace

// An empty command stands for the program itself and drops out of both lines: "list" leads to "Try
// 'icotarvix-cli list --help'.", an empty one to "Try 'icotarvix-cli --help'."
int UsageError(Context& context, std::string_view command, std::string_view message) {
  context.err << "icotarvix-cli";
  if (!command.empty()) context.err << ' ' << command;
  context.err << ": " << message << "\nTry 'icotarvix-cli " << (command.empty() ? "" : std::string(command) + " ")
              << "--help'.\n";
  return kWrongUsage;
}

int Run(Context& context, std::span<const std::string> words) {
  // Without a command the help is an error message, so it goes to the error stream and leaves the
  // output empty for a script reading it.
  if (words.empty()) {
    context.err << kHelp;
    return kWrongUsage;
  }
  // Only the first word is looked at; a --help further on is passed to the command with its other
  // words.
  if (words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
    context.out << kHelp;
    return kAllDone;
  }
  // Before the command's own options, so that every command answers it alike.
  if (AsksForVersion(words)) {
    context.out << "icotarvix-cli " ICOTARVIX_VERSION "\n";
    return kAllDone;
  }
  // Names must match exactly, with no abbreviations. The command's status is returned unchanged,
  // and an unknown name falls through to the usage error.
  for (const Command& command : kCommands)
    if (words[0] == command.name) return command.run(context, words.subspan(1));
  return UsageError(context, "", "unknown command '" + words[0] + "'");
}

}  // namespace cli
