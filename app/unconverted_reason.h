// Why a file the windows were given could not be used, in a few Chinese words for the user.
#pragma once

#include <QString>
#include <optional>
#include <string>

namespace app {

// Why the file at `path` cannot be read at all (missing, no right to read, a folder, being written,
// empty); nothing when it opens and holds bytes.
std::optional<QString> UnreadableReason(const std::string& path);

// Why a file of a BMP to ICO run gave no icon, shown after its name in the completion message: why
// it cannot be read, else what its content is. Told from the file as it is now, as the readers do
// not yet say why they refused it.
QString UnconvertedReason(const std::string& path);

}  // namespace app
