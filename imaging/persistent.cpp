/*
 * Copying takes two virtual steps: the destination's CopyFrom calls the source's AssignTo, and the
 * base AssignTo throws, so either side may supply the conversion.
 */
#include "imaging/persistent.h"

#include <string>

#include "imaging/exception.h"

namespace imaging {

void TPersistent::AssignTo(TPersistent& dest) const {
  throw AssignError(std::string(ClassName()), std::string(dest.ClassName()));
}

void TPersistent::DefineProperties(TFiler&) {}

void TPersistent::CopyFrom(const TPersistent* source) {
  if (source == nullptr) throw AssignError("nil", std::string(ClassName()));
  source->AssignTo(*this);
}

}  // namespace imaging
