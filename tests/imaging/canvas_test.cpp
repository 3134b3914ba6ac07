/*
 * Checks how a canvas obtains a device context on demand and keeps track of what is selected into
 * it. State bits say whether the context, brush, pen and font are valid; EnsureState supplies what
 * is lacking, and a changed tool or system colour clears the tool bits so that the next drawing
 * selects afresh. Giving up a context must leave it holding stock objects. Further cases cover the
 * hooks around drawing and the lock. Results are read back from the context, from the pixels of a
 * test surface and from counts of live GDI objects.
 */
#include "imaging/canvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "imaging/exception.h"
#include "imaging/gdi_handles.h"
#include "imaging/icon.h"
#include "imaging/colors.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/testing.h"
#include "tests/imaging/icon_fixtures.h"

namespace imaging_test {
namespace {

using imaging::TCanvas;

// A canvas that makes its own context on demand, as bitmap canvases do.
class OwnContextCanvas : public TCanvas {
 public:
  // The context has to be given up here, while dc_ still exists: members are destroyed before the
  // base class destructor runs, so TCanvas would otherwise be left with a deleted context.
  ~OwnContextCanvas() override { SetHandle({}); }
  int made = 0;
  bool can_make = true;

 protected:
  // Returning without a call to SetHandle is how a canvas says it has no context; the caller then
  // raises the error. The count goes up either way.
  void MakeContext() override {
    ++made;
    if (can_make) SetHandle(dc_.get());
  }

