// The flat controls of the program's windows, drawn with Qt.
//
// Every control takes its own mouse presses: a press is never passed on to the control below, so
// only the controls that are given a mouse-down handler act on one (the window's dragging areas).
#pragma once

#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QStaticText>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

namespace widgets {

using MouseDownHandler = std::function<void(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint at)>;
using ClickHandler = std::function<void()>;

// The hint is kept as the widget's tool tip, which FlatHint shows in the program's own style.
void SetHint(QWidget* widget, const QString& hint);
QString Hint(const QWidget* widget);

class FlatControl : public QWidget {
 public:
  explicit FlatControl(QWidget* parent);
  void SetOnMouseDown(MouseDownHandler handler) { on_mouse_down_ = std::move(handler); }
  // Where this control is: left, top, width and height in pixels, relative to its parent.
  void Place(int left, int top, int width, int height) { setGeometry(left, top, width, height); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  MouseDownHandler on_mouse_down_;
};

class FlatPanel : public FlatControl {
 public:
  explicit FlatPanel(QWidget* parent);
  void SetColors(QColor highlight, QColor shadow);
  QColor HighlightColor() const { return highlight_; }
  QColor ShadowColor() const { return shadow_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor highlight_;
  QColor shadow_;
};

class FlatGroupBox : public FlatControl {
 public:
  explicit FlatGroupBox(QWidget* parent);
  void SetCaption(const QString& caption);
  QString Caption() const { return caption_; }
  void SetCaptionFont(const QFont& font);
  void SetCaptionColor(QColor color);
  QColor CaptionColor() const { return caption_color_; }
  void SetBorderColor(QColor color);
  // Transparent: the parent's background shows through; opaque: filled with the box's colour.
  void SetTransparent(bool transparent);
  bool Transparent() const { return transparent_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString caption_;
  QColor caption_color_;
  QColor border_;
  bool transparent_ = true;
};

// A button that clicks when the left button is released over it after a press on it. It takes the
// focus from Tab and from a click; focused, Enter clicks it, and so does Space when released.
class FlatButtonBase : public FlatControl {
 public:
  explicit FlatButtonBase(QWidget* parent);
  void SetOnClick(ClickHandler handler) { on_click_ = std::move(handler); }
  // Runs the click handler as a click with the mouse would.
  void Click();
  void SetBorderColor(QColor color);
  // The dotted frame inside the border that shows the focus (black unless set).
  void SetFocusColor(QColor color);
  bool Down() const { return (pressed_ && over_) || space_down_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  // The face, the frame and the focus frame; the content is drawn by the subclasses.
  void PaintFrame(QPainter& painter);

 private:
  ClickHandler on_click_;
  QColor border_;
  QColor focus_;
  bool pressed_ = false;
  bool over_ = false;
  bool space_down_ = false;
};

// The dotted focus frame of the flat controls, one pixel inside `area`.
void DrawFocusFrame(QPainter& painter, QRect area, QColor color);

class FlatSpeedButton : public FlatButtonBase {
 public:
  explicit FlatSpeedButton(QWidget* parent);
  // Pixels in the colour of the glyph's lower-left pixel are transparent.
  void SetGlyph(const QImage& glyph);
  QImage Glyph() const { return glyph_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage glyph_;
  QImage disabled_glyph_;
};

// The look of a disabled glyph: its dark pixels embossed, grey over a white shadow.
QImage DisabledGlyph(const QImage& glyph);

class FlatButton : public FlatButtonBase {
 public:
  explicit FlatButton(QWidget* parent);
  void SetCaption(const QString& caption);
  QString Caption() const { return caption_; }
  void SetCaptionColor(QColor color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString caption_;
  QColor caption_color_;
};

// The flat fields show the focus by drawing their border dotted and dark.
class FlatEdit : public QLineEdit {
 public:
  explicit FlatEdit(QWidget* parent);
  void SetBorderColor(QColor color);
  // A sheet of the field's own rules (its background, say); the border rules stay.
  void SetExtraStyle(const QString& rules);

 private:
  QColor border_;
  QString extra_;
};

class FlatListBox : public QListWidget {
 public:
  explicit FlatListBox(QWidget* parent);
  void SetBorderColor(QColor color);
};

class FlatGauge : public FlatControl {
 public:
  explicit FlatGauge(QWidget* parent);
  int MinValue() const { return min_; }
  int MaxValue() const { return max_; }
  int Progress() const { return progress_; }
  // Clamped into MinValue..MaxValue; a visible gauge is repainted before this returns.
  void SetProgress(int value);
  void SetRange(int min_value, int max_value);
  void SetBorderColor(QColor color);
  void SetBarColor(QColor color);
  // The whole percentage followed by " %", as drawn on the bar.
  QString Text() const;
  // How often the text has been laid out (once for each percentage shown in a font).
  int TextLayouts() const { return layouts_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  long long Percent() const;
  int FilledWidth() const;  // of the bar inside the frame, in pixels

  int min_ = 0;
  int max_ = 500;
  int progress_ = 0;
  QColor border_;
  QColor bar_;
  // Each percentage's text, laid out on its first drawing in the font of the time.
  std::array<std::optional<QStaticText>, 101> texts_;
  QFont laid_out_font_;
  int layouts_ = 0;
};

// A transparent text of one or more lines (CR LF or LF between them), drawn from the top left.
class Label : public FlatControl {
 public:
  explicit Label(QWidget* parent);
  void SetCaption(const QString& caption);
  QString Caption() const { return caption_; }
  QStringList Lines() const;
  void SetColor(QColor color);
  QColor Color() const { return color_; }
  void SetUnderline(bool underline);

 protected:
  void paintEvent(QPaintEvent* event) override;
  virtual QColor CurrentColor() const { return color_; }

 private:
  QString caption_;
  QColor color_;
};

// A label that asks to open "http://" + CaptionValue on a left-button press, or on Enter or Space
// while it has the focus (Tab reaches it).
class LinkLabel : public Label {
 public:
  explicit LinkLabel(QWidget* parent);
  void SetCaptionValue(const QString& address) { caption_value_ = address; }
  QString CaptionValue() const { return caption_value_; }
  // What opens the address.
  void SetOnOpen(std::function<void(const QString&)> open) { open_ = std::move(open); }
  void SetColors(QColor rest, QColor hover, QColor visited);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  QColor CurrentColor() const override;

 private:
  void Follow();
  QString caption_value_;
  std::function<void(const QString&)> open_;
  QColor hover_;
  QColor visited_;
  bool over_ = false;
  bool followed_ = false;
};

}  // namespace widgets
