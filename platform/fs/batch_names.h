// Which outputs of a batch may take their names as soon as they are written.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace fs {

// For each of `targets`: whether no other target and no input of the batch has its file name in
// any letter case, so that no file of the batch reads it or replaces it before its turn (a file
// system that folds letter case makes x.BMP and X.bmp one file; a folder is not looked at).
std::vector<bool> NamesOfTheirOwn(std::span<const std::string> inputs, std::span<const std::string> targets);

}  // namespace fs
