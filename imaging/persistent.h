// The persistent-object base: class name, copying between objects, and stored properties.
#pragma once

#include <functional>
#include <string_view>

namespace imaging {

class TStream;
class TPersistent;

// Called with the object that changed.
using TNotifyEvent = std::function<void(TPersistent& sender)>;

// What an object needs from the reader or writer of stored form data: a way to declare the
// binary properties it keeps beyond the published ones.
class TFiler {
 public:
  using StreamProc = std::function<void(TStream&)>;

  virtual ~TFiler() = default;
  // The object whose stored values are compared with, when only differences are written.
  virtual TPersistent* Ancestor() const { return nullptr; }
  // `has_data` tells a writer whether the property needs to be stored at all.
  virtual void DefineBinaryProperty(std::string_view name, StreamProc read, StreamProc write, bool has_data) = 0;
};

class TPersistent {
 public:
  TPersistent() = default;
  TPersistent(const TPersistent&) = delete;
  TPersistent& operator=(const TPersistent&) = delete;
  virtual ~TPersistent() = default;

  virtual std::string_view ClassName() const { return "TPersistent"; }

  // Copies this object into `dest`; the base knows no way and fails with the assign error.
  virtual void AssignTo(TPersistent& dest) const;
  virtual void DefineProperties(TFiler& filer);
  // Takes over the content of `source` (none is allowed where a class says so); the base asks
  // the source to copy itself, and fails with the assign error for a missing source.
  virtual void CopyFrom(const TPersistent* source);
};

}  // namespace imaging
