/*
 * Drives the painted controls and compares their pixels, paint counts and callback counts with
 * fixed values. The gauge tests set a progress, then look at its text, at how often it paints and
 * at its picture. The press tests share a fixture that lays controls over a panel counting the
 * presses that reach it. The remaining tests read cursors, glyph colours, group box filling, label
 * lines and fonts. Tests that count paints first wait until the window is exposed and its pending
 * events have run, so the first painting is not counted.
 */
#include "desktop/widgets/controls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QtTest/QTest>
#include <memory>

#include "desktop/widgets/style.h"
#include "tests/desktop/paint_counter.h"

namespace {

using widgets::FlatGauge;

// The percentage is cut off, not rounded: 166 of 500 is 33.2 and shows 33, 499 of 500 is 99.8 and
// shows 99. So 100 % appears at the full 500 and not before. Values outside 0 to 500 are pulled to
// the nearer end.
TEST(FlatGaugeTest, ProgressIsClampedAndShownAsAWholePercentage) {
  const struct {
    int set;
    int progress;
    const char* text;
  } cases[] = {{-5, 0, "0 %"},     {0, 0, "0 %"},       {166, 166, "33 %"}, {250, 250, "50 %"},
               {499, 499, "99 %"}, {500, 500, "100 %"}, {900, 500, "100 %"}};
  FlatGauge gauge(nullptr);
  EXPECT_EQ(gauge.MinValue(), 0);
  EXPECT_EQ(gauge.MaxValue(), 500);
  for (const auto& c : cases) {
    gauge.SetProgress(c.set);
    EXPECT_EQ(gauge.Progress(), c.progress) << c.set;
    EXPECT_EQ(gauge.Text(), QString::fromUtf8(c.text)) << c.set;
  }
}

using desktop_test::PaintCounter;

TEST(FlatGaugeTest, RepaintsBeforeSetProgressReturns) {
  QWidget window;
  window.resize(120, 30);
  auto* gauge = new FlatGauge(&window);
  gauge->setGeometry(4, 4, 109, 17);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QApplication::processEvents();
  PaintCounter counter;
  // The filter goes in after the window has been shown and its events handled, so the count starts
  // from zero paints.
  gauge->installEventFilter(&counter);
  gauge->SetProgress(166);
  // No events are processed between the call and this check, so a paint merely scheduled for later
  // would leave the count at 0.
  EXPECT_EQ(counter.paints, 1) << "no event loop runs during a batch";
  gauge->SetProgress(166);
  EXPECT_EQ(counter.paints, 1) << "an unchanged value draws nothing";
}

TEST(FlatGaugeTest, DrawsOnlyWhenThePictureChangesAndLaysTextOutOncePerValue) {
  QWidget window;
  window.resize(120, 30);
  auto* gauge = new FlatGauge(&window);
  gauge->setGeometry(4, 4, 102, 17);  // 100 pixels inside the frame: one for every 5 steps
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QApplication::processEvents();
  PaintCounter counter;
  gauge->installEventFilter(&counter);
  // Showing the gauge may already have laid out a text, so later counts are taken relative to this
  // one.
  const int layouts = gauge->TextLayouts();
  // With 100 pixels for 500 steps, the bar grows at 5, 10, 15 and so on, and the percentage
  // changes at those same steps. That makes 100 changes of the picture from 500 calls, and 100 new
  // texts from 1 % to 100 %. The text for 0 % belongs to the count taken before.
  for (int progress = 1; progress <= 500; ++progress) gauge->SetProgress(progress);
  EXPECT_EQ(counter.paints, 100);
  EXPECT_EQ(gauge->TextLayouts() - layouts, 100);
  EXPECT_EQ(gauge->Text(), QStringLiteral("100 %"));
  // Drawn again at an unchanged value (the window uncovered), the text is not laid out again.
  gauge->repaint();
  EXPECT_EQ(gauge->TextLayouts() - layouts, 100);
  // 3 files: every step moves the picture; the texts are those of the first run.
  gauge->SetProgress(0);
  counter.paints = 0;
  // The bar goes to 33, 66, 99 and 100 pixels, a new length each time, hence four paints. The
  // texts 33 %, 66 %, 99 % and 100 % were laid out in the loop above, so the layout count stays at
  // 100.
  for (int progress : {166, 332, 498, 500}) gauge->SetProgress(progress);
  EXPECT_EQ(counter.paints, 4);
  EXPECT_EQ(gauge->TextLayouts() - layouts, 100);
  // Another font lays them out again.
  QFont bigger = gauge->font();
  // The gauge stands at 500, so the new font costs one layout, that of the text now drawn. The
  // other percentages are not laid out until they are needed.
  bigger.setPixelSize(20);
  gauge->setFont(bigger);
  gauge->repaint();
  EXPECT_EQ(gauge->TextLayouts() - layouts, 101);
}

TEST(FlatGaugeTest, WhatIsOnTheScreenAfterEveryStepIsTheWholePicture) {
  QWidget window;
  window.resize(320, 30);
  auto* gauge = new FlatGauge(&window);
  gauge->setGeometry(4, 4, 302, 17);  // 300 pixels inside: the bar moves between percentages too
  gauge->SetBarColor(Qt::blue);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QApplication::processEvents();
  QScreen* screen = window.screen();
  // One pixel stands for 5/3 steps here, so some steps move the bar without changing the text,
  // some change both and some change nothing. Step 1 comes to 0.6 of a pixel and step 2 to 1.2.
  // The last three values go backwards, where the part the bar has left must be cleared.
  for (int progress : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 49, 50, 51, 52, 250, 251, 252, 253, 497, 498, 499, 500,
                       499, 3, 2}) {
    gauge->SetProgress(progress);
    // The screen holds what the successive paints have left behind, cut out at the gauge's own
    // geometry, while grab() draws the gauge afresh. Any difference means that a step repainted
    // too little. Both go to the same format because images in different formats would not compare
    // pixel by pixel.
    const QImage shown = screen->grabWindow(window.winId(), 4, 4, 302, 17).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage whole = gauge->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), whole.size());
    ASSERT_TRUE(shown == whole) << "at " << progress;
  }
}

