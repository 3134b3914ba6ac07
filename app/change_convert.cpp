// Pages 3 and 4 of the main window: batch conversion of .ico files into .bmp files and back.
#include <QAction>
#include <QKeyEvent>
#include <QStringList>
#include <algorithm>
#include <string>

#include "app/change.h"
#include "app/unconverted_reason.h"
#include "imaging/canvas.h"
#include "imaging/conversion.h"
#include "imaging/exception.h"
#include "imaging/icon.h"
#include "imaging/bmp_to_ico_batch.h"
#include "imaging/ico_to_bmp_batch.h"
#include "platform/fs/path.h"
#include "desktop/widgets/style.h"
#include "resources/embedded.h"

namespace app {

namespace {

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

// Holds back the drawing of a queue's list while a run goes on. The run is one click, drawn at
// once only by its gauge; a list drawn again with every gauge step cost more than the file.
class ListDrawingHeld {
 public:
  explicit ListDrawingHeld(QWidget* list) : list_(list) { list_->setUpdatesEnabled(false); }
  ~ListDrawingHeld() { list_->setUpdatesEnabled(true); }
  ListDrawingHeld(const ListDrawingHeld&) = delete;
  ListDrawingHeld& operator=(const ListDrawingHeld&) = delete;

 private:
  QWidget* list_;
};

widgets::Label* PageLabel(QWidget* page, int left, int top, int width, int height, const char* text) {
  auto* label = new widgets::Label(page);
  label->Place(left, top, width, height);
  label->SetCaption(Text(text));
  label->SetColor(widgets::kRed);
  label->setFont(widgets::SongFont(12));
  return label;
}

widgets::FlatButton* PageButton(QWidget* page, int top, const char* caption, const char* hint) {
  auto* button = new widgets::FlatButton(page);
  button->Place(112, top, 105, 20);
  button->SetCaption(Text(caption));
  widgets::SetHint(button, Text(hint));
  return button;
}

widgets::FlatEdit* FolderField(QWidget* page, const char* hint) {
  auto* field = new widgets::FlatEdit(page);
  field->setGeometry(112, 48, 105, 19);
  field->setReadOnly(true);
  field->setText(QString::fromStdString(fs::DefaultTargetFolder()));
  widgets::SetHint(field, Text(hint));
  return field;
}

// Every row is one line of text. Otherwise the list measures the text of every row it holds each
// time it is drawn after a removal, which the gauge causes after every file.
void OneLineRows(widgets::FlatListBox* list) { list->setUniformItemSizes(true); }

// Calls `on_delete` for the Delete key pressed in the list it watches.
class DeleteKeyFilter final : public QObject {
 public:
  DeleteKeyFilter(QObject* parent, std::function<void()> on_delete)
      : QObject(parent), on_delete_(std::move(on_delete)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Delete) return false;
    on_delete_();
    return true;
  }

 private:
  std::function<void()> on_delete_;
};

// Names of skipped files shown in the completion message; more are summed up by "……".
constexpr std::size_t kSkippedNamesShown = 10;

constexpr const char* kOpenHint = "打开要处理的文件（可打开多个）！";

// Where the folder text ends and the file name begins; the two directions join them differently.
std::string IcoToBmpTarget(const QString& folder, const std::string& input) {
  return folder.toStdString() + "/" + fs::ChangeFileExt(fs::FileNamePart(input), ".BMP");
}
std::string BmpToIcoTarget(const QString& folder, const std::string& input) {
  return folder.toStdString() + fs::ChangeFileExt(fs::FileNamePart(input), ".ico");
}

}  // namespace

