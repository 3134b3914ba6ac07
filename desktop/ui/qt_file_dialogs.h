// The file dialogs through Qt's own (not the desktop's native) dialog, which stacks above the
// program's stay-on-top windows like its message boxes do.
#pragma once

#include <QStringList>
#include <memory>

#include "desktop/ui/file_dialogs.h"

namespace ui {

// Qt's name filters for "description|pattern|..." pairs: "description (patterns)", patterns
// separated by spaces instead of ";", and "*.*" as "*" so that names without a dot are listed too.
// A description without its pattern is dropped.
QStringList QtNameFilters(const QString& filter);

// The object name of the read-only check box, where a dialog shows one.
inline constexpr const char* kReadOnlyBoxName = "readOnlyBox";

class QtFileDialogFactory final : public FileDialogFactory {
 public:
  std::unique_ptr<OpenDialog> CreateOpen(const OpenDialogOptions& options) override;
  std::unique_ptr<SaveDialog> CreateSave(const SaveDialogOptions& options) override;
};

}  // namespace ui
