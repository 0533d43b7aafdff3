// The port at the cursor, its pilot-book page and its panoramic photo.
#include "overlay/t_nav_info_pilot.h"

#include <limits.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <string>

#include "chart/t_chart.h"
#include "chart/t_chart_choose.h"
#include "chart/t_chart_setup.h"
#include "chart/u_chart_cache.h"
#include "chartkit/bp_services.h"
#include "chartkit/ch2_attr.h"
#include "graphics/g_box.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/u_view.h"
#include "kernel/l_fs.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "nav/nv_calc.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav_inputs.h"
#include "nav/t_nav_views.h"
#include "overlay/t_nav_info.h"
#include "overlay/t_nav_info_graph.h"
#include "platform/dd_board.h"
#include "ui/u_file.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "terrain/iit_image.h"

namespace {

// Share of the map view's fRange within which a port or photo counts as being at the cursor: with
// fRange 1024 the radius is 1024 * 0.0390625 = 40.
constexpr double PORT_RANGE_FACTOR = 0.0390625;
constexpr U8 PANPHO_CLASS = 215;
constexpr U16 ATTR_IMGFIL = 213, ATTR_FLPATH = 214;
constexpr SINT PHOTO_LAYER = 184;
constexpr char CHARTS_FOLDER[] = "marovia/charts/";

// Guarded by RES_NAV_INFO. bPhotoActive says photo mode is on, bPhotoPresent that a decoded
// picture has been published. pPhotoBitmap is set before decoding starts, so a non-null pointer
// alone does not mean there is a picture. pPhotoName is a heap copy owned by this state.
struct PhotoState {
  BOOLEAN bPhotoActive = FALSE;
  BOOLEAN bPhotoPresent = FALSE;
  char* pPhotoName = nullptr;
  BITMAP header{};
  BITMAP* pPhotoBitmap = nullptr;
};
PhotoState s_Photo;

// A relative card path without "..", "." parts, empty parts or a drive.
bool bPilotSafeRelative(const char* p) {
  if (p == nullptr || p[0] == '/' || strchr(p, ':') != nullptr) return false;
  const char* s = p;
  // Checks the text between slashes part by part, so "ports/../x" is refused at its second part,
  // while a name such as "a..b" passes because its part is four characters long.
  while (*s != '\0') {
    const char* e = strchr(s, '/');
    const size_t n = e != nullptr ? (size_t)(e - s) : strlen(s);
    if ((n == 2 && s[0] == '.' && s[1] == '.') || (n == 1 && s[0] == '.')) return false;
    if (e == nullptr) break;
    s = e + 1;
  }
  return true;
}

// Must run before bPilotSafeRelative, which splits at '/' alone: "a\..\b" would otherwise pass as
// one harmless six-character part. The length does not change, so a size checked beforehand still
// holds.
void vPilotSlashes(char* p) {
  for (; *p != '\0'; p++)
    if (*p == '\\') *p = '/';
}

// Whether the host path (which exists) lies under the card root's
// "marovia/charts/" folder once links are followed; the folder's name is
// compared without case, as the card's file system does.
bool bPilotUnderChartsFolder(const std::string& hostRoot, const std::string& hostPath) {
  char acRoot[PATH_MAX], acPath[PATH_MAX];
  // realpath also fails for a path that does not exist, which then counts as not being under the
  // folder.
  if (realpath(hostRoot.c_str(), acRoot) == nullptr || realpath(hostPath.c_str(), acPath) == nullptr) return false;
  const size_t n = strlen(acRoot);
  // The character after the root must be a slash; otherwise root "/mnt/card" would also accept
  // "/mnt/card2/x", which has the same first nine characters.
  if (strncmp(acPath, acRoot, n) != 0 || acPath[n] != '/') return false;
  // The added slash lets the folder itself match: "marovia/charts" becomes the full 15 characters
  // compared, while "marovia/charts2" differs at the fifteenth.
  std::string rest = std::string(acPath + n + 1) + "/";
  return strncasecmp(rest.c_str(), CHARTS_FOLDER, sizeof CHARTS_FOLDER - 1) == 0;
}

// The map at the point of a file type and its port-pages table.
bool bPilotMapAt(CHART_FILETYPE eType, const POINT* p, MAPCONTEXT2* pMap, RESOURCECONTEXT2** ppRes) {
  POINT at = *p;
  *ppRes = nullptr;
  return T_CHART_bGetCurrentMapContext(eType, &at, pMap, ppRes) != FALSE;
}

// Narrows the table to ports, asks for the single closest one, then decides whether it is near
// enough. With bExactOnly the radius is ignored and the port must have the cursor's very
// coordinates. pPort and pCode may be null and are written only on success.
bool bPilotPortNear(BPTABLE* t, const POINT* pCursor, double dRadius, bool bExactOnly, POINT* pPort, SINT* pCode) {
  if (t == nullptr || bp_SetSiteFilters(t, PORT, ALL_SITES, nullptr) != ERR_SUCCESS) return false;
  BUFFER codes;
  if (bp_GetClosestPortCodes(t, pCursor->x, pCursor->y, &codes, 1) != ERR_SUCCESS || codes.Count != 1) return false;
  SLONG x = 0, y = 0;
  if (bp_GetPortCoord(t, codes.Buffer[0], &x, &y) != ERR_SUCCESS) return false;
  const POINT port = {x, y};
  bool bTaken = x == pCursor->x && y == pCursor->y;
  if (!bTaken && !bExactOnly) {
    // The distance needs both points in degrees and the course between them. The chain stops at
    // the first calculation that fails, and the port is then not taken. A port exactly at dRadius
    // is also left out.
    POSITION a{}, b{};
    double course = 0, d = 0;
    bTaken = NV_bGood(nv_MeterToDegr(pCursor, &a)) && NV_bGood(nv_MeterToDegr(&port, &b)) &&
             NV_bGood(nv_RouteAngle(pCursor, &port, &course)) && NV_bGood(nv_CalcDistance(&a, &b, course, &d)) &&
             d < dRadius;
  }
  if (!bTaken) return false;
  if (pPort != nullptr) *pPort = port;
  if (pCode != nullptr) *pCode = codes.Buffer[0];
  return true;
}

// The ways out of both open functions pass through here, early returns and failed chart reads
// included; a return added without it would leave the retrieving state set.
void vPilotEndRetrieving() { T_NAV_INFO_vSetRetrievingData(FALSE); }

// A failed fetch or a value not marked valid reads as false, so callers cannot tell "off" from
// "unknown".
bool bPilotReadBool(const char (&id)[5]) {
  BOOLEAN b = FALSE, valid = FALSE;
  return H_DATABASE_bFetchBoolean(FCID(id), &b, &valid, nullptr) && valid && b;
}

}  // namespace

