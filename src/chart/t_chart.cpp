// CHARTTASK: the chart task. It publishes its mailbox, writes the chart
// settings' defaults, and then waits on its mailbox (31), the render timer
// (193, every second), the auto-zoom timer (242, every second while auto
// zoom is on) and the declutter timer (244, a one-shot of 10 s). Settings
// and card changes only set flags (drop the cached images, abort a
// detailed render, redraw) or reload the charts; the reload closes every
// chart file, frees the chart arena and runs the set-up again, with the
// charts unavailable meanwhile. Every variable here is written by this task
// only, apart from the pane flags the views clear and the image drop,
// served under resource 21 at the end of each wake-up.
//
// Each render tick brings the main and left panes' cached images up to
// date (t_chart_background.cpp). With PELVAR_CHART_DUMP=1 it writes every
// chart image drawn anew to chart<n>.png in the base directory, at most
// once a second. The chart panes the navigation task registers are drawn
// by the 2D chart view (t_chart_view.cpp).
#include "chart/t_chart.h"

#include <setjmp.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "chart/t_chart_background.h"
#include "chart/t_chart_image.h"
#include "chart/t_chart_layer.h"
#include "chart/t_chart_orient.h"
#include "chart/t_chart_setup.h"
#include "chart/u_chart_generic.h"
#include "graphics/g_color.h"
#include "kernel/l_timer.h"
#include "nav/t_nav_actions.h"
#include "nav/t_nav_views.h"
#include "navdata/t_nav_lookup.h"
#include "storage/dd_sd.h"
#include "storage/u_intflash.h"
#include "platform/error.h"
#include "system/model.h"
#include "system/u_convert.h"
#include "platform/u_reset.h"
#include "chart/u_chart_cache.h"
#include "graphics/g_png.h"
#include "kernel/l_log.h"
#include "platform/dd_board.h"

#include "graphics/g_box.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"

namespace {

// Keeps the chart settings, the state of the two card slots and the lake layers of both panes, and
// turns changes into flags, folder switches or reloads. T_CHART_vStart prepares defaults,
// registrations and timers, but the charts are first loaded by vRun, when the run-system message
// arrives. After that T_CHART_vMain waits and T_CHART_vServe dispatches: mail goes through
// T_CHART_vHandleMail to vNewData, and the render tick draws each pane at its own scale. Requests
// to drop images collect in one flag, served at the end of the wake-up. The layer switches write
// short path texts that the pane queries later read.
constexpr S32 CHART_DUMP_MS = 1000;

// The environment is read once, on the first call, and the answer kept for the life of the
// process. The first character decides: "1" and "10" turn the dump on, "true" does not.
BOOLEAN bChartDump(void) {
  static const BOOLEAN b = [] {
    const char* env = getenv("PELVAR_CHART_DUMP");
    return (env && env[0] == '1') ? TRUE : FALSE;
  }();
  return b;
}

// Compares each image's change count with the count at its last dump. The counts start at zero, so
// an image that has never changed is skipped. The time limit covers the whole pass: an image
// changed too early for one pass still differs in its count and is picked up by a later one.
void vDumpChangedImages(void) {
  static U32 au32Written[CHART_IMAGE_COUNT];
  static U64 s_u64Last = 0;
  // Lets the first pass through whatever the clock reads. Without it a clock still below 1000 ms
  // would hold the first dump back, because s_u64Last starts at 0.
  static bool s_bOnce = false;
  const U64 now = L_CLOCK_qwGetTimeInMillis();
  if (s_bOnce && now - s_u64Last < (U64)CHART_DUMP_MS) return;
  s_bOnce = true;
  s_u64Last = now;
  for (S32 n = 0; n < CHART_IMAGE_COUNT; n++) {
    const U32 changes = T_CHART_u32ImageChanges(n);
    if (changes == au32Written[n]) continue;
    // Recorded before the write, so a picture that could not be written is logged once and tried
    // again when the image next changes, not on each pass.
    au32Written[n] = changes;
    const std::string path = std::string(L_UTILS_cpGetPathnamePtr()) + "/chart" + std::to_string(n) + ".png";
    const CHART_IMAGE* p = T_CHART_pChartImageAt(n);
    // Written aside and renamed: a reader never meets a picture half rewritten.
    const std::string part = path + ".part";
    const BOOLEAN ok = G_PNG_bWriteBitmap(p->pBitmap, part.c_str()) && rename(part.c_str(), path.c_str()) == 0;
    log_me("chart dump: image %d at level %d %s chart%d.png", (int)n, (int)p->nChartScale,
           ok ? "written to" : "could not be written to", (int)n);
  }
}

// ---- Task state shared with the chart views ------------------------------------------

CHART_BITMAP_STATE s_stateMain, s_stateLeft;
// Atomic because T_CHART_vServe takes the request with an exchange: reading and clearing are one
// step, and a request raised while the images are being dropped stays for the next wake-up.
std::atomic<BOOLEAN> s_bInvalidateChartImages{FALSE};
// FALSE from the start of a reload until the set-up has finished, and before the first load.
// T_CHART_bChartsAreLoaded hands it to the views.
std::atomic<BOOLEAN> s_bChartsAvailable{FALSE};
// The lake-chart layers of the main view and of the right pane of the
// chart + chart view: path ids (slot digit and folder id), the overlay
// layer (folder index + 1, 0 none) and its alpha. None until the lake
// chart adaptor chooses them.
char sBase_DepthweavePath[8], sOverlay_DepthweavePath[8];
char sBase_DepthweavePathR[8], sOverlay_DepthweavePathR[8];
U32 s_u32OverlayLayeridx = 0, s_u32OverlayLayeridxR = 0;
U8 s_u8DepthweaveUserDataAlpha = 0, s_u8DepthweaveUserDataAlphaR = 0;


}  // namespace

// ---- The chart task ---------------------------------------------------------------------

