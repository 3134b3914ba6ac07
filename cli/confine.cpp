#include "cli/confine.h"

#include <fcntl.h>
#include <poll.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "imaging/exception.h"
#include "platform/byte_order.h"
#include "platform/fs/descriptor.h"

#if defined(__SANITIZE_ADDRESS__)
#define ICON_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ICON_SANITIZED 1
#endif
#endif

namespace cli {

namespace testing {
void (*after_confinement)() = nullptr;
}  // namespace testing

namespace {

// Nothing an honest result comes near: a 1024 x 1024 PNG is at most a few megabytes; an input
// is one stored image, of at most 16 MB.
constexpr std::size_t kMaxResult = 64u * 1024 * 1024;
constexpr std::size_t kMaxInput = 64u * 1024 * 1024;

constexpr std::uint8_t kMade = 0;
constexpr std::uint8_t kFailed = 1;

struct FilterDeleter {
  void operator()(scmp_filter_ctx filter) const { seccomp_release(filter); }
};

// libseccomp's SCMP_A* macros are C compound literals.
scmp_arg_cmp Arg(unsigned index, scmp_compare op, scmp_datum_t value, scmp_datum_t second = 0) {
  return scmp_arg_cmp{index, op, value, second};
}

int Allow(scmp_filter_ctx filter, int call) { return seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0); }

template <typename... Compare>
int AllowIf(scmp_filter_ctx filter, int call, Compare... compare) {
  return seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, sizeof...(Compare), compare...);
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

// The input, whole: the parent writes it and closes its end.
bool ReadInput(int fd, std::vector<std::uint8_t>& input) {
  std::array<std::uint8_t, 65536> chunk{};
  for (;;) {
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (input.size() + static_cast<std::size_t>(got) > kMaxInput) return false;
    input.insert(input.end(), chunk.begin(), chunk.begin() + got);
  }
}

[[noreturn]] void RunChild(const ConfinedProcess::Work& work, int input_fd, int result) {
  std::uint8_t status = kFailed;
  std::vector<std::uint8_t> out;
  std::string failure;
  if (const int err = Confine(result); err != 0) {
    failure = std::string("cannot be read confined here: ") + std::strerror(err);
  } else {
    if (testing::after_confinement) testing::after_confinement();
    try {
      std::vector<std::uint8_t> input;
      if (!ReadInput(input_fd, input)) {
        failure = "its reading failed";
      } else if (auto reason = work(input, out)) {
        failure = std::move(*reason);
      } else {
        status = kMade;
      }
    } catch (const imaging::Exception& e) {
      failure = e.what();
    } catch (const std::bad_alloc&) {
      failure = "Out of memory";
    }
  }
  // The status and the length first, so that the parent knows a whole result when it has one,
  // however the child ends afterwards.
  const std::span<const std::uint8_t> body =
      status == kMade ? std::span<const std::uint8_t>(out)
                      : std::span(reinterpret_cast<const std::uint8_t*>(failure.data()), failure.size());
  std::vector<std::uint8_t> head{status};
  platform::AppendLE32(head, std::uint32_t(body.size()));
  const bool sent = body.size() <= kMaxResult && WriteAll(result, head.data(), head.size()) &&
                    WriteAll(result, body.data(), body.size());
  // Closed before the end, so that the parent goes on while this process's memory is let go.
  ::close(result);
  // _exit: nothing of the parent's (its buffered streams, the leak checker) runs in the child.
  ::_exit(sent ? 0 : 1);
}

}  // namespace

