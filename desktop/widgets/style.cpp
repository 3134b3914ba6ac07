/*
 * Builds the fonts and palettes the widgets are drawn with. Each call returns a fresh value and
 * applies nothing itself; the caller sets it on a widget or the application.
 */
#include "desktop/widgets/style.h"

#include <QFontDatabase>
#include <QStringList>

namespace widgets {

QFont SongFont(int pixels) {
  QFont font;
  // Families are tried in order, so the Chinese and the English name of the same face both come
  // before the substitutes.
  font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                    QStringLiteral("Noto Serif CJK SC"), QStringLiteral("WenQuanYi Zen Hei")});
  font.setPixelSize(pixels);
  return font;
}

QFont BaseFont() {
  QFont font;
  // Asked for on each call, so a changed desktop font shows in fonts made afterwards.
  const QString sans = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  font.setFamilies({QStringLiteral("MS Sans Serif"), sans, QStringLiteral("WenQuanYi Zen Hei")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  return font;
}

QPalette ClassicPalette() {
  const QColor face(212, 208, 200);
  const QColor shadow(128, 128, 128);
  const QColor dark_shadow(64, 64, 64);
  const QColor white(255, 255, 255);
  const QColor black(0, 0, 0);
  // The order is window text, button, light, dark, mid, text, bright text, base, window.
  QPalette palette(black, face, white, shadow, shadow, black, white, white, face);
  palette.setColor(QPalette::Midlight, face);
  palette.setColor(QPalette::Shadow, dark_shadow);
  palette.setColor(QPalette::ButtonText, black);
  palette.setColor(QPalette::AlternateBase, face);
  palette.setColor(QPalette::Highlight, QColor(10, 36, 106));
  palette.setColor(QPalette::HighlightedText, white);
  palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
  palette.setColor(QPalette::ToolTipText, black);
  palette.setColor(QPalette::PlaceholderText, shadow);
  palette.setColor(QPalette::Link, QColor(0, 0, 255));
  palette.setColor(QPalette::LinkVisited, QColor(128, 0, 128));
  // Must come after the calls above: setColor without a group sets the role for the disabled group
  // too and would undo the grey.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, shadow);
  }
  return palette;
}

QPalette FacePalette() {
  QPalette palette = ClassicPalette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  return palette;
}

}  // namespace widgets
