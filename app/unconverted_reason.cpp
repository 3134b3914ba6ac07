/*
 * Words a file's failure in two stages: the path is opened afresh to see whether it can be read
 * now, and the reader's refusal is worded only when that finds nothing. The answer therefore
 * reflects the file at the moment of asking, which may differ from when it was refused.
 */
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
      // On Linux EAGAIN is the same number, so a case of its own would not compile beside this
      // one.
      case EWOULDBLOCK:
        return QString::fromUtf8("正被其他程序写入");
      default:
        return QString::fromUtf8("无法打开");
    }
  }
  // An empty file opens without an error, so its size needs its own test.
  if (file->SizeAtOpen() == 0) return QString::fromUtf8("空文件");
  return std::nullopt;
}

QString RefusalText(const formats::Refusal& refusal) {
  using formats::Cause;
  // Stays for kNone and for any value the switch does not list, so `text` is never null.
  const char* text = "无法转换";
  switch (refusal.cause) {
    case Cause::kNone: break;
    case Cause::kEmpty: text = "空文件"; break;
    case Cause::kUnreadable: text = "无法读取"; break;
    case Cause::kUnknownKind:
    case Cause::kNotBitmap: text = "不是位图"; break;
    case Cause::kNoImages: text = "图标中没有图像"; break;
    case Cause::kNoIcons: text = "不含图标"; break;
    case Cause::kBadResources: text = "资源表已损坏"; break;
    case Cause::kImageOutside: text = "图像超出文件范围"; break;
    case Cause::kCutShort: text = "文件不完整"; break;
    case Cause::kHeaderSize: text = "不支持的位图头"; break;
    case Cause::kNoPixels: text = "宽度或高度为零"; break;
    case Cause::kOddIconHeight: text = "图标高度有误"; break;
    case Cause::kTooLarge: text = "图像过大"; break;
    case Cause::kPixelBudget: text = "像素过多"; break;
    case Cause::kPlanes: text = "不支持的位面数"; break;
    case Cause::kBitDepth: text = "不支持的颜色位数"; break;
    case Cause::kCompression: text = "不支持的压缩方式"; break;
    case Cause::kColorTable: text = "颜色表过长"; break;
    case Cause::kPixelsInHeader: text = "像素数据位置有误"; break;
    case Cause::kBadPng: text = "PNG 图像已损坏"; break;
    case Cause::kOutOfMemory: text = "内存不足"; break;
  }
  return QString::fromUtf8(text);
}

QString UnconvertedReason(const std::string& path, const formats::Refusal& refusal) {
  // The file's present state goes first: one deleted since a kUnreadable refusal gives "文件不存在",
  // not "无法读取".
  if (std::optional<QString> reason = UnreadableReason(path)) return *reason;
  return RefusalText(refusal);
}

}  // namespace app
