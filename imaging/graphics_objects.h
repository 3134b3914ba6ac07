// The tools a canvas selects into its context: font, pen and brush. Each makes its platform
// object on first need and tells its owner of every change, so that the owner stops using the old
// object before it is freed.
#pragma once

#include <string>
#include <utility>

#include "imaging/colors.h"
#include "imaging/gdi_handles.h"
#include "imaging/persistent.h"

namespace imaging {

class TGraphicsObject : public TPersistent {
 public:
  void SetOnChange(TNotifyEvent handler) { on_change = std::move(handler); }
  // Frees the platform object, which the next Handle() makes again (with today's system colours).
  virtual void ReleaseHandle() = 0;

 protected:
  // Tells the owner first, then frees the outdated platform object.
  void Changed();

 private:
  TNotifyEvent on_change;
};

class TFont final : public TGraphicsObject {
 public:
  std::string_view ClassName() const override { return "TFont"; }

  TColor Color() const { return color; }
  void SetColor(TColor value);
  const std::string& Name() const { return name; }
  void SetName(const std::string& value);
  // In pixels; negative values give the character height, as the platform takes them.
  int Height() const { return height; }
  void SetHeight(int value);

  gdi::HFONT Handle();
  void ReleaseHandle() override { handle.reset(); }

 private:
  TColor color = clWindowText;
  std::string name = "MS Sans Serif";
  int height = -11;  // 8 points on a 96-dpi screen
  OwnedFont handle;
};

enum TPenStyle { psSolid, psClear };
enum TPenMode { pmBlack, pmWhite, pmNot, pmCopy, pmXor };

class TPen final : public TGraphicsObject {
 public:
  std::string_view ClassName() const override { return "TPen"; }

  TColor Color() const { return color; }
  void SetColor(TColor value);
  int Width() const { return width; }
  void SetWidth(int value);
  TPenStyle Style() const { return style; }
  void SetStyle(TPenStyle value);
  TPenMode Mode() const { return mode; }
  void SetMode(TPenMode value);
  // The mix mode (R2_...) of Mode.
  int MixMode() const;

  gdi::HPEN Handle();
  void ReleaseHandle() override { handle.reset(); }

 private:
  TColor color = clBlack;
  int width = 1;
  TPenStyle style = psSolid;
  TPenMode mode = pmCopy;
  OwnedPen handle;
};

enum TBrushStyle {
  bsSolid,
  bsClear,
  bsHorizontal,
  bsVertical,
  bsFDiagonal,
  bsBDiagonal,
  bsCross,
  bsDiagCross
};

class TBrush final : public TGraphicsObject {
 public:
  std::string_view ClassName() const override { return "TBrush"; }

  TColor Color() const { return color; }
  void SetColor(TColor value);
  TBrushStyle Style() const { return style; }
  // bsClear also makes the colour clWhite.
  void SetStyle(TBrushStyle value);

  // Solid, hollow or hatched, in ResolveColor(Color()).
  gdi::HBRUSH Handle();
  void ReleaseHandle() override { handle.reset(); }

 private:
  TColor color = clWhite;
  TBrushStyle style = bsSolid;
  OwnedBrush handle;
};

}  // namespace imaging
