// The program's look: the accent colour, the hint colours and its two fonts.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

#include "platform/gdi/types.h"

namespace widgets {

inline QColor FromColorRef(gdi::COLORREF c) {
  return QColor(gdi::GetRValue(c), gdi::GetGValue(c), gdi::GetBValue(c));
}

inline constexpr gdi::COLORREF kAccentRef = 4227327;      // RGB(255,128,64): every frame
inline constexpr gdi::COLORREF kHintStripRef = 14784512;  // RGB(0,152,225)
inline const QColor kAccent = FromColorRef(kAccentRef);
inline const QColor kHintStrip = FromColorRef(kHintStripRef);
inline const QColor kPurple(128, 0, 128);
inline const QColor kRed(255, 0, 0);
inline const QColor kBlue(0, 0, 255);

// "宋体" at `pixels`, falling back to the other Song faces and then to a CJK font that is there.
QFont SongFont(int pixels);
// "MS Sans Serif" 8 pt (11 px), falling back to the desktop's sans-serif font.
QFont BaseFont();

// The classic light colours the windows are drawn in, whatever the desktop's theme: black text on
// the grey button face and on white fields, a navy selection.
QPalette ClassicPalette();
// The same with the window background in the button-face colour, as the program's windows have.
QPalette FacePalette();

}  // namespace widgets
