/*
 * Turns a write's errno value into the outcome fields a batch reports, and asks the target
 * callback once per path, in batch order.
 */
#include "imaging/batch_outcome.h"

#include <cerrno>

#include "imaging/file_save.h"

namespace imaging {

void SettleWrite(BatchOutcome& outcome, int err) {
  if (err == EEXIST) {
    outcome.kind = BatchOutcome::Kind::kNameTaken;
    return;
  }
  try {
    RaiseSaveFailure(err, outcome.target);
  } catch (...) {
    // The exception is stored, not passed on, so one failed file leaves the caller running.
    outcome.kind = BatchOutcome::Kind::kFailed;
    outcome.failure = std::current_exception();
    outcome.write_error = err;
  }
}

std::vector<std::string> TargetsOf(const std::vector<std::string>& paths, const BatchTargetOf& target_of) {
  std::vector<std::string> targets;
  targets.reserve(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) targets.push_back(target_of(paths[i], i));
  return targets;
}

}  // namespace imaging
