// What the tide fuzzers share: a site's station block in one of the
// port-services tables (13 tides, 14 currents) as the tide requests find it.
#pragma once

#include "chartkit/bp_services.h"

struct StationBlock {
  SINT item, length;
  UINT32 offset, format, refTable, refOffset;
};

// False when the table or the site's block in it is missing.
inline bool bStationBlock(BPTABLE* pBp, int table, SINT site, StationBlock* b) {
  *b = {};
  if (bp_GetItemId(pBp, table, &b->item) != ERR_SUCCESS) return false;
  bp_SetFilterQualifier(pBp, GENERIC_SITE);
  if (bp_CheckPortDataService(pBp, site, b->item, &b->offset) != ERR_SUCCESS || b->offset == 0) return false;
  return bp_GetPortServiceDataInfo(pBp, b->item, b->offset, &b->format, &b->length, &b->refTable, &b->refOffset) ==
         ERR_SUCCESS;
}
