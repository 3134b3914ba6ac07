// The words the program is started with: --version and --help answer on the terminal without a
// window; every other word is a file (after "--" even one that starts with a dash), and an
// unknown option is wrong usage, never a file of that name.
#pragma once

#include <string>
#include <vector>

namespace app {

struct StartWords {
  enum class Action { kRun, kVersion, kHelp, kWrong };
  Action action = Action::kRun;
  std::vector<std::string> files;
  std::string wrong;  // the word that is no option of ours
};

// `words` without the program's name. Qt takes its own options (-platform, -style ...) out of
// the words before these are read; --version and --help are looked for before Qt starts as well.
StartWords ReadStartWords(const std::vector<std::string>& words);

// What --help prints.
extern const char* const kStartHelp;

}  // namespace app
