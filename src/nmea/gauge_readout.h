// The digital readout window of the gauge views: per data slot a title, a
// unit and the current value, plus fixed labels, placed from the view's
// layout table on the 800 x 600 screen; fonts fitted so texts stay in their
// boxes; raw instrument values turned into text by their kind; and the one
// shared off-screen bitmap the views draw their unchanging parts into once.
//
// Layout tables give screen pixels from the top; the graphics primitives
// count y upwards, so every anchor is handed on as (x, 600 - y). Fitted
// sizes are kept in the view's table (0: not fitted yet) and are cleared by
// Initiaze and RecalcTUVFontSizeEnable, so the width measurements run only
// when a text changes length or the static part is redrawn. Runs on the view
// task's thread only.
#pragma once

#include <cstddef>

#include "graphics/g_bitmap.h"
#include "graphics/g_image.h"
#include "nmea/gauge_view.h"

typedef enum eFontJustified : S32 { RIGHT_JUSTFIED = 0, CENTER_JUSTFIED = 1, LEFT_JUSTFIED = 2 } FONT_JUSTFIED;

typedef struct _tag_GaugeText {
  U32 u32tfont, u32tx, u32ty;
  FONT_JUSTFIED tJustified;
  COLOR tColor;
  U32 u32ufont, u32ux, u32uy;
  FONT_JUSTFIED uJustified;
  COLOR uColor;
  U32 u32dfont, u32dx, u32dy;
  FONT_JUSTFIED dJustified;
  COLOR dColor;
  float fAdditionalUnitLenPercent;
  U32 u32tfontreal, u32ufontreal, u32dfontreal;
  U32 u32dvalstrcnt;
} tGAUGE_TEXT;

typedef struct _tag_Text {
  U32 u32tfont, u32tx, u32ty;
  FONT_JUSTFIED tJustified;
  COLOR tColor;
} t_TEXT;

typedef struct _tag_Mark {
  POINT Point;
  S32 s32MajorMarkRadius, s32MinorMarkRadius;
  U32 u32MaxAngle;
  U32 bMiddleTopIsMajor;
  U32 S32MajorMarkAngleGap, S32MinorMarkAngleGap;
} t_MARK;

// What the formatting of a value came to.
enum GAUGE_VALUE_TEXT {
  GAUGE_TEXT_NONE = 0,      // nothing is drawn
  GAUGE_TEXT_VALUE = 1,     // one line, fitted, fixed-width digits
  GAUGE_TEXT_POSITION = 2,  // latitude and longitude lines
  GAUGE_TEXT_NO_VALUE = 3   // "---" at the table's value font
};
// Room for one formatted value, and for each line of a position.
constexpr std::size_t GAUGE_VALUE_TEXT_SIZE = 64;
// The smallest height fitting goes down to.
constexpr U32 GAUGE_MIN_FONT = 6;

class CDigitalWnd : public CWnd {
 public:
  CDigitalWnd();
  ~CDigitalWnd() override;

  void Initiaze(tGAUGE_TEXT* pGaugeText, U32 u32Count, t_TEXT* pText, U32 u32TextCount);
  BOOLEAN CreateFlag(void) const { return m_bCreated; }

  void DrawText(BITMAP* pBitmap, char* pChar, U32 u32Index);
  void DrawTitle(BITMAP* pBitmap, char* pChar, U32 u32Index);
  void DrawTitle(BITMAP* pBitmap, char* pChar, U32 u32Index, U32 u32FontSize);
  void DrawUnit(BITMAP* pBitmap, char* pChar, U32 u32Index);
  void DrawUnit(BITMAP* pBitmap, char* pChar, U32 u32Index, U32 u32FontSize);
  void DrawUnitSpacer(BITMAP* pBitmap, const IMAGE32* pImage32Spacer, const IMAGE* pImage24Spacer, char* pChar,
                      U32 u32Index, U32 u32UnitFont, U32 u32AdditionalY);
  void DrawValue(BITMAP* pBitmap, DB_DATA_TYPE* pData, DATA_TYPE eDT, U32 u32Index, DATA_ID dataId);
  void DrawValue(BITMAP* pBitmap, char* pChar, U32 u32Font, U32 u32Index);
  void DrawValue(BITMAP* pBitmap, const char* pChar, U32 u32Index);
  void DrawValue(BITMAP* pBitmap, float fValue, U32 u32Index);
  void DrawValue(BITMAP* pBitmap, U32 u32Value, U32 u32Index);
  void DrawPositionValue(BITMAP* pBitmap, char* pCharI, char* pCharL, U32 u32Font, U32 u32Index);
  void CalcFontSize(U32 u32Index, const char* pValueString);
  void CalcFontSize(U32 u32Index, char* pTitle, char* pUnit, U32* pu32tFontSize, U32* pu32uFontSize);
  void RecalcTUVFontSizeEnable(void);
  void CopyBitmap(BITMAP* pDest, S32 s32Width, S32 s32Height);
  void DrawRotatedPointer(BITMAP* pBitmap, const IMAGE32* pImage, POINT* pPoint, S32 s32Radius, U32 u32Angle);
  void DrawRotatedMark(BITMAP* pBitmap, const IMAGE32* pMajor, const IMAGE32* pMinor, t_MARK* pMark);
  void DrawRotatedCntMark(BITMAP* pBitmap, const IMAGE32* pImage, t_MARK* pMark, U32 u32AngleGap,
                          U32 u32TotalCntMark, U32 u32RotatedAngle);

  // The text a value comes to (pLine: the value or the longitude line,
  // pLat: the latitude line of a position, both GAUGE_VALUE_TEXT_SIZE
  // bytes). May ask the views for a static redraw (12-hour clock).
  static GAUGE_VALUE_TEXT FormatValue(const DB_DATA_TYPE* pData, DATA_TYPE eDT, DATA_ID dataId, char* pLine,
                                      char* pLat);

  // The shared static-part bitmap (800 x 600), or null.
  static BITMAP* pScreenBitmap;
  // The half of the day a 12-hour clock last showed (1 before noon, 2 from
  // noon, 0 at start).
  static U8 u8AMPMState;

  BOOLEAN m_bCreated;
  U32 m_u32TotalCount;
  U32 m_u32TotalTextCount;
  tGAUGE_TEXT* m_pGaugeTextArray;
  t_TEXT* m_pTextArray;
};

// The days before each month of a common year, and the year's length.
extern const U32 scMonthDay[13];
