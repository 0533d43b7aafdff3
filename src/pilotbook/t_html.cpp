// The pilot-book browser task: load requests, the home-page search, the
// link state, following links and the keys of the browser window.
//
// Invariants: s_browser is written by this task alone; of it the view task
// reads only the active bitmap and the window geometry, whose pointers
// change under RES_HTML (t_html_window.cpp). A page reaches the toolkit only
// as a host path that lies inside the "marovia/charts/pb/" folder of the
// card it was asked from, symbolic links followed (T_HTML_sResolvePage):
// links of a page can name any text, and a card can hold any link. A failed
// load leaves the page shown, its URL and its link state as they were. The
// load reads no chart, so no chart-read jump can leave it half done; every
// path through it frees the request's texts.
#include "pilotbook/t_html.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <string>

#include "common/db_msg.h"
#include "graphics/g_color.h"
#include "kernel/l_fs.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "platform/dd_board.h"
#include "ui/u_file.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "system/u_client.h"
#include "platform/u_reset.h"
#include "ui/u_keyboard.h"

namespace {

HTML_BROWSER_INFO s_browser;
// Remembers whether the keys are registered, so that repeated view messages register or release
// them only when the answer changes.
bool s_bKeysRegistered = false;
int s_nFallbacks = 0;  // "../index.pbp" requests since the last page shown
// Each fallback posts another load, which may end in a fallback again; without a limit, a table of
// contents with nothing to show could keep the task loading for good.
constexpr int HTML_MAX_FALLBACKS = 4;

// Must cover the keys that T_HTML_vCheckKeyRegistration registers in its three calls, because one
// call with this mask releases them all.
constexpr U32 HTML_KEYS = KEY_MASK_GOTO | KEY_MASK_ZOOM_IN | KEY_MASK_ZOOM_OUT | KEY_MASK_CURSOR;  // 368

void vGoodClick() { L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }
void vBadClick() { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

bool bCardDevice(HTML_DEVICE e) { return e == HTML_DEVICE_MMC0 || e == HTML_DEVICE_MMC1; }

// "/mnt/mmc0/" or "/mnt/mmc1/" (board paths), "" for another device.
std::string sCardRoot(HTML_DEVICE e) {
  if (!bCardDevice(e)) return "";
  // The device name is a heap string owned by the caller, so it is copied and freed at once.
  char* root = U_FILE_psCreateDeviceName("mmc", e == HTML_DEVICE_MMC1 ? 1u : 0u);
  if (root == nullptr) return "";
  std::string s(root);
  H_MEMORY_vFree(root);
  return s;
}

bool bHasScheme(const std::string& u) {
  size_t i = 0;
  while (i < u.size() && (isalnum((unsigned char)u[i]) || u[i] == '+' || u[i] == '-' || u[i] == '.')) i++;
  return i > 0 && i < u.size() && u[i] == ':';
}

// The board path of a "file:" URL; "" for another scheme.
std::string sLocalOf(const std::string& u) {
  if (strncasecmp(u.c_str(), "file:", 5) != 0) return "";
  size_t i = 5;
  while (i < u.size() && u[i] == '/') i++;
  return "/" + u.substr(i);
}

std::string sWeaklyCanonical(const std::string& p) {
  std::error_code ec;
  // Follows symbolic links in the part of the path that exists and only normalizes the rest, so a
  // missing page still yields a path; bExists tests for the file itself. A file system error gives
  // "".
  const std::filesystem::path c = std::filesystem::weakly_canonical(p, ec);
  return ec ? std::string() : c.string();
}

bool bExists(const std::string& host) { return !host.empty() && FS_GetFileAttributes(host.c_str()) == 0; }

PAGE_DETAILS& pd() { return s_browser.PageInfo.displayinfo.page_details; }

// The request goes to the device of the page now shown, since the links it serves come from that
// page.
void vPost(const char* pcUrl, const char* pcComment, BOOLEAN bRelative) {
  T_HTML_vLoadURL(0, pcUrl, s_browser.eDevice, pcComment, bRelative);
}

// Previous, home and next by the page number of the URL shown.
void vUpdateLinkState() {
  HTML_BROWSER_INFO& b = s_browser;
  // Zero stands for a URL without a page number, such as an index page; it has neither previous
  // nor next, and home is off only on the top index. For "12.pbp" the files looked for are 11.pbp
  // and 13.pbp. cURL and eDevice must already be those of the new page.
  const S32 n = T_HTML_s32PageNumber(b.cURL);
  if (n != 0) {
    char rel[32];
    snprintf(rel, sizeof rel, "./%d.pbp", (int)(n - 1));
    b.bPrevEnable = bExists(T_HTML_sResolvePage(b.cURL, rel, b.eDevice, TRUE)) ? TRUE : FALSE;
    snprintf(rel, sizeof rel, "./%d.pbp", (int)(n + 1));
    b.bNextEnable = bExists(T_HTML_sResolvePage(b.cURL, rel, b.eDevice, TRUE)) ? TRUE : FALSE;
    b.bHomeEnable = TRUE;
  } else {
    b.bPrevEnable = b.bNextEnable = FALSE;
    b.bHomeEnable = strstr(b.cURL, HTML_TOP_INDEX) == nullptr ? TRUE : FALSE;
  }
}

// Tells whether the state just reached can be followed. A hyperlink state always can, because
// vSeekLink sets it only for a link inside the window; the others depend on vUpdateLinkState.
bool bTryEnds() {
  const HTML_BROWSER_INFO& b = s_browser;
  switch (b.eLinkState) {
    case LINK_STATE_HYPERLINK: return true;
    case LINK_STATE_PREVIOUS: return b.bPrevEnable;
    case LINK_STATE_HOME: return b.bHomeEnable;
    case LINK_STATE_NEXT: return b.bNextEnable;
    default: return false;
  }
}

S32 nWinH() { return pd().winDim.ph; }

// Steps the active link in the direction while it lies on the wrong side of
// the window; the state after: HYPERLINK inside the window, else `other`
// with the link deactivated.
void vSeekLink(SINT first, SINT step, bool bForward, LINK_STATE other) {
  HTML_BROWSER_INFO& b = s_browser;
  HTML_PAGE_INFO* page = &b.PageInfo;
  const S32 top = b.StartPos.py, bottom = b.StartPos.py + nWinH();
  // On a page without links the toolkit returns HTK_OK with a negative index and leaves LinkInfo
  // unwritten, so both must be tested before its position is used.
  if (htk_activateHyperLink(page, first, &b.LinkInfo) != HTK_OK || page->current_info.active_hlink_index < 0) {
    htk_deactivateHyperLink(page);
    b.eLinkState = other;
    return;
  }
  for (;;) {
    const S32 y = b.LinkInfo.pos.py;
    // Going forward, links above the window are passed over; going backward, those at or below its
    // bottom edge.
    const bool bBefore = bForward ? y < top : y >= bottom;
    if (!bBefore) break;
    if (htk_activateHyperLink(page, step, &b.LinkInfo) != HTK_OK) {
      htk_deactivateHyperLink(page);
      b.eLinkState = other;
      return;
    }
  }
  const S32 y = b.LinkInfo.pos.py;
  // The loop stops at the first link that is not on the wrong side, which may already lie beyond
  // the window. With a window from 200 to 500 and links at 50, 150 and 620, the forward search
  // stops at 620 and gives up in favour of the other state.
  if (y >= top && y < bottom) {
    b.eLinkState = LINK_STATE_HYPERLINK;
  } else {
    htk_deactivateHyperLink(page);
    b.eLinkState = other;
  }
}

void vNextLink() {
  HTML_BROWSER_INFO& b = s_browser;
  const bool bLinks = b.PageInfo.displayinfo.num_hyper_links > 0;
  // The order is visible links, previous, home, next and round again. States that cannot be
  // followed are passed over, and four steps try each of these stops; if none will do, nothing
  // stays selected.
  for (int k = 0; k < 4; k++) {
    switch (b.eLinkState) {
      case LINK_STATE_INACTIVE:
      case LINK_STATE_NEXT:
        if (bLinks) vSeekLink(HTML_START, HTML_DOWN, true, LINK_STATE_PREVIOUS);
        else b.eLinkState = LINK_STATE_PREVIOUS;
        break;
      case LINK_STATE_HYPERLINK:
        // Starts from the active link, not from the first, so repeated presses walk through the
        // links in the window.
        vSeekLink(HTML_DOWN, HTML_DOWN, true, LINK_STATE_PREVIOUS);
        break;
      case LINK_STATE_PREVIOUS: b.eLinkState = LINK_STATE_HOME; break;
      default: b.eLinkState = LINK_STATE_NEXT; break;
    }
    if (bTryEnds()) return;
  }
  b.eLinkState = LINK_STATE_INACTIVE;
}

void vPreviousLink() {
  HTML_BROWSER_INFO& b = s_browser;
  const bool bLinks = b.PageInfo.displayinfo.num_hyper_links > 0;
  // The same round as vNextLink in reverse: next, home, previous, then the links from the last one
  // upward.
  for (int k = 0; k < 4; k++) {
    switch (b.eLinkState) {
      case LINK_STATE_INACTIVE: b.eLinkState = LINK_STATE_NEXT; break;
      case LINK_STATE_NEXT: b.eLinkState = LINK_STATE_HOME; break;
      case LINK_STATE_HOME: b.eLinkState = LINK_STATE_PREVIOUS; break;
      case LINK_STATE_PREVIOUS:
        // Coming from previous, the search starts at the page's last link and passes over those
        // below the window, so the lowest visible link is selected first.
        if (bLinks) vSeekLink(HTML_END, HTML_UP, false, LINK_STATE_NEXT);
        else b.eLinkState = LINK_STATE_NEXT;
        break;
      default:
        vSeekLink(HTML_UP, HTML_UP, false, LINK_STATE_NEXT);
        break;
    }
    if (bTryEnds()) return;
  }
  b.eLinkState = LINK_STATE_INACTIVE;
}

// Up (dir -1) or down by rows; the bad click at the end.
void vScroll(int dir, S32 rows) {
  HTML_BROWSER_INFO& b = s_browser;
  S32& py = b.StartPos.py;
  const S32 winH = nWinH(), docH = pd().max_height;
  if (dir < 0) {
    if (py > 0) {
      // Stops at the top row: from row 20, a step of 50 goes to 0.
      py = py - rows < 0 ? 0 : py - rows;
      b.eScrollState = SCROLL_STATE_UP;
      T_HTML_vDrawPage(0);
    } else {
      py = 0;
      vBadClick();
    }
    return;
  }
  // The last row that the window may start at; 0 when the page is shorter than the window. With
  // 1000 rows and a window of 300 it is 700, so from row 650 a step of 100 ends at 700.
  const S32 last = docH - winH < 0 ? 0 : docH - winH;
  if (py + winH < docH) {
    py = py + rows > last ? last : py + rows;
    b.eScrollState = SCROLL_STATE_DOWN;
    T_HTML_vDrawPage(0);
  } else {
    py = last;
    vBadClick();
  }
}

void vKey(const MSG_KEY_CHANGE* k) {
  HTML_BROWSER_INFO& b = s_browser;
  const bool bInView = T_HTML_bIsMyView(UNKNOWN_VIEW, UNKNOWN_SPLIT) != FALSE;
  const S32 winH = nWinH();
  // Cursor keys report their release as CURSOR_UP in the cursor field, while the zoom keys below
  // report it in state.
  if (k->key == KEY_MASK_CURSOR) {
    if (k->cursor == CURSOR_UP) {
      if (bInView) {
        // Releasing the key ends the scroll state, and the page is drawn once more in that state.
        b.eScrollState = SCROLL_STATE_NONE;
        T_HTML_vDrawPage(0);
      }
      return;
    }
    if (bInView) {
      switch (k->cursor) {
        case CURSOR_NORTH: vScroll(-1, HTML_SCROLL_STEP); break;
        case CURSOR_SOUTH: vScroll(1, HTML_SCROLL_STEP); break;
        case CURSOR_EAST:
          vNextLink();
          T_HTML_vDrawPage(0);
          break;
        case CURSOR_WEST:
          vPreviousLink();
          T_HTML_vDrawPage(0);
          break;
        default: break;
      }
    }
    // Clicks for the first event only, so events with a higher count scroll on without another
    // click.
    if (k->count == 1) vGoodClick();
    return;
  }
  if (k->key == KEY_MASK_ZOOM_IN || k->key == KEY_MASK_ZOOM_OUT) {
    if (k->state == KEY_UP) {
      if (bInView) {
        b.eScrollState = SCROLL_STATE_NONE;
        T_HTML_vDrawPage(0);
      }
      return;
    }
    vGoodClick();
    // Moves by a window less one scroll step, so some rows of the old view stay in sight as a
    // place to read on from.
    if (bInView) vScroll(k->key == KEY_MASK_ZOOM_IN ? -1 : 1, winH - HTML_SCROLL_STEP);
    return;
  }
  if (k->key == KEY_MASK_GOTO && k->state == KEY_DOWN) {
    vGoodClick();
    if (bInView) T_HTML_vFollowLink(0);
  }
}

void vNewData(const MESSAGE_NEW_DATA* m) {
  switch (m->FourCharId) {
    case FCID("CSD0"):
    // A change at either slot runs the whole search again, which checks both slots and takes the
    // first with a usable top index.
    case FCID("CSD1"): T_HTML_vSearchHomePage(); break;
    case FCID("SZCH"):
      // The graphics context must be updated before the reload is handled, because the page is
      // laid out with its pixel size and the bitmap margins.
      T_HTML_vUpdateBrowserGraphicsContext(0);
      T_HTML_vRefreshPage(0);
      break;
    case FCID("SPAL"):
      // Only values 1 to 3 change the two colour entries; any other value leaves them as they are,
      // but the page is reloaded all the same.
      if (m->dbValue.u32Val == 1) {
        gCOLOR_pcolColorTable[177] = 0x001F;
        gCOLOR_pcolColorTable[178] = 0xFA40;
      } else if (m->dbValue.u32Val == 2 || m->dbValue.u32Val == 3) {
        gCOLOR_pcolColorTable[177] = 0xDEC0;
        gCOLOR_pcolColorTable[178] = 0xFA40;
      }
      T_HTML_vRefreshPage(0);
      break;
    // This item carries only the view and CVAS only the split; the unknown half is filled in with
    // the current one by T_HTML_bIsMyView.
    case FCID("CVEW"): T_HTML_vCheckKeyRegistration((LAYER_ID)m->dbValue.s32Val, UNKNOWN_SPLIT); break;
    case FCID("CVAS"): T_HTML_vCheckKeyRegistration(UNKNOWN_VIEW, (SPLIT_WINDOW_TYPE)m->dbValue.s32Val); break;
    default: break;
  }
}

// The array reference takes exactly four characters and the terminator, so an id of another length
// does not compile.
void vSubscribe(const char (&id)[5]) {
  H_DATABASE_bRegisterForDataWithConditions(FCID(id), M_HTML, TRUE, FALSE, FALSE);
}

// Returns a terminated heap copy of at most nLimit characters, which the receiver frees with
// H_MEMORY_vFree. Null means either no text or no memory.
char* pcCopy(const char* pc, size_t nLimit) {
  if (pc == nullptr) return nullptr;
  const size_t n = strnlen(pc, nLimit);
  char* p = static_cast<char*>(H_MEMORY_pvMalloc((U32)n + 1));
  if (p == nullptr) return nullptr;
  memcpy(p, pc, n);
  p[n] = '\0';
  return p;
}

}  // namespace

HTML_BROWSER_INFO* T_HTML_pBrowser(void) { return &s_browser; }

S32 T_HTML_s32PageNumber(const char* pcUrl) {
  if (pcUrl == nullptr) return 0;
  const char* slash = strrchr(pcUrl, '/');
  const char* dot = strrchr(pcUrl, '.');
  // Both a slash and a dot are needed, with at least one character between them.
  if (slash == nullptr || dot == nullptr || dot <= slash + 1) return 0;
  S32 n = 0;
  for (const char* p = slash + 1; p < dot; p++) {
    // One character that is not a digit makes the whole name no number: "12.pbp" gives 12,
    // "12a.pbp" gives 0. The bound is tested before the multiplication, so n ends at 1000009 at
    // most and cannot overflow.
    if (!isdigit((unsigned char)*p) || n > 100000) return 0;
    n = n * 10 + (*p - '0');
  }
  return n;
}

std::string T_HTML_sResolvePage(const char* pcBase, const char* pcUrl, HTML_DEVICE eDevice, BOOLEAN bRelative) {
  const std::string root = sCardRoot(eDevice);
  if (root.empty() || pcUrl == nullptr) return "";
  // The text may come from a page, so its length is bounded before anything else is done with it,
  // and backslashes are then read as slashes.
  std::string u(pcUrl, strnlen(pcUrl, HTML_URL_SIZE - 1));
  for (char& c : u)
    if (c == '\\') c = '/';
  std::string local;
  if (bHasScheme(u)) {
    local = sLocalOf(u);
  } else if (!u.empty() && u[0] == '/') {
    local = u;
  } else if (bRelative && pcBase != nullptr) {
    const std::string base = sLocalOf(pcBase);
    const size_t slash = base.rfind('/');
    if (slash != std::string::npos) local = base.substr(0, slash + 1) + u;
  }
  // Reached by schemes other than "file:", by relative names without a usable base, and by
  // relative names when bRelative is false.
  if (local.empty()) {
    log_me("pilot book: %.100s is no page of a card, refused", pcUrl);
    return "";
  }
  local = std::filesystem::path(local).lexically_normal().string();
  const std::string host = DD_BOARD_sPath(local.c_str());
  // The folder is made canonical in the same way as the page, so a symbolic link in the path to
  // the card itself does not make the two differ.
  const std::string folder = sWeaklyCanonical(DD_BOARD_sPath((root + HTML_PB_FOLDER).c_str()));
  const std::string real = host.empty() ? std::string() : sWeaklyCanonical(host);
  // The slash belongs to the comparison: without it a neighbouring folder such as "pb2" would pass
  // as lying inside "pb".
  if (folder.empty() || real.empty() || real.compare(0, folder.size() + 1, folder + "/") != 0) {
    log_me("pilot book: %.100s lies outside the card's pilot book, refused", pcUrl);
    return "";
  }
  return real;
}

char* T_HTML_psMakeURL(const char* pcAccess, const char* pcHost, HTML_DEVICE eDevice, const char* pcPath) {
  // Only the card slots hold pages: a URL of another device could never be
  // loaded, and callers take null for it.
  const std::string root = sCardRoot(eDevice);
  if (root.empty()) return nullptr;
  std::string s;
  if (pcAccess != nullptr) s = std::string(pcAccess) + "://";
  if (pcHost != nullptr) s += pcHost;
  s += root;
  if (pcPath != nullptr) s += pcPath;
  // A length equal to HTML_URL_SIZE is refused too, as the terminator needs the last byte.
  if (s.size() >= HTML_URL_SIZE) {
    log_me("pilot book: URL of %u characters refused", (unsigned)s.size());
    return nullptr;
  }
  char* url = static_cast<char*>(H_MEMORY_pvMalloc((U32)HTML_URL_SIZE));
  if (url != nullptr) memcpy(url, s.c_str(), s.size() + 1);
  return url;
}

// Only posts a request; T_HTML_vHandleMessage does the loading in the browser task. The texts are
// copied, so the caller keeps its own and may free them on return.
void T_HTML_vLoadURL(S32 nBrowser, const char* pcURL, HTML_DEVICE eDevice, const char* pcComment, BOOLEAN bRelative) {
  if (pcURL != nullptr) {
    log_me("pilot book: load %.200s (browser %d, device %d, relative %d, search \"%.60s\")", pcURL, (int)nBrowser,
           (int)eDevice, (int)bRelative, pcComment != nullptr ? pcComment : "");
  }
  auto* m = U_CLIENT_pNewMessage<MSG_HTML_LOAD_URL>(CMD_ID_HTML_LOAD_URL);
  if (m == nullptr) return;
  m->s32BrowserId = nBrowser;
  m->eDevice = eDevice;
  m->bRelative = bRelative;
  if (pcURL != nullptr) {
    m->pURL = pcCopy(pcURL, HTML_URL_SIZE - 1);
    if (m->pURL != nullptr) {
      for (char* p = m->pURL; *p != '\0'; p++) *p = (char)tolower((unsigned char)*p);
      char* htm = strstr(m->pURL, ".htm");
      // Five bytes are written, the terminator included, so whatever follows the extension is cut
      // off: "12.html#top" becomes "12.pbp".
      if (htm != nullptr) memcpy(htm, ".pbp", 5);  // the URL ends right after it
    }
  }
  m->pSearchComment = pcCopy(pcComment, HTML_URL_SIZE - 1);
  // Both pointers are kept aside because m must not be read after the post: it is either on its
  // way to the task or already freed.
  char* url = m->pURL;
  char* comment = m->pSearchComment;
  if (!U_CLIENT_bPost(M_HTML, m, 3)) {
    // The post freed the message; its texts are ours to free.
    log_me("pilot book: load request not posted");
    if (url != nullptr) H_MEMORY_vFree(url);
    if (comment != nullptr) H_MEMORY_vFree(comment);
  }
}

void T_HTML_vRefreshPage(U32 u32BrowserId) {
  // A null URL asks T_HTML_bLoadPage for the page shown, with that page's own device, so the
  // undefined device given here is not used. The reload starts at the top of the page.
  T_HTML_vLoadURL((S32)u32BrowserId, nullptr, HTML_DEVICE_UNDEF, nullptr, FALSE);
}

void T_HTML_vRefreshAllBrowsers(void) { T_HTML_vRefreshPage(0); }

BOOLEAN T_HTML_bIsMyView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  if (eView == UNKNOWN_VIEW) eView = U_VIEW_eCurrentView();
  if (eSplit == UNKNOWN_SPLIT) eSplit = U_VIEW_eCurrentSplit();
  return eView == CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY && eSplit == SPLIT_RIGHT_WINDOW ? TRUE : FALSE;
}

