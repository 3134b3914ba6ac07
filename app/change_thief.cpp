// Page 2 of the main window: the icons of any file, shown one at a time, the one shown saved.
#include <optional>
#include <string>

#include "app/change.h"
#include "app/unconverted_reason.h"
#include "imaging/exception.h"
#include "imaging/png_writer.h"
#include "imaging/stored_picture.h"
#include "imaging/file_save.h"
#include "platform/extract/extract.h"
#include "desktop/widgets/style.h"

namespace app {
namespace {

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

widgets::Label* RedLabel(QWidget* parent, int left, int top, int width, int height, const char* caption) {
  auto* label = new widgets::Label(parent);
  label->Place(left, top, width, height);
  label->SetCaption(Text(caption));
  label->SetColor(widgets::kRed);
  label->setFont(widgets::SongFont(12));
  return label;
}

widgets::FlatButton* PageButton(QWidget* parent, int left, const char* caption, const char* hint) {
  auto* button = new widgets::FlatButton(parent);
  button->Place(left, 104, 41, 25);
  button->SetCaption(Text(caption));
  button->SetCaptionColor(Qt::black);
  button->setFont(widgets::SongFont(13));
  button->SetBorderColor(widgets::kAccent);
  widgets::SetHint(button, Text(hint));
  return button;
}

// The save dialog's file types, in the order of its filter.
constexpr int kStoredForm = 1;
constexpr int kPngForm = 2;

}  // namespace

void Tmain_frm::CreateThiefPage() {
  Shape1 = new widgets::Shape(thief_grp);
  Shape1->Place(8, 16, 81, 65);
  Shape1->SetKind(widgets::Shape::Kind::RoundRect);
  Shape1->SetPenColor(widgets::kAccent);

  ico_img = new widgets::ImageControl(thief_grp);
  ico_img->Place(32, 32, 32, 32);

  AHMLabel5 = RedLabel(thief_grp, 96, 24, 121, 41,
                       "哈哈，当一回窃贼吧！\r\n"
                       "请选择想要窃取的对象\r\n"
                       "文件（.exe等）：");

  edit1 = new widgets::FlatEdit(thief_grp);
  edit1->setGeometry(96, 80, 121, 19);
  edit1->setReadOnly(true);
  edit1->setFont(widgets::SongFont(12));

  lab = RedLabel(thief_grp, 8, 88, 81, 17, "共有： 图标");
  AHMLabel4 = RedLabel(thief_grp, 8, 112, 89, 17, "ICO图标浏览区");

  FlatButton1 = PageButton(thief_grp, 96, "打开", "打开窃取对象！");
  FlatButton1->SetOnClick([this] { Run([this] { FlatButton1Click(); }); });
  FlatButton2 = PageButton(thief_grp, 136, "下一个", "下一个图标！");
  FlatButton2->setEnabled(false);
  FlatButton2->SetOnClick([this] { Run([this] { FlatButton2Click(); }); });
  FlatButton3 = PageButton(thief_grp, 176, "保存", "保存窃取成果！");
  FlatButton3->setEnabled(false);
  FlatButton3->SetOnClick([this] { Run([this] { FlatButton3Click(); }); });

  ui::OpenDialogOptions open;
  open.filter = Text("所有文件(*.*)|*.*");
  OpenDialog1 = services_.dialogs.CreateOpen(open);

  ui::SaveDialogOptions save;
  // 图标文件, the 766-byte 16-colour icon, stays first and the default; the chosen type decides
  // what is written.
  save.filter = Text("图标文件(*.ico)|*.ico|原始图标文件(*.ico)|*.ico|PNG图片(*.png)|*.png");
  save.default_extension = QStringLiteral("ico");
  save.extension_from_filter = true;
  save.overwrite_prompt = true;  // typing a taken name must not lose the file there unasked
  save.show_read_only = true;
  save.resolve_links = false;
  SaveDialog1 = services_.dialogs.CreateSave(save);
}

void Tmain_frm::FlatButton1Click() {
  const std::optional<QStringList> chosen = OpenDialog1->Execute(this);
  if (!chosen || chosen->isEmpty()) return;
  OpenForIcons(chosen->first());
}

void Tmain_frm::OpenForIcons(const QString& path) {
  edit1->setText(path);
  edit1->setCursorPosition(0);  // a long path shows from its start
  const std::string file = path.toStdString();
  thief_file_ = file;
  // One open of the file for the count and every icon.
  const extract::Source source(file);
  const std::int32_t n = static_cast<std::int32_t>(source.Count());
  icon_count = n;
  lab->SetCaption(Text("共有:") + QString::number(n) + Text("图标！"));
  // The picture holds its own icon sharing the shown one's image, so it keeps showing.
  icons.clear();
  if (n <= 0) {
    // No icon of the last file may stand under this file's count.
    ico_img->Picture().AssignGraphic(nullptr);
    FlatButton2->setEnabled(false);
    FlatButton3->setEnabled(false);
    // The open dialog offers only files that are there; arguments and drops may name any.
    if (const std::optional<QString> reason = UnreadableReason(file)) {
      services_.message.Show(this, Text("无法读取文件“") + path + Text("”：") + *reason + Text("！"));
    }
    return;
  }
  FlatButton2->setEnabled(n > 1);
  try {
    icons.resize(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
      icons[i] = std::make_unique<imaging::TIcon>();
      icons[i]->AdoptHandle(source.Extract(static_cast<unsigned>(i)));  // zero: an empty icon
    }
  } catch (...) {
    // Out of memory part-way: no half-filled list for Next and Save to reach into.
    icons.clear();
    FlatButton3->setEnabled(false);
    FlatButton2->setEnabled(false);
    throw;
  }
  icon_index = 0;
  ico_img->Picture().AssignGraphic(icons[0].get());
  FlatButton3->setEnabled(true);
}

void Tmain_frm::FlatButton2Click() {
  if (icons.empty()) return;  // the button is disabled then; nothing to step through
  icon_index = icon_index == icon_count - 1 ? 0 : icon_index + 1;
  ico_img->Picture().AssignGraphic(icons[icon_index].get());
}

void Tmain_frm::FlatButton3Click() {
  if (icon_index < 0 || static_cast<std::size_t>(icon_index) >= icons.size()) return;
  const std::optional<QString> chosen = SaveDialog1->Execute(this);
  if (!chosen) return;
  const std::string target = chosen->toStdString();
  switch (SaveDialog1->FilterIndex()) {
    case kStoredForm:
      imaging::SaveToFile(target, StoredIconFile());
      break;
    case kPngForm:
      imaging::SaveToFile(target, LargestImagePng());
      break;
    default:
      icons[icon_index]->WriteToFile(target);
  }
}

std::vector<std::uint8_t> Tmain_frm::StoredIconFile() const {
  // A .bmp file's icon is made, not stored: it has no group to write.
  std::optional<extract::StoredIcon> icon = extract::ReadStoredIcon(thief_file_, static_cast<unsigned>(icon_index));
  if (!icon || icon->images.empty()) throw imaging::EInvalidGraphic(imaging::text::kIconInvalid);
  return std::move(icon->ico);
}

std::vector<std::uint8_t> Tmain_frm::LargestImagePng() const {
  const std::optional<extract::StoredIcon> icon =
      extract::ReadStoredIcon(thief_file_, static_cast<unsigned>(icon_index));
  if (!icon || icon->images.empty()) throw imaging::EInvalidGraphic(imaging::text::kIconInvalid);
  for (const std::size_t k : imaging::CandidateImages(icon->images, 0, imaging::Nearness::kAnySide))
    if (auto png = imaging::PngFileOf(icon->images[k], icon->images[k].bytes, 0)) return std::move(*png);
  throw imaging::EInvalidGraphic(imaging::text::kIconInvalid, formats::LastRefusal());
}

}  // namespace app
