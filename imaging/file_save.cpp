/*
 * Saves encoded bytes through the platform's safe writer and turns its errno-style result into the
 * exceptions the image classes raise.
 */
#include "imaging/file_save.h"

#include <cerrno>

#include "imaging/exception.h"
#include "platform/fs/safe_write.h"

namespace imaging {

void RaiseSaveFailure(int err, const std::string& path) {
  switch (err) {
    case 0:
      return;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO:
      throw EWriteError(text::kStreamWrite);
    default:
      throw EFCreateError(text::kCannotCreate + path);
  }
}

void SaveToFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  RaiseSaveFailure(fs::WriteFileSafely(path, bytes), path);
}

bool SaveToNewFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  const int err = fs::WriteNewFileSafely(path, bytes);
  // EEXIST must be taken out first, since the default case of RaiseSaveFailure would turn it into
  // EFCreateError.
  if (err == EEXIST) return false;
  RaiseSaveFailure(err, path);
  return true;
}

}  // namespace imaging
