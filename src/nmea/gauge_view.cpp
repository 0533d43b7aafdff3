// The gauge class tree: see gauge_view.h. The data store and the source list
// it reads are the NMEA 2000 ones (nmea/datamgr.h, nmea/nmea2k_source.h).
#include "nmea/gauge_view.h"

#include <cstring>

#include "common/ui_text.h"
#include "kernel/h_memory.h"
#include "nmea/datamgr.h"
#include "nmea/gauge_alarm.h"
#include "nmea/gui.h"
#include "nmea/nmea2k_source.h"
#include "system/h_database.h"
#include "ui/t_alarm.h"

namespace {

// Each of these arrays holds one text per language. The loss table below points at the whole array
// rather than at one chosen text.
const char* const Mid_Engine_1[NUM_LANGUAGES] = UI_TEXT(Mid_Engine_1);
const char* const Mid_Engine_2[NUM_LANGUAGES] = UI_TEXT(Mid_Engine_2);
const char* const Mid_Tank_1[NUM_LANGUAGES] = UI_TEXT(Mid_Tank_1);
const char* const Mid_Tank_2[NUM_LANGUAGES] = UI_TEXT(Mid_Tank_2);
const char* const NMEA_Speed[NUM_LANGUAGES] = UI_TEXT(NMEA_Speed);
const char* const NMEA_Depth[NUM_LANGUAGES] = UI_TEXT(NMEA_Depth);
const char* const NMEA_Attitude[NUM_LANGUAGES] = UI_TEXT(NMEA_Attitude);
const char* const NMEA_Heading[NUM_LANGUAGES] = UI_TEXT(NMEA_Heading);
const char* const NMEA_TempAir[NUM_LANGUAGES] = UI_TEXT(NMEA_TempAir);
const char* const NMEA_TempWater[NUM_LANGUAGES] = UI_TEXT(NMEA_TempWater);
const char* const NMEA_Humidity[NUM_LANGUAGES] = UI_TEXT(NMEA_Humidity);
const char* const NMEA_Pressure[NUM_LANGUAGES] = UI_TEXT(NMEA_Pressure);
const char* const NMEA_Wind[NUM_LANGUAGES] = UI_TEXT(NMEA_Wind);
const char* const None[NUM_LANGUAGES] = UI_TEXT(None);

// A row ties a source kind and instance to the texts and alarm kind that OnTick reports when that
// source is lost. The array size is fixed, so a row removed without lowering GAUGE_LOSS_SOURCES
// leaves a zero-filled row that OnTick still checks.
const GAUGE_LOSS_SOURCE s_lossSources[GAUGE_LOSS_SOURCES] = {
    {e_NMEA2kSourceEngine, 1, Mid_Engine_1, DATASOURCE_ALARM_ENGINE},
    {e_NMEA2kSourceEngine, 2, Mid_Engine_2, DATASOURCE_ALARM_ENGINE2},
    {e_NMEA2kSourceTank, 1, Mid_Tank_1, DATASOURCE_ALARM_TANK},
    {e_NMEA2kSourceTank, 2, Mid_Tank_2, DATASOURCE_ALARM_TANK2},
    {e_NMEA2kSourceSpeed, 1, NMEA_Speed, DATASOURCE_ALARM_SPEED},
    {e_NMEA2kSourceDepth, 1, NMEA_Depth, DATASOURCE_ALARM_DEPTH},
    {e_NMEA2kSourceAttitude, 1, NMEA_Attitude, DATASOURCE_ALARM_ATTITUDE},
    {e_NMEA2kSourceHeading, 1, NMEA_Heading, DATASOURCE_ALARM_HEADING},
    {e_NMEA2kSourceTempAir, 1, NMEA_TempAir, DATASOURCE_ALARM_TEMP_AIR},
    {e_NMEA2kSourceTempWater, 1, NMEA_TempWater, DATASOURCE_ALARM_TEMP_WATER},
    {e_NMEA2kSourceHumidity, 1, NMEA_Humidity, DATASOURCE_ALARM_HUMIDITY},
    {e_NMEA2kSourcePressure, 1, NMEA_Pressure, DATASOURCE_ALARM_PRESSURE},
    {e_NMEA2kSourceWind, 1, NMEA_Wind, DATASOURCE_ALARM_WIND},
};

// The one record GetData and GetData1 hand out.
DB_DATA_TYPE s_data;

// A language number outside 0 to NUM_LANGUAGES - 1 falls back to entry 0, so the result can index
// the text arrays directly.
U32 u32Language(void) {
  const int n = nCurrentLanguage();
  return n >= 0 && n < NUM_LANGUAGES ? static_cast<U32>(n) : 0u;
}

}  // namespace