void Tmain_frm::CreateIcoToBmpPage() {
  AHMLabel6 = PageLabel(change_grp, 8, 16, 65, 17, "转换列表：");
  AHMLabel7 = PageLabel(change_grp, 96, 16, 121, 17, "打开文件（支持批量）");
  AHMLabel8 = PageLabel(change_grp, 108, 32, 77, 17, "目标文件夹：");
  list_clb = new widgets::FlatListBox(change_grp);
  list_clb->setGeometry(4, 32, 101, 100);
  OneLineRows(list_clb);
  path_lab = FolderField(change_grp, "选择处理后的位图文件存放主路径！");
  FlatButton6 = PageButton(change_grp, 75, "选择目标文件夹", "选择处理后的位图文件存放主路径！");
  FlatButton5 = PageButton(change_grp, 94, "打开处理对象", kOpenHint);
  FlatButton5->SetOnClick([this] { Run([this] { FlatButton5Click(); }); });
  FlatButton4 = PageButton(change_grp, 112, "开始转换", "开始将图标文件转换成位图文件！");
  FlatButton4->setEnabled(false);
  FlatButton4->SetOnClick([this] { Run([this] { FlatButton4Click(); }); });

  Image2 = new widgets::ImageControl(change_grp);
  Image2->hide();
  const auto form_data = resources::Find("template.dfmdata");
  if (!form_data) throw imaging::EReadError("The conversion template is missing");
  imaging::TMemoryStream stream(std::vector<std::uint8_t>(form_data->begin(), form_data->end()));
  Image2->Picture().ReadFormData(stream);

  OpenDialog2 = services_.dialogs.CreateOpen(
      {.filter = Text("图标文件(*.ico)|*.ico"), .multi_select = true, .show_read_only = false});
  CreateQueueEditing(&Tmain_frm::IcoToBmpPage);
}

void Tmain_frm::CreateBmpToIcoPage() {
  AHMLabel9 = PageLabel(change1_grp, 8, 16, 65, 17, "转换列表：");
  AHMLabel10 = PageLabel(change1_grp, 96, 16, 121, 17, "打开文件（支持批量）");
  AHMLabel11 = PageLabel(change1_grp, 108, 32, 77, 17, "目标文件夹：");
  icolist_clb = new widgets::FlatListBox(change1_grp);
  icolist_clb->setGeometry(3, 32, 102, 100);
  OneLineRows(icolist_clb);
  path_edt = FolderField(change1_grp, "选择处理后的图标文件存放主路径！");
  FlatButton10 = PageButton(change1_grp, 75, "选择目标文件夹", "选择处理后的图标文件存放主路径！");
  FlatButton9 = PageButton(change1_grp, 94, "打开处理对象", kOpenHint);
  FlatButton9->SetOnClick([this] { Run([this] { FlatButton9Click(); }); });
  FlatButton8 = PageButton(change1_grp, 112, "开始转换", "");
  FlatButton8->setEnabled(false);
  FlatButton8->SetOnClick([this] { Run([this] { FlatButton8Click(); }); });

  Image3 = new widgets::ImageControl(change1_grp);
  Image3->hide();

  openbmp = services_.dialogs.CreateOpen(
      {.filter = Text("位图文件(*.bmp)|*.bmp"), .multi_select = true, .show_read_only = false});
  CreateQueueEditing(&Tmain_frm::BmpToIcoPage);
}

void Tmain_frm::CreateQueueEditing(ConversionPage (Tmain_frm::*page)()) {
  widgets::FlatListBox* list = (this->*page)().list;
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* remove = new QAction(Text("移除"), list);
  auto* clear = new QAction(Text("清空"), list);
  list->addAction(remove);
  list->addAction(clear);
  QObject::connect(remove, &QAction::triggered, this, [this, page] { Run([&] { RemoveQueued((this->*page)(), false); }); });
  QObject::connect(clear, &QAction::triggered, this, [this, page] { Run([&] { RemoveQueued((this->*page)(), true); }); });
  list->installEventFilter(
      new DeleteKeyFilter(list, [this, page] { Run([&] { RemoveQueued((this->*page)(), false); }); }));
}

void Tmain_frm::RemoveQueued(const ConversionPage& page, bool all) {
  if (converting_) return;
  std::vector<int> rows;
  for (int row = 0; row < page.list->count(); ++row) {
    if (all || page.list->item(row)->isSelected()) rows.push_back(row);
  }
  if (rows.empty()) return;
  // From the end, so that the rows still to go keep their numbers.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    page.queue.erase(page.queue.begin() + *row);
    delete page.list->takeItem(*row);
  }
  // What is left counts as the latest pick.
  page.picked = static_cast<std::int32_t>(page.queue.size());
  page.unwritten = 0;
  if (page.queue.empty()) {
    widgets::SetHint(page.list, QString());
    page.start->setEnabled(false);
    return;
  }
  widgets::SetHint(page.list, Text("共有") + QString::number(page.picked) + Text("个待处理文件！"));
  gauge_step = 500 / page.picked;
}

Tmain_frm::ConversionPage Tmain_frm::IcoToBmpPage() {
  return {list_clb, ico_queue, ico_picked_, FlatButton4, FlatButton5, FlatButton6, ico_unwritten_};
}

Tmain_frm::ConversionPage Tmain_frm::BmpToIcoPage() {
  return {icolist_clb, bmp_queue, bmp_picked_, FlatButton8, FlatButton9, FlatButton10, bmp_unwritten_};
}