// Works in three steps: claims the bitmap and name under RES_NAV_INFO, decodes with that mutex
// free, then takes it again to publish. A failure after the first step keeps the name and bitmap
// header but leaves bPhotoPresent FALSE, so nothing is drawn.
BOOLEAN T_NAV_INFO_bLoadPhoto(const char* pcName) {
  if (pcName == nullptr) return FALSE;
  const std::string hostFile = DD_BOARD_sPath(pcName);
  {
    L_MUTEX_Hold hold(RES_NAV_INFO);
    // A photo already present is not replaced; T_NAV_INFO_vPhotoSetup has to clear it first.
    if (!s_Photo.bPhotoActive || s_Photo.bPhotoPresent || !T_NAV_INFO_bActive()) return FALSE;
    s_Photo.pPhotoBitmap = G_BUFFERS_pCreateBitmap((U32)G_SCREEN_PIXELS_WIDE, (U32)G_SCREEN_PIXELS_HIGH,
                                                   &s_Photo.header, T_NAV_INFO_pu32SharedPixels());
    // A name can be left here by an earlier attempt that was not decoded. The pointer is
    // overwritten at once, so a failed allocation leaves null and not a freed address.
    if (s_Photo.pPhotoName != nullptr) H_MEMORY_vFree(s_Photo.pPhotoName);
    const size_t n = strlen(pcName) + 1;
    s_Photo.pPhotoName = static_cast<char*>(H_MEMORY_pvMalloc((U32)n));
    if (s_Photo.pPhotoName == nullptr) return FALSE;
    memcpy(s_Photo.pPhotoName, pcName, n);
  }
  ImageInfo info{};
  S32 r;
  {
    // The decoder has its own mutex, taken for the two calls separately and not while RES_NAV_INFO
    // is held, so the window stays usable during a slow decode.
    L_MUTEX_Hold hold(RES_IIT);
    r = iitGetImageInfo(hostFile.c_str(), &info);
  }
  // The size is checked before any pixels are decoded. A side of 8192 is accepted, 8193 is
  // refused.
  if (r != 0 || info.width <= 0 || info.height <= 0 || info.width > NAV_INFO_PHOTO_MAX_SIDE ||
      info.height > NAV_INFO_PHOTO_MAX_SIDE) {
    log_me("chart info: photo %s refused (%d, %d x %d)", pcName, (int)r, (int)info.width, (int)info.height);
    return FALSE;
  }
  // Decoded into a picture of its own and published whole under mutex 12,
  // so that the view task never draws half a photo.
  static U32 s_aPixels[NAV_INFO_SHARED_WORDS];
  // The buffer fits the screen exactly: 800 * 600 pixels of 2 bytes are 960000 bytes, the same as
  // 240000 words of 4 bytes. A larger screen or pixel size needs NAV_INFO_SHARED_WORDS raised too.
  ItlImage img = {reinterpret_cast<U8*>(s_aPixels), G_SCREEN_PIXELS_WIDE, G_SCREEN_PIXELS_HIGH, 2, G_SCREEN_BYTES};
  // The whole picture is mapped onto the whole screen without keeping its proportions: 4000 x 1000
  // is reduced 5 times across but only about 1.67 times down.
  const ItlRect src = {0, 0, info.width, info.height}, dst = {0, 0, G_SCREEN_PIXELS_WIDE, G_SCREEN_PIXELS_HIGH};
  {
    L_MUTEX_Hold hold(RES_IIT);
    r = iitReadImage(hostFile.c_str(), &img, &src, &dst);
  }
  if (r != 0) {
    log_me("chart info: photo %s not decoded (%d)", pcName, (int)r);
    return FALSE;
  }
  {
    L_MUTEX_Hold hold(RES_NAV_INFO);
    // The window may have closed or left photo mode during the decode. T_NAV_INFO_vPhotoSetup also
    // clears pPhotoBitmap, so a picture decoded for the earlier state is dropped here.
    if (!s_Photo.bPhotoActive || s_Photo.pPhotoBitmap == nullptr || !T_NAV_INFO_bActive()) return FALSE;
    memcpy(T_NAV_INFO_pu32SharedPixels(), s_aPixels, G_SCREEN_BYTES);
    s_Photo.bPhotoPresent = TRUE;
  }
  log_me("chart info: photo %s shown", pcName);
  // Signalled after the block above has released the mutex, so the woken task does not have to
  // wait for this one to draw the photo.
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return TRUE;
}

