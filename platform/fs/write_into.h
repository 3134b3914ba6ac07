// Writing into a file that another program made and holds open, such as the output a thumbnail
// service creates and then reads back through its own descriptor: a file renamed over that name
// would never reach it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace fs {

// Truncates the regular file at `path` and writes `data` into it, under an exclusive lock, in the
// same file (same inode, same descriptors of other programs). A link at `path` is not followed.
// With `only_if_empty` a file holding anything is left alone. A write that fails part way (a full
// disk) leaves the file empty, never holding a part of `data`.
// Returns 0, or an errno value: ENOENT when nothing has the name (write it as a new file then),
// ENOTEMPTY when `only_if_empty` and the file holds bytes, EWOULDBLOCK when another program holds
// its lock, EISDIR for a folder, ELOOP for a link, EINVAL for what is not a regular file.
int WriteIntoExistingFile(const std::string& path, std::span<const std::uint8_t> data, bool only_if_empty);

}  // namespace fs
