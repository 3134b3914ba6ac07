#include "desktop/ui/file_dialogs.h"

namespace ui {

QString WithDefaultExtension(const QString& path, const QString& extension) {
  if (extension.isEmpty()) return path;
  const qsizetype name_start = path.lastIndexOf(QLatin1Char('/')) + 1;
  if (path.indexOf(QLatin1Char('.'), name_start) >= 0) return path;
  return path + QLatin1Char('.') + extension;
}

}  // namespace ui
