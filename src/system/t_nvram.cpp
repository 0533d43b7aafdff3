// The NVRAM task: owns the NVRAM store. At start it checks the store's
// layout version, loads every saved setting into the database with writer
// priority 2 and subscribes to the unit-header items, which are then saved
// the moment they change. Changed settings are saved 10 seconds after the
// last key a person pressed (one pass, however many changes), every minute,
// on request and at shutdown: a power cut at the battery switch loses at
// most the last 10 seconds of a person's changes and a minute of the trip
// log. Each pass keeps the store's save protocol (h_nvram.cpp).

#include "system/t_nvram.h"

#include <time.h>

#include <atomic>
#include <cstring>

#include "common/db_msg.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_timer.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "system/h_nvram.h"
#include "platform/u_reset.h"

namespace {

// Ids still saved in the burn-in and point-of-sale states.
const FOURCHARID s_4chSaveAlways[] = {
    FCID("SCUO"), FCID("CREV"), FCID("SCFO"), FCID("SFVR"), FCID("SMDL"), FCID("SENB"), FCID("SENU"),
    FCID("SEDB"), FCID("SEDU"), FCID("SEIB"), FCID("SEIU"), FCID("SETB"), FCID("SLNG"), FCID("SIMT"),
    FCID("SCOM"), FCID("SCOP"), FCID("SNNS"), FCID("SFID"), FCID("SFSR"), FCID("STMD"), FCID("SDBV"),
    FCID("SDEN"), FCID("SNNT"), FCID("SMAC"), FCID("SNMV"), FCID("SNNI"),
};

TIMER_INFO* s_pSaveTimer;
// The log clock's millisecond at which the debounced save is due, 0 none.
std::atomic<S64> s_s64SaveDueMs{0};
// The longest the task waits before it looks at the debounced save again.
constexpr S32 SAVE_DUE_POLL_MS = 500;

S64 s64NowMs(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (S64)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// Set while the store's files could not be read when it was checked: the
// unit then runs on its defaults, and nothing of this run is stored over
// settings that may be read again at the next start. The factory test also
// checks the store, from its own task.
std::atomic<bool> s_bStoreUnreadable{false};

[[noreturn]] void vFatal(const char* file, int line, const char* text) {
  ERROR_error(file, (U32)line, text);
  U_RESET_vReset(FALSE, FALSE);
}

// The store check's verdict: fatal for a base directory that is not a
// directory; a store whose files cannot be read leaves the unit on its
// defaults (logged). TRUE when the store can be used.
BOOLEAN bCheckStore(NVR_STATE state) {
  if (state == STATE_HARDWARE_FAILURE) vFatal(__FILE__, __LINE__, "NVR Hardware Failure");
  s_bStoreUnreadable = state == STATE_UNREADABLE;
  if (state == STATE_UNREADABLE) log_me("NVRAM: running on defaults, the settings store is left as it is");
  return state == STATE_UNREADABLE ? FALSE : TRUE;
}

BOOLEAN bSaveAlways(FOURCHARID id) {
  for (FOURCHARID f : s_4chSaveAlways)
    if (f == id) return TRUE;
  return FALSE;
}

BOOLEAN bStore(FOURCHARID id, DB_DATA_TYPE data) {
  if (s_bStoreUnreadable.load()) return FALSE;
  NVR_ENTRY e;
  e.id = id;
  e.data = DB_VALUE_U32(data.RawData);
  return H_NVRAM_bWriteFCID(&e);
}

void vSubscribeRow(U32 row, BOOLEAN bFatalOnRefusal) {
  if (s_4chHeader[row].bRegistered) return;
  if (!H_DATABASE_bRegisterForDataWithConditions(s_4chHeader[row].id, M_NVRAM, TRUE, FALSE, FALSE)) {
    if (bFatalOnRefusal) vFatal(__FILE__, __LINE__, "Database: problem registering");
    return;
  }
  s_4chHeader[row].bRegistered = TRUE;
}

// Stores the database's value of a header id when it holds a valid one.
void vStoreHeaderFromDatabase(FOURCHARID id) {
  DB_DATA_TYPE v;
  BOOLEAN bValid = FALSE;
  if (H_DATABASE_bFetch(id, &v, &bValid, nullptr) && bValid) {
    if (!bStore(id, v)) {
      if (s_bStoreUnreadable.load()) return;
      vFatal(__FILE__, __LINE__, "NVRAM - error writing header");
    }
    H_NVRAM_vFlashWriteBack();
  }
}

void vLoadHeader(void) {
  for (U32 row = 0; row < NVR_HEADER_ROWS; row++) {
    const FOURCHARID id = s_4chHeader[row].id;
    NVR_ENTRY e;
    if (H_NVRAM_bReadUnitHeaderEntry(row, &e)) {
      if (id == FCID("NVER")) continue;
      H_DATABASE_bUpdateValue(id, e.data, P_NORMAL);
      vSubscribeRow(row, TRUE);
    } else if (id != NVR_HEADER_FREE_ROW) {
      vSubscribeRow(row, TRUE);
      vStoreHeaderFromDatabase(id);
    }
  }
}

void vLoadSettings(void) {
  NVR_ENTRY e;
  for (U32 i = 0; H_NVRAM_bReadFEntry(i, &e) && e.id != (FOURCHARID)-1; i++)
    H_DATABASE_bUpdateValue(e.id, e.data, P_NORMAL);
  for (U32 i = 0; H_NVRAM_bReadSEntry(i, &e) && e.id != (FOURCHARID)-1; i++)
    H_DATABASE_bUpdateValue(e.id, e.data, P_NORMAL);
}

void vStopSaveTimer(void) {
  if (!s_pSaveTimer) return;
  L_TIMER_Stop(s_pSaveTimer);
  L_TIMER_Release(s_pSaveTimer);
  s_pSaveTimer = nullptr;
}

// A save while the store could not be read tries it again. A store that
// reads as virgin now (the unreadable file is gone) is set up and saved
// into as usual; one that holds settings is left for the next start to
// load, since this run's values would be written over them.
BOOLEAN bStoreUsableAgain(void) {
  const NVR_STATE state = H_NVRAM_eInit();
  if (state == STATE_VIRGIN) {
    T_NVRAM_vInitHardware();
    if (s_bStoreUnreadable.load()) return FALSE;
    log_me("NVRAM: the settings store can be used again");
    vLoadHeader();
    return TRUE;
  }
  if (state == STATE_ACTIVE)
    log_me("NVRAM: the settings store can be read again; it is loaded at the next start, nothing saved over it");
  else
    log_me("NVRAM: the settings store still cannot be read, nothing saved");
  return FALSE;
}

// Stores every item of the walk whose value the store does not hold. The
// items are walked and compared in batches, each batch under one hold of
// the database's lock and one of the store's. (A unit-header id is stored
// whenever its value changes; one whose stored value is the same needs no
// store either.)
void vSaveWalk(char cMatch, BOOLEAN bRestricted) {
  constexpr U32 BATCH = 64;
  MULTI_FETCH_CONTROL_STRUCTURE walk;
  std::memset(&walk, 0, sizeof walk);
  walk.cMatch = (BYTE)cMatch;
  DB_WALK_ITEM items[BATCH];
  NVR_ENTRY entries[BATCH];
  BOOLEAN abHeld[BATCH];
  while (const U32 n = H_DATABASE_u32FetchNextBatchBeginningWith(&walk, items, BATCH)) {
    U32 u32Count = 0;
    for (U32 i = 0; i < n; i++) {
      if (bRestricted && !bSaveAlways(items[i].id)) continue;
      entries[u32Count].id = items[i].id;
      entries[u32Count].data = items[i].data;
      u32Count++;
    }
    H_NVRAM_vHolds(entries, u32Count, abHeld);
    for (U32 i = 0; i < u32Count; i++)
      if (!abHeld[i]) bStore(entries[i].id, entries[i].data);
  }
}

void vHandleMessage(GENERIC_MESSAGE* msg) {
  switch (msg->Cmd) {
    case CMD_ID_SHUTDOWN:
      vStopSaveTimer();
      T_NVRAM_vHandleDataSave();
      break;
    case CMD_ID_NEW_DATA: {
      auto* m = reinterpret_cast<MESSAGE_NEW_DATA*>(msg);
      if (T_NVRAM_u32FetchItemNumber(m->FourCharId) != 0xFFFFFFFFu) {
        bStore(m->FourCharId, m->dbValue);
        H_NVRAM_vFlashWriteBack();
      }
      break;
    }
    case CMD_ID_RESET_POS: {
      NVR_ENTRY e;
      e.id = FCID("SLNG");
      if (!s_bStoreUnreadable.load() && H_NVRAM_bGetItemByID(&e))
        H_DATABASE_bUpdateValue(FCID("SLNG"), e.data, P_NORMAL);
      break;
    }
    case CMD_ID_WRITE_TO_HEADER: {
      auto* m = reinterpret_cast<MSG_NVRAM_WRITE_TO_HEADER*>(msg);
      const U32 row = T_NVRAM_u32FetchItemNumber(m->id);
      if (row != 0xFFFFFFFFu && !s_4chHeader[row].bRegistered) {
        vSubscribeRow(row, FALSE);
        vStoreHeaderFromDatabase(m->id);
        H_NVRAM_vFlashWriteBack();
        s_4chHeader[row].bRegistered = TRUE;
      }
      break;
    }
    case CMD_ID_WRITE_TO_NVR: {
      auto* m = reinterpret_cast<MSG_NVRAM_WRITE_TO_NVR*>(msg);
      const char c = FCID_cFirst(m->id);
      DB_DATA_TYPE v;
      if ((c == 'F' || c == 'S') && H_DATABASE_bFetch(m->id, &v, nullptr, nullptr)) {
        bStore(m->id, v);
        H_NVRAM_vFlashWriteBack();
      }
      break;
    }
    case CMD_ID_SCRATCH_NVR:
      H_NVRAM_bScratchNVR(NVR_SCRATCH_CODE1, NVR_SCRATCH_CODE2);
      break;
    case CMD_ID_READ_SONAR_DATA: {
      auto* m = reinterpret_cast<MSG_READ_SONAR_DATA*>(msg);
      m->bSuccess = H_NVRAM_bReadSonarData(m->pSonarData);
      break;
    }
    case CMD_ID_WRITE_SONAR_DATA: {
      auto* m = reinterpret_cast<MSG_WRITE_SONAR_DATA*>(msg);
      m->bSuccess = H_NVRAM_bWriteSonarData(m->pSonarData);
      break;
    }
    case CMD_ID_READ_PERSONALIZED: {
      auto* m = reinterpret_cast<MSG_READ_PERSONALIZED*>(msg);
      m->bSuccess = H_NVRAM_bReadPersonalizationData(m->pPersonData);
      break;
    }
    case CMD_ID_WRITE_PERSONALIZED: {
      auto* m = reinterpret_cast<MSG_WRITE_PERSONALIZED*>(msg);
      m->bSuccess = H_NVRAM_bWritePersonalizationData(m->pPersonData);
      break;
    }
    default:
      break;
  }
}

}  // namespace

void T_NVRAM_vPersonChanged(void) {
  S64 due = s64NowMs() + T_NVRAM_SAVE_AFTER_CHANGE_MS;
  if (due == 0) due = 1;
  s_s64SaveDueMs.store(due);
}

S64 T_NVRAM_s64SaveDueInMs(void) {
  const S64 due = s_s64SaveDueMs.load();
  if (due == 0) return -1;
  const S64 left = due - s64NowMs();
  return left > 0 ? left : 0;
}

U32 T_NVRAM_u32FetchItemNumber(FOURCHARID id) {
  for (U32 row = 0; row < NVR_HEADER_ROWS; row++)
    if (s_4chHeader[row].id != NVR_HEADER_FREE_ROW && s_4chHeader[row].id == id) return row;
  return 0xFFFFFFFFu;
}

void T_NVRAM_vInitHardware(void) {
  const NVR_STATE state = H_NVRAM_eInit();
  if (!bCheckStore(state)) return;
  H_DATABASE_bUpdateValueBoolean(FCID("CNVR"), TRUE, P_NORMAL);
  const DB_DATA_TYPE version = DB_VALUE_S32(NVR_LAYOUT_VERSION);
  NVR_ENTRY e;
  if (!H_NVRAM_bReadUnitHeaderEntry(0, &e)) {
    // A virgin store; or settings written without their layout version (a
    // store cut short), which are read as this layout's.
    if (state != STATE_VIRGIN) log_me("NVRAM: no layout version stored, taking the settings as this layout's");
    bStore(FCID("NVER"), version);
    H_NVRAM_vFlashWriteBack();
    if (!H_NVRAM_bReadUnitHeaderEntry(0, &e)) vFatal(__FILE__, __LINE__, "NVRAM - no NVR version number");
  }
  if (e.data.s32Val != NVR_LAYOUT_VERSION) {
    log_me("NVRAM: layout version %d, erasing the store", (int)e.data.s32Val);
    H_NVRAM_vVersionChangeFindAndSave(FCID("SMDL"));
    H_NVRAM_vVersionChangeFindAndSave(FCID("SCFO"));
    H_NVRAM_bScratchNVR(NVR_SCRATCH_CODE1, NVR_SCRATCH_CODE2);
    if (!bCheckStore(H_NVRAM_eInit())) return;
    bStore(FCID("NVER"), version);
    H_NVRAM_vFlashWriteBack();
  }
}

void T_NVRAM_vHandleDataSave(void) {
  U32 state = 0;
  if (!H_DATABASE_bFetchU32(FCID("CCST"), &state, nullptr, nullptr)) return;
  if (s_bStoreUnreadable.load() && !bStoreUsableAgain()) return;
  const BOOLEAN bRestricted = state == STATE_BURN_IN || state == STATE_POINT_OF_SALE;
  vSaveWalk('F', bRestricted);
  vSaveWalk('S', bRestricted);
  H_NVRAM_vFlashWriteBack();
}

void T_NVRAM_vMain(void) {
  if (H_DATABASE_bUpdateEverythingBoolean(FCID("CNVR"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER))
    vFatal(__FILE__, __LINE__, "Somebody else registered the NVR status");

  T_NVRAM_vInitHardware();
  if (!s_bStoreUnreadable.load()) {
    vLoadHeader();
    vLoadSettings();
  }

  // The save timer is started (which resets its semaphore) before the
  // mailbox is published, so no save request made after that is lost.
  s_pSaveTimer = L_TIMER_Start(nullptr, T_NVRAM_SAVE_PERIOD_MS, T_NVRAM_SAVE_PERIOD_MS, SEMA_NVRAM_UPDATE);
  if (!s_pSaveTimer) log_me("NVRAM: no timer, settings are saved only on request");

  if (H_DATABASE_bUpdateEverythingU32(FCID("TNVR"), M_NVRAM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER))
    vFatal(__FILE__, __LINE__, "Somebody else registered the NVR Task Maibox");

  static const SEMA waitList[] = {SEMA_MBOX_NVRAM, SEMA_NVRAM_UPDATE, 0};
  for (;;) {
    // A person's change is saved once the changes have stopped for a while:
    // the wait ends at the due moment, or every half second to look again.
    const S64 dueIn = T_NVRAM_s64SaveDueInMs();
    const ERC sema = L_SEMA_WaitMultipleTicks(
        waitList, dueIn < 0 || dueIn > SAVE_DUE_POLL_MS ? SAVE_DUE_POLL_MS : (S32)(dueIn > 0 ? dueIn : 1));
    S64 due = s_s64SaveDueMs.load();
    if (due != 0 && s64NowMs() >= due && s_s64SaveDueMs.compare_exchange_strong(due, 0)) {
      T_NVRAM_vHandleDataSave();
      if (sema == SEMA_NVRAM_UPDATE) continue;  // the same pass serves the request
    }
    if (sema == SEMA_NVRAM_UPDATE) {
      T_NVRAM_vHandleDataSave();
    } else if (sema == SEMA_MBOX_NVRAM) {
      while (RTXCMSG* msg = L_MBOX_Receive(M_NVRAM)) {
        vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(msg));
        H_MEMORY_vDumpMail(msg);
      }
    } else if (sema < 0 && sema != -1) {
      L_CLOCK_Sleep(10);
    }
  }
}