TEST(FlatGaugeTest, TheFrameIsOnePixelAllRound) {
  for (const QSize size : {QSize(102, 17), QSize(61, 20), QSize(300, 31)}) {  // the text inside the frame
    FlatGauge gauge(nullptr);
    gauge.resize(size);
    gauge.SetBorderColor(Qt::red);
    gauge.SetBarColor(Qt::blue);
    gauge.SetProgress(250);
    // The same rectangle stroked with a one-pixel pen, on the gauge's own drawing.
    QImage expected = gauge.grab().toImage().convertToFormat(QImage::Format_RGB32);
    {
      QPainter painter(&expected);
      painter.setPen(Qt::red);
      // A one-pixel pen draws a rectangle's outline one pixel wider and higher than the rectangle
      // itself, so it is made smaller by one to end on the last column and row.
      painter.drawRect(QRect(QPoint(0, 0), size).adjusted(0, 0, -1, -1));
    }
    const QImage image = gauge.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), size);
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) {
        const bool edge = x == 0 || y == 0 || x == size.width() - 1 || y == size.height() - 1;
        // The comparison works both ways: an edge pixel must be red, and a pixel inside must not
        // be.
        ASSERT_EQ(image.pixelColor(x, y) == QColor(Qt::red), edge) << x << "," << y << " of " << size.width();
        ASSERT_EQ(image.pixel(x, y), expected.pixel(x, y)) << x << "," << y << " of " << size.width();
      }
  }
}

TEST(FlatGaugeTest, DrawsTheBarUpToTheProgressInsideTheAccentFrame) {
  FlatGauge gauge(nullptr);
  gauge.resize(102, 17);  // 100 pixels inside the frame
  gauge.SetBarColor(Qt::blue);
  // Half of the 100 inner pixels are filled, which puts the bar on columns 1 to 50. The samples at
  // 49 and 52 lie just on either side of its end.
  gauge.SetProgress(250);
  const QImage image = gauge.grab().toImage();
  EXPECT_EQ(image.pixelColor(0, 8), widgets::kAccent);
  EXPECT_EQ(image.pixelColor(3, 2), QColor(Qt::blue));
  EXPECT_EQ(image.pixelColor(49, 2), QColor(Qt::blue));
  EXPECT_EQ(image.pixelColor(52, 2), QColor(Qt::white));
}

// A window with a panel whose mouse-down handler counts presses, and controls on it.
class PressFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(200, 200);
    panel = new widgets::FlatPanel(&window);
    panel->setGeometry(0, 0, 200, 200);
    // This counter is how the tests see a press that went through a control to what lies below it.
    panel->SetOnMouseDown([this](Qt::MouseButton, Qt::KeyboardModifiers, QPoint) { ++panel_presses; });
    window.show();
  }
  // Places a control over the panel, which owns it. The explicit show() is needed because the
  // window is already visible, and Qt leaves children added after that hidden.
  template <class Control>
  Control* Add() {
    auto* control = new Control(panel);
    control->setGeometry(50, 50, 40, 20);
    control->show();
    return control;
  }

  QWidget window;
  widgets::FlatPanel* panel = nullptr;
  int panel_presses = 0;
};