// The table has no end marker; callers must stop after GAUGE_LOSS_SOURCES rows.
const GAUGE_LOSS_SOURCE* GAUGE_pLossSources(void) { return s_lossSources; }

// ---- CObject ------------------------------------------------------------------

void* CObject::operator new(std::size_t n) noexcept { return H_MEMORY_pvCalloc(1, static_cast<U32>(n)); }
// Because the operator is noexcept, a null result makes the new expression yield null without
// running a constructor, so callers get null instead of an exception.
void* CObject::operator new[](std::size_t n) noexcept { return H_MEMORY_pvCalloc(1, static_cast<U32>(n)); }
void CObject::operator delete(void* p) noexcept {
  if (p != nullptr) H_MEMORY_vFree(p);
}
void CObject::operator delete[](void* p) noexcept {
  if (p != nullptr) H_MEMORY_vFree(p);
}

// ---- CDataSource --------------------------------------------------------------

float CDataSource::s_Offset[DI_MAX];
CDataSource* CDataSource::m_pInstance = nullptr;
// The offset lists must end in DI_NULL, because SetOffset walks them until it meets that id and
// has no other length to go by.
const DATA_ID CDataSource::s_Offset_Depth1DataIdList[] = {DI_DEPTH, DI_DEPTH1_MIN, DI_DEPTH1_MAX,
                                                          DI_DEPTH_BELOW_TRANSDUCER, DI_NULL};
const DATA_ID CDataSource::s_Offset_Depth2DataIdList[] = {DI_DEPTH2, DI_NULL};
const DATA_ID CDataSource::s_Offset_HeadingDataIdList[] = {DI_HEADING_TRUE, DI_HEADING_MAGNETIC, DI_NULL};
const DATA_ID CDataSource::s_Offset_TempWaterDataIdList[] = {DI_SEA_TEMPERATURE, DI_NULL};
const DATA_ID CDataSource::s_Offset_PitchRollDataIdList[] = {DI_PITCH, DI_ROLL, DI_NULL};
const DATA_ID CDataSource::s_Offset_STWDataIdList[] = {DI_SPEED_THROUGH_WATER, DI_SPEED_THROUGH_WATER_AVERAGE,
                                                       DI_SPEED_THROUGH_WATER_MAX, DI_NULL};
const DATA_ID CDataSource::s_Offset_WindAngleDataIdList[] = {DI_APPARENT_WIND_ANGLE, DI_TRUE_WIND_ANGLE,
                                                             DI_MINIMUM_APPARENT_WIND_ANGLE,
                                                             DI_MAXIMUM_APPARENT_WIND_ANGLE, DI_NULL};
const DATA_ID CDataSource::s_Offset_WindSpeedDataIdList[] = {
    DI_APPARENT_WIND_SPEED,         DI_TRUE_WIND_SPEED,         DI_MINIMUM_APPARENT_WIND_SPEED,
    DI_MAXIMUM_APPARENT_WIND_SPEED, DI_MINIMUM_TRUE_WIND_SPEED, DI_MAXIMUM_TRUE_WIND_SPEED,
    DI_NULL};

// Created on first use. If the allocation fails the pointer stays null, the caller gets null, and
// the next call tries again.
CDataSource* CDataSource::pGetInstance(void) {
  if (m_pInstance == nullptr) m_pInstance = new CDataSource();
  return m_pInstance;
}

// The count is the highest slot ever set plus one, not the number of slots filled: setting slot 2
// first gives 3, and setting slot 0 afterwards leaves it at 3. A refused id or slot changes
// nothing.
BOOLEAN CDataSource::SetSource(DATA_ID id, U32 u32Slot) {
  if (u32Slot >= MAX_SOURCE_SLOT_CNT || id == DI_NULL || id >= DI_MAX) return FALSE;
  m_DataId[u32Slot] = id;
  if (m_u32SourceCnt < u32Slot + 1) m_u32SourceCnt = u32Slot + 1;
  return TRUE;
}

BOOLEAN CDataSource::SetSource(DATA_ID id, U32 u32Slot, FOURCHARID fcid) {
  // The checks of the two-argument overload are repeated here so that a refused id never reaches
  // the database item.
  if (u32Slot >= MAX_SOURCE_SLOT_CNT || id == DI_NULL || id >= DI_MAX) return FALSE;
  H_DATABASE_bUpdateValueU32(fcid, id, P_NORMAL);
  return SetSource(id, u32Slot);
}