 private:
  // One context serves the whole life of the object, so a second MakeContext hands out the same
  // handle again.
  imaging::MemoryDC dc_{gdi::CreateCompatibleDC(gdi::HDC{})};
};

TEST(CanvasTest, NoContextDoesNotAllowDrawing) {
  TCanvas canvas;
  OwnContextCanvas refusing;
  refusing.can_make = false;
  imaging::TIcon icon;
  icon.AdoptHandle(SolidIcon(8, 8, gdi::RGB(255, 0, 0)).release());
  // A canvas with no way to make a context and one whose attempt fails must look alike to callers,
  // whether they ask for the state, ask for the handle or draw an icon.
  for (TCanvas* c : {&canvas, static_cast<TCanvas*>(&refusing)}) {
    for (const auto& action : std::vector<std::function<void()>>{[&] { c->EnsureState(imaging::kContextValid); },
                                                                 [&] { c->Handle(); },
                                                                 [&] { icon.DrawOn(*c, {0, 0, 8, 8}); }}) {
      try {
        action();
        FAIL() << "no error";
      } catch (const imaging::EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "Canvas does not allow drawing");
      }
    }
    // A failed attempt must not leave the context bit set, or the next call would go on with a
    // null handle.
    EXPECT_EQ(c->State(), 0);
  }
}

TEST(CanvasTest, ContextIsMadeOnceUntilGivenUp) {
  OwnContextCanvas canvas;
  const gdi::HDC dc = canvas.Handle();
  EXPECT_TRUE(dc);
  // The context bit is set by now, so neither this call nor EnsureState reaches MakeContext, and
  // the count stays at 1.
  EXPECT_EQ(canvas.Handle(), dc);
  canvas.EnsureState(imaging::kContextValid);
  EXPECT_EQ(canvas.made, 1);
  EXPECT_EQ(canvas.State(), imaging::kContextValid);

  // An empty handle clears every state bit, and the next demand makes a context again.
  canvas.SetHandle({});
  EXPECT_EQ(canvas.State(), 0);
  canvas.EnsureState(imaging::kContextValid);
  EXPECT_EQ(canvas.made, 2);
}

TEST(CanvasTest, GivingTheContextUpPutsTheStockObjectsBack) {
  // Both contexts are declared before the canvas and so outlive it; the old one can still be
  // examined after the switch.
  const imaging::MemoryDC dc(gdi::CreateCompatibleDC(gdi::HDC{}));
  const imaging::MemoryDC next(gdi::CreateCompatibleDC(gdi::HDC{}));
  const gdi::HBRUSH red(gdi::CreateSolidBrush(gdi::RGB(255, 0, 0)));
  {
    TCanvas canvas;
    canvas.SetHandle(dc.get());
    canvas.EnsureState(imaging::kContextValid | imaging::kBrushValid | imaging::kPenValid | imaging::kFontValid);
    gdi::SelectObject(dc.get(), red);  // what a brush of the canvas would have put there
    // Moving to another context first selects stock objects into the old one, pushing out the red
    // brush. The tool bits are cleared as well, because nothing has been selected into the new
    // context yet.
    canvas.SetHandle(next.get());
    EXPECT_EQ(canvas.State(), imaging::kContextValid);
    EXPECT_EQ(gdi::GetCurrentObject(dc.get(), gdi::OBJ_BRUSH), gdi::GetStockObject(gdi::HOLLOW_BRUSH));
    EXPECT_EQ(gdi::GetCurrentObject(dc.get(), gdi::OBJ_PEN), gdi::GetStockObject(gdi::BLACK_PEN));
    EXPECT_EQ(canvas.Handle(), next.get());
  }
  // DeleteObject fails for a brush that is still selected, and dc is still alive here, so success
  // proves that the brush was put out of it.
  EXPECT_TRUE(gdi::DeleteObject(red));  // nothing holds it any more
}

TEST(CanvasTest, HooksRunWithTheCanvasAsSender) {
  TCanvas canvas;
  canvas.BeforeChange();  // no hooks: nothing happens
  canvas.AfterChange();
  std::vector<std::string> calls;
  canvas.SetOnChanging([&](imaging::TPersistent& s) {
    EXPECT_EQ(&s, &canvas);
    calls.push_back("before");
  });
  canvas.SetOnChange([&](imaging::TPersistent& s) {
    EXPECT_EQ(&s, &canvas);
    calls.push_back("after");
  });
  canvas.BeforeChange();
  canvas.AfterChange();
  EXPECT_EQ(calls, (std::vector<std::string>{"before", "after"}));
}

TEST(CanvasTest, EnsureStateSelectsTheToolsWithTheirColours) {
  struct Case {
    imaging::TBrushStyle style;
    gdi::COLORREF background;
    int mode;
  };
  // The background colour depends on the style. A solid blue brush sets its own colour with opaque
  // mode; a hatched one sets the inverse, RGB(0, 0, 255) giving RGB(255, 255, 0), with transparent
  // mode.
  for (const Case& c : {Case{imaging::bsSolid, gdi::RGB(0, 0, 255), gdi::OPAQUE},
                        Case{imaging::bsCross, gdi::RGB(255, 255, 0), gdi::TRANSPARENT}}) {
    Surface surface(4, 4, gdi::RGB(0, 0, 0));
    TCanvas& canvas = surface.canvas;
    canvas.Brush().SetColor(gdi::RGB(0, 0, 255));
    canvas.Brush().SetStyle(c.style);
    // A system colour, to show that the text colour is resolved before it reaches the context,
    // here to RGB(240, 240, 240).
    canvas.Font().SetColor(imaging::clBtnFace);
    canvas.EnsureState(imaging::kAllValid);
    const gdi::HDC dc = canvas.Handle();
    EXPECT_EQ(gdi::GetCurrentObject(dc, gdi::OBJ_BRUSH), canvas.Brush().Handle());
    EXPECT_EQ(gdi::GetCurrentObject(dc, gdi::OBJ_PEN), canvas.Pen().Handle());
    EXPECT_EQ(gdi::GetCurrentObject(dc, gdi::OBJ_FONT), canvas.Font().Handle());
    EXPECT_EQ(gdi::GetBkColor(dc), c.background);
    EXPECT_EQ(gdi::GetBkMode(dc), c.mode);
    EXPECT_EQ(gdi::GetTextColor(dc), gdi::RGB(240, 240, 240));
  }
}

TEST(CanvasTest, BrushChangeIsSelectedByTheNextFill) {
  // Taken before the surface exists, so the final comparison also shows whether the canvas leaves
  // a brush behind.
  const std::size_t brushes = gdi::testing::LiveObjects(gdi::testing::Kind::Brush);
  {
    Surface surface(2, 1, gdi::RGB(0, 0, 0));
    TCanvas& canvas = surface.canvas;
    EXPECT_EQ(canvas.Brush().Color(), imaging::clWhite);
    canvas.FillArea({0, 0, 1, 1});
    canvas.Brush().SetColor(gdi::RGB(255, 0, 0));
    // The old brush leaves the context at once, but its successor waits for the next fill. Were
    // the brush bit still set, that fill would paint with the old selection.
    EXPECT_EQ(canvas.State(), imaging::kContextValid);
    EXPECT_EQ(gdi::testing::LiveObjects(gdi::testing::Kind::Brush), brushes);  // the white one is gone
    canvas.FillArea({1, 0, 2, 1});
    EXPECT_EQ(surface.Pixels(), (std::vector<gdi::COLORREF>{gdi::RGB(255, 255, 255), gdi::RGB(255, 0, 0)}));

    // A clear brush is white and fills nothing.
    canvas.Brush().SetStyle(imaging::bsClear);
    EXPECT_EQ(canvas.Brush().Color(), imaging::clWhite);
    canvas.FillArea({0, 0, 2, 1});
    EXPECT_EQ(surface.Pixel(1, 0), gdi::RGB(255, 0, 0));
  }
  EXPECT_EQ(gdi::testing::LiveObjects(gdi::testing::Kind::Brush), brushes);
}

TEST(CanvasTest, ColoursResolveSystemColoursEachTime) {
  struct Case {
    imaging::TColor color;
    gdi::COLORREF resolved;
  };
  // System colours are looked up and plain ones pass through. A top byte of 0x02 is dropped, so
  // 0x02123456 gives 0x00123456.
  for (const Case& c :
       {Case{imaging::clWindowText, gdi::RGB(0, 0, 0)}, Case{imaging::clBtnFace, gdi::RGB(240, 240, 240)},
        Case{imaging::clWindow, gdi::RGB(255, 255, 255)}, Case{imaging::clWhite, gdi::RGB(255, 255, 255)},
        Case{0x00123456u, 0x00123456u}, Case{0x02123456u, 0x00123456u}}) {
    EXPECT_EQ(imaging::ResolveColor(c.color), c.resolved) << std::hex << c.color;
  }
}

TEST(CanvasTest, SystemColourChangeMakesTheToolsAgain) {
  Surface surface(1, 1, gdi::RGB(0, 0, 0));
  TCanvas& canvas = surface.canvas;
  canvas.EnsureState(imaging::kAllValid);
  // Counted while brush, pen and font all have handles, the three that the notification must
  // release.
  const std::size_t live = gdi::testing::LiveObjects();
  imaging::NotifySystemColorsChanged();
  EXPECT_EQ(canvas.State(), imaging::kContextValid);
  EXPECT_EQ(gdi::testing::LiveObjects(), live - 3);
  // The fill needs a brush and makes it again from the unchanged settings, which are white.
  canvas.FillArea({0, 0, 1, 1});
  EXPECT_EQ(surface.Pixel(0, 0), gdi::RGB(255, 255, 255));
}

TEST(CanvasTest, HooksRunAroundDrawingOnlyWhenSomethingIsDrawn) {
  Surface surface(4, 4, gdi::RGB(0, 0, 0));
  TCanvas& canvas = surface.canvas;
  std::vector<std::string> calls;
  canvas.SetOnChanging([&](imaging::TPersistent&) { calls.push_back("before"); });
  canvas.SetOnChange([&](imaging::TPersistent&) { calls.push_back("after"); });
  imaging::TIcon empty;
  // Nothing to draw means no hook: neither a null graphic nor an empty one given to DrawGraphic
  // may report a change.
  canvas.DrawGraphic(0, 0, nullptr);
  canvas.DrawGraphic(0, 0, &empty);
  canvas.StretchGraphic({0, 0, 4, 4}, nullptr);
  EXPECT_TRUE(calls.empty());

  imaging::TIcon icon;
  icon.AdoptHandle(SolidIcon(2, 2, gdi::RGB(0, 255, 0)).release());
  // The 2 x 2 icon covers 1 to 2 in both directions, so pixel (0, 0) gets its colour from the fill
  // alone.
  canvas.DrawGraphic(1, 1, &icon);
  canvas.FillArea({0, 0, 1, 1});
  canvas.StretchGraphic({2, 2, 4, 4}, &empty);  // given, though empty
  EXPECT_EQ(calls, (std::vector<std::string>{"before", "after", "before", "after", "before", "after"}));
  EXPECT_EQ(surface.Pixel(1, 1), gdi::RGB(0, 255, 0));
  EXPECT_EQ(surface.Pixel(0, 0), gdi::RGB(255, 255, 255));
  EXPECT_EQ(canvas.ClipBounds(), (gdi::RECT{0, 0, 4, 4}));
}

TEST(CanvasTest, TryLockTakesOnlyAFreeCanvas) {
  TCanvas canvas;
  ASSERT_TRUE(canvas.TryLock());
  EXPECT_EQ(canvas.LockCount(), 1);
  EXPECT_FALSE(canvas.TryLock());  // also for the holder: the count is not 0
  // Starts as true, so the false seen afterwards must come from the thread. Joining before the
  // check makes its result visible here.
  bool other_took = true;
  std::thread([&] { other_took = canvas.TryLock(); }).join();
  EXPECT_FALSE(other_took);
  // Lock and TryLock differ for the holder: Lock raises the count to 2, where TryLock was refused.
  // Each success needs its own Unlock before other threads get in.
  canvas.Lock();  // the holder may lock again
  EXPECT_EQ(canvas.LockCount(), 2);
  canvas.Unlock();
  canvas.Unlock();
  EXPECT_EQ(canvas.LockCount(), 0);
  std::thread([&] {
    other_took = canvas.TryLock();
    // The lock is given back by the thread that took it, before that thread ends.
    if (other_took) canvas.Unlock();
  }).join();
  EXPECT_TRUE(other_took);
}

}  // namespace
}  // namespace imaging_test
