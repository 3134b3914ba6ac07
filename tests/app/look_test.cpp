// The windows keep their light colours on a dark desktop, and Qt's own texts are Chinese.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>

#include "app/application.h"
#include "app/change.h"
#include "desktop/ui/qt_file_dialogs.h"
#include "desktop/ui/scripted_services.h"

namespace {

QPalette DarkTheme() {
  QPalette dark(QColor(230, 230, 230), QColor(50, 50, 50));  // light text on dark grey everywhere
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  dark.setColor(QPalette::Text, Qt::white);
  dark.setColor(QPalette::Window, QColor(45, 45, 45));
  dark.setColor(QPalette::WindowText, Qt::white);
  return dark;
}

// How many pixels of `image` are dark (the text) and how many are white (the field).
std::pair<int, int> DarkAndWhite(const QImage& image) {
  int dark = 0;
  int white = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      dark += qGray(c.rgb()) < 100;
      white += c == QColor(Qt::white);
    }
  }
  return {dark, white};
}

class LookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = QApplication::palette();
    QApplication::setPalette(DarkTheme());  // what a dark desktop theme gives the program
    window = std::make_unique<app::Tmain_frm>(services.Get());
    window->show();
  }
  void TearDown() override {
    window.reset();
    QApplication::setPalette(saved);
  }
  QPalette saved;
  ui::ScriptedServices services;
  std::unique_ptr<app::Tmain_frm> window;
};

TEST_F(LookTest, ADarkThemeLeavesTheWindowsLight) {
  // Page 2's path field: dark text on white.
  window->next_btn->Click();
  window->edit1->setText(QStringLiteral("/home/alice/icons/program.exe"));
  const auto [field_dark, field_white] = DarkAndWhite(window->edit1->grab().toImage());
  EXPECT_GT(field_dark, 20) << "the path is readable";
  EXPECT_GT(field_white, window->edit1->width() * window->edit1->height() / 2);
  // The About text: black on the grey face.
  window->back_btn->Click();
  const QImage about = window->AHMLabel2->grab().toImage();
  const auto [about_dark, about_white] = DarkAndWhite(about);
  EXPECT_GT(about_dark, 200);
  EXPECT_EQ(about.pixelColor(about.width() - 1, about.height() - 1), QColor(212, 208, 200));
  EXPECT_EQ(window->palette().color(QPalette::Window), QColor(212, 208, 200));
  EXPECT_EQ(window->palette().color(QPalette::WindowText), QColor(Qt::black));
}

TEST(ApplicationTest, QtsOwnTextsAreChinese) {
  auto* application = dynamic_cast<app::Application*>(QCoreApplication::instance());
  ASSERT_NE(application, nullptr);
  if (!application->Translated()) GTEST_SKIP() << "qt6-translations-l10n is not installed (tools/setup.sh)";
  QMessageBox box(QMessageBox::Question, QStringLiteral("确定退出"), QStringLiteral("?"),
                  QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));

  // The save dialog of page 2: Qt's labels in Chinese, and our read-only box too.
  ui::QtFileDialogFactory factory;
  const auto dialog = factory.CreateSave({.filter = QStringLiteral("图标文件(*.ico)|*.ico"),
                                          .default_extension = QStringLiteral("ico"),
                                          .show_read_only = true});
  QStringList texts;
  QTimer::singleShot(0, [&] {
    QWidget* open = QApplication::activeModalWidget();
    ASSERT_NE(open, nullptr);
    for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
      if (auto* label = open->findChild<QLabel*>(QLatin1String(name))) texts << label->text();
    }
    if (auto* read_only = open->findChild<QCheckBox*>(QLatin1String(ui::kReadOnlyBoxName))) {
      texts << read_only->text();
    }
    static_cast<QDialog*>(open)->reject();
  });
  dialog->Execute(nullptr);
  ASSERT_EQ(texts.size(), 4);
  EXPECT_EQ(texts[3], QStringLiteral("以只读方式打开"));
  for (QString text : texts) {
    text.remove(QRegularExpression(QStringLiteral("\\(&[A-Z]\\)")));  // the access key, as Chinese texts give it
    for (const QChar c : text) EXPECT_FALSE(c.isLetter() && c.unicode() < 128) << text.toStdString();
    EXPECT_FALSE(text.isEmpty());
  }
}

}  // namespace
