// Scripted doubles of the desktop's services, for tests: they record what was asked and answer
// from a script.
#pragma once

#include <QIcon>
#include <QPointer>
#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

#include "desktop/ui/scripted_file_dialogs.h"
#include "desktop/ui/services.h"

namespace ui {

struct Asked {
  QWidget* owner;
  QString caption;
  QString text;
  QString detail = {};  // under the text: the file an overwrite question is about
};

class ScriptedConfirmationBox final : public ConfirmationBox {
 public:
  // The answers, in the order the questions come; with none left the answer is Cancel.
  void Script(std::initializer_list<Answer> answers) { answers_.insert(answers_.end(), answers); }
  // Runs while the box would be open, before it is answered.
  void SetWhileOpen(std::function<void()> action) { while_open_ = std::move(action); }
  Answer Ask(QWidget* owner, const QString& caption, const QString& text) override;
  // Answered from ScriptOverwrite's answers while there are any, else from Script's (Ok: Replace,
  // Cancel: Skip); each question is noted in `asked` either way.
  void ScriptOverwrite(std::initializer_list<OverwriteAnswer> answers) {
    overwrite_answers_.insert(overwrite_answers_.end(), answers);
  }
  OverwriteAnswer AskOverwrite(QWidget* owner, const QString& caption, const QString& text,
                               const QString& detail) override;

  std::vector<Asked> asked;

 private:
  std::deque<Answer> answers_;
  std::deque<OverwriteAnswer> overwrite_answers_;
  std::function<void()> while_open_;
};

class ScriptedMessageDialog final : public MessageDialog {
 public:
  void Show(QWidget* owner, const QString& text) override {
    shown.push_back({owner, ApplicationTitle(), text});
  }
  std::vector<Asked> shown;
};

class ScriptedErrorReport final : public ErrorReport {
 public:
  void Show(QWidget* owner, const QString& text) override {
    shown.push_back({owner, ApplicationTitle(), text});
  }
  std::vector<Asked> shown;
};

// Shows and hides for real (tests look at the widgets' states); moves are only recorded.
class ScriptedWindowService final : public WindowService {
 public:
  void StartMove(QWidget* window) override { moves.push_back(window); }
  void Show(QWidget* window) override;
  void Hide(QWidget* window) override;
  // Minimises for real (a visible window, minimised).
  void Minimise(QWidget* window) override;

  std::vector<QWidget*> moves;
  int shows = 0;
  int hides = 0;
  int minimises = 0;
};

// What the scripted tray icons did; it outlives the icons, so tests see their removal.
struct TrayRecord {
  bool alive = false;
  bool visible = false;
  bool has_icon = false;
  QSize icon_size;
  QString tool_tip;
  QPointer<QMenu> menu;
  std::function<void(TrayActivation)> on_activated;
};

class ScriptedTrayIconFactory final : public TrayIconFactory {
 public:
  std::unique_ptr<TrayIcon> Create() override;
  // The record of the icon made last (none made yet: a record that is not alive).
  TrayRecord& Last() { return records_.empty() ? none_ : *records_.back(); }
  int Made() const { return static_cast<int>(records_.size()); }
  // Whether the desktop has a notification area (at first it has one).
  bool notification_area = true;

 private:
  std::vector<std::unique_ptr<TrayRecord>> records_;
  TrayRecord none_;
};

class ScriptedWebBrowser final : public WebBrowser {
 public:
  void Open(const QString& address) override { opened.push_back(address); }
  QStringList opened;
};

class ScriptedServices {
 public:
  Services Get() { return {confirm, message, error_report, windows, tray, web, dialogs}; }

  ScriptedConfirmationBox confirm;
  ScriptedMessageDialog message;
  ScriptedErrorReport error_report;
  ScriptedWindowService windows;
  ScriptedTrayIconFactory tray;
  ScriptedWebBrowser web;
  ScriptedFileDialogFactory dialogs;
};

}  // namespace ui
