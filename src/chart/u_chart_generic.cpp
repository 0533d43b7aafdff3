// The lake chart adaptor.
//
// One library instance at most, opened on a card folder. Resource 71 is
// held by every operation on the instance (chart task, chart-info task,
// navigation task, menus); the folder switch holds resource 104, which the
// lake renders and contour following hold too, so a folder never changes
// under them. The library's heap and the 8-bit bitmap come from the chart
// arena through its "no room" variant: a set that does not fit is not
// opened. A close forgets the arena blocks; only the chart task's reload
// gives the arena back. When the library gives an instance up (a folder
// switch to a set it cannot open) the adaptor marks itself closed, so the
// freed instance is never touched again.
#include "chart/u_chart_generic.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "chart/t_chart.h"
#include "chart/t_chart_background.h"
#include "chart/t_chart_choose.h"
#include "chart/t_chart_image.h"
#include "common/datadict.h"
#include "common/ui_text.h"
#include "graphics/g_pixel_access.h"
#include "graphics/u_view.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mutex.h"
#include "lakechart/cl_chart.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav.h"
#include "nav/u_nav.h"
#include "platform/dd_board.h"
#include "storage/t_mmc.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "system/model.h"
#include "system/u_convert.h"

// These three are printf formats, one per language: the county text takes one string, the type
// text a string and then a double, and the acres text one double. A translation must keep those
// conversions in that order, because the lake list hands them straight to snprintf.
const char* const Lake_County[NUM_LANGUAGES] = UI_TEXT(Lake_County);
const char* const Lake_Type_Acres[NUM_LANGUAGES] = UI_TEXT(Lake_Type_Acres);
const char* const Lake_Acres[NUM_LANGUAGES] = UI_TEXT(Lake_Acres);

