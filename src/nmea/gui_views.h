// The four instrument gauge views as layer classes: the dial gauge view
// (layer 68), the two- and one-engine views (69, 70) and the data view (67).
// Each draws its unchanging part (background pictures, fixed texts) once
// into the readout window's shared 800 x 600 bitmap and copies it into
// every frame before the values. As all views share that bitmap, a view
// whose static part is not the one in it draws it again before copying.
// Runs on the view task's thread only; no lock is taken.
#pragma once

#include "nmea/gauge_dial.h"
#include "nmea/gauge_readout.h"
#include "nmea/gauge_view.h"

// Text buffers of names and units.
constexpr U32 GAUGE_VIEW_TEXT = 32;

class CGaugeViewBase : public virtual CView {
 public:
  explicit CGaugeViewBase(U32 u32ViewID);
  ~CGaugeViewBase() override;
  void vSetRedrawStaticPart(void) override;

  // The fill fraction of a level bar or arc, or a negative number when it
  // has no fill: no value, or a range without room (hi = lo).
  static float fLevelFraction(float fValue, S32 lo, S32 hi, float fBase, float fScale);
  // The quarter labels of a range: lo + floor((hi - lo) x k / 4), k = 0..4,
  // in 32-bit unsigned arithmetic as the dials count.
  static S32 s32QuarterLabel(S32 lo, S32 hi, U32 k);
  // TRUE while this view's static part is the one in the shared bitmap.
  BOOLEAN bOwnsStaticPart(void) const;

 protected:
  // Draws the static part when asked or when another view's is in the shared
  // bitmap; FALSE when there is no shared bitmap.
  BOOLEAN bPrepareStaticPart(void);
  virtual void DrawStaticPart(void) {}
  // The slot's value in the user's unit (float form); FALSE when none.
  BOOLEAN bSlotValue(U32 u32Slot, float* pf);
  // The slot's value drawn by its kind, or "---".
  void vDrawSlotValue(BITMAP* pBitmap, U32 u32Slot);
  void vDrawSlotTitle(BITMAP* pBitmap, U32 u32Slot);
  void vDrawSlotUnit(BITMAP* pBitmap, U32 u32Slot);
  // A bar's or arc's title narrowed to 87 px and drawn one size smaller.
  void vDrawNarrowTitle(BITMAP* pBitmap, U32 u32Slot);
  // A data box's fixed texts: title and unit fitted together, the spacer.
  void vDrawBoxTexts(U32 u32Slot, char* pTitle, char* pUnit);

  CDigitalWnd m_DigitalWnd;
  CDigitalGauge m_DigitalGauge;
  BOOLEAN bNeedDrawStaticPart;
};

class CthaleNMEA2KGaugeView : public CGaugeViewBase {
 public:
  explicit CthaleNMEA2KGaugeView(U32 u32ViewID);
  void Draw(BITMAP* pBitmap, int x, int y) override;
  BOOLEAN SetSource(DATA_ID dataid, U32 index) override;
  using CView::SetSource;
  void UpdateDataSource(void) override;
  void vAdjustDIRange(void) override;
  void InitializeDataSource(U32 u32DataSlotCount);

 protected:
  void DrawStaticPart(void) override;
};

class CthaleNMEA2KEngineView : public CGaugeViewBase {
 public:
  explicit CthaleNMEA2KEngineView(U32 u32ViewID);
  void Draw(BITMAP* pBitmap, int x, int y) override;
  BOOLEAN SetSource(DATA_ID dataid, U32 index) override;
  using CView::SetSource;
  void UpdateDataSource(void) override;
  void vAdjustDIRange(void) override;
  static BOOLEAN bIsDataTypePercent(DATA_ID id, U8& bPercent);

 protected:
  // Set apart for the one-engine view, which shares the drawing.
  CthaleNMEA2KEngineView(U32 u32ViewID, bool bOneEngine);
  void DrawStaticPart(void) override;
  bool m_bOneEngine;
};

class CthaleNMEA2KOneEngineView : public CthaleNMEA2KEngineView {
 public:
  explicit CthaleNMEA2KOneEngineView(U32 u32ViewID) : CView(u32ViewID), CthaleNMEA2KEngineView(u32ViewID, true) {}
};

class CthaleNMEA2KDataView : public CGaugeViewBase {
 public:
  explicit CthaleNMEA2KDataView(U32 u32ViewID);
  void Draw(BITMAP* pBitmap, int x, int y) override;
  BOOLEAN SetSource(DATA_ID dataid, U32 index) override;
  using CView::SetSource;
  void UpdateDataSource(void) override;
  void vSetRedrawStaticPart(void) override;
  void vAdjustDIRange(void) override {}
  void InitializeDataSource(U32 u32DataSlotCount);
  BOOLEAN bSetupSrcFixBuf(U32 u32Cnt);

  // The unit each item's text was last taken for (U_NONE at first).
  UNIT_TYPE localUnit[DI_MAX];
  char s_TitleArray[16][GAUGE_VIEW_TEXT];
  char s_UnitArray[16][GAUGE_VIEW_TEXT];

 protected:
  void DrawStaticPart(void) override;

 private:
  void vLogUnit(U32 u32Slot, const char* pTitle, const char* pUnit);
};

// Sets every text colour of a view's tables to entry 32 of the colour table.
void GAUGE_vSetTextColours(tGAUGE_TEXT* pGauge, U32 nGauge, t_TEXT* pText, U32 nText);