namespace {

// Loads the first file of the card's directory whose name begins with the
// prefix (case ignored); TRUE when one was taken (shown or not).
bool bPilotLoadFirstMatch(const std::string& hostRoot, const char* pcDir, const char* pcPrefix) {
  const std::string hostDir = DD_BOARD_sPath(pcDir);
  if (!bPilotUnderChartsFolder(hostRoot, hostDir)) {
    log_me("chart info: photo folder %s is not under the card's charts folder", pcDir);
    return false;
  }
  PELVAR_DIR* d = FS_OpenDir(hostDir.c_str());
  if (d == nullptr) return false;
  bool bTaken = false;
  const size_t n = strlen(pcPrefix);
  // The count bounds the loop, so a damaged directory that keeps returning entries cannot hold the
  // task forever.
  for (int guard = 0; guard < 100000 && !bTaken; guard++) {
    PELVAR_DIRENT* e = FS_ReadDir(d);
    if (e == nullptr) break;
    char name[256] = {};
    FS_DirEnt2Name(e, name);
    name[sizeof name - 1] = '\0';
    // An empty prefix matches nothing. The test covers the beginning of the name only: prefix "12"
    // takes "12.jpg" but also "123.jpg", whichever the directory lists first.
    if (n == 0 || strncasecmp(name, pcPrefix, n) != 0) continue;
    {
      L_MUTEX_Hold hold(RES_NAV_INFO);
      // Stops the search once a photo is no longer wanted. The hold ends with this block because
      // T_NAV_INFO_bLoadPhoto takes the same mutex itself.
      if (s_Photo.bPhotoPresent || !s_Photo.bPhotoActive || !T_NAV_INFO_bActive()) break;
    }
    // Set before loading, so a file that is refused or cannot be decoded still ends the search,
    // here and in the caller's loop over the card slots.
    bTaken = true;
    // The folder comes from the chart without its closing separator.
    const size_t nDir = strlen(pcDir);
    char* full = nDir > 0 && pcDir[nDir - 1] != '/'
                     ? U_FILE_psComposeFileName(pcDir, (std::string("/") + name).c_str())
                     : U_FILE_psComposeFileName(pcDir, name);
    if (full == nullptr) break;
    const std::string hostFile = DD_BOARD_sPath(full);
    // The file is checked again although its folder passed, because the entry may itself be a link
    // that leads elsewhere.
    if (bPilotUnderChartsFolder(hostRoot, hostFile))
      T_NAV_INFO_bLoadPhoto(full);
    else
      log_me("chart info: photo %s is not under the card's charts folder", full);
    // T_NAV_INFO_bLoadPhoto keeps its own copy of the name, so this one can go.
    H_MEMORY_vFree(full);
  }
  FS_CloseDir(d);
  return bTaken;
}

}  // namespace

