// The build's version record and the version change check at start.

#include "system/version.h"

#include <cstdio>
#include <cstring>

#include "common/datadict.h"
#include "system/h_database.h"

namespace {

// Major 7 and minor 790 print as "7.790". VERSION_NUMBER in version.h holds the same version as
// 7790 (7 x 1000 + 790), so the two have to be changed together.
constexpr int VERSION_MAJOR = 7;
constexpr int VERSION_MINOR = 790;
constexpr int PROCESSOR_MHZ = 534;
constexpr const char* BUILD_DATE = "Jan 22 2016";

VERSION_INFO s_versionInfo;
BOOLEAN s_bVersionChanged;
BOOLEAN s_bUpgradingToGroupedWaypointManagement;

// Clears the whole field and copies at most size - 1 bytes, so the text stays terminated and no
// old bytes remain: a 10-byte field keeps 9 characters.
void vSetText(BYTE* field, size_t size, const char* text) {
  std::memset(field, 0, size);
  std::memcpy(field, text, strnlen(text, size - 1));
}

}  // namespace

// Refills one shared record at each call and returns its address, so a pointer from an earlier
// call shows the new contents too.
const VERSION_INFO* VERSION_pversion_infoGetCurrentVersion(void) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%1d.%03d", VERSION_MAJOR, VERSION_MINOR);
  vSetText(s_versionInfo.version, sizeof s_versionInfo.version, buf);
  vSetText(s_versionInfo.date, sizeof s_versionInfo.date, BUILD_DATE);
  std::snprintf(buf, sizeof buf, "%dMhz", PROCESSOR_MHZ);
  vSetText(s_versionInfo.speed, sizeof s_versionInfo.speed, buf);
  U32 rev = 0;
  if (H_DATABASE_bFetchU32(FCID("CREV"), &rev, nullptr, nullptr))
    std::snprintf(buf, sizeof buf, "%d", (int)rev);
  else
    std::snprintf(buf, sizeof buf, "---");
  vSetText(s_versionInfo.rev, sizeof s_versionInfo.rev, buf);
  return &s_versionInfo;
}

// Keeps its two results for the query functions below, which answer FALSE until this has run. A
// missing or invalid "SFVR" counts as a change.
BOOLEAN VERSION_bDetectVersionChange(void) {
  U32 fvr = 0;
  BOOLEAN bFvrValid = FALSE;
  const BOOLEAN bFvr = H_DATABASE_bFetchU32(FCID("SFVR"), &fvr, &bFvrValid, nullptr) && bFvrValid;

  s_bVersionChanged = TRUE;
  if (bFvr && fvr == VERSION_NUMBER) s_bVersionChanged = FALSE;

  // Assumed to be an upgrade unless "SFVR", "SAGS" and "SAGE" are all valid and the last two are
  // equal.
  s_bUpgradingToGroupedWaypointManagement = TRUE;
  U32 sags = 0, sage = 0;
  BOOLEAN bSagsValid = FALSE, bSageValid = FALSE;
  if (bFvr && H_DATABASE_bFetchU32(FCID("SAGS"), &sags, &bSagsValid, nullptr) && bSagsValid &&
      H_DATABASE_bFetchU32(FCID("SAGE"), &sage, &bSageValid, nullptr) && bSageValid && sags == sage)
    s_bUpgradingToGroupedWaypointManagement = FALSE;

  if (s_bVersionChanged) H_DATABASE_bUpdateValueU32(FCID("SFVR"), VERSION_NUMBER, P_NORMAL);
  return s_bVersionChanged;
}

BOOLEAN VERSION_bIsVersionChanged(void) { return s_bVersionChanged; }
BOOLEAN VERSION_bIsUpgradingToGroupedWaypointManagement(void) { return s_bUpgradingToGroupedWaypointManagement; }
