// The four instrument gauge views as layer classes. Least forms until the
// views themselves are built: each draws its background through the shared
// static bitmap of the readout window and keeps its readout slots.
#pragma once

#include "nmea/gauge_readout.h"
#include "nmea/gauge_view.h"

// The background every gauge view starts from.
constexpr COLOR GAUGE_BACKGROUND = G_COLOR_colorPack(2, 6, 7);

class CGaugeViewBase : public virtual CView {
 public:
  explicit CGaugeViewBase(U32 u32ViewID);
  ~CGaugeViewBase() override = default;
  void Draw(BITMAP* pBitmap, int x, int y) override;
  void UpdateDataSource(void) override;
  void vSetRedrawStaticPart(void) override;
  void vAdjustDIRange(void) override;

 protected:
  CDigitalWnd m_DigitalWnd;
  BOOLEAN m_bRedrawStatic;
};

class CthaleNMEA2KDataView : public CGaugeViewBase {
 public:
  explicit CthaleNMEA2KDataView(U32 u32ViewID) : CView(u32ViewID), CGaugeViewBase(u32ViewID) {}
};
class CthaleNMEA2KGaugeView : public CGaugeViewBase {
 public:
  explicit CthaleNMEA2KGaugeView(U32 u32ViewID) : CView(u32ViewID), CGaugeViewBase(u32ViewID) {}
};
class CthaleNMEA2KEngineView : public CGaugeViewBase {
 public:
  explicit CthaleNMEA2KEngineView(U32 u32ViewID) : CView(u32ViewID), CGaugeViewBase(u32ViewID) {}
};
class CthaleNMEA2KOneEngineView : public CGaugeViewBase {
 public:
  explicit CthaleNMEA2KOneEngineView(U32 u32ViewID) : CView(u32ViewID), CGaugeViewBase(u32ViewID) {}
};