BOOLEAN T_NAV_INFO_bPilotBookPath(const char* pcEntry, char* pcPath, size_t nSize) {
  if (pcEntry == nullptr || pcPath == nullptr || nSize == 0) return FALSE;
  char name[NAV_INFO_PATH_SIZE + 1];
  const int n = snprintf(name, sizeof name, "%s", pcEntry);
  // snprintf returns the length it wanted, so an entry over 127 characters is refused rather than
  // cut to the name of some other page. An empty entry is refused as well.
  if (n <= 0 || (size_t)n >= sizeof name) return FALSE;
  vPilotSlashes(name);
  // The card's tables name a page from the pilot-book folder's own
  // separator on ("\ports\1.pbp"): one leading separator belongs to the
  // folder; the rest must stay inside it.
  const char* pcRest = name[0] == '/' ? name + 1 : name;
  if (pcRest[0] == '\0' || !bPilotSafeRelative(pcRest)) return FALSE;
  char path[NAV_INFO_PATH_SIZE + 32];
  // The name goes in with its leading separator: "\ports\1.pbp" gives
  // "marovia/charts/pb/ports/1.pbp", 17 + 12 = 29 characters, which needs nSize of at least 30.
  const int m = snprintf(path, sizeof path, "marovia/charts/pb%s", name);
  // Whatever nSize is, the path may have at most 126 characters, which leaves 109 for the name.
  // pcPath is written only after this last check.
  if (m <= 0 || (size_t)m >= nSize || m >= NAV_INFO_PATH_SIZE) return FALSE;
  memcpy(pcPath, path, (size_t)m + 1);
  return TRUE;
}

BOOLEAN T_NAV_INFO_bPhotoFolder(const char* pcFolder, char* pcOut, size_t nSize) {
  if (pcFolder == nullptr || pcOut == nullptr || nSize == 0) return FALSE;
  char folder[NAV_INFO_PATH_SIZE + 1];
  const int n = snprintf(folder, sizeof folder, "%s", pcFolder);
  // Unlike a page name, an empty folder is accepted here, and a leading separator is refused
  // below. Too long a folder is refused, not cut.
  if (n < 0 || (size_t)n >= sizeof folder || (size_t)n >= nSize) return FALSE;
  vPilotSlashes(folder);
  if (!bPilotSafeRelative(folder)) return FALSE;
  memcpy(pcOut, folder, (size_t)n + 1);
  return TRUE;
}

