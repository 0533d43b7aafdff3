// The dial gauge of the instrument views: tick marks and scale numbers round
// a centre, a needle turned to the value, a fixed needle over a turning
// scale (compass cards), and an arc of colour that grows with the value.
// Each view owns one, with one property entry per data slot (all zero for
// slots that are not dials). Angles are degrees; a dial angle a turns a
// picture or text by 5 pi / 2 + d x a (d the entry's direction), so 0 is the
// left (9 o'clock) point and d = +1 sweeps through the bottom. Centres are
// screen pixels from the top, handed on as (x, 600 - y). Runs on the view
// task's thread only; the only state it changes is an entry's range (when a
// slot's data source changes) and, during one DrawFixedPointer, its start
// angle.
#pragma once

#include "graphics/g_bitmap.h"
#include "graphics/g_image.h"
#include "nmea/gauge_view.h"

typedef struct {
  float fStartAngle;
  float fTotalAngle;
  U32 u32TotalGrid;
  U32 u32MinorGrid;  // every u32MinorGrid-th line is a major one
  U32 u32LastGridNum;
  U32 u32FirstGridNum;
  S32 s32RotationDirection;
} GAUGEPROPERTYMARK;

typedef struct {
  U32 u32FontSize;
  BOOLEAN bRotation;
} GAUGEPROPERTYTEXT;

typedef struct {
  POINT CirclePoint;
  U32 u32TextRadius;
  U32 u32TickRadius;
  U32 u32PointerRadius;
} GAUGEPROPERTYRADIUS;

typedef struct {
  const IMAGE32* Image32Pointer;
  const IMAGE32* Image32Major;
  const IMAGE32* Image32Minor;
  const IMAGE* Image24Pointer;
} GAUGEPROPERTYPOINTER;

typedef struct {
  S32 s32MaxScaleValue;
  S32 s32MaxTrueValue;
  S32 s32MinScaleValue;
  S32 s32MinTrueValue;
} GAUGEPROPERTYRANGE;

typedef struct {
  S32 s32MajorTickRadius;
  S32 s32MinorTickRadius;
  float fFillStartAngle;
} GAUGEADDITIONINFO;

typedef struct _tag_GaugeProperty {
  GAUGEPROPERTYMARK mark;
  GAUGEPROPERTYTEXT text;
  GAUGEPROPERTYRADIUS radius;
  GAUGEPROPERTYPOINTER pointer;
  GAUGEPROPERTYRANGE range;
  GAUGEADDITIONINFO moreinfo;
} GAUGEPROPERTY;

class CDigitalGauge : public CWnd {
 public:
  CDigitalGauge() = default;
  ~CDigitalGauge() override;

  void Initialize(GAUGEPROPERTY* pGaugeArray, U32 u32Count);
  BOOLEAN CreateFlag(void) const { return m_bCreated; }

  void DrawMark(BITMAP* pBitmap, U32 u32Index);
  void DrawText(BITMAP* pBitmap, U32 u32Index);
  void DrawDynamicFill(BITMAP* pBitmap, const IMAGE32* pImageFill, U32 u32Index, float fValueFromReadout);
  void DrawOnlyFloatPointer(BITMAP* pBitmap, const IMAGE32* pImage32, U32 u32Index, float fValue);
  void DrawOnlyFloatPointer(BITMAP* pBitmap, const IMAGE32* pImage32, S32 s32Radius, U32 u32Index, float fValue);
  void DrawFloatPointer(BITMAP* pBitmap, U32 u32Index, float fValue);
  void DrawFixedPointer(BITMAP* pBitmap, U32 u32Index, float fValue);
  void SetSourceFromCSV(DATA_ID dataid, U32 index);

  // The angle a value spans from the start of the entry's scale.
  static float fValueAngle(const GAUGEPROPERTY& g, float fValue);
  // The turn a dial angle gives a picture or text (radians).
  static double dTurn(const GAUGEPROPERTY& g, float fAngle);

  BOOLEAN m_bCreated = FALSE;
  U32 m_u32TotalCount = 0;
  GAUGEPROPERTY* m_pGaugeProgertyArray = nullptr;
};
