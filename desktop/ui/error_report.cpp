#include "desktop/ui/error_report.h"

#include <exception>
#include <new>

#include "imaging/exception.h"

namespace ui {

std::string ReportText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) text += '.';
  return text;
}

bool RunReported(ErrorReport& report, QWidget* owner, const std::function<void()>& handler) {
  std::string message;
  try {
    handler();
    return true;
  } catch (const std::bad_alloc&) {
    message = imaging::text::kOutOfMemory;
  } catch (const imaging::Exception& error) {
    message = error.Message();
  } catch (const std::exception& error) {
    message = error.what();
  } catch (...) {
    // Nothing of ours throws anything else; still, nothing may escape into the event loop.
    message = "Unknown error";
  }
  // Shown outside the catch block, so that a failure inside the report is not nested in another.
  report.Show(owner, QString::fromStdString(ReportText(message)));
  return false;
}

}  // namespace ui
