/*
 * Holds the failure texts and the ways out for results that the subcommands share. A failure
 * travels as an optional reason, where nothing means success, and errno values from the safe
 * writer become text in WriteFailure. Files go through WriteOutput and FinishOutput, standard
 * output through WriteResults. Progress draws on the error stream and remembers whether its line
 * is showing.
 */
#include "cli/output.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/fs/file.h"
#include "platform/fs/safe_write.h"

namespace cli {

std::string RefusalReason(const formats::Refusal& refusal, std::string_view fallback) {
  return refusal.cause == formats::Cause::kNone ? std::string(fallback) : formats::Describe(refusal);
}

void ReportFailure(Context& context, std::string_view path, std::string_view reason) {
  context.err << "icotarvix-cli: " << path << ": " << reason << '\n';
}

std::optional<std::string> UnreadableReason(const std::string& path) {
  int err = 0;
  if (fs::File::OpenShared(path, err)) return std::nullopt;
  // The system's text for this value speaks of a resource being unavailable, which would not tell
  // the user that a lock is held.
  if (err == EWOULDBLOCK) return std::string("is being written by another program");
  return std::string(std::strerror(err));
}

std::optional<std::string> WriteFailure(int err) {
  switch (err) {
    case 0:
      return std::nullopt;
    case EWOULDBLOCK:
      return std::string("is locked by another program");
    case EISDIR:
      return std::string("is a folder");
    case EINVAL:
      return std::string("is not a regular file");
    case fs::kLinkOfAnotherUser:
      return std::string("is a link another user made in a shared folder: not followed");
    default:
      return std::string(std::strerror(err));
  }
}

std::optional<std::string> WriteOutput(const std::string& path, std::span<const std::uint8_t> bytes, bool overwrite) {
  // Most outputs are new names: writing one as new both asks whether the name is taken and takes it.
  if (!overwrite) return FinishOutput(path, bytes, overwrite, fs::WriteNewFileSafely(path, bytes));
  // No new write was tried: EEXIST stands in for its answer and sends FinishOutput on to the
  // replacing write.
  return FinishOutput(path, bytes, overwrite, EEXIST);
}

// An answer of 0 is success, and without `overwrite` an error such as ENOSPC is final. EEXIST, or
// any error with `overwrite`, leads on to the look at what holds the name.
std::optional<std::string> FinishOutput(const std::string& path, std::span<const std::uint8_t> bytes,
                                        bool overwrite, int new_write) {
  // A name found taken, or anything in the way of a replacing write, goes the whole way.
  if (new_write == 0 || (new_write != EEXIST && !overwrite)) return WriteFailure(new_write);
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) {
    // A link counts as what it names; one that names nothing is still something in the way.
    struct stat target {};
    if (::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) return std::string("is a folder");
    if (!overwrite) return std::string("already exists (--overwrite replaces it)");
  }
  // Reached when replacing is allowed, or when the name is free after all, as when the file went
  // away since the first try.
  return WriteFailure(fs::WriteFileSafely(path, bytes));
}

std::optional<std::string> WriteResults(Context& context, std::span<const std::uint8_t> bytes) {
  context.out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // The write may only have filled the buffer; the flush brings out a failure before the stream's
  // state is asked.
  context.out.flush();
  if (context.out.good()) return std::nullopt;
  // Keeps main from reporting the same failure a second time.
  context.output_failure_told = true;
  const int err = context.out_error ? *context.out_error : 0;
  return std::string(err != 0 ? std::strerror(err) : "cannot be written");
}

// "a" and "a/" both give "a/b" for the name "b"; an empty folder gives "b", not "/b", which would
// lie in the root.
std::string JoinPath(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  return folder.back() == '/' ? folder + std::string(name) : folder + "/" + std::string(name);
}

Progress::Progress(Context& context, std::size_t total) : context_(context), total_(total) {}

Progress::~Progress() { Clear(); }

void Progress::Step(std::string_view name) {
  // Counted even when nothing is drawn. The line ends without a line break, so the next Step can
  // return to its start and erase it.
  ++done_;
  if (!context_.err_is_terminal || total_ < 2) return;
  context_.out.flush();  // results printed so far stand above the line
  context_.err << "\r\033[K[" << done_ << '/' << total_ << "] " << name << std::flush;
  shown_ = true;
}

void Progress::Clear() {
  // Makes repeated calls harmless, the destructor's included, and keeps escape codes out of an
  // error stream that is no terminal.
  if (!shown_) return;
  context_.err << "\r\033[K" << std::flush;
  shown_ = false;
}

}  // namespace cli
