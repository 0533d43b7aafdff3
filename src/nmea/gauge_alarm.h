// The instrument alarms: a fixed set of NMEA 2000 values (depth, water and
// air temperature, total fuel, the engine warning states) tested once a
// second against the thresholds the user set in the Alarms tab, raising and
// clearing alarms of the alarm task. One object, made on the view manager's
// first tick and driven from it, so everything runs on the view task's
// thread without a lock. Only each row's raised flag lasts from one tick to
// the next; the alarm task hears of it through mailbox 20 alone.
#pragma once

#include "common/datadict.h"
#include "kernel/l_types.h"
#include "nmea/datadict_ids.h"
#include "nmea/nmea2k_data.h"
#include "ui/t_alarm.h"

typedef enum { LOWER = 0, GREATER = 1, EQUALER = 2 } COMPARER;

class CAlarmProperty {
 public:
  CAlarmProperty(DATA_ID id, COMPARER cmp, BOOLEAN bActivated, LANG_TEXT pMessage, FOURCHARID fcid,
                 FOURCHARID ufcid, float fMinValue)
      : m_DataID(id),
        m_Comparer(cmp),
        m_bActivated(bActivated),
        m_pMessage(pMessage),
        m_fcid(fcid),
        m_ufcid(ufcid),
        m_fMinValue(fMinValue) {}
  DATA_ID GetDataID(void) const { return m_DataID; }
  COMPARER GetComparer(void) const { return m_Comparer; }
  BOOLEAN GetStatus(void) const { return m_bActivated; }
  void SetStatus(BOOLEAN b) { m_bActivated = b; }
  LANG_TEXT GetMessage(void) const { return m_pMessage; }
  FOURCHARID GetFcid(void) const { return m_fcid; }
  FOURCHARID GetUnitFcid(void) const { return m_ufcid; }
  float GetMinValue(void) const { return m_fMinValue; }

 private:
  DATA_ID m_DataID;
  COMPARER m_Comparer;
  BOOLEAN m_bActivated;
  LANG_TEXT m_pMessage;
  FOURCHARID m_fcid;
  FOURCHARID m_ufcid;
  float m_fMinValue;
};

class CAlarm {
 public:
  static CAlarm* pGetInstance(void);
  // Frees the rows and the object; the alarm task is not told.
  static void vReleaseAlarmInstance(void);
  void OnTick(void);
  void vCheckNMEA2KAlarms(DATA_ID id, DB_DATA_TYPE* value);
  void vAddAlarm(ALARM_PRIORITY kind, LANG_TEXT text);
  void vClearAlarm(ALARM_PRIORITY kind);

  // The row of a kind, or null (tests).
  CAlarmProperty* pFind(ALARM_PRIORITY kind);

 private:
  CAlarm();
  ~CAlarm();
  CMap<CAlarmProperty*> m_Alarms;
  CMap<CAlarmProperty*>::Entry* m_It = nullptr;
  static CAlarm* pInstance;
};

// The ids the tick reads, in their order.
constexpr U32 NMEA2K_ALARM_DATA_IDS = 13;
extern const U32 u32AlarmDataIdArray[NMEA2K_ALARM_DATA_IDS];
