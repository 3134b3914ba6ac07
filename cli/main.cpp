/*
 * Runs the command over its own buffered standard output and turns the outcome into an exit
 * status. The buffer is declared first because the stream and the context both refer to it. A
 * failed write overrides whatever status the command returned.
 */
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/standard_output.h"

int main(int argc, char** argv) {
  cli::DescriptorBuffer results(STDOUT_FILENO);
  std::ostream out(&results);
  cli::Context context{out, std::cerr, ::isatty(STDERR_FILENO) == 1, &results.Error()};
  const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  int status = cli::kSomeFailed;
  try {
    status = cli::Run(context, words);
  } catch (const std::bad_alloc&) {
    std::cerr << "icotarvix-cli: Out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "icotarvix-cli: " << e.what() << '\n';
  }
  // Short results may still sit in the buffer, so a full disk may show only now; the error is read
  // afterwards.
  out.flush();
  if (results.Error() != 0) {
    if (!context.output_failure_told)
      std::cerr << "icotarvix-cli: standard output: " << std::strerror(results.Error()) << '\n';
    return cli::kSomeFailed;
  }
  return status;
}
