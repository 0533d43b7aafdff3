// Random bytes as a vector chart file of a card, searched as the cursor
// information window searches it: the points, lines (both modes) and areas
// (both modes) nearest to points the input's first bytes give and to the
// middle of each map, ten at a time until the finder reports no more, and
// the three searches by unique id over the map directory. Every object
// found is loaded into the window's object list and each listed object is
// described, as the window does, in the language and depth unit the
// input's 13th byte gives (any of the five, and codes no language has).
// Every count and length comes from the input: no walk may hang, no table
// may hold more than ten candidates or hand one out of order, no sentence
// may reach 1024 bytes, and a read past the file's end must land at the
// chart task's recovery point with the lock free.
#include <algorithm>
#include <limits>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "chart/u_chart_cache.h"
#include "chartkit/ch2_search.h"
#include "chartkit/ch2_text.h"
#include "chartkit/xp_desc.h"
#include "kernel/l_mutex.h"
#include "fuzz_base.h"
#include "fuzz_chart_task.h"

namespace {

std::string s_root;
U32 s_u32Chart = CHART_CACHE_NO_CHART;
SLONG s_aslPoint[2] = {0, 0};
U32 s_u32Id = 0;

constexpr SINT MAX_MAPS = 4;
MAPHEADER2 s_headers[MAX_MAPS];
MAPCONTEXT2 s_map;
MAPCONTEXT2 s_found;
SEARCHCONTEXT2 s_search;
CH2_ID_RESULTS s_results;
XP_OBJSLIST_CONTEXT s_objects;
RESOURCECONTEXT2 s_texts;
U8 s_u8Language = 0;

void vCheckTable(void) {
  if (s_search.iNearestCount < 0 || s_search.iNearestCount > CH2_NEAREST_COUNT) abort();
  for (S32 i = 1; i < s_search.iNearestCount; i++)
    if (s_search.fDistanceTable[i] < s_search.fDistanceTable[i - 1]) abort();
}

// Every listed object in a sentence, as the window asks for them.
void vDescribe(void) {
  const SINT n = s_objects.sObjsInfo.iMaxLines;
  if (n < 0 || n > XP_MAX_OBJECTS) abort();
  for (SINT i = 0; i < n; i++) {
    XP_OBJ_DESCR* d = &s_objects.sObjsInfo.sObjDescr[i];
    if (d->iMaxLines < 0 || d->iMaxLines > XP_MAX_ENTRIES) abort();
    static char s_acText[XP_TEXT_SIZE + 1];
    memset(s_acText, 0x55, sizeof s_acText);
    s_acText[0] = 0;
    BOOLEAN bFlag = TRUE;
    xp_GetNaturalLanguageString(d, s_acText, &bFlag);
    if (s_acText[XP_TEXT_SIZE] != 0x55 || memchr(s_acText, 0, XP_TEXT_SIZE) == nullptr) abort();
  }
}

// One search of each kind from the point, every candidate taken.
void vSearch(SLONG x, SLONG y) {
  for (int kind = 0; kind < 5; kind++) {
    memset(&s_search, 0, sizeof s_search);
    s_search.sCriteria.usVALFLAG = 2;
    s_search.sCriteria.lLongitudeCoordinates = x;
    s_search.sCriteria.lLatitudeCoordinates = y;
    s_search.sCriteria.fMaxDistance = kind == 0 ? 0.0 : kind == 1 ? 10.0 : 0.0;
    xp_reset_objectinfo_list(&s_objects);
    FEATURECONTEXT2& f = s_objects.sFeatureCtx;
    memset(&f, 0, sizeof f);
    for (int n = 0; n < 64; n++) {
      const SINT bNew = n == 0 ? 1 : 0;
      ERRORCODE e;
      switch (kind) {
        case 0: e = ch2_FindPoint(&s_map, 0, &f, &s_search, bNew, 1, 1); break;
        case 1: e = ch2_FindLine(&s_map, 0, &f, &s_search, bNew, 1, 1, 0); break;
        case 2: e = ch2_FindLine(&s_map, 0, &f, &s_search, bNew, 0, 1, 1); break;
        case 3: e = ch2_FindArea(&s_map, 0, &f, &s_search, bNew, 1, 1, 0); break;
        default: e = ch2_FindArea(&s_map, 0, &f, &s_search, bNew, 1, 0, 1); break;
      }
      vCheckTable();
      if (e != ERR_SUCCESS) break;
      xp_load_object_info(&s_map, &s_objects, kind == 0 ? 1 : kind <= 2 ? 2 : 3);
    }
    vDescribe();
  }
}

// The reads, on the chart task with its recovery point armed. Nothing here
// has a destructor: a failed read may leave from the middle of it.
void vRead(void) {
  const SINT id = (SINT)s_u32Chart;
  const CHARTCONFIG2 cfg = {id, TRUE, 2};
  MAPDIRECTORY2 dir = {0, MAX_MAPS, s_headers};
  SINT count = 0;
  ch2_LoadMapDirectory(&cfg, &dir, &count);
  // The chart's names, then the descriptions' language and depth unit.
  memset(&s_texts, 0, sizeof s_texts);
  SINT nLanguages = 0;
  RESOURCECONTEXT2* pTexts = nullptr;
  if (ch2_bOk(ch2_LoadLanguageDirectory(id, &s_texts, &nLanguages)) && ch2_bOk(ch2_SetLanguage("EN", &s_texts)) &&
      ch2_bOk(ch2_LoadTextResourceTable(&s_texts)))
    pTexts = &s_texts;
  xp_Init((SINT)(s_u8Language % 8), pTexts, nullptr, nullptr, (PL_DEPTHUNIT)(1 + (s_u8Language >> 3) % 3));
  for (SINT m = 0; m < dir.iNumOfMaps && m < 2; m++) {
    memset(&s_map, 0, sizeof s_map);
    ch2_SetMapHeader(&s_map, &s_headers[m]);
    if (!ch2_bOk(ch2_CalcMapZoom(&s_map, 7, 800, 600))) continue;
    const POINT middle = {s_headers[m].slResolutionX / 2, s_headers[m].slResolutionY / 2};
    BOOLEAN centred;
    ch2_CalcMapView(&s_map, &middle, 0, &centred);
    ch2_CalcChartView(&s_map);
    s_map.sVideoSize = {800, 600};
    ch2_SetAllLayersOn(&s_map);
    const MAPHEADER2& h = s_headers[m];
    vSearch((SLONG)(((S64)h.slLeftInMercatorMeters + h.slRightInMercatorMeters) / 2),
            (SLONG)(((S64)h.slBottomInMercatorMeters + h.slTopInMercatorMeters) / 2));
    vSearch(s_aslPoint[0], s_aslPoint[1]);
  }
  FEATURECONTEXT2 f{};
  ch2_FindPointByID(id, &dir, s_u32Id, &s_found, &f);
  // The 5 km box around the input's point, kept inside the coordinate range.
  auto around = [](SLONG v, S64 d) {
    return (SLONG)std::clamp<S64>((S64)v + d, std::numeric_limits<SLONG>::min(), std::numeric_limits<SLONG>::max());
  };
  ch2_FindPointByIDInArea(id, around(s_aslPoint[0], -5000), around(s_aslPoint[1], -5000), around(s_aslPoint[0], 5000),
                          around(s_aslPoint[1], 5000), &dir, s_u32Id, &s_found, &f);
  const SLONG box[4] = {-20038300, -15433198, 20038300, 15433198};
  const U32 ids[3] = {s_u32Id, s_u32Id + 1, 1};
  s_results.usCount = 0;
  ch2_FindPointByMultipeIDsInArea(id, box, &dir, ids, 3, &s_results);
  if (s_results.usCount > CH2_ID_RESULT_SLOTS) abort();
}

void vSetUp(void) {
  if (!s_root.empty()) return;
  s_root = FUZZ_sChartCardFolder("chart_search");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vSetUp();
  // The search point and id from the input's first bytes, which are also
  // the file's (its chart information record).
  U32 w[3] = {0, 0, 0};
  memcpy(w, data, size < sizeof w ? size : sizeof w);
  s_aslPoint[0] = (SLONG)w[0];
  s_aslPoint[1] = (SLONG)w[1];
  s_u32Id = w[2];
  s_u8Language = size > sizeof w ? data[sizeof w] : 0;
  U_CHART_CACHE_vInitWithPool(64);
  FUZZ_vWriteFile(s_root + "/mnt/mmc0/MAROVIA/CHARTS/F.NV2", data, size);
  s_u32Chart = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc0/MAROVIA/CHARTS/F.NV2", CHART_FILETYPE_NV2);
  FUZZ_vRunOnChartTask(vRead);
  if (L_MUTEX_GetOwnerTaskID(RES_CHART_CACHE) != 0) abort();
  U_CHART_CACHE_vCloseAllChartFiles();
  return 0;
}
