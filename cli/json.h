// Text as a JSON string, for list --json.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// `text` quoted for JSON: quotes, backslashes and control characters escaped; a byte that is no
// part of valid UTF-8 (a path may hold any bytes) becomes U+FFFD, as JSON text must be UTF-8.
std::string JsonString(std::string_view text);

}  // namespace cli