int Confine(int output) {
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return errno;
  const std::unique_ptr<void, FilterDeleter> owned(seccomp_init(SCMP_ACT_KILL_PROCESS));
  scmp_filter_ctx filter = owned.get();
  if (!filter) return ENOMEM;
  const auto fd = static_cast<scmp_datum_t>(output);
  int err = 0;
  const auto add = [&err](int result) {
    if (err == 0 && result < 0) err = -result;
  };
  // Memory, never executable: a decoder has no business making code.
  for (int call : {SCMP_SYS(brk), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(madvise)}) add(Allow(filter, call));
  add(AllowIf(filter, SCMP_SYS(mmap), Arg(2, SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)));
  add(AllowIf(filter, SCMP_SYS(mprotect), Arg(2, SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)));
  // Reading what is already open; fstat is newfstatat on an empty path in glibc.
  for (int call : {SCMP_SYS(read), SCMP_SYS(pread64), SCMP_SYS(readv), SCMP_SYS(lseek), SCMP_SYS(fstat), SCMP_SYS(close)})
    add(Allow(filter, call));
  add(AllowIf(filter, SCMP_SYS(newfstatat), Arg(3, SCMP_CMP_EQ, AT_EMPTY_PATH)));
  // The result, and messages (a sanitizer's, an abort's) on the error stream.
  for (int call : {SCMP_SYS(write), SCMP_SYS(writev), SCMP_SYS(ftruncate), SCMP_SYS(fsync), SCMP_SYS(fdatasync)})
    add(AllowIf(filter, call, Arg(0, SCMP_CMP_EQ, fd)));
  for (int call : {SCMP_SYS(write), SCMP_SYS(writev)}) add(AllowIf(filter, call, Arg(0, SCMP_CMP_EQ, STDERR_FILENO)));
#if ICON_SANITIZED
  // The sanitizers ask whether memory is readable by writing it into a pipe of their own.
  add(Allow(filter, SCMP_SYS(pipe2)));
  add(Allow(filter, SCMP_SYS(sigaltstack)));  // and let their signal stack go at the end
  add(AllowIf(filter, SCMP_SYS(write), Arg(0, SCMP_CMP_GT, STDERR_FILENO)));
#endif
  // Threads waiting on each other, signals, and the ends: an abort signals the process itself.
  for (int call : {SCMP_SYS(futex), SCMP_SYS(sched_yield), SCMP_SYS(rt_sigreturn), SCMP_SYS(rt_sigprocmask),
                   SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(clock_gettime), SCMP_SYS(exit), SCMP_SYS(exit_group)})
    add(Allow(filter, call));
  add(AllowIf(filter, SCMP_SYS(tgkill), Arg(0, SCMP_CMP_EQ, static_cast<scmp_datum_t>(::getpid()))));
  if (err == 0) err = -seccomp_load(filter);
  return err;
}

ConfinedProcess::ConfinedProcess(const Work& work) {
  std::array<int, 2> input{}, result{};
  // A socket, not a pipe, for the input: a child that has ended must not end the parent with
  // SIGPIPE when the input is handed over.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input.data()) != 0) {
    unstarted_ = std::strerror(errno);
    return;
  }
  fs::Descriptor parent_input(input[0]), child_input(input[1]);
  if (::pipe2(result.data(), O_CLOEXEC) != 0) {
    unstarted_ = std::strerror(errno);
    return;
  }
  fs::Descriptor reading(result[0]), writing(result[1]);
  const pid_t child = ::fork();
  if (child < 0) {
    unstarted_ = std::strerror(errno);
    return;
  }
  if (child == 0) {
    parent_input.Reset(-1);
    reading.Reset(-1);
    RunChild(work, child_input.Get(), writing.Get());
  }
  child_ = child;
  input_ = std::move(parent_input);
  result_ = std::move(reading);
}

ConfinedProcess::~ConfinedProcess() {
  if (child_ < 0) return;
  ::kill(child_, SIGKILL);
  while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

std::optional<std::string> ConfinedProcess::Run(std::span<const std::uint8_t> input,
                                                std::vector<std::uint8_t>& out) {
  if (unstarted_) return unstarted_;
  if (child_ < 0) return std::string("its reading failed");
  // A child that has ended takes no input; how it ended says why.
  for (std::size_t done = 0; done < input.size();) {
    const ssize_t put = ::send(input_.Get(), input.data() + done, input.size() - done, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  input_.Reset(-1);

  std::vector<std::uint8_t> bytes;
  bool too_much = false;
  std::array<std::uint8_t, 65536> chunk{};
  for (;;) {
    const ssize_t got = ::read(result_.Get(), chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (bytes.size() + static_cast<std::size_t>(got) > kMaxResult) {
      too_much = true;
      ::kill(child_, SIGKILL);
      break;
    }
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
  }
  result_.Reset(-1);
  // A whole result is the child's answer: it is reaped later, once its memory is let go.
  constexpr std::size_t kHead = 5;
  if (!too_much && bytes.size() >= kHead && platform::LoadLE32(bytes, 1) == bytes.size() - kHead) {
    if (bytes.front() != kMade) return std::string(bytes.begin() + kHead, bytes.end());
    out.assign(bytes.begin() + kHead, bytes.end());
    return std::nullopt;
  }
  int status = 0;
  while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
  child_ = -1;
  if (too_much) return std::string("its reading made too much");
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    if (signal == SIGSYS) return std::string("its reading was stopped: it made a forbidden system call");
    return std::string("its reading was stopped: ") + ::strsignal(signal);
  }
  return std::string("its reading failed");
}

}  // namespace cli