void Tmain_frm::FlatButton5Click() { PickFiles(*OpenDialog2, IcoToBmpPage()); }

void Tmain_frm::FlatButton9Click() { PickFiles(*openbmp, BmpToIcoPage()); }

void Tmain_frm::PickFiles(ui::OpenDialog& dialog, const ConversionPage& page) {
  const std::optional<QStringList> chosen = dialog.Execute(this);
  if (!chosen) return;
  QueueFiles(*chosen, page);
}

void Tmain_frm::QueueFiles(const QStringList& paths, const ConversionPage& page) {
  QStringList names;
  names.reserve(paths.size());
  for (const QString& path : paths) {
    if (path.isEmpty()) continue;
    page.queue.push_back(path.toStdString());
    names.push_back(QString::fromStdString(std::string(fs::FileNamePart(page.queue.back()))));
  }
  if (names.isEmpty()) return;
  page.list->addItems(names);
  // Behind the files still waiting: the counts and the step cover all of them.
  page.picked = static_cast<std::int32_t>(page.queue.size());
  page.unwritten = 0;
  widgets::SetHint(page.list, Text("共有") + QString::number(page.picked) + Text("个待处理文件！"));
  page.start->setEnabled(true);
  gauge_step = 500 / page.picked;
}

void Tmain_frm::FlatButton4Click() {
  StartRun(IcoToBmpPage(), [this] { ConvertIcoToBmp(); });
}

void Tmain_frm::FlatButton8Click() {
  StartRun(BmpToIcoPage(), [this] { ConvertBmpToIco(); });
}

void Tmain_frm::StartRun(const ConversionPage& page, const std::function<void()>& convert) {
  FlatGauge1->SetProgress(0);
  page.open->setEnabled(false);
  page.folder->setEnabled(false);
  // The other page's pick, or an earlier run stopped by an error, may have left another step.
  if (!page.queue.empty()) gauge_step = 500 / static_cast<std::int32_t>(page.queue.size());
  // Each run answers for itself: nothing of a run stopped by an error or a cleared queue.
  replace_all_ = false;
  skip_all_ = false;
  run_outputs_.clear();
  converting_ = true;
  try {
    const ListDrawingHeld held(page.list);
    convert();
  } catch (...) {
    converting_ = false;
    page.open->setEnabled(true);
    page.folder->setEnabled(true);
    throw;
  }
  converting_ = false;
}

void Tmain_frm::ConvertIcoToBmp() {
  const ConversionPage page = IcoToBmpPage();
  // Bitmaps go to the disk while the next files are read and drawn aside; each file is shown
  // only once the last one is settled (written, asked about, counted).
  imaging::IcoToBmpBatch batch(
      Image2->Model(), {ico_queue.begin(), ico_queue.end()},
      [this](const std::string& path, std::size_t) { return IcoToBmpTarget(path_lab->text(), path); });
  while (!batch.Done()) {
    const imaging::IcoToBmpBatch::Outcome outcome = batch.Next();
    const std::string& input = ico_queue.front();
    switch (outcome.kind) {
      case imaging::IcoToBmpBatch::Outcome::Kind::kFailed:
        std::rethrow_exception(outcome.failure);
      case imaging::IcoToBmpBatch::Outcome::Kind::kSkipped:  // an icon file is drawn or fails
        ++ico_unwritten_;
        break;
      case imaging::IcoToBmpBatch::Outcome::Kind::kNameTaken: {
        // The question and the creation look at the same path; a folder there is no file to replace.
        bool asked = false;
        const bool may_write = MayWrite(page, outcome.target, asked);
        // Answered without a question (全部覆盖, 全部跳过 given before), no time passed.
        if (!asked) batch.Unasked();
        if (!may_write) {
          ++ico_unwritten_;
          break;
        }
        Image2->Picture().WriteToFile(outcome.target);
        Wrote(outcome.target, input);
        break;
      }
      case imaging::IcoToBmpBatch::Outcome::Kind::kWritten:
        Wrote(outcome.target, input);
        break;
    }
    FileDone(page, [this] {
      FlatGauge1->SetProgress(500);
      services_.message.Show(this, Text("完成转换!"));
      SetCompletionHint(IcoToBmpPage());
    });
  }
}

