/*
 * Runs the command line on the standard streams, turning standard exceptions that escape a command
 * into a message and status 1.
 */
#include <unistd.h>

#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "cli/commands.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  cli::Context context{std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1};
  const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  int status = cli::kSomeFailed;
  try {
    status = cli::Run(context, words);
  } catch (const std::bad_alloc&) {
    std::cerr << "icotarvix-cli: Out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "icotarvix-cli: " << e.what() << '\n';
  }
  std::cout.flush();
  // Flushed first, so that output lost to a full disk also gives 1.
  return std::cout.good() ? status : cli::kSomeFailed;
}
