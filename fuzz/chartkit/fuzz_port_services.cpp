// Random bytes as a card's port-services file (a table set from its
// start): the directory and the languages, the name walk both ways and the
// prefix search, the closest and area searches, each site's service tree
// with its texts, its file names, photo entries and named values by walk
// and by name, and the common data. No output may hold more than its
// capacity, a text without its NUL or a tree link outside its array; every
// walk must end; a read past the file's end must land at the chart task's
// recovery point with the lock free.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "chart/u_chart_cache.h"
#include "chartkit/bp_services.h"
#include "chartkit/bp_table.h"
#include "kernel/l_mutex.h"
#include "fuzz_base.h"
#include "fuzz_chart_task.h"

namespace {

constexpr SINT NODES = 24;

std::string s_root;
U32 s_u32File = CHART_CACHE_NO_CHART;
BPTABLE s_bp;
BUFFER s_codes;
PORTSERV s_tree[NODES];
EXTERNALFILENAME_INFO s_file;
SERVICEDATA_INFO s_photos;
OTHERDATA s_value;
OTHERDATA_WALK s_walk;
UC_BUFFER s_data;
BP_LANGUAGE s_langs[4];

void vEnded(const void* p, size_t n) {
  if (memchr(p, 0, n) == nullptr) abort();
}

void vCodes(SINT capacity) {
  if (s_codes.Count < 0 || s_codes.Count > capacity) abort();
}

void vTree(void) {
  for (SINT i = 0; i < NODES; i++)
    if (s_tree[i].Children < 0 || s_tree[i].Children >= NODES || s_tree[i].Brothers < 0 || s_tree[i].Brothers >= NODES)
      abort();
}

void vSite(SINT site) {
  char text[44];
  bp_GetPortName(&s_bp, site, text, sizeof text);
  vEnded(text, sizeof text);
  SLONG x, y;
  bp_GetPortIconCoord(&s_bp, site, &x, &y);
  SITE_QUALIFIER q;
  bp_GetSiteQualifier(&s_bp, site, &q);
  SINT main;
  bp_GetMainPort(&s_bp, site, &main);
  memset(s_tree, 0, sizeof s_tree);
  bp_GetPortBPServices(&s_bp, site, s_tree, NODES);
  vTree();
  if (bp_GetPortPrincipalServices(s_tree, &s_codes, 8) == ERR_SUCCESS) {
    vCodes(8);
    for (SINT i = 0; i < s_codes.Count; i++) {
      const SINT type = s_codes.Buffer[2 * i], code = s_codes.Buffer[2 * i + 1];
      bp_GetToken(&s_bp, type, code, text, sizeof text);
      vEnded(text, sizeof text);
      BUFFER sub;
      bp_GetPortSubServices(s_tree, type, code, &sub, 8);
      if (sub.Count < 0 || sub.Count > 8) abort();
    }
  }
  ERRORCODE e = bp_GetExternFileName(&s_bp, site, TRUE, &s_file);
  for (int n = 0; e == ERR_BP_MORE && n < 64; n++) e = bp_GetExternFileName(&s_bp, site, FALSE, &s_file);
  vEnded(s_file.ExtFileName, sizeof s_file.ExtFileName);
  e = bp_GetXF2ServiceData(&s_bp, site, 0, TRUE, &s_photos);
  for (int n = 0; n < 64; n++) {
    if (s_photos.ServiceData.uNoOfEntites < 0 || s_photos.ServiceData.uNoOfEntites > 10) abort();
    for (SINT i = 0; i < s_photos.ServiceData.uNoOfEntites; i++)
      vEnded(s_photos.ServiceData.XF2Data[i].FileName, sizeof s_photos.ServiceData.XF2Data[i].FileName);
    if (e != ERR_BP_MORE) break;
    e = bp_GetXF2ServiceData(&s_bp, site, 0, FALSE, &s_photos);
  }
  e = bp_GetOtherData(&s_bp, site, TRUE, &s_value, &s_walk);
  for (int n = 0; n < 64 && (e == ERR_BP_MORE || e == ERR_BP_NOT_GIVEN || e == ERR_BP_UNDETERMINED ||
                             e == ERR_BP_ENCODING || e == ERR_BP_DATA_OFFSET);
       n++) {
    vEnded(s_value.AttributeName, sizeof s_value.AttributeName);
    if (s_value.AttributeType == ATTRIB_STRING) vEnded(s_value.AttribValue.String, sizeof s_value.AttribValue.String);
    e = bp_GetOtherData(&s_bp, site, FALSE, &s_value, &s_walk);
  }
  const INFOTABLE before = s_bp.TokenTab;
  bp_GetOtherDataByName(&s_bp, site, "Tel.", &s_value);
  if (memcmp(&before, &s_bp.TokenTab, sizeof before) != 0) abort();
  vEnded(s_value.AttributeName, sizeof s_value.AttributeName);
  UINT32 offset = 0;
  SINT item = 0;
  if (bp_GetItemId(&s_bp, 13, &item) == ERR_SUCCESS && bp_CheckPortDataService(&s_bp, site, item, &offset) == ERR_SUCCESS) {
    SINT length = 0;
    bp_GetPortServiceData(&s_bp, item, offset, &length, &s_data, BP_UC_BUFFER_SIZE);
    if (s_data.Count < 0 || s_data.Count > BP_UC_BUFFER_SIZE) abort();
  }
}

// The reads, on the chart task with its recovery point armed. Nothing here
// has a destructor: a failed read may leave from the middle of it.
void vRead(void) {
  bp_ResetBPTable(&s_bp);
  bp_SetBluePagesStatus(&s_bp, 3, 0);
  bp_ReadBPTableAddr(&s_bp, (SINT)s_u32File);
  SINT listed = 0;
  bp_GetSupportedLanguage(&s_bp, s_langs, 4, &listed);
  if (listed < 0 || listed > 4) abort();
  for (SINT i = 0; i < listed; i++) vEnded(s_langs[i].Name, sizeof s_langs[i].Name);
  if (bp_SetLanguage(&s_bp, 3) != ERR_SUCCESS) bp_SetLanguage(&s_bp, 1);
  bp_SetGrphMode(&s_bp, 0);
  bp_SetSiteFilters(&s_bp, GENERIC_SITE, ALL_SITES, nullptr);
  for (SINT direction : {0, 2, 2, 1, 3, 3}) {
    bp_GetSiteCodesByNameIdx(&s_bp, direction, &s_codes, 5);
    vCodes(5);
  }
  UINT32 range[2] = {0, 0};
  ERRORCODE e = bp_GetPortCodesByName(&s_bp, "a", 0, range, TRUE, &s_codes, 3);
  for (int n = 0; e == ERR_BP_MORE && n < 64; n++) {
    vCodes(3);
    e = bp_GetPortCodesByName(&s_bp, "a", 0, range, FALSE, &s_codes, 3);
  }
  bp_GetSiteCodesByName(&s_bp, "B", 0, nullptr, 1, &s_codes, 4);
  vCodes(4);
  bp_GetClosestPortCodes(&s_bp, 1206000, 5704500, &s_codes, 5);
  vCodes(5);
  bp_SmartGetClosestPortCodes(&s_bp, 20000000, 5704500, &s_codes, 5);
  vCodes(5);
  bp_GetPortCodesByService(&s_bp, 1206000, 5704500, 0, 1, &s_codes, 3);
  vCodes(3);
  const BP_AREA area = {19000000, -20000000, -19000000, 20000000};
  e = bp_GetPortCodesByArea(&s_bp, &area, TRUE, range, &s_codes, 4);
  for (int n = 0; e == ERR_BP_MORE && n < 64; n++) {
    vCodes(4);
    e = bp_GetPortCodesByArea(&s_bp, &area, FALSE, range, &s_codes, 4);
  }
  e = bp_GetSecondaryPortCodesByMainPortCode(&s_bp, 1, range, TRUE, &s_codes, 2);
  vCodes(2);
  bp_GetAllPrincipalServices(&s_bp, &s_codes, 16);
  vCodes(16);
  bp_GetCommonData(&s_bp, 0, &s_data, 12);
  if (s_data.Count < 0 || s_data.Count > 12) abort();
  for (SINT site = 0; site <= 6; site++) vSite(site);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (s_root.empty()) s_root = FUZZ_sChartCardFolder("port_services");
  U_CHART_CACHE_vInitWithPool(64);
  FUZZ_vWriteFile(s_root + "/mnt/mmc0/MAROVIA/CHARTS/F.BP2", data, size);
  s_u32File = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc0/MAROVIA/CHARTS/F.BP2", CHART_FILETYPE_BP2);
  FUZZ_vRunOnChartTask(vRead);
  if (L_MUTEX_GetOwnerTaskID(RES_CHART_CACHE) != 0) abort();
  U_CHART_CACHE_vCloseAllChartFiles();
  return 0;
}
