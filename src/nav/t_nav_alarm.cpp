// The navigation alarms and notes.
//
// Nothing here draws: each alarm and message is a set or clear message to the
// alarm task. The update operations run once per engine tick on the
// navigation task; the cancel routines run on the alarm task's thread; notes
// and errors come from any task. The flags and counters are therefore kept
// under one small lock of this module, which is never held while a message
// is posted or an arrival routine runs (that routine takes the navigation
// data lock and may queue a question). The arrival routine of one
// past-waypoint or arrival alarm is claimed under the lock, so whichever of
// the expiry and the user's dismissal comes first runs it, and only once.
//
// The note text lives in one buffer whose address the set message carries:
// a newer note replaces the text of an older one still on screen, and its
// last byte is never written, so the pop-up always finds a terminator. The
// AIS alarm's text lives here too, not in the target's record: the alarm
// task keeps the address while the target may time out and go.
#include "nav/t_nav_alarm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "common/ui_text.h"
#include "kernel/l_gen.h"
#include "system/h_database.h"
#include "kernel/l_mutex.h"
#include "nav/t_nmea_ais.h"
#include "ui/t_alarm.h"
#include "system/u_client.h"
#include "ui/t_tone.h"

const char* const Off_Course_Alarm[NUM_LANGUAGES] = UI_TEXT(Off_Course_Alarm);
const char* const Glidra_OffCourse_Alarm[NUM_LANGUAGES] = UI_TEXT(Glidra_OffCourse_Alarm);
const char* const Past_Waypoint[NUM_LANGUAGES] = UI_TEXT(Past_Waypoint);
const char* const Arrival_Alarm[NUM_LANGUAGES] = UI_TEXT(Arrival_Alarm);
const char* const Glidra_Arrival_Alarm[NUM_LANGUAGES] = UI_TEXT(Glidra_Arrival_Alarm);
const char* const Drift_Alarm[NUM_LANGUAGES] = UI_TEXT(Drift_Alarm);
const char* const Ais_Alarm[NUM_LANGUAGES] = UI_TEXT(Ais_Alarm);