// Finds the NV2 map under the cursor, takes that chart's port table and accepts the closest port
// within the radius scaled to the view. Both outputs are optional and stay untouched on FALSE.
BOOLEAN T_NAV_INFO_bGetPortAtCursor(const POINT* pptCursor, POINT* pptPort, int* pPortCode) {
  if (pptCursor == nullptr) return FALSE;
  static MAPCONTEXT2 s_map;
  static RESOURCECONTEXT2* s_pRes;
  if (!bPilotMapAt(CHART_FILETYPE_NV2, pptCursor, &s_map, &s_pRes)) return FALSE;
  BPTABLE* t = T_CHART_pBluePagesTable(s_map.sMapHeader.iChartDeviceId, TRUE);
  POINT port{};
  SINT code = 0;
  if (!bPilotPortNear(t, pptCursor, s_map.sMapView.fRange * PORT_RANGE_FACTOR, false, &port, &code)) return FALSE;
  if (pptPort != nullptr) *pptPort = port;
  if (pPortCode != nullptr) *pPortCode = code;
  return TRUE;
}

BOOLEAN T_NAV_INFO_bPortHasPilotBookEntry(const POINT* pptMM, char* pFilename, int nFilenameLength, char* pMarina,
                                          int nMarinaLength, int* pChartId) {
  if (pptMM == nullptr) return FALSE;
  POINT port{};
  int code = 0;
  if (!T_NAV_INFO_bGetPortAtCursor(pptMM, &port, &code)) return FALSE;
  // The port lookup hands back only position and code, so the map is fetched again at the same
  // point for the chart id and its table.
  static MAPCONTEXT2 s_map;
  static RESOURCECONTEXT2* s_pRes;
  if (!bPilotMapAt(CHART_FILETYPE_NV2, pptMM, &s_map, &s_pRes)) return FALSE;
  const S32 id = s_map.sMapHeader.iChartDeviceId;
  BPTABLE* t = T_CHART_pBluePagesTable(id, TRUE);
  static EXTERNALFILENAME_INFO s_file;
  // The first page: more may follow it (ERR_BP_MORE).
  if (t == nullptr) return FALSE;
  const ERRORCODE eFile = bp_GetExternFileName(t, code, TRUE, &s_file);
  if (eFile != ERR_SUCCESS && eFile != ERR_BP_MORE) return FALSE;
  // The precision stops the read after 127 bytes even if the table's field has no terminator;
  // snprintf then cuts to the caller's size and terminates.
  if (pFilename != nullptr && nFilenameLength > 0)
    snprintf(pFilename, (size_t)nFilenameLength, "%.127s", reinterpret_cast<const char*>(s_file.ExtFileName));
  if (pChartId != nullptr) *pChartId = (int)id;
  // A port without a readable name still has its page: the name becomes empty and the result stays
  // TRUE.
  if (pMarina != nullptr && nMarinaLength > 0 && bp_GetPortName(t, code, pMarina, nMarinaLength) != ERR_SUCCESS)
    pMarina[0] = '\0';
  return TRUE;
}

