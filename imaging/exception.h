// The error classes of the image formats and the files they travel through.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

#include "platform/formats/refusal.h"

namespace imaging {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  // A reader's refusal: the text stays the one callers show, the cause says which check failed.
  Exception(std::string message, formats::Refusal refusal) : message_(std::move(message)), refusal_(refusal) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const noexcept { return message_; }
  const formats::Refusal& Refusal() const noexcept { return refusal_; }

 private:
  std::string message_;
  formats::Refusal refusal_;
};

#define IMAGING_EXCEPTION(Name, Base)       \
  class Name : public Base {                \
   public:                                  \
    using Base::Base;                       \
  };

IMAGING_EXCEPTION(EStreamError, Exception)
IMAGING_EXCEPTION(EFileStreamError, EStreamError)
IMAGING_EXCEPTION(EFOpenError, EFileStreamError)
IMAGING_EXCEPTION(EFCreateError, EFileStreamError)
IMAGING_EXCEPTION(EFilerError, EStreamError)
IMAGING_EXCEPTION(EReadError, EFilerError)
IMAGING_EXCEPTION(EWriteError, EFilerError)
IMAGING_EXCEPTION(EOutOfMemory, Exception)
IMAGING_EXCEPTION(EOutOfResources, EOutOfMemory)
IMAGING_EXCEPTION(EInvalidGraphic, Exception)
IMAGING_EXCEPTION(EInvalidGraphicOperation, Exception)
IMAGING_EXCEPTION(EConvertError, Exception)
IMAGING_EXCEPTION(EInvalidOperation, Exception)
IMAGING_EXCEPTION(EOSError, Exception)

#undef IMAGING_EXCEPTION

// A platform failure with the platform's error code.
class EWin32Error : public EOSError {
 public:
  EWin32Error(std::string message, std::uint32_t code) : EOSError(std::move(message)), code_(code) {}
  std::uint32_t ErrorCode() const noexcept { return code_; }

 private:
  std::uint32_t code_;
};

// The texts the image formats use.
namespace text {
inline constexpr const char* kIconInvalid = "Icon image is not valid";
inline constexpr const char* kBitmapInvalid = "Bitmap image is not valid";
inline constexpr const char* kStreamRead = "Stream read error";
inline constexpr const char* kStreamWrite = "Stream write error";
inline constexpr const char* kOutOfResources = "Out of system resources";
inline constexpr const char* kOutOfMemory = "Out of memory";
inline constexpr const char* kIconSize = "Cannot change the size of an icon";
inline constexpr const char* kIconClipboard = "Clipboard does not support Icons";
inline constexpr const char* kCanvasNoDrawing = "Canvas does not allow drawing";
inline constexpr const char* kImageNotBitmap = "Can only modify an image if it contains a bitmap";
inline constexpr const char* kBitmapClipboard = "Clipboard does not support Bitmaps";
inline constexpr const char* kUnknownGraphicClass = "Unknown graphic class ";  // + class name
inline constexpr const char* kCannotOpen = "Cannot open file ";      // + path
inline constexpr const char* kCannotCreate = "Cannot create file ";  // + path
}  // namespace text

// "Cannot assign a <source> to a <target>"; a missing source is named "nil".
inline EConvertError AssignError(const std::string& source_class, const std::string& target_class) {
  return EConvertError("Cannot assign a " + source_class + " to a " + target_class);
}

// The platform graphics error: the text of the device's last error, or "Out of system resources".
[[noreturn]] void RaiseLastGraphicsError();

// "Win32 Error.  Code: <code>.\n<the device's text for it>".
EWin32Error Win32Error(std::uint32_t code);

}  // namespace imaging
