// The class tree of the instrument gauge screens: data-holding objects on the
// program heap (CObject, zero-filled, so every member starts at 0), the list
// of data ids one view shows (CDataSource), drawable windows (CWnd), gauge
// views (CView), the template that makes a view class a background layer of
// the view task (DisplayView), and the process-wide list of views with its
// once-a-second loss test of the NMEA 2000 sources (CViewMgr).
//
// Everything here runs on the view task's thread (layer drawing, the tick,
// the controller's handling of changed data); no lock is taken. The view
// manager and the one CDataSource for direct lookups are made on first use
// and live for the whole process.
#pragma once

#include <cstddef>

#include "common/datadict.h"
#include "graphics/u_view.h"
#include "kernel/l_types.h"
#include "nmea/datadict_ids.h"



class CObject {
 public:
  virtual ~CObject() = default;
  // Null when the heap has no block: the new-expression then constructs
  // nothing and yields null, which callers check.
  static void* operator new(std::size_t n) noexcept;
  static void* operator new[](std::size_t n) noexcept;
  static void operator delete(void* p) noexcept;
  static void operator delete[](void* p) noexcept;
};

class CDataSource : public CObject {
 public:
  static constexpr U32 MAX_SOURCE_SLOT_CNT = 16;
  static constexpr U32 MAX_SOURCE_INFO_LEN = 64;
  static constexpr U32 INVALID_VALUE = 0xFFFFFFFFu;

  ~CDataSource() override = default;
  // FALSE for a slot of 16 or more or an id outside 1..332.
  virtual BOOLEAN SetSource(DATA_ID id, U32 u32Slot);
  // The same, and on success the id is written to the setting fcid first.
  BOOLEAN SetSource(DATA_ID id, U32 u32Slot, FOURCHARID fcid);
  // The texts are not kept; the id is not checked.
  BOOLEAN SetSource(const char* pName, const char* pUnit, const char* pSource, U32 u32Slot, DATA_ID id);
  // The store's value of the slot's id (the no-value pattern when none). The
  // reference is to one shared record the next call overwrites: copy it.
  DB_DATA_TYPE& GetData(U32 u32Slot);
  static DB_DATA_TYPE& GetData1(DATA_ID id);
  DATA_ID GetDataID(FOURCHARID fcid);
  const char* GetName(DATA_ID id);
  const char* GetUnit(DATA_ID id);

  static CDataSource* pGetInstance(void);
  // Loads the user offsets from their settings (all 0 first).
  static BOOLEAN Init(void);
  static BOOLEAN SetOffset(const DATA_ID* pList);
  static BOOLEAN SetOffset(const DATA_ID* pList, float fValue);

  U32 m_u32SourceCnt;
  DATA_ID m_DataId[MAX_SOURCE_SLOT_CNT];

  static float s_Offset[DI_MAX];
  static const DATA_ID s_Offset_Depth1DataIdList[];
  static const DATA_ID s_Offset_Depth2DataIdList[];
  static const DATA_ID s_Offset_HeadingDataIdList[];
  static const DATA_ID s_Offset_TempWaterDataIdList[];
  static const DATA_ID s_Offset_PitchRollDataIdList[];
  static const DATA_ID s_Offset_STWDataIdList[];
  static const DATA_ID s_Offset_WindAngleDataIdList[];
  static const DATA_ID s_Offset_WindSpeedDataIdList[];

 private:
  static CDataSource* m_pInstance;
};

// A drawable window; lives on the general heap.
class CWnd {
 public:
  CWnd() = default;
  virtual ~CWnd() = default;
  virtual void Draw(BITMAP* pBitmap, int x, int y);
  POINT m_pt{0, 0};
};

class CView : public CDataSource {
 public:
  explicit CView(U32 u32ViewID) : m_u32ViewID(u32ViewID) {}
  ~CView() override = default;
  using CDataSource::SetSource;
  virtual void Draw(BITMAP* pBitmap, int x, int y);
  virtual void UpdateDataSource(void);
  virtual void vSetRedrawStaticPart(void);
  virtual void vAdjustDIRange(void);

  U32 m_u32DataWndCnt = 0;
  U32 m_u32ViewID;
};

class CDisplayView : public virtual CView {
 public:
  explicit CDisplayView(U32 u32ViewID) : CView(u32ViewID) {}
  ~CDisplayView() override = default;
};

class CViewMgr : public CObject {
 public:
  static constexpr S32 MAX_DISPLAYVIEW_CNT = 60;

  static CViewMgr* GetInstance(void);
  ~CViewMgr() override;
  BOOLEAN AddDisplayView(CView* pView);
  BOOLEAN RemoveDisplayView(CView* pView);
  // The loss test of the NMEA 2000 sources, then the instrument alarms.
  virtual BOOLEAN OnTick(void);

  CView* m_DisplayViewList[MAX_DISPLAYVIEW_CNT];
  S32 m_cntDisplayView;

 private:
  static CViewMgr* s_instance;
};

// A gauge view class made a background layer: the controller constructs it
// with its layer as view id, registers DrawCallback and records the object
// in s_pInstance.
template <class T>
class DisplayView : public T {
 public:
  explicit DisplayView(U32 u32ViewID) : CView(u32ViewID), T(u32ViewID) {}
  ~DisplayView() override {
    CViewMgr::GetInstance()->RemoveDisplayView(this);
    U_VIEW_bUnRegisterLayer(static_cast<LAYER_ID>(this->m_u32ViewID));
    if (s_pInstance == this) s_pInstance = nullptr;
  }
  void Draw(BITMAP* pBitmap, int x, int y) override { T::Draw(pBitmap, x, y); }
  static void DrawCallback(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec) {
    (void)pWindowSpec;
    if (s_pInstance != nullptr) s_pInstance->Draw(pBitmap, 0, 0);
  }
  static inline DisplayView* s_pInstance = nullptr;
};

// The text and alarm kind of each NMEA 2000 source the tick watches, in
// the order they are tested.
struct GAUGE_LOSS_SOURCE {
  U32 u32Kind;
  U32 u32Instance;
  LANG_TEXT pText;
  U32 u32AlarmKind;
};
constexpr U32 GAUGE_LOSS_SOURCES = 13;
const GAUGE_LOSS_SOURCE* GAUGE_pLossSources(void);