namespace {

constexpr PRIORITY ALARM_MESSAGE_PRIORITY = 3;
constexpr S32 ARRIVAL_TICKS = 5;
constexpr S32 NOTE_TICKS = 5;
constexpr size_t NOTE_SIZE = 256;
// "AIS Alarm for" in the longest language and " <4294967295>".
constexpr size_t AIS_TEXT_SIZE = 96;

constexpr TONE_FREQUENCY OFF_COURSE_PITCH = {3600.0f, 2600.0f, 1600.0f};
const TONE_BURST OffCourseTone = {
    2, 1, {{OFF_COURSE_PITCH, 150, 50}, {OFF_COURSE_PITCH, 400, 150}, {}, {}, {}}, 0};
const TONE_BURST OffCourseReminderTone = {
    2, 1, {{OFF_COURSE_PITCH, 400, 150}, {OFF_COURSE_PITCH, 400, 1500}, {}, {}, {}}, 0};

struct ALARM_KIND {
  ALARM_PRIORITY kind;
  LANG_TEXT text;  // null: the caller's text
  TONE_SEQUENCE initial;
  const TONE_BURST* pInitial;
  const TONE_BURST* pReminder;
  ALARM_CALLBACK cancel;
};

const ALARM_KIND s_aKinds[] = {
    {NAV_OFF_COURSE_ALARM, Off_Course_Alarm, TONE_USE_CUSTOM, &OffCourseTone, &OffCourseReminderTone,
     T_NAV_vOffCourseAlarmCancelled},
    {NAV_GL_OFFCOURSE_ALARM, Glidra_OffCourse_Alarm, TONE_USE_CUSTOM, &OffCourseTone, &OffCourseReminderTone,
     T_NAV_vGlOffCourseAlarmCancelled},
    {NAV_PAST_WAYPOINT_ALARM, Past_Waypoint, TONE_GENERAL_ALERT, nullptr, nullptr,
     T_NAV_vPastWaypointAlarmCancelled},
    {NAV_ARRIVAL_ALARM, Arrival_Alarm, TONE_GENERAL_ALERT, nullptr, nullptr, T_NAV_vArrivalAlarmCancelled},
    {NAV_GL_ARRIVAL_ALARM, Glidra_Arrival_Alarm, TONE_GENERAL_ALERT, nullptr, nullptr,
     T_NAV_vGlArrivalAlarmCancelled},
    {NAV_DRIFT_ALARM, Drift_Alarm, TONE_USE_CUSTOM, &OffCourseTone, &OffCourseReminderTone,
     T_NAV_vDriftAlarmCancelled},
    {AIS_CPA_ALARM, nullptr, TONE_GENERAL_ALERT, nullptr, nullptr, T_NAV_vAisAlarmCancelled},
};

struct STATE {
  S32 nTick = 0;
  BOOLEAN bOffCourseAlarmActive = FALSE, bOffCourseAlarmCleared = FALSE;
  BOOLEAN bDriftAlarmActive = FALSE, bDriftAlarmCleared = FALSE;
  BOOLEAN bPastWaypointAlarmActive = FALSE, bArrivalAlarmActive = FALSE;
  S32 nArrivalExpires = 0;
  BOOLEAN bArrivalFunctionCalled = FALSE;
  NAV_ARRIVAL_FUNCTION pArrivalFunction = nullptr;
  BOOLEAN bPreArrivalAlarmActive = FALSE, bPreArrivalAlarmCleared = FALSE;
  S32 nGLArrivalExpires = 0;
  BOOLEAN bGlOffCourseAlarmActive = FALSE, bGlOffCourseAlarmCleared = FALSE;
  S32 nGLOffCourseExpires = 0;
  BOOLEAN bUIErrorActive = FALSE;
  S32 nUINoteCount = 0;
  S32 nUINoteCountdown = 0;
  NAV_ALARM_INPUTS inputs{};
};

std::mutex s_lock;
STATE s;
char s_sResult[NOTE_SIZE];
char s_sAisAlarm[AIS_TEXT_SIZE];

const char* pcLanguageText(LANG_TEXT text) {
  if (text == nullptr) return "";
  const char* p = text[nCurrentLanguage()];
  if (p == nullptr) p = text[0];
  return p != nullptr ? p : "";
}

// Builds and posts the set message of one kind of the table.
void vSetAlarm(ALARM_PRIORITY kind, const char* pMessageString) {
  const ALARM_KIND* k = std::find_if(std::begin(s_aKinds), std::end(s_aKinds),
                                     [kind](const ALARM_KIND& a) { return a.kind == kind; });
  if (k == std::end(s_aKinds)) return;
  ALARM_SET_MESSAGE m{};
  m.Priority = kind;
  m.pMessageString = k->text != nullptr ? pcLanguageText(k->text) : pMessageString;
  m.InitialToneID = k->initial;
  m.pInitialCustomTone = k->pInitial;
  m.ReminderToneID = TONE_USE_CUSTOM;
  m.pReminderCustomTone = k->pReminder;
  m.pFunctionAlarmCancel = k->cancel;
  T_ALARM_bPostSetAlarm(&m);
}

void vClearAlarm(ALARM_PRIORITY kind) { T_ALARM_bPostClearAlarm(kind, ALARM_MESSAGE_PRIORITY); }

void vPostMessage(ALARM_CALLBACK cancel, const char* pText) {
  ALARM_SET_MESSAGE m{};
  m.Priority = NAV_UI_ALARM;
  m.pMessageString = pText;
  m.InitialToneID = TONE_USE_CUSTOM;
  m.ReminderToneID = TONE_USE_CUSTOM;
  m.pFunctionAlarmCancel = cancel;
  T_ALARM_bPostSetAlarm(&m);
}

// A condition alarm (off course, drift): raised once while the condition
// lasts; one the user dismissed is not raised again until the condition
// went and came back, and its end then sends no clear.
void vConditionAlarm(BOOLEAN bCondition, BOOLEAN& bActive, BOOLEAN& bCleared, ALARM_PRIORITY kind) {
  bool bRaise = false, bClear = false;
  {
    std::lock_guard<std::mutex> hold(s_lock);
    if (bCondition && !bActive) {
      bActive = TRUE;
      bRaise = true;
    } else if (!bCondition && bActive) {
      bActive = FALSE;
      if (bCleared) bCleared = FALSE;
      else bClear = true;
    }
  }
  if (bRaise) vSetAlarm(kind, nullptr);
  if (bClear) vClearAlarm(kind);
}

// A trolling-motor alarm: withdrawn 5 ticks after it was raised, whatever
// its condition.
void vTimedAlarm(BOOLEAN bCondition, BOOLEAN& bActive, BOOLEAN& bCleared, S32& nExpires, ALARM_PRIORITY kind) {
  bool bRaise = false;
  int nClears = 0;
  {
    std::lock_guard<std::mutex> hold(s_lock);
    if (bCondition && !bActive) {
      bCleared = FALSE;
      bActive = TRUE;
      nExpires = s.nTick + ARRIVAL_TICKS;
      bRaise = true;
    } else if (!bCondition && nExpires != 0 && bActive) {
      bActive = FALSE;
      nExpires = 0;
      if (!bCleared) nClears++;
    }
    if (bActive && !bCleared && s.nTick >= nExpires) nClears++;
  }
  if (bRaise) vSetAlarm(kind, nullptr);
  for (int i = 0; i < nClears; i++) vClearAlarm(kind);
}

// Claims the arrival routine of the alarm on screen; the caller runs it.
NAV_ARRIVAL_FUNCTION pClaimArrival(NAV_COMPLETE_FUNCTION* ppComplete, bool bPastWaypoint) {
  if (s.bArrivalFunctionCalled) return nullptr;
  s.bArrivalFunctionCalled = TRUE;
  *ppComplete = bPastWaypoint ? T_NAV_vPastWaypointAlarmCancelledComplete : T_NAV_vArrivalAlarmCancelledComplete;
  return s.pArrivalFunction;
}

// Counts a note that reached the alarm task and starts its countdown.
void vCountNote(S32 nCountdown) {
  std::lock_guard<std::mutex> hold(s_lock);
  s.nUINoteCount++;
  s.nUINoteCountdown = nCountdown;
}

}  // namespace

