/*
 * Draws and drives flat controls: panels, group boxes, buttons, edits, lists, a gauge and labels.
 * In the painted controls a setter stores its value and asks for a repaint, and paintEvent draws
 * from what is stored. Buttons remember a mouse or Space press until its release and then go
 * through Click(), while Enter and links act on the press itself. Edits and list boxes leave the
 * drawing to Qt and get their border from a style sheet.
 */
#include "desktop/widgets/controls.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

#include "desktop/widgets/style.h"

namespace widgets {

void SetHint(QWidget* widget, const QString& hint) { widget->setToolTip(hint); }
QString Hint(const QWidget* widget) { return widget->toolTip(); }

// --- FlatControl ---------------------------------------------------------------------------------

FlatControl::FlatControl(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_NoMousePropagation); }

// Reports any mouse button, with the position in the control's own coordinates. Buttons and links
// call this first, so the handler runs before their own action.
void FlatControl::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (on_mouse_down_) on_mouse_down_(event->button(), event->modifiers(), event->position().toPoint());
}

// --- FlatPanel -----------------------------------------------------------------------------------

FlatPanel::FlatPanel(QWidget* parent) : FlatControl(parent), highlight_(kAccent), shadow_(kAccent) {
  setAutoFillBackground(true);
}

void FlatPanel::SetColors(QColor highlight, QColor shadow) {
  highlight_ = highlight;
  shadow_ = shadow;
  update();
}

void FlatPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // A panel 100 pixels wide has columns 0 to 99, hence the - 1.
  const int r = width() - 1;
  const int b = height() - 1;
  painter.setPen(highlight_);
  painter.drawLine(0, 0, r, 0);
  painter.drawLine(0, 0, 0, b);
  // Drawn second, the shadow takes the top right and bottom left corners, which both colours
  // share.
  painter.setPen(shadow_);
  painter.drawLine(r, 0, r, b);
  painter.drawLine(0, b, r, b);
}

// --- FlatGroupBox --------------------------------------------------------------------------------

FlatGroupBox::FlatGroupBox(QWidget* parent)
    : FlatControl(parent), caption_color_(palette().color(QPalette::WindowText)), border_(kAccent) {}

void FlatGroupBox::SetCaption(const QString& caption) {
  caption_ = caption;
  update();
}

void FlatGroupBox::SetCaptionFont(const QFont& font) {
  setFont(font);
  update();
}

void FlatGroupBox::SetCaptionColor(QColor color) {
  caption_color_ = color;
  update();
}

void FlatGroupBox::SetBorderColor(QColor color) {
  border_ = color;
  update();
}

void FlatGroupBox::SetTransparent(bool transparent) {
  transparent_ = transparent;
  // Without the fill the parent's background shows through behind the frame and caption.
  setAutoFillBackground(!transparent);
  update();
}

void FlatGroupBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QFontMetrics metrics(font());
  // Half the text height lets the top line run through the middle of the caption: text 16 pixels
  // high puts it at y = 8.
  const int frame_top = metrics.height() / 2;
  const QRect frame(QPoint(0, frame_top), QPoint(width() - 1, height() - 1));
  painter.setPen(border_);
  if (caption_.isEmpty()) {
    painter.drawRect(frame);
    return;
  }
  // The top line leaves a gap for the caption.
  const int caption_left = 8;
  // A caption 40 pixels wide gives 44, so the gap runs from x = 6 to x = 50 and leaves 2 pixels
  // free on each side of the text.
  const int caption_width = metrics.horizontalAdvance(caption_) + 4;
  painter.drawLine(frame.left(), frame.top(), caption_left - 2, frame.top());
  painter.drawLine(caption_left - 2 + caption_width, frame.top(), frame.right(), frame.top());
  painter.drawLine(frame.left(), frame.top(), frame.left(), frame.bottom());
  painter.drawLine(frame.right(), frame.top(), frame.right(), frame.bottom());
  painter.drawLine(frame.left(), frame.bottom(), frame.right(), frame.bottom());
  painter.setPen(caption_color_);
  painter.drawText(QRect(caption_left, 0, caption_width, metrics.height()), Qt::AlignLeft | Qt::AlignTop,
                   caption_);
}