// Two routes fill pMap, pFeature and ppRes. For a port position, the port's service data names the
// photo feature by its id; otherwise the PP map is searched around the point.
BOOLEAN T_NAV_INFO_bSearchForPhoto(POINT* pptMM, MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature,
                                   RESOURCECONTEXT2** ppRes, BOOLEAN bIsPortPos) {
  if (pptMM == nullptr || pMap == nullptr || pFeature == nullptr || ppRes == nullptr) return FALSE;
  static MAPCONTEXT2 s_vector;
  static RESOURCECONTEXT2* s_pVectorRes;
  if (bIsPortPos) {
    if (!bPilotMapAt(CHART_FILETYPE_NV2, pptMM, &s_vector, &s_pVectorRes)) return FALSE;
    const S32 id = s_vector.sMapHeader.iChartDeviceId;
    const S32 pp = U_CHART_CACHE_s32GetPPChartId(id);
    if (pp < 0) return FALSE;
    BPTABLE* t = T_CHART_pBluePagesTable(id, TRUE);
    SINT code = 0;
    // The match is exact, so pptMM must be the port's own coordinates, as
    // T_NAV_INFO_bGetPortAtCursor returns them, and not the raw cursor. The radius of 0 is not
    // used.
    if (!bPilotPortNear(t, pptMM, 0, true, nullptr, &code)) return FALSE;
    static SERVICEDATA_INFO s_data;
    // Ten entries come with ERR_BP_MORE: the first is taken either way.
    const ERRORCODE eXf2 = bp_GetXF2ServiceData(t, code, PANPHO_CLASS, TRUE, &s_data);
    if ((eXf2 != ERR_SUCCESS && eXf2 != ERR_BP_MORE) || s_data.ServiceData.uNoOfEntites < 1) return FALSE;
    MAPDIRECTORY2* pDir = nullptr;
    if (!T_CHART_bGetMapDirectory(&pDir, pp) || pDir == nullptr) return FALSE;
    if (ch2_FindPointByID(pp, pDir, s_data.ServiceData.XF2Data[0].UniqueID, pMap, pFeature) != ERR_SUCCESS)
      return FALSE;
    return T_CHART_bGetResourceContext(ppRes, pp);
  }
  if (!bPilotMapAt(CHART_FILETYPE_PP, pptMM, pMap, ppRes)) return FALSE;
  static SEARCHCONTEXT2 s_search;
  // The search context is static, so criteria left from the previous call are cleared first.
  memset(&s_search, 0, sizeof s_search);
  s_search.sCriteria.ucS57Type = PANPHO_CLASS;
  s_search.sCriteria.usVALFLAG = 2;
  // Latitude comes from y and longitude from x.
  s_search.sCriteria.lLatitudeCoordinates = pptMM->y;
  s_search.sCriteria.lLongitudeCoordinates = pptMM->x;
  s_search.sCriteria.fMaxDistance = pMap->sMapView.fRange * PORT_RANGE_FACTOR;
  return ch2_FindPoint(pMap, PHOTO_LAYER, pFeature, &s_search, 1, 1, 1) == ERR_SUCCESS;
}

void T_NAV_INFO_vOpenPilotBook(const POINT* pptMM, const POSITION*) {
  // Static: a failed chart read jumps back over this frame.
  static char s_file[NAV_INFO_PATH_SIZE], s_path[NAV_INFO_PATH_SIZE], s_marina[NAV_INFO_PATH_SIZE];
  static int s_chart;
  static jmp_buf s_saved;
  if (pptMM == nullptr) {
    vPilotEndRetrieving();
    return;
  }
  jmp_buf* pJump = U_CHART_CACHE_pJumpBuffer();
  // The task's jump buffer is borrowed for the chart reads below. The previous contents must be
  // put back on both the normal and the failed path, or a later failed read would jump into a
  // function that has already returned.
  memcpy(s_saved, *pJump, sizeof s_saved);
  if (setjmp(*pJump) != 0) {
    memcpy(*pJump, s_saved, sizeof s_saved);
    log_me("chart info: chart read failed, no pilot book");
    vPilotEndRetrieving();
    return;
  }
  s_file[0] = s_path[0] = s_marina[0] = '\0';
  s_chart = -1;
  const bool bEntry = T_NAV_INFO_bPortHasPilotBookEntry(pptMM, s_file, NAV_INFO_PATH_SIZE - 1, s_marina,
                                                        NAV_INFO_PATH_SIZE - 1, &s_chart) != FALSE;
  // Put back before the page is loaded, so this recovery point covers the table lookups alone.
  memcpy(*pJump, s_saved, sizeof s_saved);
  if (bEntry && !T_NAV_INFO_bPilotBookPath(s_file, s_path, sizeof s_path)) {
    log_me("chart info: pilot-book entry refused: %.126s", s_file);
  } else if (bEntry) {
    // Any non-zero chart device counts as slot 1.
    const S32 s32Slot = U_CHART_CACHE_s32GetChartDevice(s_chart) != 0 ? 1 : 0;
    if (T_NAV_bLoadPilotBookPage(s32Slot, s_path, s_marina)) {
      // The page is loaded in either case; the switch to the pilot-book view happens only when
      // "IPPB" reads true and that view is not already current.
      if (bPilotReadBool("IPPB") && U_VIEW_eCurrentView() != CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY) {
        T_NAV_vSetOpenPilotBook(TRUE);
        H_DATABASE_bUpdateValueBoolean(FCID("SVCH"), TRUE, 2);
        H_DATABASE_bUpdateValueS32(FCID("CVAS"), 2, 2);
        H_DATABASE_bUpdateValueS32(FCID("CVEW"), CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, 2);
      }
    }
  }
  vPilotEndRetrieving();
}

