// icotarvix-cli with one system call made in the thumbnailer's decoding process right after it is
// confined: `confine_probe CALL COMMAND...`, CALL one of none, open, socket, exec, map-exec,
// write-stdout. The tests show that each ends that process and the command fails without output.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/confine.h"

namespace {

const char* g_call = "none";

void MakeTheCall() {
  const std::string call = g_call;
  if (call == "open") {
    ::open("/etc/hostname", O_RDONLY | O_CLOEXEC);
  } else if (call == "socket") {
    ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  } else if (call == "exec") {
    char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
    ::execv("/bin/true", argv);
  } else if (call == "map-exec") {
    ::mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  } else if (call == "write-stdout") {
    [[maybe_unused]] const ssize_t put = ::write(STDOUT_FILENO, "x", 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  g_call = argv[1];
  cli::testing::after_confinement = MakeTheCall;
  cli::Context context{std::cout, std::cerr, false};
  const std::vector<std::string> words(argv + 2, argv + argc);
  const int status = cli::Run(context, words);
  std::cout.flush();
  return status;
}