// --- FlatButtonBase ------------------------------------------------------------------------------

void DrawFocusFrame(QPainter& painter, QRect area, QColor color) {
  // Callers get their own pen and brush back after the dotted frame.
  painter.save();
  QPen pen(color);
  pen.setStyle(Qt::DotLine);
  pen.setWidth(1);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // A one-pixel pen covers one column and row more than the rectangle's size. For an area of 100
  // by 20 at the origin the frame runs from (1, 1) to (98, 18), one pixel inside each edge.
  painter.drawRect(area.adjusted(1, 1, -2, -2));
  painter.restore();
}

FlatButtonBase::FlatButtonBase(QWidget* parent) : FlatControl(parent), border_(kAccent), focus_(Qt::black) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
}

void FlatButtonBase::SetFocusColor(QColor color) {
  focus_ = color;
  update();
}

void FlatButtonBase::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Holding Enter down clicks once, not at the repeat rate.
      if (event->isAutoRepeat()) return;
      event->accept();
      Click();
      return;
    case Qt::Key_Space:
      event->accept();
      // Space only arms the button here; the click comes with the release. Repeats are swallowed
      // while the key is held.
      if (!event->isAutoRepeat() && !space_down_) {
        space_down_ = true;
        update();
      }
      return;
    default:
      FlatControl::keyPressEvent(event);
  }
}

void FlatButtonBase::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Space || event->isAutoRepeat()) {
    FlatControl::keyReleaseEvent(event);
    return;
  }
  event->accept();
  // The press did not happen here or was forgotten since, for instance when Space went down in
  // another control and the focus then moved to this one.
  if (!space_down_) return;
  // Cleared before the handler runs, so a handler that opens a dialog does not leave the button
  // looking held.
  space_down_ = false;
  update();
  Click();
}

void FlatButtonBase::focusInEvent(QFocusEvent* event) {
  // PaintFrame draws the focus frame from hasFocus(), so gaining and losing focus both need a
  // repaint.
  update();
  FlatControl::focusInEvent(event);
}

void FlatButtonBase::focusOutEvent(QFocusEvent* event) {
  // Space pressed here and released elsewhere is no click.
  space_down_ = false;
  update();
  FlatControl::focusOutEvent(event);
}

void FlatButtonBase::Click() {
  if (on_click_) on_click_();
}

void FlatButtonBase::SetBorderColor(QColor color) {
  border_ = color;
  update();
}

void FlatButtonBase::mousePressEvent(QMouseEvent* event) {
  FlatControl::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  pressed_ = true;
  over_ = true;
  update();
}

void FlatButtonBase::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (!pressed_) return;
  // While a button is held Qt sends the moves here even from outside the widget. over_ tracks
  // whether the mouse is still on the button, and a repaint is asked for only when that changes.
  const bool over = rect().contains(event->position().toPoint());
  if (over != over_) {
    over_ = over;
    update();
  }
}

void FlatButtonBase::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton || !pressed_) return;
  // The release must lie inside the button, so dragging off it before letting go cancels the
  // click.
  const bool click = rect().contains(event->position().toPoint());
  pressed_ = false;
  over_ = false;
  update();
  if (click) Click();
}

void FlatButtonBase::changeEvent(QEvent* event) {
  // A button disabled while pressed forgets the press.
  if (event->type() == QEvent::EnabledChange && !isEnabled()) {
    pressed_ = false;
    over_ = false;
    space_down_ = false;
  }
  // Enabling repaints too, because glyph and caption are drawn differently when disabled.
  if (event->type() == QEvent::EnabledChange) update();
  FlatControl::changeEvent(event);
}

void FlatButtonBase::PaintFrame(QPainter& painter) {
  const QColor face = palette().color(QPalette::Button);
  // darker(110) divides the brightness by 1.1, so a white face of 255 drops to about 231.
  painter.fillRect(rect(), Down() ? face.darker(110) : face);
  painter.setPen(border_);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  if (hasFocus()) DrawFocusFrame(painter, rect().adjusted(1, 1, -1, -1), focus_);
}

// --- FlatSpeedButton -----------------------------------------------------------------------------