void T_NAV_ALARM_vInit(void) {}

void T_NAV_vUpdateAlarms(BOOLEAN bOffCourse, BOOLEAN bDrift, BOOLEAN bPastWaypoint, BOOLEAN bArrival,
                         NAV_ARRIVAL_FUNCTION pArrivalFunction) {
  {
    std::lock_guard<std::mutex> hold(s_lock);
    s.pArrivalFunction = pArrivalFunction;
    s.inputs = NAV_ALARM_INPUTS{bOffCourse, bDrift, bPastWaypoint, bArrival, s.inputs.u32Calls + 1};
  }
  vConditionAlarm(bOffCourse, s.bOffCourseAlarmActive, s.bOffCourseAlarmCleared, NAV_OFF_COURSE_ALARM);
  vConditionAlarm(bDrift, s.bDriftAlarmActive, s.bDriftAlarmCleared, NAV_DRIFT_ALARM);

  ALARM_PRIORITY raise = NO_ALARM, clear = NO_ALARM;
  NAV_ARRIVAL_FUNCTION pfnArrival = nullptr;
  NAV_COMPLETE_FUNCTION pfnComplete = nullptr;
  bool bNoteExpired = false;
  {
    std::lock_guard<std::mutex> hold(s_lock);
    if ((bPastWaypoint || bArrival) && !s.bPastWaypointAlarmActive && !s.bArrivalAlarmActive) {
      if (bPastWaypoint) {
        raise = NAV_PAST_WAYPOINT_ALARM;
        s.bPastWaypointAlarmActive = TRUE;
      } else {
        raise = NAV_ARRIVAL_ALARM;
        s.bArrivalAlarmActive = TRUE;
      }
      s.bArrivalFunctionCalled = FALSE;
      s.nArrivalExpires = s.nTick + ARRIVAL_TICKS;
    }
    if ((s.bPastWaypointAlarmActive || s.bArrivalAlarmActive) && s.nTick >= s.nArrivalExpires &&
        !s.bArrivalFunctionCalled) {
      const bool bPast = s.bPastWaypointAlarmActive != FALSE;
      clear = bPast ? NAV_PAST_WAYPOINT_ALARM : NAV_ARRIVAL_ALARM;
      pfnArrival = pClaimArrival(&pfnComplete, bPast);
    }
    s.nTick++;
    if (s.nUINoteCountdown > 0) {
      s.nUINoteCountdown--;
      if (s.nUINoteCountdown <= 0) {
        s.nUINoteCountdown = 0;
        s.nUINoteCount = 0;
        bNoteExpired = true;
      }
    }
  }
  if (raise != NO_ALARM) vSetAlarm(raise, nullptr);
  if (clear != NO_ALARM) vClearAlarm(clear);
  if (pfnArrival != nullptr) pfnArrival(pfnComplete);
  if (bNoteExpired) vClearAlarm(NAV_UI_ALARM);
}

