/*
 * Sorts a command's words into option values and operands, and turns number texts into checked
 * numbers. ParseArguments walks the words once, matching them against the caller's option table,
 * and stops at the first mistake with a message instead of arguments. Values stay plain text here;
 * a range is checked only when ParseNumber is called.
 */
#include "cli/arguments.h"

#include <charconv>

namespace cli {

const std::string* Arguments::Value(const std::string& name) const {
  // Null means the option was not given, which a flag's stored "" does not. The pointer leads into
  // the map, so it must not outlive these Arguments.
  const auto found = values.find(name);
  return found == values.end() ? nullptr : &found->second;
}

ParseResult ParseArguments(std::span<const std::string> words, std::span<const OptionSpec> options) {
  Arguments parsed;
  bool options_ended = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (options_ended || word == "-" || word.empty() || word[0] != '-') {
      parsed.operands.push_back(word);
      continue;
    }
    if (word == "--") {
      options_ended = true;
      continue;
    }
    std::string name = word;
    std::optional<std::string> inline_value;
    // Only the first '=' splits: "--name=a=b" gives "a=b", and "--name=" gives an empty value
    // without taking the next word.
    if (const std::size_t equals = word.find('='); word.starts_with("--") && equals != std::string::npos) {
      name = word.substr(0, equals);
      inline_value = word.substr(equals + 1);
    }
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& o : options)
      if (o.name == name || (!o.short_name.empty() && o.short_name == name)) spec = &o;
    // "-s48": a short option's value written onto it.
    if (!spec && !word.starts_with("--") && word.size() > 2) {
      for (const OptionSpec& o : options)
        if (o.takes_value && o.short_name == std::string_view(word).substr(0, 2)) spec = &o;
      if (spec) inline_value = word.substr(2);
    }
    if (!spec) return {std::nullopt, "unknown option " + name};
    const std::string long_name(spec->name);
    // Values are kept by long name, so a short and a long spelling of one option also count as
    // twice.
    if (parsed.Has(long_name)) return {std::nullopt, long_name + " given twice"};
    if (!spec->takes_value) {
      if (inline_value) return {std::nullopt, long_name + " takes no value"};
      parsed.values[long_name] = "";
    } else if (inline_value) {
      parsed.values[long_name] = *inline_value;
    } else if (i + 1 < words.size()) {
      // The next word is taken whatever it looks like, so "-o -" stores "-"; the increment keeps
      // it from being read again.
      parsed.values[long_name] = words[++i];
    } else {
      return {std::nullopt, long_name + " needs a value"};
    }
  }
  return {std::move(parsed), {}};
}

bool AsksForVersion(std::span<const std::string> words) {
  for (const std::string& word : words) {
    if (word == "--") return false;
    if (word == "--version") return true;
  }
  return false;
}

std::optional<unsigned> ParseNumber(const std::string& text, unsigned low, unsigned high) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // Comparing stop with end refuses "48x"; a sign, a space or an overflow already fails in
  // from_chars.
  if (text.empty() || error != std::errc{} || stop != end || value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace cli
