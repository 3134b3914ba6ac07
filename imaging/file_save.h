// Saving encoded file bytes: the safe replacement of platform/fs with the errors of the image paths.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace imaging {

// Writes `bytes` as the whole file at `path`; a failure leaves what was there as it was. Raises
// EWriteError "Stream write error" when the bytes cannot reach the disk (full disk, quota, an I/O
// error) and EFCreateError "Cannot create file <path>" for any other refusal (no such folder, no
// right to write, a folder of that name, a file locked by another program).
void SaveToFile(const std::string& path, std::span<const std::uint8_t> bytes);
// The same where nothing has the name yet; false, with nothing changed, when anything is there.
bool SaveToNewFile(const std::string& path, std::span<const std::uint8_t> bytes);
// Raises what SaveToFile raises for `err`, a result of platform/fs's safe writer (nothing for 0).
void RaiseSaveFailure(int err, const std::string& path);

}  // namespace imaging