TEST_F(PressFixture, APressIsNeverPassedToTheControlBelow) {
  std::vector<QWidget*> controls = {Add<widgets::FlatSpeedButton>(), Add<widgets::FlatButton>(),
                                    Add<widgets::FlatGroupBox>(),    Add<widgets::FlatGauge>(),
                                    Add<widgets::Label>(),           Add<widgets::LinkLabel>(),
                                    Add<widgets::FlatEdit>(),        Add<widgets::FlatListBox>()};
  // A disabled control must swallow presses too, although it acts on none of them.
  auto* disabled = Add<widgets::FlatSpeedButton>();
  disabled->setEnabled(false);
  controls.push_back(disabled);
  for (QWidget* control : controls) {
    control->raise();
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
      QTest::mousePress(control, button, {}, QPoint(5, 5));
      // Released outside the control, so that the press does not end as a click.
      QTest::mouseRelease(control, button, {}, QPoint(-20, -20));
    }
    control->hide();
  }
  EXPECT_EQ(panel_presses, 0);
  // A press on the panel itself has to count, or the zero above would prove nothing.
  QTest::mousePress(panel, Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_EQ(panel_presses, 1);
}

// The button is 40 pixels wide, so a release at x 20 is over it and one at x 60 is beside it. The
// position is given relative to the button in both cases.
TEST_F(PressFixture, ASpeedButtonClicksOnAReleaseOverItAfterALeftPressOnIt) {
  const struct {
    const char* name;
    Qt::MouseButton button;
    QPoint release_at;
    bool enabled;
    int clicks;
  } cases[] = {
      {"left, released over it", Qt::LeftButton, {20, 10}, true, 1},
      {"left, released beside it", Qt::LeftButton, {60, 10}, true, 0},
      {"right", Qt::RightButton, {20, 10}, true, 0},
      {"middle", Qt::MiddleButton, {20, 10}, true, 0},
      {"disabled", Qt::LeftButton, {20, 10}, false, 0},
  };
  for (const auto& c : cases) {
    auto* button = Add<widgets::FlatSpeedButton>();
    int clicks = 0;
    button->SetOnClick([&] { ++clicks; });
    button->setEnabled(c.enabled);
    QTest::mousePress(button, c.button, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 0) << c.name << ": nothing on the press";
    QTest::mouseRelease(button, c.button, {}, c.release_at);
    EXPECT_EQ(clicks, c.clicks) << c.name;
    // Deleted before the counter its click handler refers to goes out of scope, and to clear the
    // place for the next case.
    delete button;
  }
}

TEST_F(PressFixture, AReleaseWithoutAPressOnTheButtonDoesNotClick) {
  auto* button = Add<widgets::FlatButton>();
  int clicks = 0;
  button->SetOnClick([&] { ++clicks; });
  QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(clicks, 0);
}