// The three texts are ignored. Only the slot is checked, so this overload also stores DI_NULL,
// which the others refuse.
BOOLEAN CDataSource::SetSource(const char* pName, const char* pUnit, const char* pSource, U32 u32Slot,
                               DATA_ID id) {
  (void)pName;
  (void)pUnit;
  (void)pSource;
  if (u32Slot >= MAX_SOURCE_SLOT_CNT) return FALSE;
  m_DataId[u32Slot] = id;
  if (m_u32SourceCnt < u32Slot + 1) m_u32SourceCnt = u32Slot + 1;
  return TRUE;
}

// The reference is to the shared record, so the next GetData or GetData1 call overwrites it; copy
// the value before reading another one.
DB_DATA_TYPE& CDataSource::GetData(U32 u32Slot) {
  if (u32Slot >= MAX_SOURCE_SLOT_CNT) {
    s_data = DB_VALUE_U32(INVALID_VALUE);
    return s_data;
  }
  return GetData1(m_DataId[u32Slot]);
}

DB_DATA_TYPE& CDataSource::GetData1(DATA_ID id) {
  s_data = DB_VALUE_U32(INVALID_VALUE);
  // Set to invalid again on failure, so nothing the store may have written before failing is
  // handed out.
  if (!DataMgr_bGetData(id, &s_data, nullptr)) s_data = DB_VALUE_U32(INVALID_VALUE);
  return s_data;
}

DATA_ID CDataSource::GetDataID(FOURCHARID fcid) {
  (void)fcid;
  return DI_NULL;
}
// Whatever the id, the answer is the "None" text in the current language.
const char* CDataSource::GetName(DATA_ID id) {
  (void)id;
  return None[u32Language()];
}
const char* CDataSource::GetUnit(DATA_ID id) {
  (void)id;
  return None[u32Language()];
}

BOOLEAN CDataSource::SetOffset(const DATA_ID* pList) { return SetOffset(pList, 0.0f); }

// Sets every listed id to the same offset, replacing the old one rather than adding to it. A null
// list changes nothing and still returns TRUE.
BOOLEAN CDataSource::SetOffset(const DATA_ID* pList, float fValue) {
  if (pList == nullptr) return TRUE;
  for (const DATA_ID* p = pList; *p != DI_NULL; ++p)
    if (*p < DI_MAX) s_Offset[*p] = fValue;
  return TRUE;
}

BOOLEAN CDataSource::Init(void) {
  // The loop below applies only non-zero values, so without this a second Init would keep offsets
  // whose stored value has since become 0.
  for (float& f : s_Offset) f = 0.0f;
  // Each item is re-created with what was read (0 when nothing valid was),
  // with its type, so that the offset menus find it; the water temperature
  // items all set one offset: the last non-zero one in this order wins.
  enum Kind { AS_FLOAT, AS_U32, READ_ONLY };
  struct Item {
    FOURCHARID fcid;
    const DATA_ID* pList;
    Kind kind;
    DATA_TYPE type;
  };
  const Item items[] = {
      {FCID("SOD1"), s_Offset_Depth1DataIdList, AS_FLOAT, D_DEPTH},
      {FCID("SOAX"), s_Offset_TempWaterDataIdList, AS_U32, D_TEMPERATURE_OFFSET},
      {FCID("SOT0"), s_Offset_TempWaterDataIdList, AS_FLOAT, D_TEMPERATURE_OFFSET},
      {FCID("SOT1"), s_Offset_TempWaterDataIdList, AS_U32, D_TEMPERATURE_OFFSET},
      {FCID("SOT2"), s_Offset_TempWaterDataIdList, AS_U32, D_TEMPERATURE_OFFSET},
      {FCID("SOT3"), s_Offset_TempWaterDataIdList, AS_U32, D_TEMPERATURE_OFFSET},
      {FCID("SOD2"), s_Offset_Depth2DataIdList, AS_U32, D_DEPTH},
      {FCID("SOHD"), s_Offset_HeadingDataIdList, AS_FLOAT, D_FLOAT},
      {FCID("SOTP"), s_Offset_TempWaterDataIdList, AS_U32, D_TEMPERATURE_OFFSET},
      {FCID("SOPR"), s_Offset_PitchRollDataIdList, READ_ONLY, D_UNKNOWN},
      {FCID("SOSW"), s_Offset_STWDataIdList, AS_FLOAT, D_SPEED},
      {FCID("SOWA"), s_Offset_WindAngleDataIdList, READ_ONLY, D_UNKNOWN},
      {FCID("SOWS"), s_Offset_WindSpeedDataIdList, READ_ONLY, D_UNKNOWN},
  };
  for (const Item& it : items) {
    DB_DATA_TYPE v = DB_VALUE_U32(0);
    BOOLEAN bValid = FALSE;
    U32 u32Working = 0;
    // A failed fetch or an invalid value leaves the bits at 0, which reads as 0.0 below.
    if (H_DATABASE_bFetch(it.fcid, &v, &bValid, nullptr) && bValid) u32Working = v.RawData;
    float f = 0.0f;
    // The stored word is the bit pattern of a float, also for the AS_U32 items: 0x3F800000 becomes
    // 1.0, whereas a cast would give 1065353216.
    std::memcpy(&f, &u32Working, sizeof f);
    // Skipping zero keeps an empty water temperature item from wiping an earlier one: with SOT0 at
    // 1.5, SOT2 at 2.0 and the others 0, the offset ends at 2.0.
    if (u32Working != 0) SetOffset(it.pList, f);
    // Both branches write back the same bits, once as a float and once as a raw word; READ_ONLY
    // items match neither and are left as they were.
    if (it.kind == AS_FLOAT)
      H_DATABASE_bUpdateEverythingFloat(it.fcid, f, P_NORMAL, it.type, nullptr, DB_TIMEOUT_NEVER);
    else if (it.kind == AS_U32)
      H_DATABASE_bUpdateEverythingU32(it.fcid, u32Working, P_NORMAL, it.type, nullptr, DB_TIMEOUT_NEVER);
  }
  return TRUE;
}