void Tmain_frm::ConvertBmpToIco() {
  const ConversionPage page = BmpToIcoPage();
  bmp_skipped_.clear();
  // Icons go to the disk while the next pictures are read, scaled and made into icons; each is
  // shown only once the last one is settled (written, asked about, counted).
  imaging::BmpToIcoBatch batch(
      Image3->Model(), {bmp_queue.begin(), bmp_queue.end()},
      [this](const std::string& path, std::size_t) { return BmpToIcoTarget(path_edt->text(), path); });
  while (!batch.Done()) {
    const imaging::BmpToIcoBatch::Outcome outcome = batch.Next();
    const std::string& path = bmp_queue.front();
    switch (outcome.kind) {
      case imaging::BatchOutcome::Kind::kFailed:
        std::rethrow_exception(outcome.failure);
      case imaging::BatchOutcome::Kind::kSkipped:
        bmp_skipped_.push_back({std::string(fs::FileNamePart(path)), UnconvertedReason(path, outcome.refusal)});
        ++bmp_unwritten_;
        break;
      case imaging::BatchOutcome::Kind::kNameTaken: {
        // A user's icon (often of many sizes) is replaced only when the user agrees, as on page 3.
        bool asked = false;
        const bool may_write = MayWrite(page, outcome.target, asked);
        if (!asked) batch.Unasked();
        if (!may_write) {
          ++bmp_unwritten_;
          break;
        }
        Image3->Picture().AsIcon().WriteToFile(outcome.target);
        Wrote(outcome.target, path);
        break;
      }
      case imaging::BatchOutcome::Kind::kWritten:
        Wrote(outcome.target, path);
        break;
    }
    FileDone(page, [this] {
      const ConversionPage done = BmpToIcoPage();
      services_.message.Show(this, CompletionMessage());
      SetCompletionHint(done);
      bmp_skipped_.clear();
      FlatGauge1->SetProgress(500);
    });
  }
}

bool Tmain_frm::MayWrite(const ConversionPage& page, const std::string& target, bool& asked) {
  if (!fs::FileExists(target)) return true;
  if (skip_all_) return false;
  // Two inputs of this run that make one name: the earlier one's output would be lost unseen.
  const auto earlier = run_outputs_.find(target);
  const bool own = earlier != run_outputs_.end();
  if (replace_all_ && !own) return true;
  QString detail = QString::fromStdString(std::string(fs::FileNamePart(target)));
  if (own) detail += Text("\n（本次转换已由") + QString::fromStdString(earlier->second) + Text("写入）");
  // The question lets the window draw: the list shows where the run stands.
  page.list->setUpdatesEnabled(true);
  asked = true;
  const ui::OverwriteAnswer answer =
      services_.confirm.AskOverwrite(this, Text("保存文件"), Text("文件同名, 是否覆盖?"), detail);
  page.list->setUpdatesEnabled(false);
  switch (answer) {
    case ui::OverwriteAnswer::ReplaceAll:
      replace_all_ = true;
      return true;
    case ui::OverwriteAnswer::SkipAll:
      skip_all_ = true;
      return false;
    case ui::OverwriteAnswer::Replace:
      return true;
    case ui::OverwriteAnswer::Skip:
      return false;
  }
  return false;
}

void Tmain_frm::FileDone(const ConversionPage& page, const std::function<void()>& complete) {
  page.queue.pop_front();
  delete page.list->takeItem(0);
  FlatGauge1->SetProgress(FlatGauge1->Progress() + gauge_step);
  if (!page.queue.empty()) return;
  page.list->setUpdatesEnabled(true);  // drawn, empty, under the completion message
  complete();
  page.open->setEnabled(true);
  page.folder->setEnabled(true);
  page.start->setEnabled(false);
}

void Tmain_frm::SetCompletionHint(const ConversionPage& page) {
  widgets::SetHint(page.list,
                   Text("已完成") + QString::number(page.picked - page.unwritten) + Text("个文件的转换！"));
  page.unwritten = 0;
}

QString Tmain_frm::CompletionMessage() const {
  QString text = Text("完成转换!");
  if (bmp_skipped_.empty()) return text;
  text += Text("\n以下") + QString::number(bmp_skipped_.size()) + Text("个文件没有转换：");
  const std::size_t shown = std::min(bmp_skipped_.size(), kSkippedNamesShown);
  for (std::size_t i = 0; i < shown; ++i) {
    text += QChar('\n') + QString::fromStdString(bmp_skipped_[i].name) + Text("（") + bmp_skipped_[i].reason + Text("）");
  }
  if (bmp_skipped_.size() > shown) text += Text("\n……");
  return text;
}

}  // namespace app
