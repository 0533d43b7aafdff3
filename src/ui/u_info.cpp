// The on-screen box selection and its request list, kept for the life of
// the process.
#include "ui/u_info.h"

#include <mutex>

#include "system/h_database.h"

namespace {

// Assigns item codes to six database slots, where 0 marks a free one. U_INFO_bDisplayInInfoBox
// records a request under s_mutex and then places it through U_INFO_bSelectBox;
// U_INFO_vReinitializeInfoBoxes places the recorded requests again in their old order.
const FOURCHARID fcidWindow[U_INFO_NUM_BOXES] = {FCID("SIS1"), FCID("SIS2"), FCID("SIS3"),
                                                 FCID("SIS4"), FCID("SIS5"), FCID("SIS6")};

std::mutex s_mutex;
U32 s_nRequests = 0;
FOURCHARID s_fcid[U_INFO_NUM_BOXES];
U32 s_nWindow[U_INFO_NUM_BOXES];

}  // namespace

BOOLEAN U_INFO_bSelectBox(FOURCHARID fcid, U32 nWindow) {
  if (nWindow < 1 || nWindow > U_INFO_NUM_BOXES) return FALSE;
  // An item already shown in one of the slots counts as placed and takes no second one.
  for (FOURCHARID slot : fcidWindow) {
    U32 u32Shown = 0;
    if (H_DATABASE_bFetchU32(slot, &u32Shown, nullptr, nullptr) && u32Shown == fcid) return TRUE;
  }
  for (U32 i = 0; i < U_INFO_NUM_BOXES; i++) {
    // Starts at the wanted window and wraps round: nWindow 5 tries SIS5, SIS6, then SIS1 to SIS4.
    const FOURCHARID slot = fcidWindow[(nWindow - 1 + i) % U_INFO_NUM_BOXES];
    U32 u32Shown = 0;
    // A slot that cannot be fetched is passed over like an occupied one.
    if (!H_DATABASE_bFetchU32(slot, &u32Shown, nullptr, nullptr) || u32Shown != 0) continue;
    H_DATABASE_bUpdateValueU32(slot, fcid, P_NORMAL);
    return TRUE;
  }
  return FALSE;
}

BOOLEAN U_INFO_bDisplayInInfoBox(FOURCHARID fcid, U32 nWindow) {
  {
    std::lock_guard<std::mutex> lock(s_mutex);
    // A full list refuses the request before any slot is tried. A recorded request stays listed
    // even when no slot is free.
    if (s_nRequests >= U_INFO_NUM_BOXES) return FALSE;
    s_fcid[s_nRequests] = fcid;
    s_nWindow[s_nRequests] = nWindow;
    s_nRequests++;
  }
  return U_INFO_bSelectBox(fcid, nWindow);
}

void U_INFO_vReinitializeInfoBoxes(void) {
  FOURCHARID fcid[U_INFO_NUM_BOXES];
  U32 nWindow[U_INFO_NUM_BOXES];
  U32 n = 0;
  {
    // Copies the list so that the database calls below run without the lock.
    std::lock_guard<std::mutex> lock(s_mutex);
    n = s_nRequests;
    for (U32 i = 0; i < n; i++) {
      fcid[i] = s_fcid[i];
      nWindow[i] = s_nWindow[i];
    }
  }
  for (U32 i = 0; i < n; i++) U_INFO_bSelectBox(fcid[i], nWindow[i]);
}