TEST_F(PressFixture, TheLinkAsksToOpenItsAddressOnALeftPress) {
  auto* link = Add<widgets::LinkLabel>();
  link->SetCaptionValue(QStringLiteral("www.example.com"));
  QStringList opened;
  link->SetOnOpen([&](const QString& address) { opened << address; });
  QTest::mousePress(link, Qt::RightButton, {}, QPoint(5, 5));
  QTest::mousePress(link, Qt::MiddleButton, {}, QPoint(5, 5));
  EXPECT_TRUE(opened.isEmpty());
  QTest::mousePress(link, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(opened, QStringList{QStringLiteral("http://www.example.com")})
      << "on the press, before any release";
  link->setEnabled(false);
  QTest::mousePress(link, Qt::LeftButton, {}, QPoint(5, 5));
  // The count stays at one because a disabled link opens nothing.
  EXPECT_EQ(opened.size(), 1);
}

TEST(CursorTest, ButtonsAndTheLinkShowTheHand) {
  widgets::FlatSpeedButton speed(nullptr);
  widgets::FlatButton button(nullptr);
  widgets::LinkLabel link(nullptr);
  widgets::Label label(nullptr);
  EXPECT_EQ(speed.cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(label.cursor().shape(), Qt::ArrowCursor);
}

QImage Glyph() {
  // Fuchsia background (the lower-left pixel), a black centre and a white pixel.
  QImage glyph(3, 3, QImage::Format_RGB32);
  glyph.fill(QColor(255, 0, 255));
  glyph.setPixelColor(1, 1, Qt::black);
  glyph.setPixelColor(2, 0, Qt::white);
  return glyph;
}

TEST(SpeedButtonGlyphTest, TheLowerLeftColourIsTransparent) {
  widgets::FlatSpeedButton button(nullptr);
  button.SetGlyph(Glyph());
  const QImage glyph = button.Glyph();
  // Pixel (0, 2) is the lower-left one that sets the transparent colour. Pixel (0, 0) merely has
  // the same colour, which shows that the colour decides and not the position.
  EXPECT_EQ(qAlpha(glyph.pixel(0, 2)), 0);
  EXPECT_EQ(qAlpha(glyph.pixel(0, 0)), 0);
  EXPECT_EQ(glyph.pixelColor(1, 1), QColor(Qt::black));
  EXPECT_EQ(glyph.pixelColor(2, 0), QColor(Qt::white));
}

TEST(SpeedButtonGlyphTest, DisabledGlyphIsEmbossedGreyOverWhite) {
  widgets::FlatSpeedButton button(nullptr);
  button.SetGlyph(Glyph());
  // The black pixel at (1, 1) turns grey and leaves a white copy one pixel to the right and down,
  // at (2, 2). The white pixel at (2, 0) leaves nothing.
  const QImage disabled = widgets::DisabledGlyph(button.Glyph());
  EXPECT_EQ(disabled.pixelColor(1, 1), QColor(128, 128, 128));
  EXPECT_EQ(disabled.pixelColor(2, 2), QColor(Qt::white));
  EXPECT_EQ(qAlpha(disabled.pixel(2, 0)), 0) << "light pixels vanish";
  EXPECT_EQ(qAlpha(disabled.pixel(0, 0)), 0);
}

TEST(SpeedButtonGlyphTest, DisabledButtonDrawsTheDisabledGlyph) {
  widgets::FlatSpeedButton button(nullptr);
  button.resize(25, 25);
  button.SetGlyph(Glyph());
  // A glyph of 3 by 3 centred in 25 by 25 covers 11 to 13 both ways, so its middle pixel lands on
  // (12, 12).
  const QPoint centre(12, 12);  // the glyph's black pixel
  EXPECT_EQ(button.grab().toImage().pixelColor(centre), QColor(Qt::black));
  button.setEnabled(false);
  EXPECT_EQ(button.grab().toImage().pixelColor(centre), QColor(128, 128, 128));
  EXPECT_EQ(button.grab().toImage().pixelColor(0, 0), widgets::kAccent) << "the frame";
}

TEST(FlatGroupBoxTest, TransparentShowsTheParentOpaqueFillsItself) {
  for (bool transparent : {true, false}) {
    QWidget parent;
    parent.resize(100, 100);
    QPalette red = parent.palette();
    // Parent and box get different colours, so the pixel in the middle tells which of the two
    // painted it.
    red.setColor(QPalette::Window, Qt::red);
    parent.setPalette(red);
    parent.setAutoFillBackground(true);
    auto* box = new widgets::FlatGroupBox(&parent);
    box->setGeometry(0, 0, 100, 100);
    QPalette green = box->palette();
    green.setColor(QPalette::Window, Qt::green);
    box->setPalette(green);
    box->SetTransparent(transparent);
    box->SetCaption(QStringLiteral("关于Korvel软件"));
    const QImage image = parent.grab().toImage();
    EXPECT_EQ(image.pixelColor(50, 50), transparent ? QColor(Qt::red) : QColor(Qt::green)) << transparent;
    EXPECT_EQ(image.pixelColor(0, 60), widgets::kAccent) << "the frame";
    EXPECT_EQ(image.pixelColor(99, 99), widgets::kAccent);
  }
}

TEST(LabelTest, LinesAreSeparatedByCarriageReturnLineFeed) {
  widgets::Label label(nullptr);
  label.SetCaption(QStringLiteral("Korvel软件\r\n之ICOTarvixv2.0！"));
  EXPECT_EQ(label.Lines(), (QStringList{QStringLiteral("Korvel软件"), QStringLiteral("之ICOTarvixv2.0！")}));
}

TEST(FontTest, SongIsAskedForWithFallbacksAndKeepsItsPixelSize) {
  const QFont song = widgets::SongFont(13);
  // value(0) gives an empty text for an empty list, so a missing family fails the comparison
  // instead of stopping the program.
  EXPECT_EQ(song.families().value(0), QStringLiteral("宋体"));
  EXPECT_TRUE(song.families().contains(QStringLiteral("WenQuanYi Zen Hei")));
  EXPECT_EQ(song.pixelSize(), 13);
  EXPECT_EQ(widgets::BaseFont().families().value(0), QStringLiteral("MS Sans Serif"));
  EXPECT_EQ(widgets::BaseFont().pixelSize(), 11);
  // Chinese text finds a font that has its characters.
  const QFontMetrics metrics(song);
  // The family asked for first need not be installed. What counts is that the font Qt settles on
  // has the character.
  EXPECT_TRUE(metrics.inFont(QChar(0x5173)));  // 关
}

}  // namespace
