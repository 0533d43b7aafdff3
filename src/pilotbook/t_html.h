// The pilot-book browser task (HTMLTASK, mailbox M_HTML, directory item
// "THTM"): shows the pilot-book pages of the chart cards (".pbp" files under
// "marovia/charts/pb/" of the card in slot 0 or 1) in the right-hand window
// of the chart and pilot-book view (layer 29). It finds the home page when a
// card comes or goes (writing "IPPB"), loads the pages that the cursor
// window and the links ask for, scrolls with the cursor and zoom keys, steps
// through the links and the previous, home and next buttons with the cursor
// and follows them with GO TO. Pages are only ever read from the pilot-book
// folder of the card they came from: every name is resolved (links
// followed) and refused when it leads elsewhere.
#pragma once

#include <string>

#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"
#include "kernel/l_mbox.h"
#include "pilotbook/htk_page.h"

// Where a page lies; pages are loaded only from the two card slots.
typedef enum : S32 {
  HTML_DEVICE_UNDEF = 0,
  HTML_DEVICE_NET = 1,
  HTML_DEVICE_MMC0 = 2,
  HTML_DEVICE_MMC1 = 3,
  HTML_DEVICE_NAND = 4,
  HTML_DEVICE_MEM = 5
} HTML_DEVICE;

typedef enum : S32 {
  LINK_STATE_INACTIVE = 0,
  LINK_STATE_HYPERLINK = 1,
  LINK_STATE_PREVIOUS = 2,
  LINK_STATE_HOME = 3,
  LINK_STATE_NEXT = 4
} LINK_STATE;

typedef enum : S32 { SCROLL_STATE_NONE = 0, SCROLL_STATE_UP = 1, SCROLL_STATE_DOWN = 2 } SCROLL_STATE;

constexpr size_t HTML_URL_SIZE = 512;
// The pilot-book folder of a card and its top table of contents.
constexpr const char* HTML_PB_FOLDER = "marovia/charts/pb/";
constexpr const char* HTML_TOP_INDEX = "marovia/charts/pb/index.pbp";
// Rows a cursor press scrolls.
constexpr S32 HTML_SCROLL_STEP = 19;

typedef struct {
  BITMAP HtmlInactiveBitmap;
  BITMAP HtmlActiveBitmap;
  GR_CONTEXT GrContext;
  U32* pActiveHtmlBuffer;
  RESOURCE DrawResource;
  char cURL[HTML_URL_SIZE];
  HTML_DEVICE eDevice;
  LAYER_ID eView;
  SPLIT_WINDOW_TYPE eSplit;
  FOURCHARID fcidSplitPos;
  HTML_PAGE_INFO PageInfo;
  PIXELPOS StartPos;
  HYPER_LINK_INFO LinkInfo;
  BOOLEAN bInit;
  BOOLEAN bActiveBitmapValid;
  LINK_STATE eLinkState;
  SCROLL_STATE eScrollState;
  S32 s32LeftBitmapMargin, s32RightBitmapMargin, s32ScreenBitmapWidth, s32DrawBitmapWidth;
  BOOLEAN bPrevEnable, bHomeEnable, bNextEnable;
} HTML_BROWSER_INFO;

// CMD_ID_HTML_LOAD_URL: both texts are the message's own heap copies (null
// allowed), freed by the task.
typedef struct {
  GENERIC_MESSAGE header;
  S32 s32BrowserId;
  char* pURL;            // null: reload the page shown
  char* pSearchComment;  // the page opens at the line of the first comment beginning with it
  HTML_DEVICE eDevice;
  BOOLEAN bRelative;     // the URL is relative to the page shown
} MSG_HTML_LOAD_URL;

void T_HTML_vMain(void);

// "access://host<card root><path>" as a new heap text of 512 bytes
// (H_MEMORY_vFree); the card root is "/mnt/mmc0/" or "/mnt/mmc1/". Null for
// another device and when it does not fit.
char* T_HTML_psMakeURL(const char* pcAccess, const char* pcHost, HTML_DEVICE eDevice, const char* pcPath);
// Posts a load request: the URL lower-cased, its first ".htm" made ".pbp"
// and the URL ending there (at most 511 characters kept); the search
// comment copied. A null URL reloads the page shown.
void T_HTML_vLoadURL(S32 nBrowser, const char* pcURL, HTML_DEVICE eDevice, const char* pcComment, BOOLEAN bRelative);
void T_HTML_vRefreshPage(U32 u32BrowserId);
void T_HTML_vRefreshAllBrowsers(void);
// View 29's right-hand window (UNKNOWN_VIEW / UNKNOWN_SPLIT: the current ones).
BOOLEAN T_HTML_bIsMyView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
void T_HTML_vInitBrowser(U32 u32BrowserId, LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit, FOURCHARID fcidSplitPos,
                         RESOURCE DrawResource, U32* pBuffer0, U32* pBuffer1);
void T_HTML_vCheckKeyRegistration(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);

// ---- The task's own steps (also run by tests on their thread) -------------
// Start: "THTM", the toolkit, the subscriptions.
void T_HTML_vInit(void);
// One mailbox message (the caller disposes of it).
void T_HTML_vHandleMessage(GENERIC_MESSAGE* pMsg);
// The home-page search over both slots; writes "IPPB".
void T_HTML_vSearchHomePage(void);
// Loads a page as a load request does; TRUE when it is shown.
BOOLEAN T_HTML_bLoadPage(U32 u32BrowserId, const char* pcUrl, HTML_DEVICE eDevice, const char* pcComment,
                         BOOLEAN bRelative);
// The GO TO key's action on the current link state.
void T_HTML_vFollowLink(U32 u32BrowserId);
// The host path of a page named by url (relative to the base URL when
// bRelative), if it lies in the pilot-book folder of the device's card once
// links are followed; "" (logged) when it does not or the name is bad.
std::string T_HTML_sResolvePage(const char* pcBase, const char* pcUrl, HTML_DEVICE eDevice, BOOLEAN bRelative);
// The page number of a URL: the decimal number between its last "/" and
// its last "." (0 when that is no number).
S32 T_HTML_s32PageNumber(const char* pcUrl);
HTML_BROWSER_INFO* T_HTML_pBrowser(void);

// ---- The window (t_html_window.cpp) ------------------------------------------
// Draw function of the right-hand window of view 29 (view task's thread).
void T_HTML_vDrawHtmlView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
void T_HTML_vUpdateBrowserGraphicsContext(U32 u32BrowserId);
void T_HTML_vDrawPage(U32 u32BrowserId);
// 105 when readout boxes of the view reach into the browser window, else 0.
U32 T_HTML_u32YOffset(void);
// The scroll thumb for a window of winH rows at py on a page of docH rows
// and a track of trackH rows: its bottom y and length; FALSE when the whole
// page fits (no thumb).
BOOLEAN T_HTML_bThumb(S32 py, S32 winH, S32 docH, S32 trackH, S32 off, S32* pY, S32* pLen);
// The two bitmap buffers (800 x 600 pixels each).
U32* T_HTML_pu32Buffer(int n);