namespace {

// The palettes the chart draws with, RGB565, entry 0 first: 16 navigation
// colours into colour-table entries 96..111 and 48 cartography colours into
// 148..195, on a blue, black or white background.
constexpr U32 NAV_PALETTE_FIRST = 96, NAV_PALETTE_SIZE = 16;
// Both sections are written whole by T_CHART_vApplyPalette: 148 + 48 - 1 gives the last entry,
// 195.
constexpr U32 CARTO_PALETTE_FIRST = 148, CARTO_PALETTE_SIZE = 48;
// Eleven of the 16 colours are listed; the language fills the other five with 0x0000, so entries
// 107 to 111 of the colour table are set to black too. The two navigation palettes below are built
// the same way.
const COLOR acNavPaletteBlueBackground[NAV_PALETTE_SIZE] = {0x2815, 0x4C95, 0xFFFF, 0xDED5, 0x2815, 0xFFFF,
                                                            0xDED5, 0xFFFF, 0xFFFF, 0x9495, 0x26C0};
const COLOR acNavPaletteBlackBackground[NAV_PALETTE_SIZE] = {0x0000, 0x4C95, 0xFFFF, 0xDED5, 0x0000, 0xFFFF,
                                                             0xDED5, 0xFFFF, 0xFFFF, 0x9495, 0x26C0};
const COLOR acNavPaletteWhiteBackground[NAV_PALETTE_SIZE] = {0xFFFF, 0x4C95, 0x0000, 0x4A4A, 0xFFFF, 0x0000,
                                                             0x4A4A, 0x0000, 0x0000, 0x4A4A, 0x26C0};
// Lists 33 of 48 colours. The remaining 15 are zero, so colour-table entries 181 to 195 become
// black with each of the three cartography palettes. A colour inserted in the middle would move
// the meaning of those behind it, and has to go into all three arrays at the same place.
const COLOR acCartographyPaletteBlueBackground[CARTO_PALETTE_SIZE] = {
    0xDED5, 0x6800, 0x2240, 0x9360, 0x212A, 0x900A, 0x2495, 0x4A4A, 0x6DB5, 0xB000, 0x05A0,
    0xDEC0, 0x0015, 0x492A, 0x024A, 0x2815, 0x2375, 0x2375, 0x2375, 0xB5A0, 0x9120, 0xB5A0,
    0xFFFF, 0x9495, 0xFFFF, 0x2135, 0x9360, 0xDED5, 0x0000, 0xDEC0, 0xFA40, 0x0000, 0xE400};
const COLOR acCartographyPaletteBlackBackground[CARTO_PALETTE_SIZE] = {
    0xDED5, 0x6800, 0x2240, 0x9360, 0x212A, 0x900A, 0x2495, 0x4A4A, 0x6DB5, 0xB000, 0x05A0,
    0xDEC0, 0x0015, 0x492A, 0x024A, 0x0000, 0x224A, 0x224A, 0x224A, 0xB480, 0x9120, 0xB5A0,
    0x4C95, 0x9495, 0xFFFF, 0x0000, 0x9360, 0xDED5, 0x0000, 0xDEC0, 0xFA40, 0x0000, 0xE400};
const COLOR acCartographyPaletteWhiteBackground[CARTO_PALETTE_SIZE] = {
    0x0000, 0x9000, 0xB7F5, 0xFFF5, 0x000A, 0x900A, 0x6FFF, 0x9495, 0x4A4A, 0xF800, 0x07E0,
    0xFFE0, 0x001F, 0xB255, 0xB7FF, 0xFFFF, 0x4C95, 0x4C95, 0x4C95, 0xDC80, 0x9120, 0xB5A0,
    0x9000, 0x9495, 0x0000, 0xFFFF, 0xFFF5, 0x0000, 0x0000, 0x001F, 0xFA40, 0x0000, 0xE400};

constexpr TICKS AUTOZOOM_MS = 1000;
constexpr TICKS RENDER_MS = 1000;
constexpr TICKS DECLUTTER_MS = 10000;
// Ticks of the auto-zoom timer after a manual zoom before auto zoom resumes.
constexpr S32 AUTOZOOM_HOLD_TICKS = 20;

// The timers are allocated by the task, not at load time. The auto-zoom and render timers come
// from T_CHART_vStart, the declutter timer from the first T_CHART_vChartDeclutter; each stays null
// until then, which is why the users test for null.
TIMER_INFO* s_autozoomblk = nullptr;
TIMER_INFO* s_renderblk = nullptr;
TIMER_INFO* s_clkChartDeclutter = nullptr;
std::atomic<BOOLEAN> s_bChartDeclutterEnable{FALSE};
std::atomic<BOOLEAN> s_bUpdateAutoZoomScale{FALSE};
// Raised only while mail is handled with a detailed render in progress. Raised at another time it
// would linger and stop the next render, which had already begun with the new settings.
BOOLEAN s_bAbortDetailedRender = FALSE;
BOOLEAN s_bGrabInstaneousHeading = FALSE;
float s_fGrabInstaneousHeading = 0.0f;
S32 s_eOverlayStyle = 0;  // SUMMIT_OVERLAY_STYLE
S32 s_ChartSelect = CHART_SELECT_AUTO;
S32 s_ActiveSide = 0;
U32 s_RightCardSlotSelected = 1;
BOOLEAN s_abSlotInserted[2] = {FALSE, FALSE};
// What the folder scan of each slot returned, 0 for an empty slot. The code here tests it against
// zero only: non-zero means the card carries depth-map folders, which switches the layer logic on.
U32 s_au32DepthweaveTotalFolders[2] = {0, 0};
// The slot last recorded by T_CHART_vResetDepthweaveDB or vRun. vSelectLake sets it to -1 before
// it chooses, so a reader must expect a negative value.
S32 s_nActiveTarnwrightDevice = 0;
U32 s_u32BaseLayeridx = 0, s_u32BaseLayeridxR = 0;
// 0 for an ordinary base layer, 1 for base choice 37 and 2 for base choice 38. It is kept per
// pane, beside the overlay index and the alpha that those two choices force.
U32 s_u32SatelliteMapOption = 0, s_u32SatelliteMapOptionR = 0;
BOOLEAN s_bIsolume = FALSE;
// Counts the first load as well, so it reads 1 once the run-system message has been handled.
U32 s_u32Reloads = 0;

// The id of a four-character code held in a variable.
FOURCHARID fcid(const char* s) {
  // The first character goes into the lowest byte: "CCAO" gives 0x4F414343. The result has to
  // equal what FCID makes of the same text, because items are written through one and matched
  // through the other. The casts to U8 keep a character above 127 from spreading its sign into the
  // higher bytes. The text must have at least four characters.
  return (U32)(U8)s[0] | ((U32)(U8)s[1] << 8) | ((U32)(U8)s[2] << 16) | ((U32)(U8)s[3] << 24);
}

void vPutS32(const char* id, S32 v) {
  H_DATABASE_bUpdateEverythingS32(fcid(id), v, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER);
}

// Tells whether the item could be fetched; the item's own valid flag is read but not passed on. A
// caller that needs validity, as the heading grab does, fetches the item itself.
bool bFetchS32(FOURCHARID id, S32* pValue) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchS32(id, pValue, &bValid, nullptr) ? true : false;
}

