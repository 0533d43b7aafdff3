// The data view: see gui_views.h. Sixteen boxes of name, unit and value. It
// keeps the name and unit texts of its slots and the unit each item's text
// was taken for: when the dictionary's unit of an item changes, the value
// follows at once and the unit text on the next frame, when the fixed texts
// are drawn again. Only the first slot showing an item takes the new text
// (the unit is then recorded as seen); another slot showing the same item
// keeps its text until its source is set again or the view is redrawn.
#include <cstdio>
#include <cstring>

#include "graphics/g_icons.h"
#include "kernel/l_log.h"
#include "nmea/gauge_memo.h"
#include "nmea/gui_views.h"
#include "nmea/nmea2k_data.h"
#include "system/h_database.h"

namespace {

#define GT(tf, tx, ty, uf, ux, uy, df, dy, add) \
  {tf, tx, ty, LEFT_JUSTFIED, 0, uf, ux, uy, RIGHT_JUSTFIED, 0, df, ux, dy, RIGHT_JUSTFIED, 0, add, 0, 0, 0, 0}

tGAUGE_TEXT sCthaleDataDynamicTextLayout[16] = {
    GT(30, 3, 38, 30, 264, 44, 90, 192, 0.21f),     GT(30, 270, 38, 30, 532, 44, 90, 192, 0.21f),
    GT(30, 538, 38, 30, 797, 44, 90, 192, 0.2f),    GT(30, 3, 234, 30, 264, 240, 90, 387, 0.22f),
    GT(30, 270, 234, 30, 532, 240, 90, 387, 0.22f), GT(30, 538, 234, 30, 797, 240, 90, 387, 0.22f),
    GT(16, 3, 412, 16, 157, 414, 55, 491, 0.09f),   GT(16, 165, 412, 16, 317, 414, 55, 491, 0.09f),
    GT(16, 325, 412, 16, 477, 414, 55, 491, 0.09f), GT(16, 485, 412, 16, 637, 414, 55, 491, 0.09f),
    GT(16, 645, 412, 16, 797, 414, 55, 491, 0.09f), GT(16, 3, 517, 16, 157, 519, 55, 596, 0.09f),
    GT(16, 165, 517, 16, 317, 519, 55, 596, 0.09f), GT(16, 325, 517, 16, 477, 519, 55, 596, 0.09f),
    GT(16, 485, 517, 16, 637, 519, 55, 596, 0.09f), GT(16, 645, 517, 16, 797, 519, 55, 596, 0.09f),
};
t_TEXT sCthaleDataTextLayout[48];

const FOURCHARID s_dataSettings[16] = {
    FCID("SR62"), FCID("SR64"), FCID("SR66"), FCID("SR68"), FCID("SR70"), FCID("SR72"), FCID("SR74"), FCID("SR76"),
    FCID("SR78"), FCID("SR80"), FCID("SR82"), FCID("SR84"), FCID("SR86"), FCID("SR88"), FCID("SR90"), FCID("SR92")};

void vTexts(DATA_ID id, char* pTitle, char* pUnit) {
  pTitle[0] = pUnit[0] = '\0';
  CNMEA2kData* pDict = CNMEA2kData::pGetInstance();
  if (pDict == nullptr) return;
  pDict->bGetName(id, pTitle);
  pDict->bGetUnit(id, pUnit);
}

}  // namespace


CthaleNMEA2KDataView::CthaleNMEA2KDataView(U32 u32ViewID) : CView(u32ViewID), CGaugeViewBase(u32ViewID) {
  m_u32DataWndCnt = 16;
  static bool s_bColoured = false;
  if (!s_bColoured) {
    GAUGE_vSetTextColours(sCthaleDataDynamicTextLayout, 16, sCthaleDataTextLayout, 48);
    s_bColoured = true;
  }
  m_DigitalWnd.Initiaze(sCthaleDataDynamicTextLayout, 16, sCthaleDataTextLayout, 48);
  for (UNIT_TYPE& u : localUnit) u = U_NONE;
  bNeedDrawStaticPart = TRUE;
}

BOOLEAN CthaleNMEA2KDataView::SetSource(DATA_ID dataid, U32 index) {
  if (index >= 16) return FALSE;
  vTexts(dataid, s_TitleArray[index], s_UnitArray[index]);
  return CDataSource::SetSource(dataid, index);
}

