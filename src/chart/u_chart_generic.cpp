#include "chart/u_chart_generic.h"

#include "common/datadict.h"
#include "system/h_database.h"

void U_CHART_GENERIC_vSetPOSMode(BOOLEAN bPOSMode) {
  S32 s32State = 0;
  BOOLEAN bValid = FALSE;
  const bool bPOS = H_DATABASE_bFetchS32(FCID("CCST"), &s32State, &bValid, nullptr) && bValid &&
                    s32State == STATE_POINT_OF_SALE;
  H_DATABASE_bUpdateEverythingBoolean(FCID("IPCG"), bPOS && bPOSMode ? TRUE : FALSE, P_NORMAL, D_UNKNOWN, nullptr,
                                      DB_TIMEOUT_NEVER);
}

BOOLEAN U_CHART_GENERIC_bIsChartCardValid(U32, DEPTHWEAVE_PATH_TYPE) { return FALSE; }

S32 U_CHART_GENERIC_nLakeListGetNumberOfRecords(void) { return 0; }

BOOLEAN U_CHART_GENERIC_bIsChartCardOpen(void) {
  S32 s32Kind = 0;
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchS32(FCID("IPCS"), &s32Kind, &bValid, nullptr) && bValid && s32Kind != 0 ? TRUE : FALSE;
}

double U_CHART_GENERIC_fScaleAdjustment(const struct tag_NAV_VIEW_INFO*) { return 1.0; }

U32 U_CHART_GENERIC_u32ScanDepthweaveFolders(U32) { return 0; }

void U_CHART_GENERIC_vChartCardClose(void) {}

BOOLEAN U_CHART_GENERIC_bIsFolderOnCard(U32, U32, U32) { return FALSE; }
