// What a conversion batch gives for each of its files, in the batch's order, so that a window
// and the command line settle the files the same way: tell a written one, ask or report about a
// taken name, report a failure.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "platform/formats/refusal.h"

namespace imaging {

// Where the batch's file `index`, at `path`, has its output written; asked once for each file, as
// the batch begins.
using BatchTargetOf = std::function<std::string(const std::string& path, std::size_t index)>;

struct BatchOutcome {
  enum class Kind {
    kWritten,    // shown, and its output given its name
    kNameTaken,  // shown, and nothing written: the name was taken (the shown picture still holds it)
    kSkipped,    // the file yields nothing to convert (`refusal` says why); nothing is shown
    kFailed,     // read, drawn or written it failed with `failure`
  };
  Kind kind = Kind::kWritten;
  std::size_t index = 0;  // in the batch
  std::string target;
  std::exception_ptr failure;  // for kFailed: what the read raises, or what saving would
  int write_error = 0;         // for kFailed by the write: its errno value
  formats::Refusal refusal;    // for kSkipped
};

// Settles `outcome` by its write's answer (0, EEXIST or an errno value): written, its name taken,
// or failed with what saving would raise.
void SettleWrite(BatchOutcome& outcome, int err);

// Where `target_of` puts the output of each of `paths`.
std::vector<std::string> TargetsOf(const std::vector<std::string>& paths, const BatchTargetOf& target_of);

}  // namespace imaging
