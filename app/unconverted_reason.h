// Why a file the windows were given could not be used, in a few Chinese words for the user.
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "platform/formats/refusal.h"

namespace app {

// Why the file at `path` cannot be read at all (missing, no right to read, a folder, being written,
// empty); nothing when it opens and holds bytes.
std::optional<QString> UnreadableReason(const std::string& path);

// A reader's refusal in a few Chinese words.
QString RefusalText(const formats::Refusal& refusal);

// Why a file of a BMP to ICO run gave no icon, shown after its name in the completion message: why
// it cannot be read, else the check of the reader that refused it.
QString UnconvertedReason(const std::string& path, const formats::Refusal& refusal);

}  // namespace app
