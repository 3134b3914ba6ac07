#include "platform/extract/sources_ahead.h"

namespace extract {

SourcesAhead::SourcesAhead(std::vector<std::string> paths, std::size_t threads)
    : ahead_(
          std::move(paths), [](const std::string& path) { return std::optional(std::make_unique<Source>(path)); }, 4,
          threads) {}

std::unique_ptr<Source> SourcesAhead::Take(const std::string& path) {
  if (std::optional<std::unique_ptr<Source>> made = ahead_.Take(path); made && (*made)->Unchanged())
    return std::move(*made);
  return std::make_unique<Source>(path);
}

}  // namespace extract