void T_HTML_vCheckKeyRegistration(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  const bool bMine = T_HTML_bIsMyView(eView, eSplit) != FALSE;
  // Acts only when the view is entered or left; a message that does not change the answer does
  // nothing.
  if (bMine && !s_bKeysRegistered) {
    U_KEYBOARD_bRegisterKeys(M_HTML, KEY_MASK_GOTO, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
    // Zoom and cursor keys are registered for changes, not only for presses, because vKey also
    // needs their release to end scrolling.
    U_KEYBOARD_bRegisterKeys(M_HTML, KEY_MASK_ZOOM_IN | KEY_MASK_ZOOM_OUT, KEY_CHANGE, FALSE, FALSE, NOT_CURSOR_KEY,
                             REGISTER_VIEW);
    U_KEYBOARD_bRegisterKeys(M_HTML, KEY_MASK_CURSOR, KEY_CHANGE, TRUE, TRUE, CURSOR_4, REGISTER_VIEW);
    s_bKeysRegistered = true;
  } else if (!bMine && s_bKeysRegistered) {
    U_KEYBOARD_bUnregisterKeys(M_HTML, HTML_KEYS);
    s_bKeysRegistered = false;
  }
}

void T_HTML_vInitBrowser(U32 u32BrowserId, LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit, FOURCHARID fcidSplitPos,
                         RESOURCE DrawResource, U32* pBuffer0, U32* pBuffer1) {
  HTML_BROWSER_INFO& b = s_browser;
  b.eView = eView;
  b.eSplit = eSplit;
  b.fcidSplitPos = fcidSplitPos;
  b.DrawResource = DrawResource;
  b.bActiveBitmapValid = FALSE;
  b.eScrollState = SCROLL_STATE_NONE;
  b.HtmlInactiveBitmap.pBuffer = pBuffer0;
  // The view task reads the active bitmap under this resource, so its pointer may change only
  // while the lock is held; the inactive one needs no lock.
  L_MUTEX_Lock(DrawResource);
  b.HtmlActiveBitmap.pBuffer = pBuffer1;
  L_MUTEX_Unlock(DrawResource);
  // Set last: load requests handled before this are dropped, though their texts are still freed.
  b.bInit = TRUE;
}

void T_HTML_vSearchHomePage(void) {
  bool bFound = false;
  const HTML_DEVICE devices[2] = {HTML_DEVICE_MMC0, HTML_DEVICE_MMC1};
  const FOURCHARID items[2] = {FCID("CSD0"), FCID("CSD1")};
  for (int slot = 0; slot < 2 && !bFound; slot++) {
    BOOLEAN bPresent = FALSE;
    // A slot whose item cannot be fetched is treated like an empty one.
    if (!H_DATABASE_bFetchBoolean(items[slot], &bPresent, nullptr, nullptr) || !bPresent) continue;
    char* url = T_HTML_psMakeURL("file", nullptr, devices[slot], HTML_TOP_INDEX);
    if (url == nullptr) continue;
    // The file is looked for before the request is posted, so a card without a pilot book lets the
    // search go on to the next slot.
    if (bExists(T_HTML_sResolvePage(nullptr, url, devices[slot], FALSE))) {
      T_HTML_vLoadURL(0, url, devices[slot], nullptr, FALSE);
      bFound = true;
    }
    H_MEMORY_vFree(url);
  }
  // Written on both outcomes, so the item also returns to FALSE once the last card with a pilot
  // book is gone.
  H_DATABASE_bUpdateValueBoolean(FCID("IPPB"), bFound ? TRUE : FALSE, P_NORMAL);
}

BOOLEAN T_HTML_bLoadPage(U32 u32BrowserId, const char* pcUrl, HTML_DEVICE eDevice, const char* pcComment,
                         BOOLEAN bRelative) {
  HTML_BROWSER_INFO& b = s_browser;
  std::string url;
  if (pcUrl == nullptr) {
    // A refresh takes its URL and device from the page shown. Before any page has been shown the
    // URL is empty, and the next test ends the call without a click.
    url = b.cURL;
    eDevice = b.eDevice;
    pcComment = nullptr;
    bRelative = FALSE;
  } else {
    url = pcUrl;
  }
  if (url.empty() || !bCardDevice(eDevice)) return FALSE;
  const std::string host = T_HTML_sResolvePage(b.cURL, url.c_str(), eDevice, bRelative);
  if (host.empty()) {
    vBadClick();
    return FALSE;
  }
  HTML_PAGE_INFO* page = &b.PageInfo;
  htk_initHtml_Page_Info(page);
  htk_setFgColor(page, 0);
  htk_setBgColor(page, 15);
  htk_setHyperLinkColor(page, 29);
  htk_setHighlightFgColor(page, 30);
  htk_setHighlightBgColor(page, 15);
  htk_setTMargin(&pd(), 0);
  htk_setBMargin(&pd(), 0);
  // The margins are read from s_browser at each load, so a refresh after a change of window size
  // lays the page out anew.
  htk_setLMargin(&pd(), b.s32LeftBitmapMargin + 13);
  htk_setRMargin(&pd(), b.s32RightBitmapMargin + 34);
  const ERRORCODE rc = htk_loadPage(&b.GrContext.pixdim, host.c_str(), page);
  htk_garbageCollect();
  if (page->displayinfo.num_display_elements <= 0) {
    // cURL still names the page shown before, so the request goes to the index one folder above
    // that page, on its device. The count returns to 0 only when a page loads, so the fifth
    // failure in a row posts nothing more.
    if (++s_nFallbacks <= HTML_MAX_FALLBACKS) {
      T_HTML_vLoadURL((S32)u32BrowserId, "../index.pbp", b.eDevice, nullptr, TRUE);
    } else {
      log_me("pilot book: no page to show after %d tables of contents", HTML_MAX_FALLBACKS);
    }
    return FALSE;
  }
  if (rc != HTK_OK) {
    log_me("pilot book: %.100s not shown (status 0x%x)", url.c_str(), (unsigned)rc);
    return FALSE;
  }
  s_nFallbacks = 0;
  std::string board = host;
  const std::string hostRoot = DD_BOARD_sRoot();
  if (!hostRoot.empty() && board.compare(0, hostRoot.size(), hostRoot) == 0) board = board.substr(hostRoot.size());
  // The URL shown is a board path under the card root of the request.
  const std::string root = sCardRoot(eDevice);
  const std::string canonRoot = sWeaklyCanonical(DD_BOARD_sPath(root.c_str()));
  // The resolved path may run through a symbolic link. If "/mnt/mmc0/" resolves to "/media/card",
  // the page "/media/card/marovia/charts/pb/3.pbp" is named "/mnt/mmc0/marovia/charts/pb/3.pbp"
  // again, which later relative links need. The root's last slash is dropped because the remainder
  // starts with one.
  if (!canonRoot.empty() && host.compare(0, canonRoot.size(), canonRoot) == 0)
    board = root.substr(0, root.size() - 1) + host.substr(canonRoot.size());
  snprintf(b.cURL, sizeof b.cURL, "file://%s", board.c_str());
  b.eDevice = eDevice;
  // Must follow the two assignments above, as it works out the neighbours from the new URL and
  // device.
  vUpdateLinkState();
  switch (b.eLinkState) {
    // A selected hyperlink belonged to the old page, so it is dropped. Previous, home and next
    // stay selected while the new page allows them, so repeated presses of GOTO can leaf through
    // the book.
    case LINK_STATE_HYPERLINK: b.eLinkState = LINK_STATE_INACTIVE; break;
    case LINK_STATE_PREVIOUS:
      if (!b.bPrevEnable) b.eLinkState = LINK_STATE_INACTIVE;
      break;
    case LINK_STATE_HOME:
      if (!b.bHomeEnable) b.eLinkState = LINK_STATE_INACTIVE;
      break;
    case LINK_STATE_NEXT:
      if (!b.bNextEnable) b.eLinkState = LINK_STATE_INACTIVE;
      break;
    default: break;
  }
  b.StartPos = {0, 0};
  PIXELPOS pos{0, 0};
  // When the comment is not found, the page simply opens at its top.
  if (pcComment != nullptr && htk_getCommentPos(page, HTML_START, pcComment, &pos) == HTK_OK) b.StartPos = {0, pos.py};
  return TRUE;
}

void T_HTML_vFollowLink(U32 u32BrowserId) {
  HTML_BROWSER_INFO& b = s_browser;
  char rel[32];
  const bool bNumbered = strrchr(b.cURL, '/') != nullptr && strrchr(b.cURL, '.') != nullptr;
  const S32 n = T_HTML_s32PageNumber(b.cURL);
  switch (b.eLinkState) {
    case LINK_STATE_HYPERLINK: {
      const char* link = (const char*)b.LinkInfo.hyper_link;
      // Links with a scheme or a leading slash are resolved on their own, others against the
      // folder of the page shown.
      const bool bAbsolute = bHasScheme(link) || link[0] == '/';
      vPost(link, nullptr, bAbsolute ? FALSE : TRUE);
      break;
    }
    case LINK_STATE_PREVIOUS:
      // The same name that vUpdateLinkState looked for when it enabled this state.
      snprintf(rel, sizeof rel, "./%d.pbp", (int)(bNumbered ? n - 1 : -1));
      vPost(rel, nullptr, TRUE);
      break;
    case LINK_STATE_NEXT:
      snprintf(rel, sizeof rel, "./%d.pbp", (int)(bNumbered ? n + 1 : 1));
      vPost(rel, nullptr, TRUE);
      break;
    case LINK_STATE_HOME:
      // From a numbered page home is the index of its own folder; from an index page it is the
      // index one folder up.
      vPost(strstr(b.cURL, "index.pbp") != nullptr ? "../index.pbp" : "./index.pbp", nullptr, TRUE);
      break;
    default: break;
  }
}

void T_HTML_vInit(void) {
  // TRUE: the write did not stick, the item is someone else's.
  if (H_DATABASE_bUpdateEverythingU32(FCID("THTM"), M_HTML, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER)) {
    ERROR_error(__FILE__, __LINE__, "Somebody else registered the HTML Task Mailbox");
    U_RESET_vReset(FALSE, FALSE);
  }
  htk_initToolKit(STANDARD_WRAP);
  // Stays false until CMD_ID_RUN_SYSTEM, when T_HTML_vInitBrowser supplies the buffers.
  s_browser.bInit = FALSE;
  vSubscribe("CVEW");
  vSubscribe("CVAS");
  vSubscribe("SZCH");
  vSubscribe("SPAL");
}

void T_HTML_vHandleMessage(GENERIC_MESSAGE* pMsg) {
  switch (pMsg->Cmd) {
    case CMD_ID_RUN_SYSTEM:
      // The card items are subscribed only now, after start-up, and before the first search, so a
      // card change during the search still arrives as a message.
      vSubscribe("CSD0");
      vSubscribe("CSD1");
      // The order matters: the browser needs its buffers and then its graphics context before the
      // load posted by the search is handled.
      T_HTML_vInitBrowser(0, CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, FCID("SZCH"), RES_HTML,
                          T_HTML_pu32Buffer(0), T_HTML_pu32Buffer(1));
      T_HTML_vUpdateBrowserGraphicsContext(0);
      T_HTML_vSearchHomePage();
      break;
    case CMD_ID_NEW_DATA: vNewData(reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg)); break;
    case CMD_ID_HTML_LOAD_URL: {
      MSG_HTML_LOAD_URL* m = reinterpret_cast<MSG_HTML_LOAD_URL*>(pMsg);
      if (s_browser.bInit && T_HTML_bLoadPage(0, m->pURL, m->eDevice, m->pSearchComment, m->bRelative))
        T_HTML_vDrawPage(0);
      // The texts are separate allocations that the message only points to, so they are freed here
      // whether or not the page was loaded or the browser was ready.
      if (m->pURL != nullptr) H_MEMORY_vFree(m->pURL);
      if (m->pSearchComment != nullptr) H_MEMORY_vFree(m->pSearchComment);
      m->pURL = m->pSearchComment = nullptr;
      break;
    }
    case CMD_ID_KEY_CHANGE: vKey(reinterpret_cast<const MSG_KEY_CHANGE*>(pMsg)); break;
    case CMD_ID_SHUTDOWN:
      // The page is cleared while the toolkit is still running, then the toolkit is shut down.
      htk_initHtml_Page_Info(&s_browser.PageInfo);
      htk_shutdownToolKit();
      break;
    default: break;
  }
}

void T_HTML_vMain(void) {
  T_HTML_vInit();
  for (;;) {
    L_SEMA_Wait(SEMA_MBOX_HTML);
    // Empties the mailbox on each wake-up, so several messages behind one signal are all handled.
    while (RTXCMSG* pMsg = L_MBOX_Receive(M_HTML)) {
      T_HTML_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(pMsg));
      // The message is given back here, so a handler must not keep a pointer into it.
      H_MEMORY_vDumpMail(pMsg);
    }
  }
}