// The light form: the panes are composed again from the chart images already cached. It serves
// changes that leave the chart picture itself as it was. Use vReRender when the setting alters
// what is drawn into the images.
void vRedraw(void) {
  s_stateMain.bInvalidateSavedBitmap = TRUE;
  s_stateLeft.bInvalidateSavedBitmap = TRUE;
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Only marks the images. They are dropped at the end of T_CHART_vServe, so several settings
// changed in one batch of mail cost a single drop. With a render in progress the abort flag is
// raised too, since that render is working with outdated settings.
void vReRender(BOOLEAN bInRender) {
  s_bInvalidateChartImages = TRUE;
  if (bInRender) s_bAbortDetailedRender = TRUE;
  vRedraw();
}

// Drops the images at once, under their lock, unlike the flag vReRender sets. The layer changes
// call it before they switch folders, so that no image of the old folder is left to be shown for
// the new one.
void vDropImages(void) {
  L_MUTEX_LockWait(RES_CHART_IMAGES);
  T_CHART_vInvalidateChartImages();
  L_MUTEX_Unlock(RES_CHART_IMAGES);
}

// A switch of the lake chart's folder or card: both panes have an image to
// take up.
void vMarkPanesUpdated(void) {
  s_stateMain.bBitmapUpdateAvailable = TRUE;
  s_stateLeft.bBitmapUpdateAvailable = TRUE;
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// ---- Lake chart source selection ----------------------------------------------------------

void vPutU32(const char* id, U32 v) {
  H_DATABASE_bUpdateEverythingU32(fcid(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

void vOpenLake(U32 u32Slot) { U_CHART_GENERIC_vChartCardOpen(u32Slot, DEPTHWEAVE_BASE, 1024, 768); }

bool bLakeBase(U32 u32Slot) { return U_CHART_GENERIC_bIsChartCardValid(u32Slot, DEPTHWEAVE_BASE) != FALSE; }

// Closes the lake chart and clears the overlay choice of both panes in the database, CCAO for the
// main pane and CARO for the right one.
void vCloseLake(void) {
  U_CHART_GENERIC_vChartCardClose();
  vPutU32("CCAO", 0);
  vPutU32("CARO", 0);
}

// Opens the slot's base folder when it holds a set, records the slot, and
// clears the overlay.
void vLoadOneSlot(U32 u32Slot, BOOLEAN bExpress) {
  // A slot without a base set is not opened. Nothing old remains on show in that case, because
  // vReload has closed the lake chart before vSelectLake comes here.
  if (bLakeBase(u32Slot)) {
    vOpenLake(u32Slot);
    T_CHART_vResetDepthweaveDB(u32Slot, bExpress);
  }
  vPutU32("CCAO", 0);
}

// Chooses the card whose lake chart is opened during a reload. bExpress follows the right window's
// own card choice; otherwise the chart source setting decides, and with AUTO the contents of the
// two cards. It relies on vReload having closed the previous lake chart, and on the folder counts
// being up to date.
void vSelectLake(BOOLEAN bExpress) {
  s_nActiveTarnwrightDevice = -1;
  if (bExpress) {
    U32 u32 = 0;
    H_DATABASE_bFetchU32(FCID("CACR"), &u32, nullptr, nullptr);
    log_me("chart: lake source by the right window's card %u", (unsigned)u32);
    // CACR holds a slot number, so 0 and 1 are loaded; a larger value names no slot and closes the
    // lake chart.
    if (u32 <= 1)
      vLoadOneSlot(u32, TRUE);
    else
      U_CHART_GENERIC_vChartCardClose();
    return;
  }
  switch (s_ChartSelect) {
    case CHART_SELECT_BOTTOMCHART:
      log_me("chart: lake source: left card");
      vLoadOneSlot(0, FALSE);
      return;
    case CHART_SELECT_TOPCHART:
      log_me("chart: lake source: right card");
      vLoadOneSlot(1, FALSE);
      return;
    // AUTO leaves the switch and goes on to weigh the two cards below; the other cases return from
    // inside it.
    case CHART_SELECT_AUTO:
      break;
    default:
      log_me("chart: lake source: none for chart source %d", (int)s_ChartSelect);
      U_CHART_GENERIC_vChartCardClose();
      return;
  }
  // v0 and v1 tell whether a slot holds a base lake set, d0 and d1 whether it holds depth-map
  // folders. One card can have both.
  const bool v0 = bLakeBase(0), v1 = bLakeBase(1);
  const bool d0 = s_au32DepthweaveTotalFolders[0] != 0, d1 = s_au32DepthweaveTotalFolders[1] != 0;
  // Both cards have something to offer. If one card's depth maps meet the other card's base set,
  // the slot named by the main pane's path text wins. With depth maps in slot 0 only, vRun has
  // written "0", and slot 0 is opened. With base sets alone on both cards, the left card is taken.
  if ((v0 && v1) || (d0 && v1) || (v0 && d1)) {
    if ((d1 && v0) || (d0 && v1)) {
      U32 slot = 0, folder = 0;
      U_CHART_GENERIC_vGetDeviceAndFolderPath(sBase_DepthweavePath, &slot, &folder);
      log_me("chart: lake source auto: depth-map and lake cards, path \"%.8s\" (card %u)", sBase_DepthweavePath,
             (unsigned)slot);
      vOpenLake(slot);
    } else if (v0) {
      log_me("chart: lake source auto: both cards, left");
      vLoadOneSlot(0, FALSE);
    } else if (v1) {
      log_me("chart: lake source auto: both cards, right");
      vLoadOneSlot(1, FALSE);
    } else {
      log_me("chart: lake source auto: none");
      vCloseLake();
    }
    return;
  }
  // Both slots are filled, but the two cards do not compete as above. For example, a card without
  // lake data in slot 0 and a base set in slot 1 opens slot 1.
  if (s_abSlotInserted[0] && (d1 || v1)) {
    log_me("chart: lake source auto: right card");
    vOpenLake(1);
  } else if (s_abSlotInserted[1] && (d0 || v0)) {
    log_me("chart: lake source auto: left card");
    vOpenLake(0);
  } else if (d0 || d1) {
    const U32 slot = d0 ? 0 : 1;
    log_me("chart: lake source auto: depth-map card %u", (unsigned)slot);
    vLoadOneSlot(slot, FALSE);
    // vLoadOneSlot has recorded the slot for the main pane if it holds a base set; this second
    // call records it for the right pane as well, so that both panes start on the one depth-map
    // card.
    T_CHART_vResetDepthweaveDB(slot, TRUE);
  } else if (v0 || v1) {
    const U32 slot = v0 ? 0 : 1;
    log_me("chart: lake source auto: lake card %u", (unsigned)slot);
    vLoadOneSlot(slot, FALSE);
  } else {
    log_me("chart: lake source auto: no lake card");
    vCloseLake();
  }
}

// The order matters. The charts are declared unavailable first and available last. In between, the
// files are closed, the tables cleared and the lake chart shut before the arena is freed, so that
// nothing still refers to memory that goes away. The lake source is chosen before the set-up runs.
// bRight is passed to both steps and makes the right window's card the one that counts.
void vReload(BOOLEAN bRight) {
  H_DATABASE_bUpdateEverythingBoolean(FCID("IPEN"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  T_CHART_vSetChartsAvailable(FALSE);
  U_CHART_CACHE_vCloseAllChartFiles();
  T_CHART_SETUP_vClearTables();
  U_CHART_GENERIC_vChartCardClose();
  T_CHART_vFreeAll();
  s_u32Reloads++;
  log_me("chart: charts reloaded (%u)", (unsigned)s_u32Reloads);
  vSelectLake(bRight);
  T_CHART_vSetupCharts((U32)nCurrentLanguage(), bRight);
  T_CHART_vSetChartsAvailable(TRUE);
}

void vSlotChanged(U32 u32Slot, U32 u32Value, BOOLEAN bInRender) {
  if (u32Value == 1) {
    s_abSlotInserted[u32Slot] = TRUE;
    s_au32DepthweaveTotalFolders[u32Slot] = U_CHART_GENERIC_vScanDepthweaveFolders(u32Slot);
  } else if (u32Value == 0 || u32Slot == 0) {
    s_abSlotInserted[u32Slot] = FALSE;
    s_au32DepthweaveTotalFolders[u32Slot] = 0;
  }
  // Comes after the slot's state and folder count are updated, because vSelectLake decides by
  // them. A card with depth maps that was scanned after the reload would be treated as a card
  // without any.
  vReload(FALSE);
  if (bInRender) s_bAbortDetailedRender = TRUE;
  T_NAV_vRegisterChartDetailMenuItem();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void vStartAutoZoom(void) {
  // The first tick comes almost at once, the following ones a second apart. If the timer could not
  // be allocated, auto zoom goes without its ticks and the rest of the task runs on.
  if (s_autozoomblk != nullptr) L_TIMER_Start(s_autozoomblk, 1, AUTOZOOM_MS, SEMA_CHART_AUTOZOOM_CHECK);
}

// One pane's hold-off after a manual zoom.
void vHoldOff(const char* flag, const char* counter) {
  // The flag item is 1 while a manual zoom holds auto zoom back, and the counter item counts the
  // ticks since. Both live in the database, so whoever zooms by hand can start the hold by writing
  // them.
  S32 s32Flag = 0, s32Count = 0;
  if (!bFetchS32(fcid(flag), &s32Flag) || s32Flag != 1) return;
  bFetchS32(fcid(counter), &s32Count);
  s32Count++;
  // From a counter of 0, nineteen ticks store 1 to 19; the twentieth reaches 20, which is above
  // 19. Then the new scale is requested, the flag cleared and the counter put back to 0. With a
  // tick each second the hold lasts about 20 s.
  if (s32Count > AUTOZOOM_HOLD_TICKS - 1) {
    s_bUpdateAutoZoomScale = TRUE;
    vPutS32(flag, 0);
    s32Count = 0;
  }
  vPutS32(counter, s32Count);
}

// Percent to alpha, rounded down: 50 gives 12750 / 100 = 127, and 100 gives 255. The limit is
// applied before the cast, because 120 percent would give 306, which a byte would wrap to 50.
U8 u8Alpha(U32 u32Percent) { return (U8)std::min<U32>(255, u32Percent * 255 / 100); }

// Applies a base layer choice to one pane. The references select the pane's own set of variables
// once, so both branches below serve either pane.
void vBaseLayer(U32 v, BOOLEAN bRight) {
  U32& base = bRight ? s_u32BaseLayeridxR : s_u32BaseLayeridx;
  U32& overlay = bRight ? s_u32OverlayLayeridxR : s_u32OverlayLayeridx;
  U32& sat = bRight ? s_u32SatelliteMapOptionR : s_u32SatelliteMapOption;
  U8& alpha = bRight ? s_u8DepthweaveUserDataAlphaR : s_u8DepthweaveUserDataAlpha;
  char* pcBase = bRight ? sBase_DepthweavePathR : sBase_DepthweavePath;
  // Choices 37 and 38 are no folders of their own: they open layer 2, force overlay 1 at full
  // alpha and note which of the two was chosen. The pane's base index keeps the last ordinary
  // choice.
  if (v == 37 || v == 38) {
    vDropImages();
    T_CHART_vBaseLayerSwitch(2, pcBase, bRight);
    sat = v == 37 ? 1 : 2;
    overlay = 1;
    alpha = 255;
  } else {
    // The pane's overlay and its percentage are read back from the database, because a choice of
    // 37 or 38 may have overwritten the variables. The starting value of 50 matches the default
    // T_CHART_vSetDefaultSettings writes.
    U32 u32Overlay = 0, u32Alt = 50;
    H_DATABASE_bFetchU32(fcid(bRight ? "CARO" : "CCAO"), &u32Overlay, nullptr, nullptr);
    H_DATABASE_bFetchU32(fcid(bRight ? "CART" : "CALT"), &u32Alt, nullptr, nullptr);
    base = v;
    alpha = v == 1 ? 255 : u8Alpha(u32Alt);
    T_CHART_vBaseLayerSwitch(v, pcBase, bRight);
    sat = 0;
    overlay = u32Overlay;
  }
}

void vOverlayLayer(U32 v, BOOLEAN bRight) {
  vDropImages();
  U32 u32Base = 0;
  H_DATABASE_bFetchU32(fcid(bRight ? "CARB" : "CCAB"), &u32Base, nullptr, nullptr);
  U32& sat = bRight ? s_u32SatelliteMapOptionR : s_u32SatelliteMapOption;
  // The base is taken from the database and not from the pane's index, since the index is not
  // updated for 37 and 38. With either of them the overlay is fixed, so a new overlay choice
  // changes nothing but the note of which one is on.
  if (u32Base == 37 || u32Base == 38) {
    sat = u32Base == 37 ? 1 : 2;
    return;
  }
  U32& overlay = bRight ? s_u32OverlayLayeridxR : s_u32OverlayLayeridx;
  const U32 base = bRight ? s_u32BaseLayeridxR : s_u32BaseLayeridx;
  char* pcBase = bRight ? sBase_DepthweavePathR : sBase_DepthweavePath;
  char* pcOverlay = bRight ? sOverlay_DepthweavePathR : sOverlay_DepthweavePath;
  overlay = v;
  sat = 0;
  // The base switch runs first and writes the base path; the overlay switch then opens its own
  // folder, which is the one left open when an overlay is chosen. In the opposite order the base
  // folder would end up open.
  T_CHART_vBaseLayerSwitch(base, pcBase, bRight);
  T_CHART_vOverlaySwitch(base, overlay, pcBase, pcOverlay, bRight);
}

// Both slots hold cards and neither has live depth-map folders: the split
// view's sides may show the two cards' lake charts.
bool bDualCards(void) {
  return s_abSlotInserted[0] && s_abSlotInserted[1] && s_au32DepthweaveTotalFolders[0] == 0 &&
         s_au32DepthweaveTotalFolders[1] == 0;
}

bool bIsLayerItem(FOURCHARID id) {
  const char* c = reinterpret_cast<const char*>(&id);
  // Accepts JL00 to JL31. The bytes are read in memory order, which matches fcid on a
  // little-endian machine. The last test is needed because the digit tests alone would let JL32 to
  // JL39 through.
  return c[0] == 'J' && c[1] == 'L' && c[2] >= '0' && c[2] <= '3' && c[3] >= '0' && c[3] <= '9' &&
         (c[2] - '0') * 10 + (c[3] - '0') <= 31;
}

// Carries out one changed database item. bInRender tells that the mail is being read from within a
// detailed render; most branches pass it on so that the render can be stopped. Where a branch
// stores a value and then redraws or reloads, the store comes first, because the later step reads
// it.
void vNewData(const MESSAGE_NEW_DATA* p, BOOLEAN bInRender) {
  const U32 v = p->dbValue.u32Val;
  switch (p->FourCharId) {
    // These settings change what is drawn into the chart images, so the cached ones cannot be
    // kept.
    case FCID("SCMB"): case FCID("SCDC"): case FCID("SCHD"): case FCID("SCSD"): case FCID("IPCG"):
    case FCID("SCLG"): case FCID("SCCL"): case FCID("SCSN"): case FCID("SCLO"): case FCID("SCCP"):
    case FCID("YUDP"): case FCID("SCHR"): case FCID("SCSS"): case FCID("SPOT"): case FCID("SCHZ"):
      vReRender(bInRender);
      break;
    case FCID("SPCO"):
      s_eOverlayStyle = (S32)v;
      vReRender(bInRender);
      break;
    case FCID("SCDL"):
      T_CHART_LAYER_vSetupCustomChartLayerMenu((S32)v == 4 ? TRUE : FALSE);
      vReRender(bInRender);
      break;
    case FCID("SLNG"):
      T_NAV_vRegisterChartDetailMenuItem();
      vReRender(bInRender);
      break;
    // A new scale needs no drop of the images: the next render tick reads SNCS and SNCL and brings
    // each pane to its scale. The waypoint declutter table is rebuilt for the pane whose scale
    // changed, the left table for SNCL and the right one for SNCS; INCN changes neither scale and
    // skips that.
    case FCID("SNCS"): case FCID("SNCL"): case FCID("INCN"):
      if (bInRender) s_bAbortDetailedRender = TRUE;
      if (p->FourCharId != FCID("INCN"))
        T_NAV_TWR_vDeclutterWaypointsScan(p->FourCharId == FCID("SNCL") ? DCLTR_TABLE_LEFT : DCLTR_TABLE_RIGHT);
      vRedraw();
      break;
    case FCID("SUDS"):
      vRedraw();
      break;
    case FCID("SPAL"):
      // Does what vReRender does, but spelled out, so that the view is signalled only after the
      // new colours are in the colour table. Signalled earlier, it could redraw with the old
      // palette.
      s_bInvalidateChartImages = TRUE;
      if (bInRender) s_bAbortDetailedRender = TRUE;
      s_stateMain.bInvalidateSavedBitmap = TRUE;
      s_stateLeft.bInvalidateSavedBitmap = TRUE;
      T_CHART_vApplyPalette((S32)v);
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      break;
    case FCID("SCOR"):
      // Value 2 freezes the heading of this moment. A repeated 2 keeps the heading already held.
      // If IHDG is not valid nothing is grabbed and the flag stays FALSE, so the next 2 tries
      // again.
      if (v == 2 && !s_bGrabInstaneousHeading) {
        float f = 0.0f;
        BOOLEAN bValid = FALSE;
        if (H_DATABASE_bFetchFloat(FCID("IHDG"), &f, &bValid, nullptr) && bValid) {
          float fc = 0.0f;
          // A valid IHDG is the condition, but the value kept is IHDC when that can be fetched,
          // and IHDG otherwise.
          s_fGrabInstaneousHeading = H_DATABASE_bFetchFloat(FCID("IHDC"), &fc, nullptr, nullptr) ? fc : f;
          s_bGrabInstaneousHeading = TRUE;
          T_CHART_vGrabInstantaneousHeading(TRUE, s_fGrabInstaneousHeading);
        }
      } else if (v != 2) {
        s_bGrabInstaneousHeading = FALSE;
        T_CHART_vGrabInstantaneousHeading(FALSE, 0.0f);
      }
      break;
    case FCID("SAZM"):
      if (v & 0xFF) {
        s_bUpdateAutoZoomScale = TRUE;
        vStartAutoZoom();
      } else if (s_autozoomblk != nullptr) {
        L_TIMER_Stop(s_autozoomblk);
      }
      // Switching auto zoom on or off ends a hold in progress: the manual-zoom flags and tick
      // counters of both panes go back to 0. A counter left at 15 would cut the next hold to five
      // ticks.
      for (const char* id : {"KZMC", "KZLC", "KTMC", "KTLC"}) vPutS32(id, 0);
      for (const char* id : {"KSMC", "KSLC"})
        H_DATABASE_bUpdateEverythingFloat(fcid(id), 0.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
      break;
    case FCID("KZHD"): {
      BOOLEAN bAro = FALSE;
      if ((v & 0xFF) && H_DATABASE_bFetchBoolean(FCID("IARO"), &bAro, nullptr, nullptr) && bAro)
        H_DATABASE_bUpdateValueBoolean(FCID("IARO"), FALSE, P_NORMAL);
      break;
    }
    case FCID("SCSL"):
      // Stored before the reload, because vSelectLake reads s_ChartSelect to find the card.
      s_ChartSelect = (S32)v;
      vReload(FALSE);
      T_NAV_vRegisterChartDetailMenuItem();
      vReRender(bInRender);
      break;
    case FCID("CSD0"):
      vSlotChanged(0, v, bInRender);
      break;
    case FCID("CSD1"):
      vSlotChanged(1, v, bInRender);
      break;
    case FCID("CVAS"):
      s_ActiveSide = (S32)v;
      // The active side picks a card only in the chart + chart view with two cards that have no
      // depth-map folders. In other cases both sides show the one lake chart, or the layers choose
      // the folder.
      if (U_VIEW_eCurrentView() == CHART_PLUS_CHART_VIEW_PRIORITY && bDualCards())
        T_CHART_vSwitchDualMMC((SPLIT_WINDOW_TYPE)s_ActiveSide);
      break;
    case FCID("CACR"):
      s_RightCardSlotSelected = v;
      if (s_au32DepthweaveTotalFolders[0] != 0 || s_au32DepthweaveTotalFolders[1] != 0)
        H_DATABASE_bUpdateValueU32(FCID("CARB"), s_RightCardSlotSelected, P_NORMAL);
      else if (U_VIEW_eCurrentView() == CHART_PLUS_CHART_VIEW_PRIORITY && bDualCards())
        T_CHART_vSwitchDualMMC((SPLIT_WINDOW_TYPE)s_ActiveSide);
      vReload(TRUE);
      break;
    case FCID("CALT"):
      s_u8DepthweaveUserDataAlpha = u8Alpha(v);
      break;
    case FCID("CART"):
      s_u8DepthweaveUserDataAlphaR = u8Alpha(v);
      break;
    case FCID("CCAB"):
      vBaseLayer(v, FALSE);
      break;
    case FCID("CARB"):
      vBaseLayer(v, TRUE);
      break;
    case FCID("CCAO"):
      vOverlayLayer(v, FALSE);
      break;
    case FCID("CARO"):
      vOverlayLayer(v, TRUE);
      break;
    default:
      if (bIsLayerItem(p->FourCharId)) {
        T_CHART_LAYER_vProcessLayerChange(p->FourCharId, v != 0 ? TRUE : FALSE);
        T_NAV_vRegisterChartDetailMenuItem();
        vReRender(bInRender);
      }
      break;
  }
}

// The first load, on the run-system message. It registers for the card items, looks at the slots
// and then loads the charts.
void vRun(void) {
  for (const char* id : {"CSD0", "CSD1", "SPOT", "SPCO"})
    H_DATABASE_bRegisterForDataWithConditions(fcid(id), M_CHART, TRUE, FALSE, FALSE);
  S32 s32Style = 0;
  s_eOverlayStyle = bFetchS32(FCID("SPCO"), &s32Style) ? s32Style : 0;
  // The slots are read directly, so that cards already inserted are known before the first load;
  // later changes arrive as CSD0 and CSD1.
  for (U32 slot = 0; slot < 2; slot++) {
    const CARD_PRESENT e = DD_SD_eReadCardType(slot);
    if (e == MMC_CARD_PRESENT || e == SD_CARD_PRESENT || e == HCSD_CARD_PRESENT || e == CHART_CARD_PRESENT) {
      s_abSlotInserted[slot] = TRUE;
      s_au32DepthweaveTotalFolders[slot] = U_CHART_GENERIC_vScanDepthweaveFolders(slot);
    }
  }
  // If both cards carry depth maps, the left one is taken. The path text is set to the bare slot
  // digit here because the automatic choice inside vReload may read it.
  if (s_au32DepthweaveTotalFolders[0] != 0 || s_au32DepthweaveTotalFolders[1] != 0) {
    const U32 d = s_au32DepthweaveTotalFolders[0] != 0 ? 0 : 1;
    H_DATABASE_bUpdateEverythingU32(FCID("CCAB"), d, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    snprintf(sBase_DepthweavePath, sizeof sBase_DepthweavePath, "%u", (unsigned)d);
    s_nActiveTarnwrightDevice = (S32)d;
  }
  vReload(FALSE);
}

}  // namespace

// 2 is the blue background, 3 the black one, and any other value falls to white. The colours go
// into the table only; a caller that wants them on the screen has to ask for a redraw, as the SPAL
// branch does.
void T_CHART_vApplyPalette(S32 s32Palette) {
  const COLOR* pNav = s32Palette == 2   ? acNavPaletteBlueBackground
                      : s32Palette == 3 ? acNavPaletteBlackBackground
                                        : acNavPaletteWhiteBackground;
  const COLOR* pCarto = s32Palette == 2   ? acCartographyPaletteBlueBackground
                        : s32Palette == 3 ? acCartographyPaletteBlackBackground
                                          : acCartographyPaletteWhiteBackground;
  COLOR_vSetColorTableSection(NAV_PALETTE_FIRST, NAV_PALETTE_SIZE, pNav);
  COLOR_vSetColorTableSection(CARTO_PALETTE_FIRST, CARTO_PALETTE_SIZE, pCarto);
}

// Returns the 48 fixed colours for a palette number, chosen by the same rule as in
// T_CHART_vApplyPalette. It does not look at the colour table, so a palette that is not in use can
// be asked for.
const COLOR* T_CHART_pcolCartographyPalette(S32 s32Palette) {
  return s32Palette == 2   ? acCartographyPaletteBlueBackground
         : s32Palette == 3 ? acCartographyPaletteBlackBackground
                           : acCartographyPaletteWhiteBackground;
}

// Runs in two roles: at start the values are offered at P_DEFAULT_SETTING, and on a reset message
// they are written at P_NORMAL. A new chart setting belongs here, so that the fetches at start
// find a value.
void T_CHART_vSetDefaultSettings(BOOLEAN bForceFactoryDefaults) {
  const U32 pri = bForceFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
  auto u32 = [&](const char* id, U32 v) {
    H_DATABASE_bUpdateEverythingU32(fcid(id), v, pri, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  };
  auto boolean = [&](const char* id, BOOLEAN v) {
    H_DATABASE_bUpdateEverythingBoolean(fcid(id), v, pri, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  };
  auto depth = [&](const char* id, double feet, double metres) {
    const bool bDomestic = MODEL_bDomesticModel();
    // Each market has its own round figure instead of a conversion of the other's: SCSD is 15 feet
    // on a domestic model and 5 metres elsewhere. The figure is turned into the internal depth
    // unit before it is stored.
    const float f = (float)dConvertToInternal(bDomestic ? feet : metres, D_DEPTH, bDomestic ? U_FEET : U_METRES);
    H_DATABASE_bUpdateEverythingFloat(fcid(id), f, pri, D_DEPTH, nullptr, DB_TIMEOUT_NEVER);
  };
  u32("SCMB", 1);
  boolean("SCLG", FALSE);
  boolean("SCSS", TRUE);
  u32("SCDL", 3);
  depth("SCSD", 15, 5);
  u32("SCOT", 0);
  u32("SCON", 0);
  u32("SCSN", 1);
  depth("SCHD", 0, 0);
  depth("SCHR", 5, 2);
  depth("SCHZ", 0, 0);
  depth("SCLO", 0, 0);
  u32("SCCL", 1);
  u32("SCDC", 4);
  u32("IPCG", 0);
  u32("CCAB", 1);
  u32("CCAO", 0);
  u32("CALT", 50);
  u32("CACR", 1);
  u32("CARB", 1);
  u32("CARO", 0);
  u32("CART", 50);
  u32("SCSL", CHART_SELECT_AUTO);
}

// Empties the mailbox instead of taking one message, so a single wake-up serves all that has
// queued. The parameter tells whether a detailed render is under way; if so, a message that makes
// its result useless also raises the abort flag.
void T_CHART_vHandleMail(BOOLEAN bDetailedRenderInProgress) {
  while (RTXCMSG* pMsg = L_MBOX_Receive(M_CHART)) {
    const GENERIC_MESSAGE* g = reinterpret_cast<const GENERIC_MESSAGE*>(pMsg);
    switch (g->Cmd) {
      case CMD_ID_SHUTDOWN:
        if (bDetailedRenderInProgress) s_bAbortDetailedRender = TRUE;
        break;
      case CMD_ID_RESET_POS:
        T_CHART_vSetDefaultSettings(TRUE);
        break;
      case CMD_ID_RUN_SYSTEM:
        vRun();
        break;
      case CMD_ID_NEW_DATA:
        vNewData(reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg), bDetailedRenderInProgress);
        break;
      default:
        break;
    }
    // Each message is released here whatever its command, so a handler must copy what it wants to
    // keep and must not free the message itself.
    H_MEMORY_vDumpMail(pMsg);
  }
}

void T_CHART_vStart(void) {
  // A true result is taken to mean that the item existed already. Two tasks behind one mailbox
  // name cannot work, so the unit is reset.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TCRT"), M_CHART, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER)) {
    ERROR_error(__FILE__, __LINE__, "Somebody else registered the Chart Task Mailbox");
    U_RESET_vReset(FALSE, FALSE);
  }
  // The defaults go in before the registrations and before the fetches of palette, chart source
  // and auto zoom below, which then have something to read.
  T_CHART_vSetDefaultSettings(FALSE);
  T_CHART_vFreeAll();
  for (const char* id : {"KZHD", "SAZM", "SCOR", "SLNG", "SCDL", "SCLG", "SCMB", "SCSS", "SCSD", "YUDP", "SNCS",
                         "SNCL", "INCN", "SUDS", "SCSN", "SCDC", "SCCL", "SCHD", "SCHR", "SCHZ", "SCLO"})
    H_DATABASE_bRegisterForDataWithConditions(fcid(id), M_CHART, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("IPCG"), M_CHART, TRUE, TRUE, TRUE);
  for (const char* id : {"CVAS", "CACR", "CCAO", "CCAB", "CALT", "CARO", "CARB", "CART"})
    H_DATABASE_bRegisterForDataWithConditions(fcid(id), M_CHART, TRUE, FALSE, FALSE);
  s_bIsolume = U_INTFLASH_eGetIntflashState(0) == INTFLASH_STATE_ISOLUME ? TRUE : FALSE;
  H_DATABASE_bRegisterForDataWithConditions(FCID("SPAL"), M_CHART, TRUE, FALSE, FALSE);
  S32 s32Palette = 0;
  if (bFetchS32(FCID("SPAL"), &s32Palette)) T_CHART_vApplyPalette(s32Palette);
  H_DATABASE_bRegisterForDataWithConditions(FCID("SCSL"), M_CHART, TRUE, FALSE, FALSE);
  T_CHART_LAYER_vSetupDatabaseItems(FALSE);
  T_CHART_LAYER_vRegisterForDatabaseItems(M_CHART);
  S32 s32Select = 0;
  if (bFetchS32(FCID("SCSL"), &s32Select)) s_ChartSelect = s32Select;
  s_autozoomblk = L_TIMER_Allocate();
  BOOLEAN bAutoZoom = FALSE;
  if (H_DATABASE_bFetchBoolean(FCID("SAZM"), &bAutoZoom, nullptr, nullptr) && bAutoZoom) vStartAutoZoom();
  s_renderblk = L_TIMER_Allocate();
  // Without the render timer no image would ever be brought up to date, so this failure resets the
  // unit, whereas a missing auto-zoom timer is tolerated.
  if (s_renderblk == nullptr) {
    ERROR_error(__FILE__, __LINE__, "No Timers");
    U_RESET_vReset(FALSE, FALSE);
  }
  L_TIMER_Start(s_renderblk, 1, RENDER_MS, SEMA_CHART_REDRAW);
}

// Does the work of one wake-up. It is separate from the endless loop, so a single semaphore can be
// served by a plain call.
void T_CHART_vServe(SEMA sema) {
  switch (sema) {
    case SEMA_MBOX_CHART:
      T_CHART_vHandleMail(FALSE);
      break;
    case SEMA_CHART_REDRAW: {
      S32 s32Scale = 0;
      if (T_CHART_bCrossSpeedRange()) s_bUpdateAutoZoomScale = TRUE;
      // Each pane is rendered at its own scale, SNCS for the main pane and SNCL for the left. A
      // pane whose scale cannot be fetched is passed over for this tick.
      if (bFetchS32(FCID("SNCS"), &s32Scale)) T_CHART_bBackgroundRender(s32Scale, CHART_TYPE_MAIN);
      if (bFetchS32(FCID("SNCL"), &s32Scale)) T_CHART_bBackgroundRender(s32Scale, CHART_TYPE_LEFT);
      break;
    }
    case SEMA_CHART_AUTOZOOM_CHECK:
      T_CHART_vAutoZoomTick();
      break;
    case SEMA_CHART_CHART_DECLUTTER:
      T_CHART_vDeclutterTimeUp();
      break;
    default:
      break;
  }
  // Runs after every kind of wake-up, after the render as well, so images made obsolete by mail
  // read during that render are dropped too.
  if (s_bInvalidateChartImages.exchange(FALSE)) vDropImages();
}

void T_CHART_vMain(void) {
  T_CHART_vStart();
  static const SEMA waitList[] = {SEMA_MBOX_CHART, SEMA_CHART_REDRAW, SEMA_CHART_AUTOZOOM_CHECK,
                                  SEMA_CHART_CHART_DECLUTTER, 0};
  for (;;) {
    const ERC sema = L_SEMA_WaitMultiple(waitList);
    // A failed wait is followed by a short sleep; otherwise an error that persists would turn this
    // loop into a busy one.
    if (sema < 0) {
      L_CLOCK_Sleep(10);
      continue;
    }
    T_CHART_vServe((SEMA)sema);
    // Comes after the serving, so that an image drawn in this wake-up can be dumped in the same
    // pass.
    if (bChartDump()) vDumpChangedImages();
  }
}

// The two panes have separate flags and counters, so a manual zoom in one does not lengthen the
// hold of the other. Whichever hold ends first raises the one shared request for a new scale.
void T_CHART_vAutoZoomTick(void) {
  vHoldOff("KZMC", "KTMC");
  vHoldOff("KZLC", "KTLC");
}

// A second call while the declutter is on neither restarts nor lengthens the 10 s; it only gives
// the key click. The images are dropped through the flag, at the end of the task's next wake-up.
void T_CHART_vChartDeclutter(void) {
  if (!s_bChartDeclutterEnable) {
    s_bChartDeclutterEnable = TRUE;
    if (s_clkChartDeclutter == nullptr) s_clkChartDeclutter = L_TIMER_Allocate();
    // The delay is 10 000 ms and the repeat 0, which makes this a one-shot, unlike the two
    // periodic timers.
    if (s_clkChartDeclutter != nullptr) L_TIMER_Start(s_clkChartDeclutter, DECLUTTER_MS, 0, SEMA_CHART_CHART_DECLUTTER);
    s_bInvalidateChartImages = TRUE;
  }
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_CHART_vDeclutterTimeUp(void) {
  // The enable flag is tested because a time-up already signalled can still arrive after a zoom
  // has ended the declutter; it must then leave the images alone.
  if (s_clkChartDeclutter == nullptr || !s_bChartDeclutterEnable) return;
  vDropImages();
  s_bChartDeclutterEnable = FALSE;
}

// A zoom ends the declutter early. The timer is stopped first, and the images are not dropped
// here.
void T_CHART_vChartDeclutterHandleZoom(void) {
  if (!s_bChartDeclutterEnable) return;
  if (s_clkChartDeclutter != nullptr) L_TIMER_Stop(s_clkChartDeclutter);
  s_bChartDeclutterEnable = FALSE;
}

BOOLEAN T_CHART_bDeclutterOn(void) { return s_bChartDeclutterEnable.load(); }

// Reading clears the request, so one caller gets it and the next sees FALSE. Call it only where
// the new scale will really be worked out.
BOOLEAN T_CHART_bTakeUpdateAutoZoomScale(void) { return s_bUpdateAutoZoomScale.exchange(FALSE); }

U8 T_CHART_u8OverlayAlpha(BOOLEAN bRight) { return bRight ? s_u8DepthweaveUserDataAlphaR : s_u8DepthweaveUserDataAlpha; }

BOOLEAN T_CHART_bSlotInserted(U32 u32Slot) { return u32Slot < 2 ? s_abSlotInserted[u32Slot] : FALSE; }

U32 T_CHART_u32Reloads(void) { return s_u32Reloads; }

// Takes the request and clears it; T_CHART_bAbortDetailedRender below only looks. A render polls
// with the one that looks and finishes with this one, or the request would stop the following
// render too.
BOOLEAN T_CHART_bTakeAbortRequest(void) {
  const BOOLEAN b = s_bAbortDetailedRender;
  s_bAbortDetailedRender = FALSE;
  return b;
}

BOOLEAN T_CHART_bAbortDetailedRender(void) { return s_bAbortDetailedRender; }

S32 T_CHART_eOverlayStyle(void) { return s_eOverlayStyle; }

S32 T_CHART_eChartSelect(void) { return s_ChartSelect; }

void T_CHART_vCallRegisterChartSelectMenuItem(void) { T_CHART_vRegisterChartSelectMenuItem(); }

CHART_BITMAP_STATE* T_CHART_pBitmapState(BOOLEAN bLeftPane) { return bLeftPane ? &s_stateLeft : &s_stateMain; }

BOOLEAN T_CHART_bChartsAreLoaded(void) { return s_bChartsAvailable.load(); }

void T_CHART_vSetChartsAvailable(BOOLEAN bAvailable) { s_bChartsAvailable = bAvailable ? TRUE : FALSE; }

// Builds the text that identifies the pane's lake picture, and gives its overlay alpha. Without
// depth-map folders on either card the text is empty and the alpha 0. Folder texts "0AB" and "0CD"
// with an overlay in use would give "0AB0CDO"; without one, just "0AB". A path text has at most 7
// characters, so 16 bytes hold the longest result.
void T_CHART_vImagePathForPane(BOOLEAN bLeftPane, char* pcPath, size_t uSize, U8* pu8Transparency) {
  if (pcPath == nullptr || uSize == 0 || pu8Transparency == nullptr) return;
  pcPath[0] = 0;
  *pu8Transparency = 0;
  if (T_CHART_vGetDepthweaveMask(0) == 0 && T_CHART_vGetDepthweaveMask(1) == 0) return;
  // The main pane stands on the right in the chart + chart view only; there it uses the right-hand
  // set of variables. In other views it uses the main set, as the left pane does throughout.
  const bool bRight = U_VIEW_eCurrentView() == CHART_PLUS_CHART_VIEW_PRIORITY && !bLeftPane;
  const char* pcBase = bRight ? sBase_DepthweavePathR : sBase_DepthweavePath;
  const char* pcOverlay = bRight ? sOverlay_DepthweavePathR : sOverlay_DepthweavePath;
  const U32 u32Overlay = bRight ? s_u32OverlayLayeridxR : s_u32OverlayLayeridx;
  const U8 u8Alpha = bRight ? s_u8DepthweaveUserDataAlphaR : s_u8DepthweaveUserDataAlpha;
  if (u32Overlay != 0 && u8Alpha != 0) {
    snprintf(pcPath, uSize, "%.8s%.8sO", pcBase, pcOverlay);
    *pu8Transparency = u8Alpha;
  } else {
    snprintf(pcPath, uSize, "%.8s", pcBase);
  }
}

// Both text buffers must hold at least 8 bytes, since no size is passed. If a pointer is null,
// nothing is written at all, so the caller should preset its variables.
void T_CHART_vLayerPathsForPane(BOOLEAN bLeftPane, char* pcBase, char* pcOverlay, U32* pu32Satellite) {
  if (pcBase == nullptr || pcOverlay == nullptr || pu32Satellite == nullptr) return;
  const bool bRight = U_VIEW_eCurrentView() == CHART_PLUS_CHART_VIEW_PRIORITY && !bLeftPane;
  snprintf(pcBase, 8, "%.7s", bRight ? sBase_DepthweavePathR : sBase_DepthweavePath);
  snprintf(pcOverlay, 8, "%.7s", bRight ? sOverlay_DepthweavePathR : sOverlay_DepthweavePath);
  *pu32Satellite = bRight ? s_u32SatelliteMapOptionR : s_u32SatelliteMapOption;
}

// ---- What the navigation task asks ------------------------------------------

void T_CHART_vResetDepthweaveDB(U32 u32Slot, BOOLEAN bExpress) {
  // The database items and the path text are set together, so that the menus and the pictures name
  // the same card. The text becomes the bare slot digit, "0" or "1", which stands for the card
  // without a particular folder. bExpress means the right pane, whose card choice CACR is written
  // as well.
  if (bExpress) {
    vPutU32("CACR", u32Slot);
    vPutU32("CARB", u32Slot);
    snprintf(sBase_DepthweavePathR, sizeof sBase_DepthweavePathR, "%u", (unsigned)u32Slot);
  } else {
    vPutU32("CCAB", u32Slot);
    snprintf(sBase_DepthweavePath, sizeof sBase_DepthweavePath, "%u", (unsigned)u32Slot);
  }
  s_nActiveTarnwrightDevice = (S32)u32Slot;
}

S32 T_CHART_nActiveTarnwrightDevice(void) { return s_nActiveTarnwrightDevice; }

U32 T_CHART_vGetDepthweaveMask(U32 u32Slot) { return u32Slot < 2 ? s_au32DepthweaveTotalFolders[u32Slot] : 0; }

// ---- Switching the lake instance between folders and cards ------------------------------

namespace {

// The path text of a slot's folder: the slot digit and the folder's id.
void vFolderPath(U32 u32Slot, U32 u32Folder, char* pcPath) {
  // Slot 1 and a folder id of "AB" give "1AB". The id is cut to two characters, so the text fits
  // the 8-byte path buffers with room to spare.
  char id[4] = {0};
  U_CHART_GENERIC_vGetFolderPathID(u32Folder, id);
  snprintf(pcPath, 8, "%u%.2s", (unsigned)u32Slot, id);
}

void vSlotPath(U32 u32Slot, char* pcPath) { snprintf(pcPath, 8, "%u", (unsigned)u32Slot); }

// A folder without a set would close the lake chart: it is left alone
// (logged).
void vSwitchFolder(U32 u32Slot, U32 u32Folder) {
  // Checked before the cast to the folder type, so a layer number out of range from the database
  // ends here. The callers still write the path text afterwards, whether or not the folder was
  // opened.
  if (u32Slot > 1 || u32Folder >= DEPTHWEAVE_FOLDER_COUNT) return;
  if (!U_CHART_GENERIC_bIsChartCardValid(u32Slot, (DEPTHWEAVE_PATH_TYPE)u32Folder)) {
    log_me("chart: no lake chart set in folder %u of card %u; the lake chart stays", (unsigned)u32Folder,
           (unsigned)u32Slot);
    return;
  }
  U_CHART_GENERIC_vChartCardOpen_TarnwrightDualMMCPath(u32Slot, (DEPTHWEAVE_PATH_TYPE)u32Folder, 1024, 768);
}

// Relies on the live folders being numbered without a gap from DEPTHWEAVE_RQ to DEPTHWEAVE_RQ3; a
// folder type inserted between them would count as live.
bool bIsLiveDepthMapFolder(U32 u32Folder) { return u32Folder >= DEPTHWEAVE_RQ && u32Folder <= DEPTHWEAVE_RQ3; }

// The folder a path text names (DEPTHWEAVE_FOLDER_COUNT for none).
U32 u32FolderOf(const char* pcPath) {
  U32 slot = 0, folder = DEPTHWEAVE_FOLDER_COUNT;
  if (pcPath == nullptr || pcPath[0] == 0) return DEPTHWEAVE_FOLDER_COUNT;
  U_CHART_GENERIC_vGetDeviceAndFolderPath(pcPath, &slot, &folder);
  return folder;
}

}  // namespace

// Puts the lake chart of the active side on that side's card. The right side and the full window
// follow the right window's card choice, the left side the chart source setting, with AUTO meaning
// slot 0. If no slot results, the lake chart stays, but the lake list is registered anew in any
// case.
void T_CHART_vSwitchDualMMC(SPLIT_WINDOW_TYPE eSide) {
  S32 slot = -1;
  if (eSide == SPLIT_RIGHT_WINDOW || eSide == SPLIT_FULL_WINDOW) {
    if (s_RightCardSlotSelected <= 1) slot = (S32)s_RightCardSlotSelected;
  } else if (eSide == SPLIT_LEFT_WINDOW) {
    if (s_ChartSelect == CHART_SELECT_AUTO || s_ChartSelect == CHART_SELECT_BOTTOMCHART)
      slot = 0;
    else if (s_ChartSelect == CHART_SELECT_TOPCHART)
      slot = 1;
  }
  if (slot >= 0) {
    log_me("chart: lake chart of the active side %d on card %d", (int)eSide, (int)slot);
    vSwitchFolder((U32)slot, DEPTHWEAVE_BASE);
  }
  T_NAV_vRegisterLakeList();
}

void T_CHART_vBaseLayerSwitch(U32 u32BaseLayer, char* pcPath, BOOLEAN bRight) {
  // Finds the card whose folders the layer refers to. The right pane on card 1, or the main pane
  // with the right card as its source, takes slot 1; otherwise slot 0 is taken if it has depth-map
  // folders, and slot 1 if not.
  U32 u32Slot = 1;
  U32 u32Choice = 0;
  if (bRight && H_DATABASE_bFetchU32(FCID("CACR"), &u32Choice, nullptr, nullptr) && u32Choice == 1 &&
      s_abSlotInserted[1])
    u32Slot = 1;
  else if (!bRight && s_ChartSelect == CHART_SELECT_TOPCHART)
    u32Slot = 1;
  else
    u32Slot = s_au32DepthweaveTotalFolders[0] != 0 ? 0 : 1;
  if (s_au32DepthweaveTotalFolders[u32Slot] != 0 && pcPath != nullptr) {
    // Layers count from 1 and folders from 0, so layer 2 opens folder 1. Layer 0 is the plain lake
    // chart and is handled below.
    if (u32BaseLayer >= 1) {
      vSwitchFolder(u32Slot, u32BaseLayer - 1);
      vFolderPath(u32Slot, u32BaseLayer - 1, pcPath);
    } else {
      // The plain lake chart is looked for on the other card first: with depth maps in slot 0 and
      // a base set in slot 1, slot 1 is opened and the path becomes "1". If the other card has no
      // base set, the depth-map card's own base folder is tried.
      const U32 other = 1 - u32Slot;
      const U32 base = bLakeBase(other) ? other : u32Slot;
      vSwitchFolder(base, DEPTHWEAVE_BASE);
      vSlotPath(base, pcPath);
    }
  }
  vMarkPanesUpdated();
}

void T_CHART_vOverlaySwitch(U32 u32BaseLayer, U32 u32OverlayLayer, char* pcBasePath, char* pcOverlayPath,
                            BOOLEAN bRight) {
  U32 u32Choice = 0;
  H_DATABASE_bFetchU32(FCID(bRight ? "CACR" : "SCSL"), &u32Choice, nullptr, nullptr);
  // Slot 0 is ruled out when the pane has been told to use the right card: CACR is 1 for the right
  // pane, or the source setting names the right card for the main pane.
  const bool bSkip0 = bRight ? u32Choice == 1 : u32Choice == (U32)CHART_SELECT_TOPCHART;
  S32 device = -1;
  if (!bSkip0 && s_au32DepthweaveTotalFolders[0] != 0)
    device = 0;
  else if (s_au32DepthweaveTotalFolders[1] != 0)
    device = 1;
  if (device >= 0 && pcBasePath != nullptr && pcOverlayPath != nullptr) {
    const U32 d = (U32)device;
    if (u32OverlayLayer != 0) {
      vSwitchFolder(d, u32OverlayLayer);
      vFolderPath(d, u32OverlayLayer, pcOverlayPath);
    } else if (u32BaseLayer != 0) {
      vSwitchFolder(d, u32BaseLayer - 1);
      vFolderPath(d, u32BaseLayer - 1, pcBasePath);
      memset(pcOverlayPath, 0, 8);
    } else {
      const U32 other = 1 - d;
      const U32 base = bLakeBase(other) ? other : d;
      vSwitchFolder(base, DEPTHWEAVE_BASE);
      vSlotPath(base, pcBasePath);
      memset(pcOverlayPath, 0, 8);
    }
  }
  vMarkPanesUpdated();
}

// Orders the two paths for contour following. The base goes first unless the overlay is a live
// depth-map folder or the pane shows base choice 37 or 38; then the two change places. A live base
// settles it at once, even if the overlay is live too. The output buffers need 8 bytes each and
// must not be the inputs, since both inputs are read again for the swap.
U32 T_CHART_vPrioritizeFTCPaths(const char* pcBase, const char* pcOverlay, char* pcFirst, char* pcSecond,
                                BOOLEAN bRight) {
  if (pcFirst == nullptr || pcSecond == nullptr) return 0;
  const char* base = pcBase != nullptr ? pcBase : "";
  const char* overlay = pcOverlay != nullptr ? pcOverlay : "";
  snprintf(pcFirst, 8, "%.7s", base);
  snprintf(pcSecond, 8, "%.7s", overlay);
  if (bIsLiveDepthMapFolder(u32FolderOf(base))) return 1;
  const U32 sat = bRight ? s_u32SatelliteMapOptionR : s_u32SatelliteMapOption;
  bool bSwapped = false;
  if (bIsLiveDepthMapFolder(u32FolderOf(overlay)) || sat == 1 || sat == 2) {
    snprintf(pcFirst, 8, "%.7s", overlay);
    snprintf(pcSecond, 8, "%.7s", base);
    bSwapped = true;
    log_me("chart: contour following tries the overlay \"%.7s\" before the base \"%.7s\"", overlay, base);
  }
  // A base such as "1" is only a slot digit and names no folder. The result is then 1, or 2 after
  // a swap; for a base with a folder id it is 0, or 1 after a swap.
  const bool bBareSlot = base[0] == 0 || base[1] == 0;
  if (bBareSlot) return bSwapped ? 2 : 1;
  return bSwapped ? 1 : 0;
}

U32 T_CHART_nGetFTCPaths(char* pcFirst, char* pcSecond) {
  if (pcFirst == nullptr || pcSecond == nullptr) return 0;
  memset(pcSecond, 0, 8);
  // Without depth-map folders there are no layers to put in order, so the lake chart now open is
  // the single candidate and the second path stays empty.
  if (s_au32DepthweaveTotalFolders[0] == 0 && s_au32DepthweaveTotalFolders[1] == 0) {
    U_CHART_GENERIC_vGetCurrentPathName(pcFirst);
    pcFirst[7] = 0;
    return 1;
  }
  const bool bRight = U_VIEW_eCurrentView() == CHART_PLUS_CHART_VIEW_PRIORITY && s_ActiveSide == SPLIT_RIGHT_WINDOW;
  return bRight ? T_CHART_vPrioritizeFTCPaths(sBase_DepthweavePathR, sOverlay_DepthweavePathR, pcFirst, pcSecond, TRUE)
                : T_CHART_vPrioritizeFTCPaths(sBase_DepthweavePath, sOverlay_DepthweavePath, pcFirst, pcSecond, FALSE);
}

void T_CHART_vSetGlidraPath(const char* pcPath) {
  if (pcPath == nullptr) return;
  char current[8] = {0};
  U_CHART_GENERIC_vGetCurrentPathName(current);
  // The folder already open is left alone, so repeated calls with the same path do not open the
  // chart again. Seven characters are compared, the most a path text can hold.
  if (strncmp(current, pcPath, 7) == 0) return;
  U32 slot = 0, folder = 0;
  U_CHART_GENERIC_vGetDeviceAndFolderPath(pcPath, &slot, &folder);
  // The folder number needs no test here, because vSwitchFolder checks its range and whether it
  // holds a set.
  if (slot > 1) return;
  vSwitchFolder(slot, folder);
}

// Sets the same marks as vReRender but signals no one and stops no render. The images go at the
// end of the task's next wake-up, which the render timer brings within about a second.
void T_CHART_vReRenderAll(void) {
  s_stateMain.bInvalidateSavedBitmap = TRUE;
  s_stateLeft.bInvalidateSavedBitmap = TRUE;
  s_bInvalidateChartImages = TRUE;
}
