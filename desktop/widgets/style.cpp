#include "desktop/widgets/style.h"

#include <QFontDatabase>
#include <QStringList>

namespace widgets {

QFont SongFont(int pixels) {
  QFont font;
  font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                    QStringLiteral("Noto Serif CJK SC"), QStringLiteral("WenQuanYi Zen Hei")});
  font.setPixelSize(pixels);
  return font;
}

QFont BaseFont() {
  QFont font;
  const QString sans = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  font.setFamilies({QStringLiteral("MS Sans Serif"), sans, QStringLiteral("WenQuanYi Zen Hei")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  return font;
}

}  // namespace widgets
