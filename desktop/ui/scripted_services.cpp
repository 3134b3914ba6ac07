/*
 * Plays the desktop's part in tests. Questions take their answers from queues filled beforehand,
 * window calls are counted and then carried out on the real widgets, and a tray icon writes what
 * it is told into a record that the factory owns. A test therefore reads the record even after the
 * icon is gone.
 */
#include "desktop/ui/scripted_services.h"

#include <QMenu>
#include <QWidget>

namespace ui {
namespace {

// Holds references to the factory's record and to its notification_area flag, so the factory must
// outlive the icon; a test that flips the flag changes the answer of icons already made.
class ScriptedTrayIcon final : public TrayIcon {
 public:
  ScriptedTrayIcon(TrayRecord& record, const bool& area) : record_(record), area_(area) { record_.alive = true; }
  ~ScriptedTrayIcon() override {
    record_.alive = false;
    record_.visible = false;
    // Releases whatever the handler captured, so a click played through the record cannot reach an
    // owner that is gone.
    record_.on_activated = nullptr;
  }
  void SetIcon(const QIcon& icon) override {
    record_.has_icon = !icon.isNull();
    // An icon without sizes, such as a null one, gives an invalid QSize here instead of an
    // out-of-range access.
    record_.icon_size = icon.availableSizes().value(0);
  }
  void SetContextMenu(QMenu* menu) override { record_.menu = menu; }
  void SetToolTip(const QString& text) override { record_.tool_tip = text; }
  void SetVisible(bool visible) override { record_.visible = visible; }
  void SetOnActivated(std::function<void(TrayActivation)> handler) override {
    record_.on_activated = std::move(handler);
  }
  bool InNotificationArea() const override { return area_; }

 private:
  TrayRecord& record_;
  const bool& area_;
};

}  // namespace

Answer ScriptedConfirmationBox::Ask(QWidget* owner, const QString& caption, const QString& text) {
  asked.push_back({owner, caption, text});
  // Runs before the queue is looked at, so the action can still script the answer to this very
  // question.
  if (while_open_) while_open_();
  if (answers_.empty()) return Answer::Cancel;
  const Answer answer = answers_.front();
  answers_.pop_front();
  return answer;
}

OverwriteAnswer ScriptedConfirmationBox::AskOverwrite(QWidget* owner, const QString& caption, const QString& text,
                                                      const QString& detail) {
  // The queue is chosen before the while-open action runs: an overwrite answer scripted by that
  // action serves the next question, not this one.
  if (overwrite_answers_.empty()) {
    const Answer answer = Ask(owner, caption, text);
    asked.back().detail = detail;
    return answer == Answer::Ok ? OverwriteAnswer::Replace : OverwriteAnswer::Skip;
  }
  asked.push_back({owner, caption, text, detail});
  if (while_open_) while_open_();
  const OverwriteAnswer answer = overwrite_answers_.front();
  overwrite_answers_.pop_front();
  return answer;
}

void ScriptedWindowService::Show(QWidget* window) {
  ++shows;
  // Clears the minimised bit alone, so a maximised window comes back maximised.
  if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->show();
  window->raise();
}

void ScriptedWindowService::Hide(QWidget* window) {
  ++hides;
  window->hide();
}

void ScriptedWindowService::Minimise(QWidget* window) {
  ++minimises;
  window->showMinimized();
}

std::unique_ptr<TrayIcon> ScriptedTrayIconFactory::Create() {
  // Each record has its own allocation because the icons keep references to it, which growth of
  // the vector must not move.
  records_.push_back(std::make_unique<TrayRecord>());
  return std::make_unique<ScriptedTrayIcon>(*records_.back(), notification_area);
}

}  // namespace ui