// ---- CWnd and CView -------------------------------------------------------------

void CWnd::Draw(BITMAP* pBitmap, int x, int y) {
  (void)pBitmap;
  (void)x;
  (void)y;
}

void CView::Draw(BITMAP* pBitmap, int x, int y) {
  (void)pBitmap;
  (void)x;
  (void)y;
}
void CView::UpdateDataSource(void) {}
void CView::vSetRedrawStaticPart(void) {}
void CView::vAdjustDIRange(void) {}

// ---- CViewMgr -------------------------------------------------------------------

CViewMgr* CViewMgr::s_instance = nullptr;

CViewMgr* CViewMgr::GetInstance(void) {
  if (s_instance == nullptr) s_instance = new CViewMgr();
  return s_instance;
}

// The views are only forgotten here, not deleted.
CViewMgr::~CViewMgr() {
  CAlarm::vReleaseAlarmInstance();
  for (CView*& p : m_DisplayViewList) p = nullptr;
  m_cntDisplayView = 0;
  // Cleared so that the next GetInstance builds a new manager instead of returning the destroyed
  // one.
  if (s_instance == this) s_instance = nullptr;
}

// Views keep the order they were added in. Duplicates are not detected: a view added twice takes
// two entries and needs two removals.
BOOLEAN CViewMgr::AddDisplayView(CView* pView) {
  if (m_cntDisplayView < 0 || m_cntDisplayView >= MAX_DISPLAYVIEW_CNT) return FALSE;
  m_DisplayViewList[m_cntDisplayView++] = pView;
  return TRUE;
}

// Removes the first match only; an empty list or an unknown view gives FALSE.
BOOLEAN CViewMgr::RemoveDisplayView(CView* pView) {
  if (m_cntDisplayView <= 0) return FALSE;
  S32 i = 0;
  while (i < m_cntDisplayView && m_DisplayViewList[i] != pView) ++i;
  if (i == m_cntDisplayView) return FALSE;
  // Closes the gap while keeping the order: removing A from A, B, C first gives B, C, C.
  for (; i + 1 < m_cntDisplayView; ++i) m_DisplayViewList[i] = m_DisplayViewList[i + 1];
  // The lowered count is the index of the stale last entry: 3 becomes 2, and entry 2 is cleared.
  m_DisplayViewList[--m_cntDisplayView] = nullptr;
  return TRUE;
}

BOOLEAN CViewMgr::OnTick(void) {
  // Read once, so all sources are judged against the same moment.
  const U32 u32Now = NMEA2kSource_u32Now();
  // No state is kept between ticks, so a source that stays lost is reported again on each one.
  for (const GAUGE_LOSS_SOURCE& s : s_lossSources)
    if (NMEA2kSource_bIsSourceLost(s.u32Kind, s.u32Instance, u32Now)) GUI_vSetUIError(s.pText, s.u32AlarmKind);
  if (CAlarm* pAlarm = CAlarm::pGetInstance()) pAlarm->OnTick();
  return TRUE;
}
