// The words after a subcommand: options (with or without a value, "--name value",
// "--name=value", "-n value" or "-nvalue"), "--" ending them, and the operands ("-" among them:
// standard input or output).
#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct OptionSpec {
  std::string_view name;  // "--index"
  std::string_view short_name;  // "-o", or empty
  bool takes_value = false;
};

struct Arguments {
  std::map<std::string, std::string> values;  // by long name; flags hold ""
  std::vector<std::string> operands;
  bool Has(const std::string& name) const { return values.count(name) != 0; }
  const std::string* Value(const std::string& name) const;
};

// Fails with a message for an unknown option, a missing value or an option given twice.
struct ParseResult {
  std::optional<Arguments> arguments;
  std::string error;
};
ParseResult ParseArguments(std::span<const std::string> words, std::span<const OptionSpec> options);

// Whether --version stands among the options (before any "--"): every command answers it the same.
bool AsksForVersion(std::span<const std::string> words);

// A whole decimal number in [low, high]; nothing for anything else.
std::optional<unsigned> ParseNumber(const std::string& text, unsigned low, unsigned high);

}  // namespace cli
