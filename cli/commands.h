// The subcommands of icotarvix-cli. Each takes the words after its name and returns the exit
// status: 0 all done, 1 some inputs failed (each reported), 2 wrong usage.
#pragma once

#include <span>
#include <string>

#include "cli/output.h"

namespace cli {

// The whole program: the first word names the subcommand.
int Run(Context& context, std::span<const std::string> words);

int RunList(Context& context, std::span<const std::string> words);
int RunExtract(Context& context, std::span<const std::string> words);
int RunIcoToBmp(Context& context, std::span<const std::string> words);
int RunBmpToIco(Context& context, std::span<const std::string> words);
int RunThumbnail(Context& context, std::span<const std::string> words);
int RunCreate(Context& context, std::span<const std::string> words);

// "icotarvix-cli <command>: <message>" and the hint to --help, on the error stream; returns 2.
int UsageError(Context& context, std::string_view command, std::string_view message);

}  // namespace cli
