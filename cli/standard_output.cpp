#include "cli/standard_output.h"

#include <unistd.h>

#include <cerrno>

namespace cli {

DescriptorBuffer::DescriptorBuffer(int fd) : fd_(fd) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

DescriptorBuffer::~DescriptorBuffer() { sync(); }

bool DescriptorBuffer::Put(const char* data, std::size_t count) {
  // After one failure nothing more is tried: the results are already incomplete.
  while (count > 0 && error_ == 0) {
    const ssize_t put = ::write(fd_, data, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      error_ = put < 0 ? errno : EIO;
      break;
    }
    data += put;
    count -= std::size_t(put);
  }
  return error_ == 0;
}

int DescriptorBuffer::sync() {
  const bool done = Put(pbase(), std::size_t(pptr() - pbase()));
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return done ? 0 : -1;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
  if (sync() != 0) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize DescriptorBuffer::xsputn(const char* data, std::streamsize count) {
  if (count <= epptr() - pptr()) {
    traits_type::copy(pptr(), data, std::size_t(count));
    pbump(int(count));
    return count;
  }
  // A large block, such as a picture, goes straight out behind what was buffered.
  if (sync() != 0 || !Put(data, std::size_t(count))) return 0;
  return count;
}

}  // namespace cli
