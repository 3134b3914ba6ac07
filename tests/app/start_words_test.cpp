// The words the program starts with: its own options answer without a window, and no option is
// ever taken for a file.
#include "app/start_words.h"

#include <gtest/gtest.h>

namespace {

using Action = app::StartWords::Action;

TEST(StartWordsTest, OptionsAreAnsweredAndNeverTakenForFiles) {
  const struct {
    std::vector<std::string> words;
    Action action;
    std::vector<std::string> files;
    std::string wrong;
  } cases[] = {
      {{}, Action::kRun, {}, ""},
      {{"a.ico", "b.bmp"}, Action::kRun, {"a.ico", "b.bmp"}, ""},
      {{"--version"}, Action::kVersion, {}, ""},
      {{"a.ico", "--help"}, Action::kHelp, {"a.ico"}, ""},
      {{"-h"}, Action::kHelp, {}, ""},
      {{"--verbose", "a.ico"}, Action::kWrong, {"a.ico"}, "--verbose"},
      {{"-x", "--version"}, Action::kVersion, {}, "-x"},
      {{"--", "--version", "-x.ico"}, Action::kRun, {"--version", "-x.ico"}, ""},
      {{"-"}, Action::kRun, {"-"}, ""},
  };
  for (const auto& c : cases) {
    const app::StartWords read = app::ReadStartWords(c.words);
    SCOPED_TRACE(c.words.empty() ? std::string("(none)") : c.words[0]);
    EXPECT_EQ(read.action, c.action);
    EXPECT_EQ(read.files, c.files);
    EXPECT_EQ(read.wrong, c.wrong);
  }
}

}  // namespace
