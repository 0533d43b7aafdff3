// Each reversal reads the fields from a copy of the record's bytes and
// writes them back in host order, so the bit fields of byte 0 are never
// touched whatever the compiler makes of them.
#include "navdata/u_accessory.h"

#include <cstring>

namespace {

template <typename T>
void vPut(void* pRecord, size_t nOffset, T v) {
  std::memcpy(static_cast<U8*>(pRecord) + nOffset, &v, sizeof v);
}

}  // namespace

void U_ACCESSORY_vReverseGroupWaypoint(WAYPOINT_V1* pWaypointDest) {
  U8 b[sizeof(WAYPOINT_V1)];
  std::memcpy(b, pWaypointDest, sizeof b);
  vPut(pWaypointDest, 2, U_ACCESSORY_vExtractBigendianU16(b + 2));
  vPut(pWaypointDest, 4, U_ACCESSORY_vExtractBigendianU32(b + 4));
  vPut(pWaypointDest, 8, U_ACCESSORY_vExtractBigendianU32(b + 8));
  vPut(pWaypointDest, 12, U_ACCESSORY_vExtractBigendianU32(b + 12));
}

void U_ACCESSORY_vReverseGroupHeader(GROUP_HEADER_V1* pGroupDest) {
  U8 b[sizeof(GROUP_HEADER_V1)];
  std::memcpy(b, pGroupDest, sizeof b);
  vPut(pGroupDest, 2, U_ACCESSORY_vExtractBigendianU16(b + 2));
  vPut(pGroupDest, 4, U_ACCESSORY_vExtractBigendianU32(b + 4));
  for (size_t o = 8; o <= 14; o += 2) vPut(pGroupDest, o, U_ACCESSORY_vExtractBigendianU16(b + o));
}

void U_ACCESSORY_vReverseGroupBody(GROUP_BODY_V1* pGroupDest) {
  U8 b[sizeof(GROUP_BODY_V1)];
  std::memcpy(b, pGroupDest, sizeof b);
  for (size_t o = 2; o <= 26; o += 2) vPut(pGroupDest, o, U_ACCESSORY_vExtractBigendianU16(b + o));
}