QImage DisabledGlyph(const QImage& glyph) {
  // Turns each dark pixel into a grey one with a white one diagonally below it to the right, an
  // engraved look. Light and transparent pixels leave nothing behind.
  QImage out(glyph.size(), QImage::Format_ARGB32);
  out.fill(Qt::transparent);
  const QColor white(255, 255, 255);
  const QColor grey(128, 128, 128);
  auto dark = [&](int x, int y) {
    const QColor c = glyph.pixelColor(x, y);
    // qGray weighs red, green and blue as 11, 16 and 5 parts of 32: pure red gives 87 and counts
    // as dark, white gives 255 and does not.
    return c.alpha() != 0 && qGray(c.rgb()) < 192;
  };
  for (int y = 0; y < glyph.height(); ++y) {
    for (int x = 0; x < glyph.width(); ++x) {
      // White that would fall beyond the last column or row is dropped.
      if (dark(x, y) && x + 1 < out.width() && y + 1 < out.height()) out.setPixelColor(x + 1, y + 1, white);
    }
  }
  // Grey needs a pass of its own to cover the white of its neighbours: with dark pixels at (2, 2)
  // and (3, 3), the second must end grey, not white.
  for (int y = 0; y < glyph.height(); ++y) {
    for (int x = 0; x < glyph.width(); ++x) {
      if (dark(x, y)) out.setPixelColor(x, y, grey);
    }
  }
  return out;
}

FlatSpeedButton::FlatSpeedButton(QWidget* parent) : FlatButtonBase(parent) {}

void FlatSpeedButton::SetGlyph(const QImage& glyph) {
  // In ARGB32 each pixel is one QRgb, which the cast of the scan lines below relies on.
  glyph_ = glyph.convertToFormat(QImage::Format_ARGB32);
  if (!glyph_.isNull()) {
    // The bottom left pixel names the transparent colour: with a magenta corner, each pixel of
    // exactly that value, alpha included, becomes fully transparent.
    const QRgb key = glyph_.pixel(0, glyph_.height() - 1);
    for (int y = 0; y < glyph_.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(glyph_.scanLine(y));
      for (int x = 0; x < glyph_.width(); ++x) {
        if (line[x] == key) line[x] = 0;
      }
    }
  }
  // Worked out once here, so that painting only picks between two ready images.
  disabled_glyph_ = glyph_.isNull() ? QImage() : DisabledGlyph(glyph_);
  update();
}

void FlatSpeedButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintFrame(painter);
  const QImage& glyph = isEnabled() ? glyph_ : disabled_glyph_;
  if (glyph.isNull()) return;
  // A pressed button moves its glyph one pixel right and down: a 16 pixel glyph in a 40 pixel
  // button sits at 12, or at 13 while down.
  const int shift = Down() ? 1 : 0;
  painter.drawImage((width() - glyph.width()) / 2 + shift, (height() - glyph.height()) / 2 + shift, glyph);
}

// --- FlatButton ----------------------------------------------------------------------------------

FlatButton::FlatButton(QWidget* parent) : FlatButtonBase(parent), caption_color_(Qt::black) {}

void FlatButton::SetCaption(const QString& caption) {
  caption_ = caption;
  update();
}

void FlatButton::SetCaptionColor(QColor color) {
  caption_color_ = color;
  update();
}

void FlatButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintFrame(painter);
  painter.setPen(isEnabled() ? caption_color_ : QColor(128, 128, 128));
  const int shift = Down() ? 1 : 0;
  painter.drawText(rect().translated(shift, shift), Qt::AlignCenter, caption_);
}

// --- FlatEdit, FlatListBox -----------------------------------------------------------------------

namespace {
// `extra` goes into the normal rule, after the defaults, so it can override them; the focus rule
// is more specific and still sets the border. The three values are filled in together, so a
// percent sign in `extra` is not taken for a place marker.
QString BorderSheet(const char* kind, QColor color, const QString& extra = QString()) {
  return QStringLiteral("%1 { border: 1px solid %2; background: white; color: black; %3 }"
                        "%1:focus { border: 1px dotted black; }")
      .arg(QLatin1String(kind), color.name(), extra);
}
}  // namespace

FlatEdit::FlatEdit(QWidget* parent) : QLineEdit(parent) {
  setAttribute(Qt::WA_NoMousePropagation);
  SetBorderColor(kAccent);
}