namespace {

struct DEPTHWEAVE_PATH_TABLE {
  const char* Path_ID;
  const char* Depthweave_Dir;
};

// The row number is the folder number that callers pass as DEPTHWEAVE_PATH_TYPE, so rows may not
// be reordered. Row 0 is the card's root. Directories end in "/" because file names are appended
// directly, and IDs have at most two characters because U_CHART_GENERIC_vGetFolderPathID writes
// into three bytes. Several IDs may share one directory.
const DEPTHWEAVE_PATH_TABLE Depthweave_Folders[DEPTHWEAVE_FOLDER_COUNT] = {
    {"", ""},           {"T0", "AER/"},     {"A0", "RQ/"},      {"A1", "RQ1/"},     {"A2", "RQ2/"},
    {"A3", "RQ3/"},     {"S0", "FK/"},      {"S1", "FK1/"},     {"S2", "FK2/"},     {"S3", "FK3/"},
    {"I0", "IMG/"},     {"I1", "IMG1/"},    {"I2", "IMG2/"},    {"I3", "IMG3/"},    {"B0", "BT/"},
    {"B1", "BT1/"},     {"B2", "BT2/"},     {"B3", "BT3/"},     {"U0", "AUX/"},     {"U1", "AUX1/"},
    {"U2", "AUX2/"},    {"U3", "AUX3/"},    {"C0", "Custom/"},  {"C1", "Custom1/"}, {"C2", "Custom2/"},
    {"C3", "Custom3/"}, {"T3", "TOPO/"},    {"N0", "NOAA/"},    {"S4", "SHADED/"},  {"H0", "HIST/"},
    {"W0", "WTHR/"},    {"T4", "TIDE/"},    {"S5", "SMSL/"},    {"U4", "UPDT/"},    {"N1", "NOTMAR/"},
    {"F0", "FRPT/"},    {"R0", "REGS/"},    {"T1", "AER/"},     {"T2", "AER/"},     {"91", "AER1991/"},
    {"92", "AER1992/"}, {"99", "AER1999/"}, {"00", "AER2000/"}, {"01", "AER2001/"}, {"02", "AER2002/"},
    {"03", "AER2003/"}, {"04", "AER2004/"}, {"05", "AER2005/"}, {"06", "AER2006/"}, {"07", "AER2007/"},
    {"08", "AER2008/"}, {"09", "AER2009/"}, {"10", "AER2010/"}, {"11", "AER2011/"}, {"12", "AER2012/"},
    {"13", "AER2013/"}, {"14", "AER2014/"}, {"15", "AER2015/"}, {"16", "AER2016/"}, {"17", "AER2017/"},
    {"18", "AER2018/"}, {"19", "AER2019/"}, {"20", "AER2020/"},
};

// The first u32TotalFolders entries of the array are table rows in ascending order and the rest
// are 0. After a scan that found a single set the total is 0, although the first entry still holds
// its row.
struct DEPTHWEAVE_FOLDER_INFO {
  U32 u32TotalFolders;
  U32 u32FolderArray[DEPTHWEAVE_FOLDER_COUNT];
};
DEPTHWEAVE_FOLDER_INFO s_DepthweaveFolders[2];

// The fields count only while s_ChartInstanceType is CSM_TARNWRIGHT; a close or a failed open
// resets the whole record.
struct ChartInstance_Tarnwright {
  ClInstanceHandle pTGInstance;
  ClBitmap clBitmap;
  ClPalette* pTGPalette;  // the instance's palette, which each render sets
  U8* pucTGHeap;
  U32 nTGHeapSize;
  ClEnumTextHandle hChartInfoEnum;
  char* pcChartInfoBuf;
  // The next unread piece of the text buffer. Null, or a pointer to the terminator, makes the next
  // call fetch another object's text.
  char* pcChartInfoBufPtr;
  U32 nChartInfoBufLen;
};

constexpr U32 CHART_INFO_BUF = 512;

// This is the open flag that the operations test, and also the value published under "IPCS".
U_CHART_GENERIC_CHART_SOURCE_MODE s_ChartInstanceType = CSM_NORMAL;
ChartInstance_Tarnwright s_ChartInstance_Tarnwright;
U8* s_pucHeap = nullptr;
U8* s_pucBitmap = nullptr;
char s_acChartInfoBuf[CHART_INFO_BUF + 1];
// The slot digit followed by the folder's Path_ID: "1A2" is folder RQ2/ on slot 1, and "0" alone
// is the root of slot 0. A close leaves it as it was.
char s_ChartPath[8];
double s_fScaleAdjustment = 1.0;
U32 s_u32LastOpenBytes = 0;
LAKE_RENDER_SEEN s_LastRender{};
char s_acCardName[2][11];
// Shared by both lake info texts, so asking for the second overwrites the first; a caller that
// shows both must copy one.
char s_acInfo[128];
char s_acHiDef[3];

// Holds a resource for a scope, so that the many early returns below all release it. It cannot be
// copied, since a copy would unlock twice.
class Lock {
 public:
  explicit Lock(S32 res) : m_res(res) { L_MUTEX_LockWait(m_res); }
  ~Lock() { L_MUTEX_Unlock(m_res); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  S32 m_res;
};

// The card folder of a slot's row, mapped under the board's root.
std::string sFolder(U32 u32Slot, U32 u32Folder) {
  // Slot 1 with row 4 gives the mapped "/mnt/mmc1/" followed by "/" and "RQ2/". Neither argument
  // is checked here: callers first make sure that the slot is 0 or 1 and the row lies in the
  // table.
  char root[32];
  snprintf(root, sizeof root, "/mnt/mmc%c/", (char)('0' + u32Slot));
  return DD_BOARD_sPath(root) + "/" + Depthweave_Folders[u32Folder].Depthweave_Dir;
}

// A set counts as present when its setup.bin opens for reading; the contents are not looked at, so
// creating the instance can still fail. The range test comes first because sFolder indexes the
// table with the row.
bool bSetPresent(U32 u32Slot, U32 u32Folder) {
  if (u32Slot > 1 || u32Folder >= DEPTHWEAVE_FOLDER_COUNT) return false;
  const std::string path = sFolder(u32Slot, u32Folder) + "Tarnwright/setup.bin";
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  fclose(f);
  return true;
}

void vPublishType(void) {
  H_DATABASE_bUpdateEverythingS32(FCID("IPCS"), s_ChartInstanceType, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

// The caller holds resource 71. The instance goes before the heap that the library was given for
// it. The lines after the block also run when nothing was open, so each close publishes the type.
void vCloseLocked(void) {
  if (s_ChartInstanceType == CSM_TARNWRIGHT) {
    ClDestroyInstance(s_ChartInstance_Tarnwright.pTGInstance);
    void* p = nullptr;
    ClReleaseHeap(&p);
    s_ChartInstance_Tarnwright = ChartInstance_Tarnwright{};
    s_pucHeap = nullptr;
    s_pucBitmap = nullptr;
  }
  s_ChartInstanceType = CSM_NORMAL;
  s_fScaleAdjustment = 1.0;
  vPublishType();
}

bool bFetchFloat(const char* id, float* p) {
  BOOLEAN bValid = FALSE;
  // The first character lands in the lowest byte: "SCLO" becomes 0x4F4C4353. The id must have at
  // least four characters.
  const FOURCHARID f = (U32)(U8)id[0] | ((U32)(U8)id[1] << 8) | ((U32)(U8)id[2] << 16) | ((U32)(U8)id[3] << 24);
  // A stored value that is not finite counts as missing. *p may have been written even when the
  // result is false, so callers drop it then.
  return H_DATABASE_bFetchFloat(f, p, &bValid, nullptr) && bValid && std::isfinite(*p);
}

// A depth setting in the library's unit: quarter metres in metric mode,
// else whole feet rounded half away from zero; 0 when not valid.
int nDepth(const char* id, bool bMetric) {
  // In metric mode 2.6 m becomes 10.4 and is cut to 10, which is 2.5 m; otherwise 3 m is about
  // 9.84 ft and becomes 10. An invalid setting and a real depth of zero both give 0.
  float f = 0;
  if (!bFetchFloat(id, &f)) return 0;
  const double d = bMetric ? f * 4.0 : round(dGenericConvert(f, U_METRES, U_FEET));
  // The conversion can overflow, and turning a value that is not finite or is out of range into an
  // int is undefined; this test and the clamp below prevent both.
  if (!std::isfinite(d)) return 0;
  return (int)std::clamp(bMetric ? trunc(d) : d, -1.0e6, 1.0e6);
}

// Mercator metres of the view per ground metre times 2^20 over pixels.
double dMetresPerMapUnit(S32 nNorthing) {
  // A scaling of 1024 gives 1048576 and one of 512 gives twice that. Zero gives 0.0 instead of a
  // division by zero, and callers then see a scale of 0.
  const U16 u16 = U_NAV_u16ScalingMMPerKm(nNorthing);
  return u16 == 0 ? 0.0 : 1024.0 / u16 * 1048576.0;
}

}  // namespace

void U_CHART_GENERIC_vSetPOSMode(BOOLEAN bPOSMode) {
  S32 s32State = 0;
  BOOLEAN bValid = FALSE;
  // TRUE is stored only in the point-of-sale state; asking for it in another state writes FALSE.
  const bool bPOS = H_DATABASE_bFetchS32(FCID("CCST"), &s32State, &bValid, nullptr) && bValid &&
                    s32State == STATE_POINT_OF_SALE;
  H_DATABASE_bUpdateEverythingBoolean(FCID("IPCG"), bPOS && bPOSMode ? TRUE : FALSE, P_NORMAL, D_UNKNOWN, nullptr,
                                      DB_TIMEOUT_NEVER);
}

BOOLEAN U_CHART_GENERIC_bIsPOSMode(void) {
  S32 s32State = 0;
  BOOLEAN bValid = FALSE, bMode = FALSE;
  // The state is tested again on reading, so a TRUE stored before the state changed no longer
  // counts.
  if (!H_DATABASE_bFetchS32(FCID("CCST"), &s32State, &bValid, nullptr) || !bValid || s32State != STATE_POINT_OF_SALE)
    return FALSE;
  return H_DATABASE_bFetchBoolean(FCID("IPCG"), &bMode, &bValid, nullptr) && bValid && bMode ? TRUE : FALSE;
}

BOOLEAN U_CHART_GENERIC_bIsChartCardValid(U32 u32Slot, DEPTHWEAVE_PATH_TYPE eFolder) {
  Lock lock(RES_CHART_GENERIC);
  return bSetPresent(u32Slot, eFolder) ? TRUE : FALSE;
}

// Null means a bad slot, and an empty text means no set in the card's root. The text lives in the
// slot's static buffer and is rewritten by the next call for that slot.
const char* U_CHART_GENERIC_pcChartCardName(U32 u32Slot) {
  if (u32Slot > 1) return nullptr;
  Lock lock(RES_CHART_GENERIC);
  char* pc = s_acCardName[u32Slot];
  pc[0] = 0;
  if (bSetPresent(u32Slot, DEPTHWEAVE_BASE)) ClChartCardName(sFolder(u32Slot, 0).c_str(), pc, sizeof s_acCardName[0]);
  return pc;
}

// The old chart is closed before anything is checked, so a refused or failed open leaves no lake
// chart open. The order then matters: arena blocks, library heap, instance, and the open flag
// last.
void U_CHART_GENERIC_vChartCardOpen(U32 u32Slot, DEPTHWEAVE_PATH_TYPE eFolder, U32 u32Width, U32 u32Height) {
  Lock lock(RES_CHART_GENERIC);
  vCloseLocked();
  // The 4096 limit also keeps the sizes below within 32 bits: 4096 x 4096 pixels at seven bytes
  // each is 117440512.
  if (!bSetPresent(u32Slot, eFolder) || u32Width == 0 || u32Height == 0 || u32Width > 4096 || u32Height > 4096) {
    vPublishType();
    return;
  }
  const U32 px = u32Width * u32Height;
  // Seven bytes a pixel: 800 x 480 is 384000 pixels and asks for 2688000 bytes. The 8-bit bitmap
  // is a separate block of one byte a pixel.
  const U32 u32Heap = px * 4 + (U32)(px * 3.0 + 0.5);
  s_u32LastOpenBytes = 0;
  if (s_pucHeap == nullptr) {
    s_pucHeap = T_CHART_pvMallocFromCard(u32Heap);
    s_u32LastOpenBytes += s_pucHeap != nullptr ? u32Heap : 0;
  }
  if (s_pucBitmap == nullptr) {
    s_pucBitmap = T_CHART_pvMallocFromCard(px);
    s_u32LastOpenBytes += s_pucBitmap != nullptr ? px : 0;
  }
  if (s_pucHeap == nullptr || s_pucBitmap == nullptr || !ClSetHeap(s_pucHeap, u32Heap)) {
    log_me("lake chart: no room in the chart arena for the lake chart of card %u; not opened", (unsigned)u32Slot);
    // Both pointers are dropped even if one block was given, because the arena takes no single
    // block back here.
    s_pucHeap = s_pucBitmap = nullptr;
    vPublishType();
    return;
  }
  snprintf(s_ChartPath, sizeof s_ChartPath, "%u%s", (unsigned)u32Slot, Depthweave_Folders[eFolder].Path_ID);
  ChartInstance_Tarnwright& c = s_ChartInstance_Tarnwright;
  c.pTGInstance = ClCreateInstance(sFolder(u32Slot, eFolder).c_str());
  if (c.pTGInstance == nullptr) {
    log_me("lake chart: the set in folder %u of card %u cannot be opened", (unsigned)eFolder, (unsigned)u32Slot);
    // The library must let go of the heap it was given above, since no instance will use it.
    void* p = nullptr;
    ClReleaseHeap(&p);
    c = ChartInstance_Tarnwright{};
    vPublishType();
    return;
  }
  ClGetChartPalette(c.pTGInstance, &c.pTGPalette);
  c.pucTGHeap = s_pucHeap;
  c.nTGHeapSize = u32Heap;
  c.clBitmap = {(int)u32Width, (int)u32Height, s_pucBitmap};
  c.hChartInfoEnum = nullptr;
  c.pcChartInfoBuf = s_acChartInfoBuf;
  c.pcChartInfoBufPtr = s_acChartInfoBuf;
  c.nChartInfoBufLen = CHART_INFO_BUF;
  s_acChartInfoBuf[0] = 0;
  // Set only once the record is filled, because hOpen and the other operations take this value as
  // leave to use the instance.
  s_ChartInstanceType = CSM_TARNWRIGHT;
  // A lake chart shows one step closer than the card charts at the same level.
  const char* pcZoom = U_VIEW_eCurrentView() == CHART_PLUS_CHART_VIEW_PRIORITY && T_NAV_bIsMyChartPlusChartLeftView(
                                                                                     U_VIEW_eCurrentView(),
                                                                                     (SPLIT_WINDOW_TYPE)-3)
                           ? "SNCL"
                           : "SNCS";
  const FOURCHARID fZoom = (U32)(U8)pcZoom[0] | ((U32)(U8)pcZoom[1] << 8) | ((U32)(U8)pcZoom[2] << 16) |
                           ((U32)(U8)pcZoom[3] << 24);
  S32 s32Zoom = 0;
  BOOLEAN bValid = FALSE;
  // A stored level of 8 becomes 9, while 9 and above stay. The step is taken at each successful
  // open but not at a folder switch, which keeps the instance.
  if (H_DATABASE_bFetchS32(fZoom, &s32Zoom, &bValid, nullptr) && bValid && s32Zoom <= 8)
    H_DATABASE_bUpdateValueS32(fZoom, s32Zoom + 1, P_NORMAL);
  log_me("lake chart: opened %s (%d lakes)", s_ChartPath, ClLakeListGetNumberOfRecords(c.pTGInstance));
  vPublishType();
}

void U_CHART_GENERIC_vChartCardClose(void) {
  Lock lock(RES_CHART_GENERIC);
  vCloseLocked();
}

// Reads the flag without resource 71, so the answer may be out of date at once; the operations
// test again under the lock.
BOOLEAN U_CHART_GENERIC_bIsChartCardOpen(void) { return s_ChartInstanceType != CSM_NORMAL ? TRUE : FALSE; }

void U_CHART_GENERIC_vChartCardOpen_TarnwrightDualMMCPath(U32 u32Slot, DEPTHWEAVE_PATH_TYPE eFolder, U32, U32) {
  // Resource 104 is taken before 71. Code that needs both must keep this order, or two tasks can
  // each wait for the other's lock.
  Lock lock(RES_TARQ_VDIMAGE);
  Lock inner(RES_CHART_GENERIC);
  if (s_ChartInstanceType != CSM_TARNWRIGHT || u32Slot > 1 || eFolder >= DEPTHWEAVE_FOLDER_COUNT) return;
  if (!ClCreatePath(s_ChartInstance_Tarnwright.pTGInstance, sFolder(u32Slot, eFolder).c_str())) {
    // The library gave the instance up: nothing of it may be touched again.
    log_me("lake chart: folder %u of card %u cannot be opened; the lake chart is closed", (unsigned)eFolder,
           (unsigned)u32Slot);
    // Cleared first so that the close does not pass the freed handle to ClDestroyInstance; the
    // rest of the close still releases the heap and publishes the type.
    s_ChartInstance_Tarnwright.pTGInstance = nullptr;
    vCloseLocked();
    return;
  }
  // The palette belongs to the instance's chart, so its pointer is fetched again after the switch.
  ClGetChartPalette(s_ChartInstance_Tarnwright.pTGInstance, &s_ChartInstance_Tarnwright.pTGPalette);
  snprintf(s_ChartPath, sizeof s_ChartPath, "%u%s", (unsigned)u32Slot, Depthweave_Folders[eFolder].Path_ID);
}

// Runs inside ClRenderChart, while the render holds resource 71. A result of 1 asks the library to
// stop, and the render then sees clError_ChartRenderAbort.
int U_CHART_GENERIC_bAbortCallBack_Tarnwright(ClInstanceHandle, int) { return T_CHART_bAbortDetailedRender() ? 1 : 0; }

namespace {
// An error that repeats at each render is logged once; a render without one sets this back to 0,
// so the same error is logged again if it returns.
int s_nLastTextError = 0;  // the chart text error last logged
}  // namespace

U32 U_CHART_GENERIC_vRenderChart(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return CHART_RENDER_STOPPED;
  // In point-of-sale mode nothing is drawn here: the bitmap is named in a message to the mailbox
  // stored under "TMMC". ERR_SUCCESS then means that the message was sent, not that the picture is
  // ready. No instance is needed, so this comes before the lock.
  if (U_CHART_GENERIC_bIsPOSMode()) {
    MBOX box = 0;
    BOOLEAN bValid = FALSE;
    if (!H_DATABASE_bFetchS32(FCID("TMMC"), &box, &bValid, nullptr) || !bValid) return CHART_RENDER_STOPPED;
    auto* m = static_cast<MSG_LOAD_TARNWRIGHT_IMAGE*>(H_MEMORY_pvMalloc(sizeof(MSG_LOAD_TARNWRIGHT_IMAGE)));
    if (m == nullptr) return CHART_RENDER_STOPPED;
    memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_LOAD_TARNWRIGHT_IMAGE;
    m->pBitmap = pNVI->pBitmap;
    L_MBOX_Send(box, &m->header, 3, 0);
    return ERR_SUCCESS;
  }
  Lock lock(RES_CHART_GENERIC);
  ChartInstance_Tarnwright& c = s_ChartInstance_Tarnwright;
  if (s_ChartInstanceType != CSM_TARNWRIGHT || c.pTGInstance == nullptr || pNVI->nPixelsPerMMM <= 0)
    return CHART_RENDER_STOPPED;
  const S32 W = pNVI->pBitmap->pixels_wide, H = pNVI->pBitmap->pixels_high;
  if (W <= 0 || H <= 0 || (U32)W * (U32)H > (U32)c.clBitmap.iWidth * (U32)c.clBitmap.iHeight)
    return CHART_RENDER_STOPPED;
  c.clBitmap.iWidth = W;
  c.clBitmap.iHeight = H;
  POSITION pos{};
  // The position comes from the offset centre, but the scale below from ptCenterMM, as in
  // U_CHART_GENERIC_fScaleAdjustment.
  nv_MeterToDegr(&pNVI->ptOffsetCenterMM, &pos);
  const double M = dMetresPerMapUnit(pNVI->ptCenterMM.y);
  ClRenderChartParams r{};
  r.dblLatitude = pos.lat;
  r.dblLongitude = pos.lon;
  // Metres a pixel: with M at 1048576 and nPixelsPerMMM at 65536 the scale is 16.
  r.dblScale = M / pNVI->nPixelsPerMMM;
  const bool bMetric = !MODEL_bDomesticModel() && IsDepthweaveMetric();
  S32 s32Orient = 0;
  // North-up needs both a rotation of 0 and a stored orientation of 0; if the orientation cannot
  // be read, the chart is not treated as north-up.
  r.bIsNorthUp = pNVI->nChartRotation == 0 && H_DATABASE_bFetchS32(FCID("SCOR"), &s32Orient, nullptr, nullptr) &&
                         s32Orient == 0
                     ? 1
                     : 0;
  r.iHeadingRotation = pNVI->nChartRotation;
  r.iLakeLevelOffset = nDepth("SCLO", bMetric);
  r.iHighlightDepth = nDepth("SCHD", bMetric);
  r.iHighlightDepthRange = nDepth("SCHR", bMetric);
  r.iSafetyDepth = nDepth("SCHZ", bMetric);
  // A safety depth of 0 turns its display off, and so does a missing setting, because nDepth gives
  // 0 for it.
  r.bShowSafetyDepths = r.iSafetyDepth != 0;
  U32 u32 = 0;
  BOOLEAN bValid = FALSE;
  // Without a valid setting the depth colours fall back to 4 and the contour lines to 1.
  r.iWantDepthColors = H_DATABASE_bFetchU32(FCID("SCDC"), &u32, &bValid, nullptr) && bValid ? (int)u32 : 4;
  r.iWantContourLines = H_DATABASE_bFetchU32(FCID("SCCL"), &u32, &bValid, nullptr) && bValid ? (int)u32 : 1;
  s_LastRender = {r.iSafetyDepth, r.bShowSafetyDepths, r.iWantDepthColors, r.iWantContourLines, r.iLakeLevelOffset};
  // The library may change the scale in r. The copy keeps what was asked for the log, while r
  // later tells the scale that was used.
  const ClRenderChartParams asked = r;
  const int e = ClRenderChart(c.pTGInstance, &r, &c.clBitmap, U_CHART_GENERIC_bAbortCallBack_Tarnwright, 0);
  if (e == clError_ChartRenderAbort) {
    // The mail that asked for the stop is read now; the request is then
    // answered.
    T_CHART_bCheckpointDetailed();
    T_CHART_bTakeAbortRequest();
    return CHART_RENDER_STOPPED;
  }
  // A font or symbol file of the chart texts that does not load leaves
  // the picture drawn: it is shown without what the file would have added.
  if (e >= clError_IconMemAlloc && e <= clError_MemAlloc) {
    if (e != s_nLastTextError) log_me("lake chart: the chart texts and symbols are not all drawn (%d)", e);
  } else if (e != 0) {
    // Other errors leave before the palette step, so the view's bitmap keeps its pixels.
    return CHART_RENDER_STOPPED;
  }
  s_nLastTextError = e;
  ClGetChartPalette(c.pTGInstance, &c.pTGPalette);
  if (c.pTGPalette == nullptr) return CHART_RENDER_STOPPED;
  U_CHART_GENERIC_vPaletteToView(c.pTGPalette, c.clBitmap.pData, pNVI->pBitmap);
  // The request exactly (the render harness tools/lakerender takes these
  // numbers and draws the same picture).
  log_me("lake chart: render %a %a %a %d %d %d %d %d %d %d %d %d into %d x %d", asked.dblLatitude,
         asked.dblLongitude, asked.dblScale, asked.bIsNorthUp, asked.iHeadingRotation, asked.iLakeLevelOffset,
         asked.iWantDepthColors, asked.iWantContourLines, asked.iHighlightDepth, asked.iHighlightDepthRange,
         asked.bShowSafetyDepths, asked.iSafetyDepth, (int)W, (int)H);
  // The view takes over the scale that was drawn: if 16 was asked and 20 came back, M at 1048576
  // gives 52429 instead of 65536.
  if (r.dblScale > 0) pNVI->nPixelsPerMMM = (S32)lround(M / r.dblScale);
  return ERR_SUCCESS;
}

// Gives the asked scale divided by the nearest one the library offers: 18 against 20 is 0.9. While
// a chart is open, a view or scale that cannot be used leaves the last ratio standing; with none
// open the ratio is 1.0.
double U_CHART_GENERIC_fScaleAdjustment(const NAV_VIEW_INFO* pNVI) {
  if (s_ChartInstanceType == CSM_NORMAL) return s_fScaleAdjustment = 1.0;
  if (pNVI == nullptr || pNVI->nPixelsPerMMM <= 0) return s_fScaleAdjustment;
  const double s = dMetresPerMapUnit(pNVI->ptCenterMM.y) / pNVI->nPixelsPerMMM;
  const double a = ClAdjustToClosestScale(s);
  if (a > 0 && std::isfinite(s / a)) s_fScaleAdjustment = s / a;
  return s_fScaleAdjustment;
}

U32 U_CHART_GENERIC_vScanDepthweaveFolders(U32 u32Slot) {
  if (u32Slot > 1) return 0;
  Lock lock(RES_CHART_GENERIC);
  DEPTHWEAVE_FOLDER_INFO& f = s_DepthweaveFolders[u32Slot];
  f = DEPTHWEAVE_FOLDER_INFO{};
  for (U32 k = 0; k < DEPTHWEAVE_FOLDER_COUNT; k++) {
    // These two numbers are never listed, and U_CHART_GENERIC_bIsFolderOnCard refuses them as
    // well, so the two places must agree.
    if (k == DEPTHWEAVE_SAT_LAND || k == DEPTHWEAVE_SAT_CONTOUR) continue;
    if (bSetPresent(u32Slot, k)) f.u32FolderArray[f.u32TotalFolders++] = k;
  }
  // One chart set is not a multi-folder card.
  if (f.u32TotalFolders == 1) f.u32TotalFolders = 0;
  return f.u32TotalFolders;
}

// The total should be the one that the scan returned for this slot. Unused entries are 0, which is
// also the root's number, so a larger total would find the root on a card without it.
BOOLEAN U_CHART_GENERIC_bIsFolderOnCard(U32 u32TotalFolders, U32 u32Slot, U32 u32Folder) {
  if (u32Folder == DEPTHWEAVE_SAT_LAND || u32Folder == DEPTHWEAVE_SAT_CONTOUR || u32TotalFolders == 0 || u32Slot > 1)
    return FALSE;
  const U32 n = std::min<U32>(u32TotalFolders, DEPTHWEAVE_FOLDER_COUNT);
  for (U32 i = 0; i < n; i++)
    if (s_DepthweaveFolders[u32Slot].u32FolderArray[i] == u32Folder) return TRUE;
  return FALSE;
}

// "1A2" gives slot 1 and folder 4, and "1" gives slot 1 and the root. An empty path means the root
// of the slot in s_ChartPath. An unknown ID sets the slot but leaves *pu32Folder untouched, so the
// caller should preset it.
void U_CHART_GENERIC_vGetDeviceAndFolderPath(const char* pcPath, U32* pu32Slot, U32* pu32Folder) {
  if (pcPath == nullptr || pu32Slot == nullptr || pu32Folder == nullptr) return;
  if (pcPath[0] == 0) {
    *pu32Slot = s_ChartPath[0] == '1' ? 1 : 0;
    *pu32Folder = 0;
    return;
  }
  *pu32Slot = pcPath[0] == '1' ? 1 : 0;
  if (pcPath[1] == 0) {
    *pu32Folder = 0;
    return;
  }
  // Row 0 is left out because its ID is empty. Comparing up to seven characters takes in the
  // terminator, so "A25" does not match "A2".
  for (U32 k = 1; k < DEPTHWEAVE_FOLDER_COUNT; k++)
    if (strncmp(Depthweave_Folders[k].Path_ID, pcPath + 1, 7) == 0) {
      *pu32Folder = k;
      return;
    }
}

void U_CHART_GENERIC_vGetFolderPathID(U32 u32Folder, char* pcOut) {
  if (pcOut == nullptr) return;
  // The output needs room for three bytes; a folder outside the table gives an empty text.
  snprintf(pcOut, 3, "%s", u32Folder < DEPTHWEAVE_FOLDER_COUNT ? Depthweave_Folders[u32Folder].Path_ID : "");
}

void U_CHART_GENERIC_vGetCurrentPathName(char* pcOut) {
  // Copies the whole array, terminator and tail, so the output must have room for eight bytes
  // whatever the path's length.
  if (pcOut != nullptr) memcpy(pcOut, s_ChartPath, sizeof s_ChartPath);
}

// ---- The lake list --------------------------------------------------------------------------

namespace {
// Call with resource 71 held: then repeated calls within one operation give the same handle.
ClInstanceHandle hOpen(void) {
  return s_ChartInstanceType == CSM_TARNWRIGHT ? s_ChartInstance_Tarnwright.pTGInstance : nullptr;
}
const char* pcLang(LANG_TEXT t) {
  // A language outside the table falls back to the first one.
  const S32 n = nCurrentLanguage();
  return t[n >= 0 && n < NUM_LANGUAGES ? n : 0];
}
}  // namespace

S32 U_CHART_GENERIC_nLakeListGetNumberOfRecords(void) {
  Lock lock(RES_CHART_GENERIC);
  return hOpen() ? ClLakeListGetNumberOfRecords(hOpen()) : 0;
}
BOOLEAN U_CHART_GENERIC_bLakeListIsRecordValid(S32 n) {
  Lock lock(RES_CHART_GENERIC);
  return hOpen() && ClLakeListIsRecordValid(hOpen(), n) ? TRUE : FALSE;
}
const char* U_CHART_GENERIC_pcLakeListGetName(S32 n) {
  Lock lock(RES_CHART_GENERIC);
  // The library's pointer is passed on without a copy, unlike the code text below, which is copied
  // into a static buffer.
  return hOpen() ? ClLakeListGetLakeName(hOpen(), n) : nullptr;
}
BOOLEAN U_CHART_GENERIC_bLakeListIsHiDef(S32 n) {
  Lock lock(RES_CHART_GENERIC);
  return hOpen() && ClLakeListIsHiDef(hOpen(), n) ? TRUE : FALSE;
}
double U_CHART_GENERIC_fLakeListGetLatitude(S32 n) {
  Lock lock(RES_CHART_GENERIC);
  return hOpen() ? ClLakeListGetLatitude(hOpen(), n) : 0.0;
}
double U_CHART_GENERIC_fLakeListGetLongitude(S32 n) {
  Lock lock(RES_CHART_GENERIC);
  return hOpen() ? ClLakeListGetLongitude(hOpen(), n) : 0.0;
}
const char* U_CHART_GENERIC_pcLakeListGetHiDefCode(void) {
  Lock lock(RES_CHART_GENERIC);
  if (!hOpen()) return nullptr;
  const char* pc = ClLakeListGetHiDefCode();
  // Three bytes hold at most two characters of the code; a longer one is cut.
  snprintf(s_acHiDef, sizeof s_acHiDef, "%s", pc != nullptr ? pc : "");
  return s_acHiDef;
}

const char* U_CHART_GENERIC_pcLakeListGetInfo1(S32 n) {
  Lock lock(RES_CHART_GENERIC);
  s_acInfo[0] = 0;
  const char* pc = hOpen() ? ClLakeListGetCountyName(hOpen(), n) : nullptr;
  if (pc == nullptr || pc[0] == 0) return s_acInfo;
  // The county goes through its format only when there is an acreage, which is when the second
  // info text can have something to show; otherwise the bare name is given.
  if (ClLakeListGetAcres(hOpen(), n) > 0)
    snprintf(s_acInfo, sizeof s_acInfo, pcLang(Lake_County), pc);
  else
    snprintf(s_acInfo, sizeof s_acInfo, "%s", pc);
  return s_acInfo;
}

const char* U_CHART_GENERIC_pcLakeListGetInfo2(S32 n) {
  Lock lock(RES_CHART_GENERIC);
  s_acInfo[0] = 0;
  if (!hOpen()) return s_acInfo;
  const double acres = ClLakeListGetAcres(hOpen(), n);
  // Written as a negation so that a NaN is refused too. The upper limit keeps absurd sizes out of
  // the text.
  if (!(acres > 0) || acres > 1e12) return s_acInfo;
  const char* type = ClLakeListGetType(hOpen(), n);
  // The type is named only for a high-definition lake that has one; others show the acreage alone.
  if (ClLakeListIsHiDef(hOpen(), n) && type != nullptr && type[0] != 0)
    snprintf(s_acInfo, sizeof s_acInfo, pcLang(Lake_Type_Acres), type, acres);
  else
    snprintf(s_acInfo, sizeof s_acInfo, pcLang(Lake_Acres), acres);
  return s_acInfo;
}

S32 U_CHART_GENERIC_fLakeListGetChartScale(S32 n) {
  Lock lock(RES_CHART_GENERIC);
  if (!hOpen()) return 8;
  // The side that needs more room decides: a lake 8000 m wide and 3000 m high gives 10 and 5, so
  // 10 x 565.6 = 5656 goes into the logarithm.
  const double w = ClLakeListGetWidthInMeters(hOpen(), n) * 0.00125;
  const double h = ClLakeListGetHeightInMeters(hOpen(), n) * 0.0016666666666666668;
  // The clamp keeps the cast to S32 in range. The level itself is held between 8 and 31, and 8 is
  // also the answer when no chart is open.
  const double v = std::clamp(std::max(w, h) * 565.6, 0.0, (double)INT32_MAX);
  return std::clamp<S32>(U_NAV_nIntLog2((S32)v) + 4, 8, 31);
}

// ---- Object texts ---------------------------------------------------------------------------

namespace {
void vRangeAndScale(double dLat, double dLon, double* pdRange, double* pdScale) {
  *pdRange = 20.0;
  *pdScale = 0.0;
  S32 s32Icpm = 0;
  BOOLEAN bValid = FALSE;
  // Without a usable "ICPM" the defaults set above stay: a range of 20 and a scale of 0, which
  // U_CHART_GENERIC_vTARQPilotInit tests for.
  if (!H_DATABASE_bFetchS32(FCID("ICPM"), &s32Icpm, &bValid, nullptr) || !bValid || s32Icpm <= 0) return;
  const POSITION pos{dLat, dLon};
  POINT mm{};
  nv_DegrToMeter(&pos, &mm);
  // The range is 25 pixels at the current scale: M at 1048576 with "ICPM" at 65536 gives a scale
  // of 16 and a range of 400.
  const double M = dMetresPerMapUnit(mm.y);
  *pdRange = 25.0 * M / s32Icpm;
  *pdScale = M / s32Icpm;
}
}  // namespace

// Starts the walk over the texts near a point; U_CHART_GENERIC_pcEnumChartInfoNext is then called
// until it gives null, and U_CHART_GENERIC_pcEnumChartInfoEnd closes it. The lock is released
// between these calls, so a chart closed in between clears the handle and the next call gives
// null.
BOOLEAN U_CHART_GENERIC_bEnumChartInfoBegin(double dLat, double dLon) {
  Lock lock(RES_CHART_GENERIC);
  ChartInstance_Tarnwright& c = s_ChartInstance_Tarnwright;
  if (!hOpen()) return FALSE;
  double range = 0, scale = 0;
  vRangeAndScale(dLat, dLon, &range, &scale);
  s_acChartInfoBuf[0] = 0;
  // Null makes the first Next call fetch a text instead of reading the emptied buffer.
  c.pcChartInfoBufPtr = nullptr;
  return ClBeginEnumObjectsText(hOpen(), dLat, dLon, range, scale, &c.hChartInfoEnum) ? TRUE : FALSE;
}

// Hands out one piece per call, split at tabs and newlines: "Depth\t12 m\r\nRock" comes out as
// "Depth", "12 m" and "Rock". Two separators in a row give an empty piece, so only null marks the
// end. The pieces lie in the static buffer and are lost when the next text is fetched.
const char* U_CHART_GENERIC_pcEnumChartInfoNext(void) {
  Lock lock(RES_CHART_GENERIC);
  ChartInstance_Tarnwright& c = s_ChartInstance_Tarnwright;
  if (!hOpen() || c.hChartInfoEnum == nullptr) return nullptr;
  for (int guard = 0; guard < 64; guard++) {
    if (c.pcChartInfoBufPtr == nullptr || *c.pcChartInfoBufPtr == 0) {
      if (!ClEnumNextObjectText(c.hChartInfoEnum, s_acChartInfoBuf, CHART_INFO_BUF)) return nullptr;
      s_acChartInfoBuf[CHART_INFO_BUF - 1] = 0;
      c.pcChartInfoBufPtr = s_acChartInfoBuf;
    }
    char* start = c.pcChartInfoBufPtr;
    const size_t n = strcspn(start, "\t\n");
    // Without a separator the pointer stops on the terminator, which makes the following call
    // fetch the next object's text.
    c.pcChartInfoBufPtr = start[n] != 0 ? start + n + 1 : start + n;
    start[n] = 0;
    start[strcspn(start, "\r")] = 0;
    return start;
  }
  return nullptr;
}

const char* U_CHART_GENERIC_pcEnumChartInfoEnd(void) {
  Lock lock(RES_CHART_GENERIC);
  ChartInstance_Tarnwright& c = s_ChartInstance_Tarnwright;
  // Tests the handle and not hOpen, since a close of the chart has already cleared it; a second
  // call finds null and ends nothing.
  if (c.hChartInfoEnum != nullptr) ClEndEnumObjectsText(c.hChartInfoEnum);
  c.hChartInfoEnum = nullptr;
  c.pcChartInfoBufPtr = nullptr;
  return nullptr;
}

struct tag_TARQ_CONTOUR* U_CHART_GENERIC_vTARQPilotInit(double dLat, double dLon, S32 nMaxPoints, double dSpacing,
                                                        char* pcPick, S32* pnDepth, S32 anAzimuth[2],
                                                        S32 anDeeper[2], S32 anUserPicked[2]) {
  Lock lock(RES_CHART_GENERIC);
  if (!hOpen()) return nullptr;
  // The chart's metres a pixel ("ICPM"), 20 without it.
  double range = 0, scale = 0;
  vRangeAndScale(dLat, dLon, &range, &scale);
  // Only the scale is used here, not the range. The negated test catches a missing setting as well
  // as a NaN.
  if (!(scale > 0)) scale = 20.0;
  return ClTARQPilotInit(hOpen(), dLat, dLon, scale, nMaxPoints, 0, dSpacing, pcPick, pnDepth, anAzimuth, anDeeper,
                         anUserPicked);
}

// pu8Indices must hold W x H bytes in rows of exactly W, the bitmap's width;
// U_CHART_GENERIC_vRenderChart sets the library's bitmap to that size before it draws.
void U_CHART_GENERIC_vPaletteToView(const ClPalette* pPalette, const U8* pu8Indices, BITMAP* pBitmap) {
  COLOR table[256];
  for (int i = 0; i < 256; i++) {
    const ClColor& k = pPalette->colors[i];
    // Packs five bits of red, six of green and five of blue: 255, 128, 0 becomes 0xFC00. The table
    // has an entry for each byte value, so a pixel's index cannot run past it.
    table[i] = (COLOR)(((k.ucRed >> 3) << 11) | ((k.ucGreen >> 2) << 5) | (k.ucBlue >> 3));
  }
  // The pixels G_PIXEL_vPut would write (inside the clip), a row at a
  // time: the clip's columns of a row are one run in the buffer. The
  // library's rows run from the top of the picture, logical rows from the
  // bottom: its first row is the top one.
  const S32 W = pBitmap->pixels_wide, H = pBitmap->pixels_high;
  // The clip's edges are inclusive and are cut to the bitmap, so a clip that reaches outside
  // cannot lead to writes beyond the buffer. An empty row range simply skips the loop below.
  const S32 x0 = std::max<S32>(0, pBitmap->s32ClipLeft), x1 = std::min<S32>(W - 1, pBitmap->s32ClipRight);
  const S32 y0 = std::max<S32>(0, pBitmap->s32ClipBottom), y1 = std::min<S32>(H - 1, pBitmap->s32ClipTop);
  if (x0 > x1) return;
  U16* pixels = g_raster::pu16Pixels(pBitmap);
  for (S32 y = y0; y <= y1; y++) {
    // With H at 480, logical row 479 reads the library's row 0 and logical row 0 its row 479.
    const U8* row = pu8Indices + (size_t)(H - 1 - y) * W;
    U16* out = pixels + g_raster::nIndex(pBitmap, 0, y);
    for (S32 x = x0; x <= x1; x++) out[x] = table[row[x]];
  }
}

U32 U_CHART_GENERIC_u32LastOpenBytes(void) { return s_u32LastOpenBytes; }
LAKE_RENDER_SEEN U_CHART_GENERIC_sLastRender(void) { return s_LastRender; }
