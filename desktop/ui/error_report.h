// The one wrapper every event handler runs through: an escaped failure becomes the error report.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "desktop/ui/services.h"

namespace ui {

// The report's text: a "." is appended when the text is not empty and its last byte sorts after
// "." (so "Icon image is not valid" ends with a full stop, and a text ending in "!" stays as it is).
std::string ReportText(std::string_view message);

// Runs `handler`; a failure that escapes it is shown by `report`, owned by `owner`, and swallowed
// so that the program goes on with the next event. Returns whether the handler ran to its end.
bool RunReported(ErrorReport& report, QWidget* owner, const std::function<void()>& handler);

}  // namespace ui