void FlatEdit::SetBorderColor(QColor color) {
  border_ = color;
  // setStyleSheet replaces the former sheet, so both setters rebuild it from the stored colour and
  // extra rules; otherwise one would undo the other.
  setStyleSheet(BorderSheet("QLineEdit", border_, extra_));
}

void FlatEdit::SetExtraStyle(const QString& rules) {
  extra_ = rules;
  setStyleSheet(BorderSheet("QLineEdit", border_, extra_));
}

FlatListBox::FlatListBox(QWidget* parent) : QListWidget(parent) {
  setAttribute(Qt::WA_NoMousePropagation);
  SetBorderColor(kAccent);
}

void FlatListBox::SetBorderColor(QColor color) { setStyleSheet(BorderSheet("QListWidget", color)); }

// --- FlatGauge -----------------------------------------------------------------------------------

FlatGauge::FlatGauge(QWidget* parent) : FlatControl(parent), border_(kAccent), bar_(kHintStrip) {
  // Every pixel is drawn by the gauge itself, so a repaint need not draw what lies behind it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void FlatGauge::SetProgress(int value) {
  const int clamped = std::clamp(value, min_, max_);
  if (clamped == progress_) return;
  // Taken before progress_ changes, as these describe the picture now on the screen.
  const int filled = FilledWidth();
  const long long percent = Percent();
  progress_ = clamped;
  // At once, not at the next turn of the event loop: a batch runs inside one click. A value that
  // moves neither the bar's end nor the percentage leaves the picture as it is; one that moves only
  // the bar's end changes only the columns between its two ends (the text over them is drawn again,
  // clipped to them).
  if (!isVisible()) return;
  // With a width of 402 and a range of 0 to 1000, going from 500 to 504 moves the bar from 200 to
  // 201 pixels while the percentage stays 50, so only column 201 is repainted.
  const int now = FilledWidth();
  if (Percent() != percent)
    repaint();
  else if (now != filled)
    repaint(QRect(1 + std::min(filled, now), 1, std::abs(now - filled), std::max(0, height() - 2)));
}

void FlatGauge::SetRange(int min_value, int max_value) {
  min_ = min_value;
  // A maximum below the minimum is raised to it, as std::clamp needs ordered bounds: 10 and 5
  // become 10 to 10.
  max_ = std::max(min_value, max_value);
  progress_ = std::clamp(progress_, min_, max_);
  update();
}

void FlatGauge::SetBorderColor(QColor color) {
  border_ = color;
  update();
}

void FlatGauge::SetBarColor(QColor color) {
  bar_ = color;
  update();
}

long long FlatGauge::Percent() const {
  // The subtraction and the multiplication by 100 can overflow an int with wide ranges, hence long
  // long. The division rounds down, so 999 of 1000 shows 99 and 100 appears only at the maximum;
  // an empty range counts as 0.
  const long long span = static_cast<long long>(max_) - min_;
  return span == 0 ? 0 : (static_cast<long long>(progress_) - min_) * 100 / span;
}

int FlatGauge::FilledWidth() const {
  // The frame takes one pixel on each side; a widget narrower than that has no bar.
  const int inner = std::max(0, width() - 2);
  const long long span = static_cast<long long>(max_) - min_;
  return span == 0 ? 0 : static_cast<int>(inner * (static_cast<long long>(progress_) - min_) / span);
}

QString FlatGauge::Text() const { return QString::number(Percent()) + QStringLiteral(" %"); }