void T_NAV_vUpdateGlidraAlarms(BOOLEAN bArrival, BOOLEAN bOffCourse) {
  vTimedAlarm(bArrival, s.bPreArrivalAlarmActive, s.bPreArrivalAlarmCleared, s.nGLArrivalExpires,
              NAV_GL_ARRIVAL_ALARM);
  vTimedAlarm(bOffCourse, s.bGlOffCourseAlarmActive, s.bGlOffCourseAlarmCleared, s.nGLOffCourseExpires,
              NAV_GL_OFFCOURSE_ALARM);
}

void T_NAV_vUpdateAisAlarm(BOOLEAN bAisAlarm, ais_DeviceInfo* pTarget) {
  if (pTarget == nullptr) return;
  if (bAisAlarm && !pTarget->bAisAlarmActive) {
    pTarget->bAisAlarmActive = TRUE;
    char acMmsi[24];
    std::snprintf(acMmsi, sizeof acMmsi, " <%lu>", (unsigned long)pTarget->aisInfo.MMSI);
    // The record's own field keeps what fits; the alarm shows the whole text.
    char acFull[AIS_TEXT_SIZE];
    std::snprintf(acFull, sizeof acFull, "%s%s", pcLanguageText(Ais_Alarm), acMmsi);
    const size_t nKept = std::min(std::strlen(acFull), sizeof pTarget->sAlarmString - 1);
    std::memcpy(pTarget->sAlarmString, acFull, nKept);
    pTarget->sAlarmString[nKept] = '\0';
    {
      std::lock_guard<std::mutex> hold(s_lock);
      std::snprintf(s_sAisAlarm, sizeof s_sAisAlarm - 1, "%s%s", pcLanguageText(Ais_Alarm), acMmsi);
    }
    vSetAlarm(AIS_CPA_ALARM, s_sAisAlarm);
  } else if (!bAisAlarm && pTarget->bAisAlarmActive) {
    pTarget->bAisAlarmActive = FALSE;
    if (pTarget->bAisAlarmCleared) pTarget->bAisAlarmCleared = FALSE;
    else vClearAlarm(AIS_CPA_ALARM);
  }
}

// ---- Errors and notes -------------------------------------------------------------------

void T_NAV_vSetNavUIError(LANG_TEXT pMessageText) {
  bool bShown = false;
  {
    std::lock_guard<std::mutex> hold(s_lock);
    bShown = s.bUIErrorActive != FALSE;
    s.bUIErrorActive = FALSE;
  }
  if (bShown) vClearAlarm(NAV_UI_ALARM);
  vPostMessage(T_NAV_vUIErrorCancelled, pcLanguageText(pMessageText));
  std::lock_guard<std::mutex> hold(s_lock);
  s.bUIErrorActive = TRUE;
}

void T_NAV_vClearNavUIError(void) {
  vClearAlarm(NAV_UI_ALARM);
  std::lock_guard<std::mutex> hold(s_lock);
  s.bUIErrorActive = FALSE;
}

void T_NAV_vSetNavUINote(LANG_TEXT pMessageText, const char* sParam, BOOLEAN bParamWyptName) {
  T_NAV_vSetNavUINoteWithTimeout(pMessageText, sParam, NOTE_TICKS, bParamWyptName);
}

void T_NAV_vSetNavUINoteWithTimeout(LANG_TEXT pMessageText, const char* sParam, S32 nUINoteCountdown,
                                    BOOLEAN) {
  if (pMessageText == nullptr) return;
  // The text up to "{", the parameter, and the text after the matching "}";
  // a note longer than the buffer loses its end, never its terminator.
  const std::string text = pcLanguageText(pMessageText);
  std::string out = text;
  const size_t open = text.find('{');
  if (open != std::string::npos) {
    out = text.substr(0, open);
    if (sParam != nullptr) out += sParam;
    const size_t close = text.find('}', open);
    if (close != std::string::npos) out += text.substr(close + 1);
  }
  if (out.size() > NOTE_SIZE - 2) out.resize(NOTE_SIZE - 2);
  T_NAV_ALARM_vSetNavUIRawNote(out.c_str());
  vCountNote(nUINoteCountdown);
}

void T_NAV_ALARM_vSetNavUIRawNote(const char* pString) { T_NAV_ALARM_vSetNavUIRawNoteWithTimeout(pString, NOTE_TICKS); }

