/*
 * Sorts the start's words in one pass from left to right and holds the help text. The first --help
 * or --version before "--" ends the pass and decides the action.
 */
#include "app/start_words.h"

namespace app {

const char* const kStartHelp =
    "Usage: icotarvix [FILE...]\n"
    "\n"
    "Takes icons out of programs, libraries and icon files, and converts .ico files to .bmp\n"
    "pictures and back (icotarvix(1)). A program, library or icon file opens on the icon page,\n"
    "several .ico files join the ICO to BMP queue, .bmp files the BMP to ICO queue. When the\n"
    "program runs already, the files go to its window.\n"
    "\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "  --         every word after it is a file, even one that starts with a dash\n";

StartWords ReadStartWords(const std::vector<std::string>& words) {
  StartWords read;
  bool options_ended = false;
  for (const std::string& word : words) {
    // A lone "-" and an empty word count as files too.
    if (options_ended || word == "-" || !word.starts_with('-')) {
      read.files.push_back(word);
    } else if (word == "--") {
      options_ended = true;
    } else if (word == "--version") {
      read.action = StartWords::Action::kVersion;
      return read;
    } else if (word == "--help" || word == "-h") {
      read.action = StartWords::Action::kHelp;
      return read;
    } else if (read.action != StartWords::Action::kWrong) {
      // Keeps the first unknown option: "-x -y" leaves "-x" in `wrong`. The loop goes on, since a
      // later --help or --version still replaces this action.
      read.action = StartWords::Action::kWrong;
      read.wrong = word;
    }
  }
  return read;
}

}  // namespace app
