// Tide and current stations of generated port-services files, found and
// loaded as the requests find and load them, for the tide engines' tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bp_fixture.h"
#include "chartkit/tide/tc_station.h"

namespace bp_test {

// A site (at the test origin) holding the station record in its tide or
// current table (qualifier 25: current).
inline chartgen::Site StationSite(const char* name, uint32_t q, chartgen::StationRecord rec, S32 dx = 0) {
  chartgen::Site s = At(name, q, dx, 0);
  if (q == 25)
    s.current = std::move(rec);
  else
    s.tide = std::move(rec);
  return s;
}

// (row of the constituent table, amplitude, phase in degrees) as the
// record's pairs: a constituent's place in the record is its row, the
// places between left at amplitude 0.
struct Harmonic {
  int row;
  float amplitude, phase;
};
inline chartgen::Pairs PairsOf(const std::vector<Harmonic>& h) {
  int top = 0;
  for (const Harmonic& x : h) top = std::max(top, x.row);
  chartgen::Pairs p((size_t)top + 1, {0.0f, 0.0f});
  for (const Harmonic& x : h) p[(size_t)x.row] = {x.amplitude, x.phase};
  return p;
}

// The service data record of a site's station, as the requests find it.
struct FoundStation {
  SINT item = 0;
  UINT32 offset = 0, refTable = 0, refOffset = 0, format = 0;
  SINT length = 0;
};
inline FoundStation FindStation(BPTABLE* t, SINT site, int table) {
  FoundStation f;
  EXPECT_EQ(bp_GetItemId(t, table, &f.item), ERR_SUCCESS);
  bp_SetFilterQualifier(t, GENERIC_SITE);
  EXPECT_EQ(bp_CheckPortDataService(t, site, f.item, &f.offset), ERR_SUCCESS);
  EXPECT_EQ(bp_GetPortServiceDataInfo(t, f.item, f.offset, &f.format, &f.length, &f.refTable, &f.refOffset),
            ERR_SUCCESS);
  return f;
}

inline ERRORCODE LoadTideStation(BPTABLE* t, SINT site, TC_NOAA_TIDE* p) {
  const FoundStation f = FindStation(t, site, 13);
  tc_InitGlobalsStruct(p, TC_KIND_NOAA_TIDE, t);
  U16 format = (U16)f.format;
  return tc_NOAATideDataLoad(p, f.item, f.offset, f.refOffset, f.length, &format);
}

inline ERRORCODE LoadCurrentStation(BPTABLE* t, SINT site, TC_NOAA_CURRENT* p, U16* pFormat = nullptr) {
  const FoundStation f = FindStation(t, site, 14);
  tc_InitGlobalsStruct(p, TC_KIND_NOAA_CURRENT, t);
  U16 format = (U16)f.format;
  const ERRORCODE e =
      tc_NOAACurrentDataLoad(p, f.item, f.offset, (SINT)f.refTable, f.refOffset, f.length, &format);
  if (pFormat != nullptr) *pFormat = format;
  return e;
}

}  // namespace bp_test
