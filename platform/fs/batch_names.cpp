/*
 * Counts the folded file names of a batch's targets and inputs together, then marks each target
 * whose name was counted once.
 */
#include "platform/fs/batch_names.h"

#include <string_view>
#include <unordered_map>

#include "platform/fs/path.h"

namespace fs {
namespace {

std::string Folded(std::string_view path) {
  std::string name(FileNamePart(path));
  // Folds ASCII letters only; other bytes must match exactly.
  for (char& c : name) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  return name;
}

}  // namespace

std::vector<bool> NamesOfTheirOwn(std::span<const std::string> inputs, std::span<const std::string> targets) {
  std::unordered_map<std::string, int> uses;
  for (const std::string& target : targets) ++uses[Folded(target)];
  for (const std::string& input : inputs) {
    // Inputs raise only names some target has: target x.bmp with input X.BMP counts 2, so it is
    // not its own.
    if (const auto use = uses.find(Folded(input)); use != uses.end()) ++use->second;
  }
  std::vector<bool> own;
  own.reserve(targets.size());
  for (const std::string& target : targets) own.push_back(uses[Folded(target)] == 1);
  return own;
}

}  // namespace fs
