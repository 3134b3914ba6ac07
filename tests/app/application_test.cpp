/*
 * Checks that an event sent to a widget through QApplication releases the context an idle bitmap
 * canvas holds, while the same type of event sent to a plain QObject leaves the count at one.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "imaging/bitmap.h"
#include "imaging/bitmap_canvas.h"

namespace {

TEST(ApplicationTest, ContextsOfIdleBitmapCanvasesGoAfterEveryEventAWindowHandles) {
  imaging::TBitmap bitmap;
  bitmap.SetSize(4, 4);
  bitmap.DrawingCanvas().Handle();
  ASSERT_EQ(imaging::BitmapContextCount(), 1u);
  QObject not_a_window;
  QEvent other(QEvent::User);
  QApplication::sendEvent(&not_a_window, &other);
  EXPECT_EQ(imaging::BitmapContextCount(), 1u) << "only events of windows count";
  QWidget window;
  QEvent event(QEvent::User);
  QApplication::sendEvent(&window, &event);
  EXPECT_EQ(imaging::BitmapContextCount(), 0u);
}

}  // namespace