// Finds the photo feature, turns one attribute into a file-name prefix and another into a folder,
// then tries that folder on both card slots. The chart reads run under the borrowed jump buffer,
// the file work after it is restored.
void T_NAV_INFO_vOpenPanoramicPhoto(const POINT* pptMM, const POSITION*, BOOLEAN bIsPortPos) {
  static MAPCONTEXT2 s_map;
  static FEATURECONTEXT2 s_feature;
  static RESOURCECONTEXT2* s_pRes;
  static ATTRIBUTEINFO2 s_a;
  static char s_prefix[16], s_folder[NAV_INFO_PATH_SIZE + 1], s_text[NAV_INFO_PATH_SIZE + 1];
  static jmp_buf s_saved;
  if (pptMM == nullptr) {
    vPilotEndRetrieving();
    return;
  }
  jmp_buf* pJump = U_CHART_CACHE_pJumpBuffer();
  memcpy(s_saved, *pJump, sizeof s_saved);
  if (setjmp(*pJump) != 0) {
    memcpy(*pJump, s_saved, sizeof s_saved);
    log_me("chart info: chart read failed, no photo");
    vPilotEndRetrieving();
    return;
  }
  static POINT s_at;
  s_at = *pptMM;
  s_pRes = nullptr;
  bool bFound = T_NAV_INFO_bSearchForPhoto(&s_at, &s_map, &s_feature, &s_pRes, bIsPortPos) != FALSE;
  if (bFound) {
    bFound = ch2_GetSpecificAttribute(&s_map, &s_feature, &s_a, ATTR_IMGFIL) >= 0x10000000u;
    // The number becomes a decimal prefix: 1042 gives "1042". The largest 32-bit value has 10
    // digits, so 16 bytes are enough.
    if (bFound) snprintf(s_prefix, sizeof s_prefix, "%u", (unsigned)s_a.uAttributeValue.ulUnsignedInteger);
  }
  s_text[0] = '\0';
  if (bFound) {
    const ERRORCODE e = ch2_GetSpecificAttribute(&s_map, &s_feature, &s_a, ATTR_FLPATH);
    bFound = e >= 0x10000000u;
    // The text is read on ERR_SUCCESS alone; with another code that passed the test above, s_text
    // stays empty.
    if (e == ERR_SUCCESS && s_pRes != nullptr)
      ch2_GetResourceText8((U16)s_a.uAttributeValue.ulResourceId, s_pRes, s_text, (U16)sizeof s_text);
    s_text[sizeof s_text - 1] = '\0';
  }
  // Must come before the file work: a jump out of there would skip the destructors that release
  // the mutex holds and strings.
  memcpy(*pJump, s_saved, sizeof s_saved);
  if (bFound && !T_NAV_INFO_bPhotoFolder(s_text, s_folder, sizeof s_folder)) {
    log_me("chart info: photo folder refused: %.127s", s_text);
    bFound = false;
  }
  // bFound also ends the loop: it is cleared once a slot has supplied a file, so slot 1 is tried
  // only when slot 0 gave none.
  for (U32 slot = 0; bFound && slot < 2; slot++) {
    if (!bPilotReadBool(slot == 0 ? "CSD0" : "CSD1")) continue;
    char* root = U_FILE_psCreateDeviceName("mmc", slot);
    if (root == nullptr) continue;
    char* dir = U_FILE_psComposeFileName(root, s_folder);
    if (dir != nullptr) {
      // The root is passed as a host path for the folder check, but dir stays a board path,
      // because the callee converts it itself.
      const bool bTaken = bPilotLoadFirstMatch(DD_BOARD_sPath(root), dir, s_prefix);
      H_MEMORY_vFree(dir);
      if (bTaken) bFound = false;
    }
    H_MEMORY_vFree(root);
  }
  vPilotEndRetrieving();
}

