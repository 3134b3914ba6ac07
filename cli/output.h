// What the subcommands share: the streams, the failure report, the progress line and the one
// function through which every output file is written.
#pragma once

#include "platform/formats/refusal.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace cli {

constexpr int kAllDone = 0;
constexpr int kSomeFailed = 1;
constexpr int kWrongUsage = 2;

struct Context {
  std::ostream& out;  // results
  std::ostream& err;  // messages and the progress line
  bool err_is_terminal = false;
  const int* out_error = nullptr;  // why a write to `out` failed (an errno value), where known
  bool output_failure_told = false;  // a command already said why `out` failed
};

// The name "-" given for a file: standard input or output.
inline bool IsStandardStream(std::string_view path) { return path == "-"; }

// Writes `bytes` as the results (an OUTPUT of "-") and flushes them; the reason of a failure.
std::optional<std::string> WriteResults(Context& context, std::span<const std::uint8_t> bytes);

// "icotarvix-cli: <path>: <reason>" on the error stream.
void ReportFailure(Context& context, std::string_view path, std::string_view reason);

// Why `path` cannot be read as an input (the system's text), or nothing when it can.
std::optional<std::string> UnreadableReason(const std::string& path);
// What a reader's refusal says (its cause and numbers), or `fallback` where it recorded none.
std::string RefusalReason(const formats::Refusal& refusal, std::string_view fallback);

// Writes `bytes` as the file at `path` through the safe writer: a failure never costs the file
// that was there. Without `overwrite` anything already there is kept and reported. The reason of
// a failure, or nothing when the file was written.
std::optional<std::string> WriteOutput(const std::string& path, std::span<const std::uint8_t> bytes, bool overwrite);
// The same, once `bytes` were written as a new file (fs::WriteNewFileSafely) with `new_write` as
// its answer.
std::optional<std::string> FinishOutput(const std::string& path, std::span<const std::uint8_t> bytes,
                                        bool overwrite, int new_write);

// What the safe writer's errno value `err` means for an output; nothing for 0.
std::optional<std::string> WriteFailure(int err);

// `folder` and `name` joined by one "/".
std::string JoinPath(const std::string& folder, std::string_view name);

// One line on a terminal that tells how far a batch is: "[3/40] name", rewritten in place and
// cleared at the end; nothing at all when the error stream is not a terminal or there is one item.
class Progress {
 public:
  Progress(Context& context, std::size_t total);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  void Step(std::string_view name);
  // Clears the line so that a message or a result can take its place; the next Step draws it again.
  void Clear();

 private:
  Context& context_;
  std::size_t total_;
  std::size_t done_ = 0;
  bool shown_ = false;
};

}  // namespace cli
