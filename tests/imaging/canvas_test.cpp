#include "imaging/canvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "imaging/exception.h"
#include "imaging/gdi_handles.h"
#include "imaging/icon.h"
#include "platform/gdi/gdi.h"
#include "tests/imaging/icon_fixtures.h"

namespace imaging_test {
namespace {

using imaging::TCanvas;

// A canvas that makes its own context on demand, as bitmap canvases do.
class OwnContextCanvas : public TCanvas {
 public:
  ~OwnContextCanvas() override { SetHandle({}); }
  int made = 0;
  bool can_make = true;

 protected:
  void MakeContext() override {
    ++made;
    if (can_make) SetHandle(dc_.get());
  }

 private:
  imaging::MemoryDC dc_{gdi::CreateCompatibleDC(gdi::HDC{})};
};

TEST(CanvasTest, NoContextDoesNotAllowDrawing) {
  TCanvas canvas;
  OwnContextCanvas refusing;
  refusing.can_make = false;
  imaging::TIcon icon;
  icon.AdoptHandle(SolidIcon(8, 8, gdi::RGB(255, 0, 0)).release());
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
    EXPECT_EQ(c->State(), 0);
  }
}

TEST(CanvasTest, ContextIsMadeOnceUntilGivenUp) {
  OwnContextCanvas canvas;
  const gdi::HDC dc = canvas.Handle();
  EXPECT_TRUE(dc);
  EXPECT_EQ(canvas.Handle(), dc);
  canvas.EnsureState(imaging::kContextValid);
  EXPECT_EQ(canvas.made, 1);
  EXPECT_EQ(canvas.State(), imaging::kContextValid);

  canvas.SetHandle({});
  EXPECT_EQ(canvas.State(), 0);
  canvas.EnsureState(imaging::kContextValid);
  EXPECT_EQ(canvas.made, 2);
}

TEST(CanvasTest, GivingTheContextUpPutsTheStockObjectsBack) {
  const imaging::MemoryDC dc(gdi::CreateCompatibleDC(gdi::HDC{}));
  const imaging::MemoryDC next(gdi::CreateCompatibleDC(gdi::HDC{}));
  const gdi::HBRUSH red(gdi::CreateSolidBrush(gdi::RGB(255, 0, 0)));
  {
    TCanvas canvas;
    canvas.SetHandle(dc.get());
    canvas.EnsureState(imaging::kContextValid | imaging::kBrushValid | imaging::kPenValid | imaging::kFontValid);
    gdi::SelectObject(dc.get(), red);  // what a brush of the canvas would have put there
    canvas.SetHandle(next.get());
    EXPECT_EQ(canvas.State(), imaging::kContextValid);
    EXPECT_EQ(gdi::GetCurrentObject(dc.get(), gdi::OBJ_BRUSH), gdi::GetStockObject(gdi::HOLLOW_BRUSH));
    EXPECT_EQ(gdi::GetCurrentObject(dc.get(), gdi::OBJ_PEN), gdi::GetStockObject(gdi::BLACK_PEN));
    EXPECT_EQ(canvas.Handle(), next.get());
  }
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

}  // namespace
}  // namespace imaging_test