// Starts or ends photo mode and in both cases forgets the current photo. The pixels are not freed,
// as they belong to the area shared with the graph.
void T_NAV_INFO_vPhotoSetup(BOOLEAN bIsPhoto) {
  L_MUTEX_Hold hold(RES_NAV_INFO);
  s_Photo.bPhotoActive = bIsPhoto;
  s_Photo.bPhotoPresent = FALSE;
  s_Photo.pPhotoBitmap = nullptr;
  if (s_Photo.pPhotoName != nullptr) H_MEMORY_vFree(s_Photo.pPhotoName);
  s_Photo.pPhotoName = nullptr;
}

void T_NAV_INFO_vPhotoReset(void) { T_NAV_INFO_vPhotoSetup(FALSE); }

BOOLEAN T_NAV_INFO_bPhotoActive(void) {
  L_MUTEX_Hold hold(RES_NAV_INFO);
  return s_Photo.bPhotoActive;
}

BOOLEAN T_NAV_INFO_bPhotoPresent(void) {
  L_MUTEX_Hold hold(RES_NAV_INFO);
  return s_Photo.bPhotoPresent;
}

const char* T_NAV_INFO_pcPhotoName(void) {
  L_MUTEX_Hold hold(RES_NAV_INFO);
  // The string stays owned by s_Photo and is freed by the next setup or load, so a caller must not
  // free it or keep it beyond that.
  return s_Photo.pPhotoName;
}

const BITMAP* T_NAV_INFO_pPhotoBitmap(void) {
  L_MUTEX_Hold hold(RES_NAV_INFO);
  // Null until the pixels have been published, even though pPhotoBitmap is set earlier, when
  // loading begins.
  return s_Photo.bPhotoPresent ? s_Photo.pPhotoBitmap : nullptr;
}

void T_NAV_INFO_vRenderPhoto(BITMAP* pBitmap) {
  // Reads the state without taking the mutex, so the caller's hold has to last until the copy is
  // finished.
  if (pBitmap == nullptr || !s_Photo.bPhotoPresent || s_Photo.pPhotoBitmap == nullptr) return;
  const COLOR* c = gCOLOR_pcolColorTable;
  const BITMAP* src = s_Photo.pPhotoBitmap;
  // The copy is limited to the smaller of the two bitmaps. Rows advance by each buffer's own
  // width: in a buffer 1024 pixels wide, row 2 starts at pixel 2048 even if 800 are shown.
  const S32 rows = std::min(pBitmap->pixels_high_full_screen, src->pixels_high_full_screen);
  const S32 cols = std::min(pBitmap->pixels_wide, src->pixels_wide);
  // Same geometry: row by row.
  for (S32 r = 0; r < rows; r++)
    memcpy(reinterpret_cast<U16*>(pBitmap->pBuffer) + (size_t)r * pBitmap->__u32PixelWidthOfBuffer,
           reinterpret_cast<const U16*>(src->pBuffer) + (size_t)r * src->__u32PixelWidthOfBuffer,
           (size_t)cols * sizeof(U16));
  // Without a color table the photo is still shown, just without its frame.
  if (c == nullptr) return;
  // Three nested boxes form the frame. Moving in by one pixel takes one from both sides, so the
  // sizes go 800 x 600, 798 x 598, 796 x 596.
  POINT p = {0, 0};
  G_BOX_vDraw(pBitmap, c[128], &p, 800, 600);
  p = {1, 1};
  G_BOX_vDraw(pBitmap, c[131], &p, 798, 598);
  p = {2, 2};
  G_BOX_vDraw(pBitmap, c[131], &p, 796, 596);
}
