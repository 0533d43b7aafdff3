// Chart discovery: which chart files the cards in the two slots and the
// internal flash hold, opened into the chart file table, and what discovery
// records about each slot (a chart card, a Lakeside card, its name).
//
// The slot flags are written by the chart task during discovery and read
// without a lock by the menu and layer code: each flag is a single atomic
// word, so a reader sees the old or the new value. The card names are two
// static texts that "CCHA"/"CCH1" point at; a reader copies the 9 bytes.
//
// Card contents are outside input: a folder entry or path that does not fit
// its 127-byte text is skipped with a log line, a chart whose map directory
// does not fit the chart arena is left out (chart id -1) with a log line,
// and a read that fails takes the chart task's recovery jump into the small
// function that armed it, which lists that chart unusable and goes on.
#include "chart/t_chart_readb.h"

#include <dirent.h>
#include <errno.h>
#include <setjmp.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "chart/t_chart_image.h"
#include "chart/u_chart_cache.h"
#include "chart/u_chart_generic.h"
#include "kernel/l_log.h"
#include "platform/dd_board.h"
#include "system/h_database.h"

namespace {

constexpr U32 SLOTS = 2;
std::atomic<BOOLEAN> s_abChart[SLOTS];
std::atomic<BOOLEAN> s_abLakeside[SLOTS];
char s_acCardName[SLOTS][CHART_CARD_NAME_SIZE];
const FOURCHARID s_afcidCardPresent[SLOTS] = {FCID("CSD0"), FCID("CSD1")};
const FOURCHARID s_afcidCardName[SLOTS] = {FCID("CCHA"), FCID("CCH1")};
constexpr char CHART_FOLDER[] = "MAROVIA/CHARTS/";

// The internal-flash chart files, in the order they are opened (all with
// the automatic vector-chart preference).
const char* const s_apcNandChartNames[] = {
    "TST55F12.nv2", "TST56F12.nv2", "TST54F12.nv2", "TST52F64.nv2", "TST71F12.nv2", "PL022G64.nv2", "world.nv2",
    "AR-AL.nv2",    "CENTRAL.nv2",  "DE-TN.nv2",    "IL-IN-OH.nv2", "ME-PA.nv2",    "MI.nv2",       "ND-SD.nv2",
    "NMN.nv2",      "NM-TX.nv2",    "NWEST.nv2",    "SC-GA-FL.nv2", "SMN-IA.nv2",   "WEST.nv2",     "WI.nv2",
};

// (slot, file name) of the files whose reads failed in this reload; slot -1
// is the internal flash.
std::vector<std::pair<S32, std::string>> s_unusable;

bool bUnusable(S32 s32Slot, const char* pcName) {
  for (const auto& u : s_unusable)
    if (u.first == s32Slot && u.second == pcName) return true;
  return false;
}

// Up to 8 characters before the first ".", upper case.
void vCardNameFrom(const char* pcName, char* pcOut) {
  U32 n = 0;
  while (n < CHART_CARD_NAME_SIZE - 1 && pcName[n] != 0 && pcName[n] != '.') {
    const char c = pcName[n];
    pcOut[n] = (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
    n++;
  }
  pcOut[n] = 0;
}

void vPublishCardName(U32 u32Slot, bool bFound) {
  H_DATABASE_bUpdateEverythingVoidPointer(s_afcidCardName[u32Slot], bFound ? s_acCardName[u32Slot] : nullptr,
                                          P_NORMAL, D_POINTER, nullptr, DB_TIMEOUT_NEVER);
}

// The entries of a folder (host path), sorted by name so that a card is
// read the same way every time; folders are marked.
struct Entry {
  std::string name;
  bool bFolder;
  off_t size;
};
// Without bSizes a folder or plain file the listing already names is not
// looked up again (sizes are then 0); links and entries of unknown kind
// always are, so that the kind is the one the entry leads to.
std::vector<Entry> vList(const std::string& host, bool* pbOpened, bool bSizes = true) {
  std::vector<Entry> v;
  DIR* d = opendir(host.c_str());
  *pbOpened = d != nullptr;
  if (d == nullptr) return v;
  while (const dirent* e = readdir(d)) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    if (!bSizes && (e->d_type == DT_DIR || e->d_type == DT_REG)) {
      v.push_back({e->d_name, e->d_type == DT_DIR, 0});
      continue;
    }
    struct stat st;
    const std::string full = host + "/" + e->d_name;
    if (stat(full.c_str(), &st) != 0) continue;
    v.push_back({e->d_name, S_ISDIR(st.st_mode), st.st_size});
  }
  closedir(d);
  std::sort(v.begin(), v.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return v;
}

// The kind of a chart file by its extension (after the last ".").
CHART_FILETYPE eKindOf(const char* pcName, bool* pbNv3) {
  *pbNv3 = false;
  const char* dot = strrchr(pcName, '.');
  if (dot == nullptr) return CHART_FILETYPE_UNKNOWN;
  const char* ext = dot + 1;
  if (strcasecmp(ext, "NV2") == 0) return CHART_FILETYPE_NV2;
  if (strcasecmp(ext, "NV3") == 0) {
    *pbNv3 = true;
    return CHART_FILETYPE_NV2;
  }
  if (strcasecmp(ext, "BP2") == 0) return CHART_FILETYPE_BP2;
  if (strcasecmp(ext, "PSG") == 0) return CHART_FILETYPE_PSG;
  if (strcasecmp(ext, "PP") == 0) return CHART_FILETYPE_PP;
  if (strcasecmp(ext, "AP") == 0) return CHART_FILETYPE_AP;
  return CHART_FILETYPE_UNKNOWN;
}

// Reads the map directory of an open chart into the chart arena: the
// directory, or null when the chart has none, it does not fit, or a read
// failed. The recovery point is armed here, so that a failed read comes
// back to this frame, which holds nothing with a destructor.
MAPDIRECTORY2* pLoadMapDirectory(S32 s32ChartId) {
  jmp_buf* pJump = U_CHART_CACHE_pJumpBuffer();
  MAPDIRECTORY2* volatile pDirectory = nullptr;
  if (setjmp(*pJump) != 0) {
    log_me("chart: chart %d (%s) could not be read to its map directory", (int)s32ChartId,
           U_CHART_CACHE_pcGetFileName(s32ChartId));
    return nullptr;
  }
  const CHARTCONFIG2 cfg = {s32ChartId, TRUE, 0};
  SINT nCount = 0;
  if (!ch2_bOk(ch2_GetMapDirectoryCount(&cfg, &nCount)) || nCount < 0) return nullptr;
  const U64 u64Bytes = sizeof(MAPDIRECTORY2) + (U64)nCount * sizeof(MAPHEADER2);
  U8* pMem = u64Bytes <= 0x7FFFFFFFu ? T_CHART_pvMallocFromCard((U32)u64Bytes) : nullptr;
  if (pMem == nullptr) {
    log_me("chart: no room for the %d maps of chart %d (%s); the chart is left out", (int)nCount, (int)s32ChartId,
           U_CHART_CACHE_pcGetFileName(s32ChartId));
    return nullptr;
  }
  MAPDIRECTORY2* p = reinterpret_cast<MAPDIRECTORY2*>(pMem);
  p->iNumOfMaps = 0;
  p->iMaxMaps = nCount;
  p->sMapHeader = reinterpret_cast<MAPHEADER2*>(pMem + sizeof(MAPDIRECTORY2));
  ch2_ClearMapDirectory(p);
  pDirectory = p;
  if (!ch2_bOk(ch2_LoadMapDirectory(&cfg, p, nullptr))) return nullptr;
  return pDirectory;
}

void vLogMaps(S32 s32ChartId, const MAPDIRECTORY2* p) {
  for (SINT m = 0; m < p->iNumOfMaps; m++) {
    const MAPHEADER2& h = p->sMapHeader[m];
    log_me("chart: %s map %d: box %d,%d .. %d,%d, max scale %d, ranges %d .. %d",
           U_CHART_CACHE_pcGetFileName(s32ChartId), (int)h.iMapId, (int)h.slLeftInMercatorMeters,
           (int)h.slBottomInMercatorMeters, (int)h.slRightInMercatorMeters, (int)h.slTopInMercatorMeters,
           (int)h.iMaxScale, (int)h.slRangeLower, (int)h.slRangeUpper);
  }
}

// Opens one chart, vector or companion file and reads a map directory
// where the kind has one; the entry n is filled. FALSE when the entry is
// not used (a vector, port-services or panoramic file that did not open).
bool bTakeFile(CHART_DEVICE eDevice, S32 s32Slot, const char* pcPath, const char* pcName, CHART_FILETYPE eKind,
               CHARTCONFIG2* pEntry, MAPDIRECTORY2** ppDirectory) {
  U32 u32Id = CHART_CACHE_NO_CHART;
  if (bUnusable(s32Slot, pcName))
    log_me("chart: %s failed a read before; listed unusable", pcName);
  else
    u32Id = U_CHART_CACHE_u32OpenChartFile(eDevice, pcPath, eKind);
  if (u32Id != CHART_CACHE_NO_CHART) log_me("chart: %s opened as chart %u", pcName, (unsigned)u32Id);
  pEntry->iChartId = u32Id == CHART_CACHE_NO_CHART ? -1 : (SINT)u32Id;
  const bool bMaps = eKind == CHART_FILETYPE_NV2 || eKind == CHART_FILETYPE_PSG || eKind == CHART_FILETYPE_PP;
  if (!bMaps) {
    pEntry->bDeviceIsRemovable = TRUE;
    return true;
  }
  if (u32Id == CHART_CACHE_NO_CHART) return eDevice == DEVICE_INTFLASH ? false : bUnusable(s32Slot, pcName);
  MAPDIRECTORY2* p = pLoadMapDirectory((S32)u32Id);
  if (p == nullptr) {
    pEntry->iChartId = -1;
    return true;
  }
  vLogMaps((S32)u32Id, p);
  *ppDirectory = p;
  pEntry->bDeviceIsRemovable = TRUE;
  return true;
}

}  // namespace

BOOLEAN T_CHART_READB_bIsChartCard(U32 u32Slot) { return u32Slot < SLOTS ? s_abChart[u32Slot].load() : FALSE; }

BOOLEAN T_CHART_READB_bIsLakesideCard(U32 u32Slot) {
  return u32Slot < SLOTS ? s_abLakeside[u32Slot].load() : FALSE;
}

void T_CHART_READB_vSetCardKind(U32 u32Slot, BOOLEAN bChart, BOOLEAN bLakeside) {
  if (u32Slot >= SLOTS) return;
  s_abChart[u32Slot] = bChart;
  s_abLakeside[u32Slot] = bLakeside;
}

const char* T_CHART_READB_pcCardName(U32 u32Slot) { return u32Slot < SLOTS ? s_acCardName[u32Slot] : ""; }

void T_CHART_READB_vMarkUnusable(const char* pcFileName, S32 s32Slot) {
  if (pcFileName == nullptr || bUnusable(s32Slot, pcFileName)) return;
  s_unusable.emplace_back(s32Slot, pcFileName);
}

void T_CHART_READB_vClearUnusable(void) { s_unusable.clear(); }

S32 T_CHART_READB_nInitCharts(CHARTCONFIG2 asList[CHART_LIST_SIZE], MAPDIRECTORY2* apDirectories[CHART_LIST_SIZE]) {
  for (S32 i = 0; i < CHART_LIST_SIZE; i++) {
    asList[i] = CHARTCONFIG2{-1, FALSE, CHART_SELECT_AUTO};
    apDirectories[i] = nullptr;
  }
  S32 n = 0;
  for (U32 slot = 0; slot < SLOTS; slot++) {
    BOOLEAN bChart = FALSE, bLakeside = FALSE;
    T_CHART_READB_vSetCardKind(slot, FALSE, FALSE);
    s_acCardName[slot][0] = 0;
    bool bNameFound = false;
    BOOLEAN bPresent = FALSE, bValid = FALSE;
    if (!H_DATABASE_bFetchBoolean(s_afcidCardPresent[slot], &bPresent, &bValid, nullptr) || !bPresent) continue;
    const std::string root = std::string("/mnt/mmc") + (char)('0' + slot) + "/";
    if (U_CHART_GENERIC_bIsChartCardValid(slot, DEPTHWEAVE_BASE)) {
      // A lake chart card: its Marovia folder is not looked at.
      T_CHART_READB_vSetCardKind(slot, TRUE, FALSE);
      vPublishCardName(slot, false);
      continue;
    }
    bool bOpened = false;
    for (const Entry& e : vList(DD_BOARD_sPath(root.c_str()), &bOpened)) {
      if (e.bFolder || e.size != 0) continue;
      if (e.name.size() >= CHART_NAME_BUFFER) {
        log_me("chart: a card %u root entry of %u characters is passed over", (unsigned)slot, (unsigned)e.name.size());
        continue;
      }
      vCardNameFrom(e.name.c_str(), s_acCardName[slot]);
      bNameFound = true;
      break;
    }
    const std::string folder = root + CHART_FOLDER;
    const std::vector<Entry> files = vList(DD_BOARD_sPath(folder.c_str()), &bOpened, false);
    if (!bOpened) {
      vPublishCardName(slot, bNameFound);
      continue;
    }
    U32 u32Taken = 0;
    for (const Entry& e : files) {
      if (n >= CHART_LIST_SIZE || u32Taken >= CHART_CARD_FILES_MAX) break;
      bool bNv3 = false;
      const CHART_FILETYPE eKind = eKindOf(e.name.c_str(), &bNv3);
      if (eKind == CHART_FILETYPE_UNKNOWN || e.bFolder) continue;
      const std::string path = folder + e.name;
      if (path.size() >= CHART_NAME_BUFFER) {
        log_me("chart: a card %u chart file name of %u characters is passed over", (unsigned)slot,
               (unsigned)e.name.size());
        continue;
      }
      CHARTCONFIG2& entry = asList[n];
      if (eKind == CHART_FILETYPE_NV2) {
        if (bNv3) {
          bLakeside = TRUE;
          entry.ucChartSelectFileType = slot == 0 ? CHART_SELECT_BOTTOMLAKESIDE : CHART_SELECT_TOPLAKESIDE;
        } else {
          bChart = TRUE;
          entry.ucChartSelectFileType = slot == 0 ? CHART_SELECT_BOTTOMCHART : CHART_SELECT_TOPCHART;
        }
        T_CHART_READB_vSetCardKind(slot, bChart, bLakeside);
        if (!bNameFound) {
          vCardNameFrom(e.name.c_str(), s_acCardName[slot]);
          bNameFound = true;
        }
      }
      vPublishCardName(slot, bNameFound);
      if (!bTakeFile(DEVICE_MMC, (S32)slot, path.c_str(), e.name.c_str(), eKind, &entry, &apDirectories[n])) {
        entry = CHARTCONFIG2{-1, FALSE, CHART_SELECT_AUTO};
        continue;
      }
      n++;
      u32Taken++;
    }
    vPublishCardName(slot, bNameFound);
  }
  const std::string internal = std::string(L_UTILS_cpGetPathnamePtr()) + "/" + CHART_FOLDER;
  // One listing of the internal folder stands for an open of every name
  // it lacks (most units hold few of them); when the folder cannot be
  // listed for another reason than its absence, every name is tried.
  bool bListed = false;
  const std::vector<Entry> present = vList(internal, &bListed, false);
  const bool bFolderMissing = !bListed && errno == ENOENT;
  U32 u32Internal = 0;
  for (const char* pcName : s_apcNandChartNames) {
    if (n >= CHART_LIST_SIZE || u32Internal >= CHART_INTERNAL_MAX) break;
    const bool bAbsent =
        bFolderMissing || (bListed && std::none_of(present.begin(), present.end(),
                                                   [&](const Entry& e) { return e.name == pcName; }));
    // A name that failed a read before is still passed to bTakeFile, which
    // says so in the log.
    if (bAbsent && !bUnusable(-1, pcName)) continue;
    const std::string path = internal + pcName;
    CHARTCONFIG2& entry = asList[n];
    if (!bTakeFile(DEVICE_INTFLASH, -1, path.c_str(), pcName, CHART_FILETYPE_NV2, &entry, &apDirectories[n])) {
      entry = CHARTCONFIG2{-1, FALSE, CHART_SELECT_AUTO};
      continue;
    }
    if (entry.iChartId != -1) {
      entry.ucChartSelectFileType = CHART_SELECT_INTERNAL;
      u32Internal++;
    }
    n++;
  }
  return n;
}
