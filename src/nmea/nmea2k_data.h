// The instrument data dictionary: every instrument value the gauge views can
// show, with its kind of value, name and unit texts, default dial range and
// marks, the unit it is shown in and the unit it arrives in, and the readout
// slots of each gauge view it may be chosen for; it converts a stored raw
// value into the user's unit and gives the matching unit text. One
// process-wide object, filled once by the gauge controller and read on the
// view task's thread (no lock of its own).
#pragma once

#include "common/datadict.h"
#include "kernel/l_types.h"
#include "nmea/datadict_ids.h"

// The program's fixed-capacity map of a small key (below DI_MAX): a
// direct-index table and a list in insertion order.
template <typename T>
class CMap {
 public:
  struct Entry {
    U32 first;
    T second;
    Entry* pNext;
  };
  CMap() = default;
  CMap(const CMap&) = delete;
  CMap& operator=(const CMap&) = delete;
  ~CMap() { clear(); }
  T& operator[](U32 key);
  Entry* find(U32 key) const { return key < DI_MAX ? pArray[key] : nullptr; }
  Entry* begin() {
    pCurrent = pHead;
    return pCurrent;
  }
  Entry* next() {
    if (pCurrent) pCurrent = pCurrent->pNext;
    return pCurrent;
  }
  bool erase(U32 key);
  void clear();
  bool empty() const { return count == 0; }
  U32 size() const { return count; }

 private:
  Entry* pArray[DI_MAX] = {};
  Entry* pHead = nullptr;
  Entry* pEnd = nullptr;
  Entry* pCurrent = nullptr;
  U32 count = 0;
};

struct DATA_SOURCE_PROPERTY {
  U32 DataId;
  DATA_TYPE DataType;
  LANG_TEXT pName;
  LANG_TEXT pUnit;
  S32 s32DefaultMax;
  S32 s32DefaultMin;
  U32 u32MajorMark;
  U32 u32MinorMark;
  U32 UnitType;
  U32 fRatio;
  U64 u64CthaleTemplateViewMask;
};

struct CNMEA2kDataInfo {
  U32 m_DataId;
  DATA_TYPE m_DataType;
  LANG_TEXT m_pName;
  LANG_TEXT m_pUnit;
  S32 m_s32DefaultMax;
  S32 m_s32DefaultMin;
  U32 m_u32MajorMark;
  U32 m_u32MinorMark;
  U32 m_UnitType;
  float m_fRatio;
  U64 m_u64TemplateViewMask;
  U32 m_u32TemplateViewShift;
};

constexpr U64 NMEA2K_SLOTS_ANY = 0x7FFFDFBFF3Full;
constexpr U64 NMEA2K_SLOTS_ANGLE = 0x7FFFAC59FC0ull;
constexpr U64 NMEA2K_SLOTS_TEXT = 0x7FFF8C19F00ull;
constexpr U32 NMEA2K_DICTIONARY_ROWS = 45;
// Unit texts are at most this long (with the terminator).
constexpr U32 NMEA2K_UNIT_TEXT = 32;

class CNMEA2kData {
 public:
  typedef void (*VALUE_FN)(CNMEA2kData*, U32, float*);
  typedef void (*UNIT_FN)(CNMEA2kData*, U32, char*);

  static CNMEA2kData* pGetInstance(void);
  virtual ~CNMEA2kData();
  void vInitiaze(void);
  CNMEA2kDataInfo& operator[](U32 id);
  BOOLEAN bGetName(U32 id, char* pText);
  BOOLEAN bGetUnit(U32 id, char* pText);
  BOOLEAN bGetMax(U32 id, S32* p);
  BOOLEAN bGetMin(U32 id, S32* p);
  BOOLEAN bGetDataType(U32 id, U32* p);
  BOOLEAN bGetMajorMarkNum(U32 id, U32* p);
  BOOLEAN bGetMinorMarkNum(U32 id, U32* p);
  BOOLEAN bGetViewMaskValue(U32 id, U64* p);
  BOOLEAN bGetValue(U32 id, float* pFloat);
  BOOLEAN bGetValue(U32 id, DB_DATA_TYPE& data, float* pFloat);
  BOOLEAN bGetValue(U32 id, DB_DATA_TYPE* pData);
  BOOLEAN bGetViewMask(U32 layer, U32& mask);
  BOOLEAN bGetViewShift(U32 layer, U32& shift);
  void vHandleUnitChanged(U32 dataType, U32 unitType);
  BOOLEAN bEraseData(U32 id);

  // The unit last applied to each id's value (U_NONE at first).
  static UNIT_TYPE m_CurrentUnit[DI_MAX];

  CNMEA2kDataInfo* pFind(U32 id);

 private:
  CNMEA2kData() = default;
  CMap<CNMEA2kDataInfo*> m_DataMap;
  CMap<VALUE_FN> m_pUnitFuncV;
  CMap<UNIT_FN> m_pUnitFuncU;
  static CNMEA2kData* m_pInstance;
};

// The dictionary's rows, in table order (tests).
const DATA_SOURCE_PROPERTY* NMEA2kData_pRows(void);

template <typename T>
T& CMap<T>::operator[](U32 key) {
  if (key >= DI_MAX) key = DI_NULL;  // only ids of the table come here
  if (pArray[key] == nullptr) {
    Entry* e = new Entry{key, T{}, nullptr};
    pArray[key] = e;
    if (pEnd) pEnd->pNext = e;
    else pHead = e;
    pEnd = e;
    ++count;
  }
  return pArray[key]->second;
}

template <typename T>
bool CMap<T>::erase(U32 key) {
  if (key >= DI_MAX || pArray[key] == nullptr) return false;
  Entry* e = pArray[key];
  Entry* prev = nullptr;
  for (Entry* p = pHead; p != e; p = p->pNext) prev = p;
  if (prev) prev->pNext = e->pNext;
  else pHead = e->pNext;
  if (pEnd == e) pEnd = prev;
  if (pCurrent == e) pCurrent = e->pNext;
  pArray[key] = nullptr;
  delete e;
  --count;
  return true;
}

template <typename T>
void CMap<T>::clear() {
  for (Entry* p = pHead; p != nullptr;) {
    Entry* n = p->pNext;
    delete p;
    p = n;
  }
  for (Entry*& p : pArray) p = nullptr;
  pHead = pEnd = pCurrent = nullptr;
  count = 0;
}
