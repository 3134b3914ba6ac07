// Standard output as the results stream, keeping why a write to it failed (a full disk, a closed
// pipe), which std::cout forgets.
#pragma once

#include <array>
#include <streambuf>

namespace cli {

class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd);
  ~DescriptorBuffer() override;
  DescriptorBuffer(const DescriptorBuffer&) = delete;
  DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

  // The errno value of the first write that failed; 0 while every write went through.
  const int& Error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* data, std::streamsize count) override;
  int sync() override;

 private:
  bool Put(const char* data, std::size_t count);
  int fd_;
  int error_ = 0;
  // Left unset: zeroing it would touch sixteen pages a start, where results are mostly a line.
  std::array<char, 1 << 16> buffer_;
};

}  // namespace cli
