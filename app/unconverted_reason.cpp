#include "app/unconverted_reason.h"

#include <array>
#include <cerrno>
#include <cstdint>

#include "platform/fs/file.h"

namespace app {

std::optional<QString> UnreadableReason(const std::string& path) {
  int err = 0;
  const std::unique_ptr<fs::File> file = fs::File::OpenShared(path, err);
  if (file == nullptr) {
    switch (err) {
      case ENOENT:
      case ENOTDIR:
        return QString::fromUtf8("文件不存在");
      case EACCES:
      case EPERM:
        return QString::fromUtf8("没有读取权限");
      case EISDIR:
        return QString::fromUtf8("是文件夹");
      case EWOULDBLOCK:
        return QString::fromUtf8("正被其他程序写入");
      default:
        return QString::fromUtf8("无法打开");
    }
  }
  if (file->SizeAtOpen() == 0) return QString::fromUtf8("空文件");
  return std::nullopt;
}

QString UnconvertedReason(const std::string& path) {
  if (std::optional<QString> reason = UnreadableReason(path)) return *reason;
  int err = 0;
  const std::unique_ptr<fs::File> file = fs::File::OpenShared(path, err);
  if (file == nullptr) return QString::fromUtf8("无法打开");
  std::array<std::uint8_t, 2> magic{};
  // A bitmap's header that the reader still refused: cut short, or a form it does not take.
  if (file->Read(magic) == magic.size() && magic[0] == 'B' && magic[1] == 'M') {
    return QString::fromUtf8("位图已损坏或不受支持");
  }
  return QString::fromUtf8("不是位图");
}

}  // namespace app
