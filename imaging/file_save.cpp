#include "imaging/file_save.h"

#include <cerrno>

#include "imaging/exception.h"
#include "platform/fs/safe_write.h"

namespace imaging {

void SaveToFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  switch (const int err = fs::WriteFileSafely(path, bytes)) {
    case 0:
      return;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO:
      throw EWriteError(text::kStreamWrite);
    default:
      (void)err;
      throw EFCreateError(text::kCannotCreate + path);
  }
}

}  // namespace imaging
