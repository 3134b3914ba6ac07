/*
 * Hands out Sources made ahead on other threads, falling back to opening the path on the calling
 * thread.
 */
#include "platform/extract/sources_ahead.h"

#include <algorithm>

namespace extract {

SourcesAhead::SourcesAhead(std::vector<std::string> paths, std::size_t threads,
                           std::set<std::string> when_taken)
    : ahead_(
          std::move(paths),
          [when_taken =
               std::move(when_taken)](const std::string& path) -> std::optional<std::unique_ptr<Source>> {
            if (when_taken.contains(path)) return std::nullopt;
            return std::make_unique<Source>(path);
          },
          4, std::min(threads, kMostThreads)) {}

std::unique_ptr<Source> SourcesAhead::Take(const std::string& path) {
  // A Source whose file has changed since it was opened is dropped with `made`, and the path is
  // opened afresh below.
  if (std::optional<std::unique_ptr<Source>> made = ahead_.Take(path); made && (*made)->Unchanged())
    return std::move(*made);
  return std::make_unique<Source>(path);
}

}  // namespace extract