void CthaleNMEA2KDataView::InitializeDataSource(U32 u32DataSlotCount) {
  for (U32 i = 0; i < u32DataSlotCount && i < 16; ++i) {
    U32 v = 0;
    BOOLEAN bValid = FALSE;
    if (H_DATABASE_bFetchU32(s_dataSettings[i], &v, &bValid, nullptr) && bValid && v < DI_MAX)
      SetSource(static_cast<DATA_ID>(v), i);
  }
}

void CthaleNMEA2KDataView::UpdateDataSource(void) {
  bNeedDrawStaticPart = TRUE;
  m_DigitalWnd.RecalcTUVFontSizeEnable();
  InitializeDataSource(16);
}

void CthaleNMEA2KDataView::vSetRedrawStaticPart(void) {
  GAUGE_MEMO_vForgetAll();
  for (U32 i = 0; i < 16; ++i) vTexts(m_DataId[i], s_TitleArray[i], s_UnitArray[i]);
  m_DigitalWnd.RecalcTUVFontSizeEnable();
  bNeedDrawStaticPart = TRUE;
}

BOOLEAN CthaleNMEA2KDataView::bSetupSrcFixBuf(U32 u32Cnt) {
  if (u32Cnt >= 16) return TRUE;
  vDrawBoxTexts(u32Cnt, s_TitleArray[u32Cnt], s_UnitArray[u32Cnt]);
  return TRUE;
}

void CthaleNMEA2KDataView::DrawStaticPart(void) {
  BITMAP* p = CDigitalWnd::pScreenBitmap;
  if (p == nullptr) return;
  const POINT at{0, 0};
  G_IMAGE32_vPut(p, &Cthale_D_background, &at);
  for (U32 i = 0; i < 16; ++i) bSetupSrcFixBuf(i);
}

// A box taking an item's unit says so in the log with the value it shows,
// once per item and unit: what a service check reads off the screen.
void CthaleNMEA2KDataView::vLogUnit(U32 u32Slot, const char* pTitle, const char* pUnit) {
  CNMEA2kData* pDict = CNMEA2kData::pGetInstance();
  const DATA_ID id = m_DataId[u32Slot];
  DB_DATA_TYPE data = GetData(u32Slot);
  U32 u32Type = D_UNKNOWN;
  char line[GAUGE_VALUE_TEXT_SIZE] = "---", lat[GAUGE_VALUE_TEXT_SIZE] = "";
  if (pDict != nullptr && pDict->bGetDataType(id, &u32Type) && pDict->bGetValue(id, &data) &&
      CDigitalWnd::FormatValue(&data, static_cast<DATA_TYPE>(u32Type), id, line, lat) == GAUGE_TEXT_NONE)
    std::snprintf(line, sizeof line, "---");
  log_me("gauge: data box %u %.40s shows %.24s%s%.24s %.16s", static_cast<unsigned>(u32Slot + 1), pTitle, lat,
         lat[0] != '\0' ? " " : "", line, pUnit);
}

void CthaleNMEA2KDataView::Draw(BITMAP* pBitmap, int x, int y) {
  (void)x;
  (void)y;
  if (pBitmap == nullptr) return;
  if (!bPrepareStaticPart()) return;
  m_DigitalWnd.CopyBitmap(pBitmap, 800, 600);
  CNMEA2kData* pDict = CNMEA2kData::pGetInstance();
  for (U32 i = 0; i < 16; ++i) {
    const DATA_ID id = m_DataId[i];
    // The value's conversion records the unit it applied, so the watch
    // follows it: the unit text comes with the next frame's fixed texts.
    vDrawSlotValue(pBitmap, i);
    if (pDict != nullptr && id < DI_MAX && pDict->pFind(id) != nullptr) {
      const UNIT_TYPE now = CNMEA2kData::m_CurrentUnit[id];
      if (localUnit[id] != now) {
        char title[GAUGE_VIEW_TEXT];
        vTexts(id, title, s_UnitArray[i]);
        localUnit[id] = now;
        bNeedDrawStaticPart = TRUE;
        vLogUnit(i, title, s_UnitArray[i]);
      }
    }
  }
}
