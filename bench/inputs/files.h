// Input folders of generated files for the conversion benchmarks, and the floor they are measured
// against: a loop that only reads each input whole and writes a file of the output's size.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/inputs/inputs.h"

namespace bench_inputs {

namespace stdfs = std::filesystem;

// Distinct inputs made; longer runs repeat them under other names.
constexpr int kDistinct = 1000;

class Folders {
 public:
  Folders() {
    std::string pattern = (stdfs::temp_directory_path() / "conversion-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    root_ = pattern;
  }
  ~Folders() { stdfs::remove_all(root_); }
  const stdfs::path& Root() const { return root_; }

  // `n` files of `kind` ("ico", "bmp") named 0.kind ... (n-1).kind.
  const std::vector<std::string>& Of(const std::string& kind, int n) {
    std::vector<std::string>& paths = made_[kind][n];
    if (!paths.empty()) return paths;
    const stdfs::path folder = root_ / (kind + std::to_string(n));
    stdfs::create_directory(folder);
    for (int i = 0; i < n; ++i) {
      const Bytes& bytes = Distinct(kind, i % kDistinct);
      const stdfs::path path = folder / (std::to_string(i) + "." + kind);
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      paths.push_back(path.string());
    }
    return paths;
  }

  // A library of `groups` icon groups.
  const std::string& LibraryOf(int groups) {
    std::string& path = libraries_[groups];
    if (!path.empty()) return path;
    path = (root_ / ("library" + std::to_string(groups) + ".dll")).string();
    const Bytes bytes = Library(groups);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // An empty output folder (emptied again on every call).
  std::string FreshOutput() {
    const stdfs::path out = root_ / "out";
    stdfs::remove_all(out);
    stdfs::create_directory(out);
    return out.string() + "/";
  }

 private:
  const Bytes& Distinct(const std::string& kind, int i) {
    std::vector<Bytes>& all = distinct_[kind];
    while (int(all.size()) <= i)
      all.push_back(kind == "ico" ? Icon(std::uint64_t(all.size())) : Bitmap(std::uint64_t(all.size())));
    return all[std::size_t(i)];
  }

  stdfs::path root_;
  std::map<std::string, std::vector<Bytes>> distinct_;
  std::map<std::string, std::map<int, std::vector<std::string>>> made_;
  std::map<int, std::string> libraries_;
};

inline Folders& TheFolders() {
  static Folders folders;
  return folders;
}

// Reads the whole file; false when it cannot be opened.
inline bool ReadWhole(const std::string& path, std::vector<std::uint8_t>& buffer) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  buffer.resize(1 << 16);
  std::size_t done = 0;
  for (;;) {
    if (done == buffer.size()) buffer.resize(2 * buffer.size());
    const ssize_t got = ::read(fd, buffer.data() + done, buffer.size() - done);
    if (got <= 0) break;
    done += std::size_t(got);
  }
  ::close(fd);
  buffer.resize(done);
  return true;
}

// Creates a new file and writes `bytes` into it; `truncate` empties it first as the program's
// writer does with every file it creates.
inline bool WriteNew(const std::string& path, const std::vector<std::uint8_t>& bytes, bool truncate = false) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = !truncate || ::ftruncate(fd, 0) == 0;
  ok = ok && ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  return ::close(fd) == 0 && ok;
}

}  // namespace bench_inputs
