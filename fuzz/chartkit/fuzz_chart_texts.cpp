// Random bytes as a vector chart file read by the text and attribute
// readers: the language directory, the text index of every language, texts
// of random ids (from the input's first bytes) in every language both as
// stored and as 8-bit strings, both attribute readers on every feature of
// the first map, and the value texts of every enumerated value met. No read
// may run past a buffer or the file, no walk may hang, a text never passes
// its buffer, and a read past the file's end lands at the chart task's
// recovery point with the lock free.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "chart/u_chart_cache.h"
#include "chartkit/ch2_attr.h"
#include "chartkit/ch2_text.h"
#include "kernel/l_mutex.h"
#include "fuzz_base.h"
#include "fuzz_chart_task.h"

namespace {

std::string s_root;
U32 s_u32Chart = CHART_CACHE_NO_CHART;
U16 s_ausIds[8];

MAPHEADER2 s_headers[2];
MAPCONTEXT2 s_map;
LAYERCONTEXT2 s_layer;
RESOURCECONTEXT2 s_res;
ATTRIBUTEINFO2 s_attr;

void vCheckAttribute(ERRORCODE e) {
  if (e != ERR_SUCCESS && e != ERR_CH2_VALUE_UNKNOWN && e != ERR_CH2_VALUE_NOT_AVAILABLE) return;
  const auto& v = s_attr.uAttributeValue;
  switch (s_attr.ucAttributeType) {
    case 2:
      if (v.sList.iNoInList < 0 || v.sList.iNoInList > 255) abort();
      for (SINT i = 0; i < v.sList.iNoInList && i < 254; i++)
        (void)ch2_GetAttributeEnumText(s_attr.usAttributeCode, v.sList.ucAttributeListValue[i]);
      break;
    case 7:
      if (v.sString.iNoOfCharsInString < 0 || v.sString.iNoOfCharsInString > 255) abort();
      break;
    case 9:
      if (v.sDisplayControl.iNoInDisplayControl < 0 || v.sDisplayControl.iNoInDisplayControl > 16) abort();
      break;
    case 1:
      if (const char* t = ch2_GetAttributeEnumText(s_attr.usAttributeCode, v.ucEnum)) (void)strlen(t);
      break;
  }
}

void vAttributes() {
  ERRORCODE e = ch2_GetLayer(&s_map, &s_layer, TRUE);
  for (int layers = 0; e == ERR_SUCCESS && layers < 32; layers++) {
    FEATURECONTEXT2 f{};
    for (int n = 0; n < 256 && ch2_GetFeature(&s_map, &s_layer, &f, 0) == ERR_SUCCESS; n++) {
      const SINT type = f.sFeatureRecordInfo.ucS57Type;
      for (SINT p = 0; p < 64; p++) {
        const U16 code = ch2_AttributeAtPositionForS57(type, p);
        if (code == 0) break;
        vCheckAttribute(ch2_GetSpecificAttribute(&s_map, &f, &s_attr, code));
      }
      FEATURECONTEXT2 g = f;
      ERRORCODE a = ch2_GetAttribute(&s_map, &g, &s_attr, 1);
      for (int k = 0; k < 70 && ch2_bOk(a) && a != ERR_CH2_NO_MORE_ATTRIBUTES; k++) {
        vCheckAttribute(a);
        a = ch2_GetAttribute(&s_map, &g, &s_attr, 0);
      }
    }
    e = ch2_GetLayer(&s_map, &s_layer, FALSE);
  }
}

void vTexts() {
  SINT count = 0;
  if (ch2_LoadLanguageDirectory((SINT)s_u32Chart, &s_res, &count) != ERR_SUCCESS) return;
  if (count < 0 || count > CH2_MAX_LANGUAGES) abort();
  for (SINT lang = 0; lang < count; lang++) {
    s_res.usCurrentlySelectedLanguage = (U16)lang;
    ch2_LoadTextResourceTable(&s_res);
    if (s_res.sTextResourceTable.iNumOfEntries < 0 || s_res.sTextResourceTable.iNumOfEntries > CH2_MAX_RESOURCE_RECORDS)
      abort();
    for (U16 id : s_ausIds) {
      static char text[301];
      U16 len = 300;
      text[300] = 0x5A;
      ch2_GetResourceText(id, &s_res, text, &len);
      if (len > 300 || text[300] != 0x5A) abort();
      static char eight[40];
      if (ch2_GetResourceText8(id, &s_res, eight, sizeof eight) == ERR_SUCCESS && strlen(eight) >= sizeof eight) abort();
    }
  }
}

// The reads, on the chart task with its recovery point armed. Nothing here
// has a destructor: a failed read may leave from the middle of it.
void vRead(void) {
  vTexts();
  const CHARTCONFIG2 cfg = {(SINT)s_u32Chart, TRUE, 2};
  MAPDIRECTORY2 dir = {0, 2, s_headers};
  SINT count = 0;
  ch2_LoadMapDirectory(&cfg, &dir, &count);
  if (dir.iNumOfMaps < 1) return;
  memset(&s_map, 0, sizeof s_map);
  ch2_SetMapHeader(&s_map, &s_headers[0]);
  if (!ch2_bOk(ch2_CalcMapZoom(&s_map, 14, 1024, 768))) return;
  const POINT middle = {s_headers[0].slResolutionX / 2, s_headers[0].slResolutionY / 2};
  BOOLEAN centred;
  ch2_CalcMapView(&s_map, &middle, 0, &centred);
  ch2_CalcChartView(&s_map);
  s_map.sVideoSize = {1024, 768};
  ch2_CountLayers(&s_map);
  vAttributes();
}

void vSetUp(void) {
  if (!s_root.empty()) return;
  s_root = FUZZ_sChartCardFolder("chart_texts");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vSetUp();
  // Ids to look up: the kit file's own, then the input's last bytes.
  const U16 fixed[5] = {8, 9, 30, 40, 5150};
  for (int i = 0; i < 8; i++)
    s_ausIds[i] = i < 5 ? fixed[i] : size >= 6 ? (U16)(data[size - 2 * (i - 4)] | data[size - 2 * (i - 4) + 1] << 8) : 9;
  U_CHART_CACHE_vInitWithPool(64);
  FUZZ_vWriteFile(s_root + "/mnt/mmc0/MAROVIA/CHARTS/F.NV2", data, size);
  s_u32Chart = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc0/MAROVIA/CHARTS/F.NV2", CHART_FILETYPE_NV2);
  FUZZ_vRunOnChartTask(vRead);
  if (L_MUTEX_GetOwnerTaskID(RES_CHART_CACHE) != 0) abort();
  U_CHART_CACHE_vCloseAllChartFiles();
  return 0;
}
