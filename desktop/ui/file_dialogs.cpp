/*
 * Finds the extension a filter pair names and appends an extension to a file name without a dot.
 */
#include "desktop/ui/file_dialogs.h"

namespace ui {

QString WithDefaultExtension(const QString& path, const QString& extension) {
  if (extension.isEmpty()) return path;
  // Without a "/" this is -1 + 1 = 0, the whole path; dots in folder names are ignored.
  const qsizetype name_start = path.lastIndexOf(QLatin1Char('/')) + 1;
  if (path.indexOf(QLatin1Char('.'), name_start) >= 0) return path;
  return path + QLatin1Char('.') + extension;
}

QString FilterExtension(const QString& filter, int index) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  if (index < 0 || 2 * qsizetype(index) + 1 >= parts.size()) return {};
  // In "A|*.png|B|*.jpg;*.jpeg" index 1 reads part 3 and yields "jpg".
  const QString first = parts[2 * qsizetype(index) + 1].split(QLatin1Char(';')).first().trimmed();
  const QString extension = first.mid(2);
  if (!first.startsWith(QLatin1String("*.")) || extension.isEmpty() || extension.contains(QLatin1Char('*')) ||
      extension.contains(QLatin1Char('?')))
    return {};
  return extension;
}

}  // namespace ui