void FlatGauge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect inner = rect().adjusted(1, 1, -1, -1);
  painter.fillRect(inner, Qt::white);
  painter.fillRect(QRect(inner.left(), inner.top(), FilledWidth(), inner.height()), bar_);
  // The one-pixel frame as four filled lines: the same pixels as a stroked rectangle, at a
  // fraction of the cost.
  const int w = width(), h = height();
  painter.fillRect(QRect(0, 0, w, 1), border_);
  painter.fillRect(QRect(0, h - 1, w, 1), border_);
  painter.fillRect(QRect(0, 1, 1, h - 2), border_);
  painter.fillRect(QRect(w - 1, 1, 1, h - 2), border_);
  painter.setPen(Qt::black);
  // The text is laid out once for each percentage and font, not on every paint nor every run.
  if (font() != laid_out_font_) {
    // A prepared layout fits one font only, so a font change empties the cache.
    texts_ = {};
    laid_out_font_ = font();
  }
  // Both setters clamp progress_ to the range, which keeps the percentage from 0 to 100 and fit to
  // be an index.
  std::optional<QStaticText>& text = texts_[static_cast<std::size_t>(Percent())];
  if (!text) {
    text.emplace(Text());
    text->setTextFormat(Qt::PlainText);
    text->prepare(QTransform(), font());
    ++layouts_;
  }
  const QSizeF size = text->size();
  painter.drawStaticText(QPointF(inner.left() + (inner.width() - size.width()) / 2,
                                 inner.top() + (inner.height() - size.height()) / 2),
                         *text);
}

// --- Label, LinkLabel ----------------------------------------------------------------------------

Label::Label(QWidget* parent) : FlatControl(parent), color_(palette().color(QPalette::WindowText)) {}

void Label::SetCaption(const QString& caption) {
  caption_ = caption;
  update();
}

QStringList Label::Lines() const {
  QString text = caption_;
  // Done before the split so that no carriage return stays at the end of a line.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text.split(QLatin1Char('\n'));
}

void Label::SetColor(QColor color) {
  color_ = color;
  update();
}

void Label::SetUnderline(bool underline) {
  QFont f = font();
  f.setUnderline(underline);
  setFont(f);
}

void Label::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(CurrentColor());
  const QFontMetrics metrics(font());
  // Lines follow each other at the character height, as the Song faces lay them out; fallback
  // fonts with taller line spacing would otherwise push the last lines out of the label.
  const int step = font().pixelSize() > 0 ? font().pixelSize() : metrics.height();
  // Gives the baseline the ascent's share of the step: step 12, ascent 14 and descent 4 give 12 *
  // 14 / 18 = 9, so the first two lines stand at 9 and 21. The max avoids dividing by zero.
  const int baseline = step * metrics.ascent() / std::max(1, metrics.ascent() + metrics.descent());
  int top = 0;
  for (const QString& line : Lines()) {
    painter.drawText(QPoint(0, top + baseline), line);
    top += step;
  }
}

LinkLabel::LinkLabel(QWidget* parent) : Label(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  // Until SetColors is called, hovering or following the link does not change its colour.
  hover_ = Color();
  visited_ = Color();
}

void LinkLabel::SetColors(QColor rest, QColor hover, QColor visited) {
  SetColor(rest);
  hover_ = hover;
  visited_ = visited;
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
  Label::mousePressEvent(event);
  // Tested after the base class has run the mouse handler, which may have disabled or hidden the
  // label.
  if (event->button() != Qt::LeftButton || !isEnabled() || !isVisible()) return;
  Follow();
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && !event->isAutoRepeat()) {
    // The key is used up even if the link cannot be followed; repeats of a held key go to the base
    // class instead.
    event->accept();
    if (isEnabled() && isVisible()) Follow();
    return;
  }
  Label::keyPressEvent(event);
}

void LinkLabel::Follow() {
  // Marks the link as visited even when no opener is set.
  followed_ = true;
  update();
  // The scheme is put in front here, so caption_value_ must come without one.
  if (open_) open_(QStringLiteral("http://") + caption_value_);
}

void LinkLabel::paintEvent(QPaintEvent* event) {
  Label::paintEvent(event);
  if (!hasFocus()) return;
  QPainter painter(this);
  // Growing the area by one pixel cancels the inset in DrawFocusFrame, so the dots lie on the
  // label's outermost pixels.
  DrawFocusFrame(painter, rect().adjusted(-1, -1, 1, 1), Color());
}

void LinkLabel::enterEvent(QEnterEvent* event) {
  over_ = true;
  update();
  Label::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event) {
  over_ = false;
  update();
  Label::leaveEvent(event);
}

QColor LinkLabel::CurrentColor() const {
  // Hovering wins over visited, so a followed link still reacts to the mouse.
  if (over_) return hover_;
  return followed_ ? visited_ : Color();
}

}  // namespace widgets
