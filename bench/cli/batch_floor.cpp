// The floor of a batch as a whole process, for bench/batch_bench.sh: for each input, a new file
// of SIZE bytes in OUT-FOLDER, named as the batch names its output; with --read, each input is
// read whole first. -j N shares the files among N threads, each taking every Nth.
//   batch_floor [--read] [-j N] EXTENSION SIZE OUT-FOLDER FILE...
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string OutputName(const std::string& folder, const std::string& input, const std::string& extension) {
  const std::size_t slash = input.rfind('/');
  std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
  return folder + "/" + name + extension;
}

bool ReadWhole(const std::string& path, std::vector<char>& buffer) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  for (std::size_t done = 0;;) {
    if (done == buffer.size()) buffer.resize(buffer.empty() ? 1 << 16 : 2 * buffer.size());
    const ssize_t got = ::read(fd, buffer.data() + done, buffer.size() - done);
    if (got <= 0) break;
    done += std::size_t(got);
  }
  return ::close(fd) == 0;
}

bool WriteNew(const std::string& path, const std::vector<char>& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  return ::close(fd) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  bool read = false;
  unsigned jobs = 1;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    if (std::strcmp(argv[i], "--read") == 0) {
      read = true;
    } else if (std::strcmp(argv[i], "-j") == 0 && i + 1 < argc) {
      jobs = unsigned(std::max(1, std::atoi(argv[++i])));
    } else {
      break;
    }
  }
  if (argc - i < 4) {
    std::fprintf(stderr, "usage: batch_floor [--read] [-j N] EXTENSION SIZE OUT-FOLDER FILE...\n");
    return 2;
  }
  const std::string extension = argv[i], folder = argv[i + 2];
  const std::vector<char> output(std::size_t(std::atol(argv[i + 1])), 0x42);
  const std::vector<std::string> inputs(argv + i + 3, argv + argc);
  bool failed = false;
  const auto work = [&](unsigned first) {
    std::vector<char> buffer;
    for (std::size_t k = first; k < inputs.size(); k += jobs) {
      if ((read && !ReadWhole(inputs[k], buffer)) ||
          !WriteNew(OutputName(folder, inputs[k], extension), output))
        failed = true;
    }
  };
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < jobs; ++t) threads.emplace_back(work, t);
  work(0);
  for (std::thread& thread : threads) thread.join();
  return failed ? 1 : 0;
}