void T_NAV_ALARM_vSetNavUIRawNoteWithTimeout(const char* pString, S32 nUINoteCountdown) {
  MBOX mbox = 0;
  if (pString == nullptr || !U_CLIENT_bFetchMailbox(FCID("TALR"), &mbox)) return;
  {
    std::lock_guard<std::mutex> hold(s_lock);
    std::strncpy(s_sResult, pString, NOTE_SIZE - 1);
  }
  vPostMessage(T_NAV_vUINoteCancelled, s_sResult);
  vCountNote(nUINoteCountdown);
}

BOOLEAN T_NAV_bUIMessageUp(void) {
  {
    std::lock_guard<std::mutex> hold(s_lock);
    if (s.bUIErrorActive || s.nUINoteCountdown > 0) return TRUE;
  }
  // A note whose ticks ran out stays on screen until the alarm task has
  // taken in the clear: until then it is still up.
  return T_ALARM_bIsListed(NAV_UI_ALARM);
}

void T_NAV_vGetNavUINote(char* pcText, U32 u32Size, S32* pnCountdown) {
  std::lock_guard<std::mutex> hold(s_lock);
  if (pcText != nullptr && u32Size > 0) std::snprintf(pcText, u32Size, "%s", s_sResult);
  if (pnCountdown != nullptr) *pnCountdown = s.nUINoteCountdown;
}

// ---- Cancel routines (alarm task) ------------------------------------------------------

void T_NAV_vOffCourseAlarmCancelled(void) {
  std::lock_guard<std::mutex> hold(s_lock);
  s.bOffCourseAlarmCleared = TRUE;
}

void T_NAV_vDriftAlarmCancelled(void) {
  std::lock_guard<std::mutex> hold(s_lock);
  s.bDriftAlarmCleared = TRUE;
}

void T_NAV_vGlOffCourseAlarmCancelled(void) {
  std::lock_guard<std::mutex> hold(s_lock);
  s.bGlOffCourseAlarmCleared = TRUE;
}

void T_NAV_vGlArrivalAlarmCancelled(void) {
  std::lock_guard<std::mutex> hold(s_lock);
  s.bPreArrivalAlarmCleared = TRUE;
}

static void vArrivalDismissed(bool bPastWaypoint) {
  NAV_ARRIVAL_FUNCTION pfn = nullptr;
  NAV_COMPLETE_FUNCTION pfnComplete = nullptr;
  {
    std::lock_guard<std::mutex> hold(s_lock);
    pfn = pClaimArrival(&pfnComplete, bPastWaypoint);
  }
  if (pfn != nullptr) pfn(pfnComplete);
}

void T_NAV_vPastWaypointAlarmCancelled(void) { vArrivalDismissed(true); }
void T_NAV_vArrivalAlarmCancelled(void) { vArrivalDismissed(false); }

void T_NAV_vPastWaypointAlarmCancelledComplete(void) {
  std::lock_guard<std::mutex> hold(s_lock);
  s.bPastWaypointAlarmActive = FALSE;
}

void T_NAV_vArrivalAlarmCancelledComplete(void) {
  std::lock_guard<std::mutex> hold(s_lock);
  s.bArrivalAlarmActive = FALSE;
}

void T_NAV_vUIErrorCancelled(void) {
  std::lock_guard<std::mutex> hold(s_lock);
  s.bUIErrorActive = FALSE;
}

void T_NAV_vUINoteCancelled(void) {
  std::lock_guard<std::mutex> hold(s_lock);
  if (s.nUINoteCount == 1) s.nUINoteCountdown = 0;
  s.nUINoteCount--;
}

void T_NAV_vAisAlarmCancelled(void) {
  L_MUTEX_Hold hold(RES_AIS_DATA);
  ais_DeviceInfo* p = nullptr;
  for (int i = 0; i < 100000 && T_NMEA_bScanAisPoints(i, &p); i++)
    if (p != nullptr && p->bAisAlarmActive) p->bAisAlarmCleared = TRUE;
}

NAV_ALARM_INPUTS T_NAV_GetAlarmInputs(void) {
  std::lock_guard<std::mutex> hold(s_lock);
  return s.inputs;
}

const char* T_NAV_ALARM_pcAisAlarmText(void) { return s_sAisAlarm; }

void T_NAV_ALARM_vReset(void) {
  std::lock_guard<std::mutex> hold(s_lock);
  s = STATE{};
  std::memset(s_sResult, 0, sizeof s_sResult);
  std::memset(s_sAisAlarm, 0, sizeof s_sAisAlarm);
}
