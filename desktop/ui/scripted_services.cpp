#include "desktop/ui/scripted_services.h"

#include <QMenu>
#include <QWidget>

namespace ui {
namespace {

class ScriptedTrayIcon final : public TrayIcon {
 public:
  explicit ScriptedTrayIcon(TrayRecord& record) : record_(record) { record_.alive = true; }
  ~ScriptedTrayIcon() override {
    record_.alive = false;
    record_.visible = false;
    record_.on_activated = nullptr;
  }
  void SetIcon(const QIcon& icon) override {
    record_.has_icon = !icon.isNull();
    record_.icon_size = icon.availableSizes().value(0);
  }
  void SetContextMenu(QMenu* menu) override { record_.menu = menu; }
  void SetToolTip(const QString& text) override { record_.tool_tip = text; }
  void SetVisible(bool visible) override { record_.visible = visible; }
  void SetOnActivated(std::function<void(TrayActivation)> handler) override {
    record_.on_activated = std::move(handler);
  }

 private:
  TrayRecord& record_;
};

}  // namespace

Answer ScriptedConfirmationBox::Ask(QWidget* owner, const QString& caption, const QString& text) {
  asked.push_back({owner, caption, text});
  if (while_open_) while_open_();
  if (answers_.empty()) return Answer::Cancel;
  const Answer answer = answers_.front();
  answers_.pop_front();
  return answer;
}

void ScriptedWindowService::Show(QWidget* window) {
  ++shows;
  window->show();
  window->raise();
}

void ScriptedWindowService::Hide(QWidget* window) {
  ++hides;
  window->hide();
}

std::unique_ptr<TrayIcon> ScriptedTrayIconFactory::Create() {
  records_.push_back(std::make_unique<TrayRecord>());
  return std::make_unique<ScriptedTrayIcon>(*records_.back());
}

void ScriptedTrayIconFactory::Activate(TrayActivation reason) {
  TrayRecord& record = Last();
  if (record.alive && record.on_activated) record.on_activated(reason);
}

}  // namespace ui
