// Random bytes as a chart card in slot 1, set up as the chart task sets up
// the charts: discovery of the card's folder (names and kinds taken from the
// input, a volume label or none), the pairing, and each chart's map
// directory, text resources, port-services tables and best zoom per map,
// all from the chart arena. Nothing may crash, overrun or loop: a chart
// that does not fit is left out, a read past a file's end lands at the
// chart task's recovery point and the set-up always ends.
//
// Input: [0] bit 0 a volume label, bit 1 the first chart is an NV3 file,
// bits 2-4 the number of extra companion files; then the files' common
// content (a vector chart file of the generator makes a good seed).
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "chart/t_chart_image.h"
#include "chart/t_chart_setup.h"
#include "chart/u_chart_cache.h"
#include "kernel/l_mutex.h"
#include "system/h_database.h"
#include "fuzz_base.h"
#include "fuzz_chart_task.h"

namespace {

std::string s_root;

void vSetup(void) { T_CHART_vSetupCharts(12, FALSE); }

void vSetUpOnce(void) {
  if (!s_root.empty()) return;
  s_root = FUZZ_sBaseFolder("chart_setup", true);
  H_DATABASE_vInit();
  U_CHART_CACHE_vInit();
  H_DATABASE_bUpdateEverythingBoolean(FCID("CSD1"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  FUZZ_vStartChartTask();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vSetUpOnce();
  if (size < 1) return 0;
  const std::string card = s_root + "/mnt/mmc1";
  FUZZ_vFreshFolder(card);
  FUZZ_vFreshFolder(card + "/MAROVIA/CHARTS");
  const uint8_t flags = data[0];
  const uint8_t* content = data + 1;
  const size_t n = size - 1;
  if (flags & 1) FUZZ_vWriteFile(card + "/LABEL", content, 0);
  const std::string charts = card + "/MAROVIA/CHARTS/";
  FUZZ_vWriteFile(charts + ((flags & 2) ? "FZ.NV3" : "FZ.NV2"), content, n);
  static const char* const s_exts[] = {"BP2", "PSG", "PP", "AP", "nv2", "XYZ", "BP2"};
  for (int i = 0; i < ((flags >> 2) & 7); i++)
    FUZZ_vWriteFile(charts + "FZ" + std::to_string(i) + "." + s_exts[i], content, n);
  FUZZ_vRunOnChartTask(vSetup);
  if (L_MUTEX_GetOwnerTaskID(RES_CHART_CACHE) != 0) abort();
  // What the set-up left stays inside its tables.
  for (S32 i = 0; i < T_CHART_nNumCharts(); i++) {
    const MAPDIRECTORY2* d = T_CHART_pMapDirectory(i);
    if (d != nullptr && (d->iNumOfMaps < 0 || d->iNumOfMaps > d->iMaxMaps)) abort();
    (void)T_CHART_s32BestChartScale(i, 0);
  }
  U_CHART_CACHE_vCloseAllChartFiles();
  T_CHART_SETUP_vClearTables();
  T_CHART_vFreeAll();
  return 0;
}
