// The browser task on the test's thread: load requests, the home-page
// search, the link state of numbered pages and tables of contents, the
// names that are refused, the keys, the scroll thumb, the data-box offset
// and the window picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "chartkit/gr_draw.h"
#include "common/datadict.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_pixel.h"
#include "ui/t_view.h"
#include "kernel/l_gen.h"
#include "pelvar_task_test.h"
#include "pilotbook/t_html.h"
#include "nav/t_nav_views.h"
#include "platform/dd_board.h"
#include "ui/u_keyboard.h"

namespace {

// Drives the browser task by direct calls on the test's thread, with pages written to a board
// folder and settings put in the database. Following a link or searching for the home page does
// not load anything by itself: it posts a load request, which the tests take from the mailbox and
// compare. Loading, keys and drawing change the one browser record, so its URL, link state, scroll
// position and bitmap flag carry over from step to step. A page has to be loaded before keys or
// drawing have anything to work on.
struct Posted {
  std::string url, comment;
  HTML_DEVICE device = HTML_DEVICE_UNDEF;
  BOOLEAN relative = FALSE;
  int count = 0;
};

// The load requests waiting in the browser's mailbox.
Posted Requests() {
  // With several requests waiting, the fields hold the last one and count tells how many there
  // were. With none, the defaults stay.
  Posted p;
  pelvar_test_drain(M_HTML, [&](GENERIC_MESSAGE* g) {
    if (g->Cmd != CMD_ID_HTML_LOAD_URL) return std::string();
    auto* m = reinterpret_cast<MSG_HTML_LOAD_URL*>(g);
    p.url = m->pURL != nullptr ? m->pURL : "";
    p.comment = m->pSearchComment != nullptr ? m->pSearchComment : "";
    p.device = m->eDevice;
    p.relative = m->bRelative;
    p.count++;
    // The strings are heap blocks that the receiver releases. They were copied into p above, so
    // nothing points at them afterwards.
    if (m->pURL != nullptr) H_MEMORY_vFree(m->pURL);
    if (m->pSearchComment != nullptr) H_MEMORY_vFree(m->pSearchComment);
    return std::string();
  });
  return p;
}

std::string Page(const std::string& body) { return "<html><body>" + body + "</body></html>\n"; }

// Gives each test a small pilot book for slot 0: a top index, a ports index and the numbered pages
// 1 to 3, each with one link to 2.pbp. The browser is set up in the right-hand window but no page
// is loaded yet.
class Browser : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    m_pb = DD_BOARD_sPath("/mnt/mmc0/marovia/charts/pb");
    Write("index.pbp", Page("<h1>Pilot book</h1><a href=\"ports/index.pbp\">Ports</a>"));
    Write("ports/index.pbp", Page("<a href=\"1.pbp\">one</a>"));
    for (int n = 1; n <= 3; n++)
      Write("ports/" + std::to_string(n) + ".pbp",
            Page("<p>Page " + std::to_string(n) + "</p><a href=\"2.pbp\">two</a>"));
    // The split share comes first because the window's width is worked out from it when the
    // graphics context is updated below.
    H_DATABASE_bUpdateValueS32(FCID("SZCH"), 50, P_NORMAL);
    T_HTML_vInitBrowser(0, CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, FCID("SZCH"), RES_HTML,
                        T_HTML_pu32Buffer(0), T_HTML_pu32Buffer(1));
    T_HTML_vUpdateBrowserGraphicsContext(0);
    htk_initToolKit(STANDARD_WRAP);
  }
  void TearDown() override {
    ht_resetHTContext(&T_HTML_pBrowser()->PageInfo.htcontext);
    PelvarDatabaseTest::TearDown();
  }
  void Write(const std::string& rel, const std::string& text) {
    const std::filesystem::path p = m_pb + "/" + rel;
    std::filesystem::create_directories(p.parent_path());
    // The unnamed stream is closed at the end of this statement, so the text is on disk before a
    // load reads it.
    std::ofstream(p) << text;
  }
  // URLs carry the unit's own path, while Write uses the same folder below the board root. The
  // code under test has to map one to the other.
  static std::string Url(const std::string& rel) { return "file:///mnt/mmc0/marovia/charts/pb/" + rel; }
  bool Load(const std::string& rel) { return T_HTML_bLoadPage(0, Url(rel).c_str(), HTML_DEVICE_MMC0, nullptr, FALSE); }
  std::string m_pb;
};

}  // namespace

TEST_F(Browser, LoadUrlPostsTheLowerCasedPbpName) {
  T_HTML_vLoadURL(0, "Ports/Harbour.HTML", HTML_DEVICE_MMC1, "Marina", TRUE);
  Posted p = Requests();
  EXPECT_EQ(p.count, 1);
  // The name is put in lower case and its extension becomes .pbp, while the comment keeps its
  // capitals.
  EXPECT_EQ(p.url, "ports/harbour.pbp");
  EXPECT_EQ(p.comment, "Marina");
  EXPECT_EQ(p.device, HTML_DEVICE_MMC1);
  EXPECT_TRUE(p.relative);
  T_HTML_vLoadURL(0, std::string(900, 'a').c_str(), HTML_DEVICE_MMC0, nullptr, FALSE);
  p = Requests();
  // An overlong name is cut to 511 characters and still posted. T_HTML_psMakeURL below gives null
  // for a path that is too long instead.
  EXPECT_EQ(p.url.size(), 511u);
  EXPECT_EQ(p.comment, "");
  char* url = T_HTML_psMakeURL("file", nullptr, HTML_DEVICE_MMC1, "marovia/charts/pb/1/alpha.pbp");
  ASSERT_NE(url, nullptr);
  EXPECT_STREQ(url, "file:///mnt/mmc1/marovia/charts/pb/1/alpha.pbp");
  H_MEMORY_vFree(url);
  EXPECT_EQ(T_HTML_psMakeURL("file", nullptr, HTML_DEVICE_MMC0, std::string(600, 'x').c_str()), nullptr);
}

TEST_F(Browser, LinkStateOfNumberedPagesAndTablesOfContents) {
  // Page 3 is expected to have a next page, so page 4 is put behind it before the first load.
  Write("ports/4.pbp", Page("four"));
  struct Case {
    const char* page;
    BOOLEAN prev, home, next;
    const char* homeGoesTo;
  } cases[] = {
      {"ports/3.pbp", TRUE, TRUE, TRUE, "./index.pbp"},
      {"ports/1.pbp", FALSE, TRUE, TRUE, "./index.pbp"},
      {"ports/index.pbp", FALSE, TRUE, FALSE, "../index.pbp"},
      {"index.pbp", FALSE, FALSE, FALSE, "../index.pbp"},
  };
  HTML_BROWSER_INFO* b = T_HTML_pBrowser();
  for (const Case& k : cases) {
    ASSERT_TRUE(Load(k.page)) << k.page;
    EXPECT_EQ(std::string(b->cURL), Url(k.page));
    EXPECT_EQ(b->bPrevEnable, k.prev) << k.page;
    EXPECT_EQ(b->bHomeEnable, k.home) << k.page;
    EXPECT_EQ(b->bNextEnable, k.next) << k.page;
    // The state is set by hand, so home is followed even for the top index, where the button is
    // off. The request is then still "../index.pbp".
    b->eLinkState = LINK_STATE_HOME;
    T_HTML_vFollowLink(0);
    const Posted p = Requests();
    EXPECT_EQ(p.url, k.homeGoesTo) << k.page;
    EXPECT_TRUE(p.relative);
  }
  // Previous and next from page 3, then the relative request is loaded.
  ASSERT_TRUE(Load("ports/3.pbp"));
  // Following a link only posts a request, so page 3 stays the current page through both steps,
  // and "./2.pbp" is resolved from its folder at the end.
  b->eLinkState = LINK_STATE_PREVIOUS;
  T_HTML_vFollowLink(0);
  EXPECT_EQ(Requests().url, "./2.pbp");
  b->eLinkState = LINK_STATE_NEXT;
  T_HTML_vFollowLink(0);
  EXPECT_EQ(Requests().url, "./4.pbp");
  ASSERT_TRUE(T_HTML_bLoadPage(0, "./2.pbp", HTML_DEVICE_MMC0, nullptr, TRUE));
  EXPECT_EQ(std::string(b->cURL), Url("ports/2.pbp"));
}

TEST_F(Browser, NamesOutsideThePilotBookAreRefused) {
  ASSERT_TRUE(Load("ports/1.pbp"));
  HTML_BROWSER_INFO* b = T_HTML_pBrowser();
  // A copy, since cURL is the browser's own record and a page wrongly loaded would change it along
  // with any pointer to it.
  const std::string shown = b->cURL;
  std::error_code ec;
  std::filesystem::create_directories(m_dir + "/outside", ec);
  std::ofstream(m_dir + "/outside/secret.pbp") << Page("secret");
  // The link's name lies inside the pilot book and only its target lies outside, so the name has
  // to be resolved before it can be judged.
  std::filesystem::create_symlink(m_dir + "/outside/secret.pbp", m_pb + "/ports/link.pbp", ec);
  std::filesystem::create_directories(DD_BOARD_sPath("/usr/pelvar"), ec);
  std::ofstream(DD_BOARD_sPath("/usr/pelvar/personal.dat")) << Page("personal");
  struct Case {
    const char* url;
    BOOLEAN relative;
  } cases[] = {
      {"../../../../usr/pelvar/personal.dat", TRUE}, {"/etc/passwd", FALSE}, {"http://x/y", FALSE},
      {"link.pbp", TRUE},  {"..\\..\\..\\..\\usr\\pelvar\\personal.dat", TRUE}, {"file:///mnt/mmc1/x.pbp", FALSE},
  };
  for (const Case& k : cases) {
    // Empties the click record, so that the "B" below belongs to this refusal alone.
    pelvar_test_clicks();
    EXPECT_FALSE(T_HTML_bLoadPage(0, k.url, HTML_DEVICE_MMC0, nullptr, k.relative)) << k.url;
    EXPECT_EQ(std::string(b->cURL), shown) << k.url;
    EXPECT_EQ(pelvar_test_clicks(), "B") << k.url;
  }
  // A device other than the two slots is no page.
  EXPECT_FALSE(T_HTML_bLoadPage(0, Url("index.pbp").c_str(), HTML_DEVICE_NAND, nullptr, FALSE));
  EXPECT_EQ(std::string(b->cURL), shown);
}

// Compares the page resolver with the system's realpath on random relative links. A link counts as
// accepted if the resolver gives a non-empty path, and as inside if realpath puts it below the
// pilot book's folder.
TEST_F(Browser, RefusalsAgreeWithRealpath) {
  const std::string base = Url("ports/1.pbp");
  const std::string dir = m_pb + "/ports/";
  std::error_code ec;
  // From ports, "up" leads to the charts folder. So "up/pb/index.pbp" comes back into the book,
  // while "up/.." is marovia and not ports, as cancelling the names as text would have it.
  std::filesystem::create_symlink("../..", m_pb + "/ports/up", ec);
  const char* parts[] = {"..", ".", "ports", "index.pbp", "up", "x.pbp", "charts", "pb", "marovia", "1.pbp"};
  // The fixed seed gives the same 50 links on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int i = 0; i < 50; i++) {
    std::string link;
    const int n = 1 + (int)(rng() % 5);
    for (int k = 0; k < n; k++) link += std::string(k ? "/" : "") + parts[rng() % 10];
    const bool ours = !T_HTML_sResolvePage(base.c_str(), link.c_str(), HTML_DEVICE_MMC0, TRUE).empty();
    std::string real;
    // With -m realpath also resolves names that do not exist, which many of the random links do
    // not.
    ASSERT_EQ(pelvar_test_run("realpath -m '" + dir + link + "'", &real), 0);
    std::string folder;
    // The folder goes through realpath too, because the board root may itself lie behind a
    // symbolic link and the two paths are compared as text.
    pelvar_test_run("realpath -m '" + m_pb + "'", &folder);
    while (!real.empty() && real.back() == '\n') real.pop_back();
    while (!folder.empty() && folder.back() == '\n') folder.pop_back();
    // The slash keeps the folder itself out: the link ".." gives the pb folder, which is no page
    // in it.
    const bool theirs = real.compare(0, folder.size() + 1, folder + "/") == 0;
    EXPECT_EQ(ours, theirs) << link << " -> " << real;
  }
}

TEST_F(Browser, HomePageSearchAndIppb) {
  // Both slots are marked present and both hold an index, so the first search shows that slot 0
  // goes before slot 1.
  H_DATABASE_bUpdateValueBoolean(FCID("CSD0"), TRUE, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("CSD1"), TRUE, P_NORMAL);
  const std::string pb1 = DD_BOARD_sPath("/mnt/mmc1/marovia/charts/pb");
  std::filesystem::create_directories(pb1);
  std::ofstream(pb1 + "/index.pbp") << Page("slot 1");
  BOOLEAN v = FALSE;
  T_HTML_vSearchHomePage();
  Posted p = Requests();
  EXPECT_EQ(p.url, Url("index.pbp"));
  EXPECT_EQ(p.device, HTML_DEVICE_MMC0);
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("IPPB"), &v, nullptr, nullptr));
  EXPECT_TRUE(v);
  // Slot 0 stays marked present and only its index is gone. The search therefore looks for the
  // file as well and goes on to slot 1.
  std::filesystem::remove(m_pb + "/index.pbp");
  T_HTML_vSearchHomePage();
  p = Requests();
  EXPECT_EQ(p.url, "file:///mnt/mmc1/marovia/charts/pb/index.pbp");
  EXPECT_EQ(p.device, HTML_DEVICE_MMC1);
  // The reverse case: slot 1's index is still on disk, but without its flag it is not used. No
  // request is posted and IPPB goes back to false.
  H_DATABASE_bUpdateValueBoolean(FCID("CSD1"), FALSE, P_NORMAL);
  T_HTML_vSearchHomePage();
  EXPECT_EQ(Requests().count, 0);
  H_DATABASE_bFetchBoolean(FCID("IPPB"), &v, nullptr, nullptr);
  EXPECT_FALSE(v);
}

TEST_F(Browser, EmptyPageAsksForTheTableOfContentsAbove) {
  Write("ports/empty.pbp", "");
  ASSERT_TRUE(Load("ports/1.pbp"));
  // An empty file is not shown. The request it leaves behind is relative to page 1, still the
  // current page, and so leads from ports to the top index.
  EXPECT_FALSE(Load("ports/empty.pbp"));
  const Posted p = Requests();
  EXPECT_EQ(p.url, "../index.pbp");
  EXPECT_TRUE(p.relative);
  EXPECT_EQ(std::string(T_HTML_pBrowser()->cURL), Url("ports/1.pbp"));
}

TEST_F(Browser, SearchCommentOpensAtItsLine) {
  std::string body;
  for (int i = 0; i < 40; i++) body += "line " + std::to_string(i) + "<br>";
  body += "<!-- Marina Nord entrance -->Marina Nord<br>";
  Write("ports/long.pbp", Page(body));
  ASSERT_TRUE(T_HTML_bLoadPage(0, Url("ports/long.pbp").c_str(), HTML_DEVICE_MMC0, "marina nord", FALSE));
  HTML_BROWSER_INFO* b = T_HTML_pBrowser();
  // The commented line is the page's last, so the position is not held back to keep the window
  // full.
  EXPECT_EQ(b->StartPos.py, 40 * 18);  // 40 lines of 15 + 3 above it, no top margin
  // A comment that is not found does not fail the load; the page opens at its top.
  ASSERT_TRUE(T_HTML_bLoadPage(0, Url("ports/long.pbp").c_str(), HTML_DEVICE_MMC0, "harbour", FALSE));
  EXPECT_EQ(b->StartPos.py, 0);
}

TEST_F(Browser, CursorKeysScrollAndStepThroughButtons) {
  std::string body;
  for (int i = 0; i < 60; i++) body += "line " + std::to_string(i) + "<br>";
  // 60 lines of 18 pixels make about 1080, more than the window's height, so there is something to
  // scroll.
  Write("ports/long.pbp", Page(body));
  ASSERT_TRUE(Load("ports/long.pbp"));
  // Cursor keys act only while this view is the current one and the right-hand window is active.
  // The end of the test takes the second condition away.
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("CVAS"), SPLIT_RIGHT_WINDOW, P_NORMAL);
  HTML_BROWSER_INFO* b = T_HTML_pBrowser();
  // Hands the message straight to the handler, so its effect can be read right after the call. A
  // count of 1 is a fresh press, 2 a repeat while the key is held.
  auto key = [](U32 mask, KEY_STATE state, CURSOR_POSITION cursor, U32 count) {
    MSG_KEY_CHANGE m{};
    m.header.Cmd = CMD_ID_KEY_CHANGE;
    m.key = mask;
    m.state = state;
    m.cursor = cursor;
    m.count = count;
    T_HTML_vHandleMessage(&m.header);
  };
  pelvar_test_clicks();
  key(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_NORTH, 1);  // at the top: bad click, then the good one of the press
  EXPECT_EQ(pelvar_test_clicks(), "GB");
  key(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_SOUTH, 1);
  EXPECT_EQ(b->StartPos.py, 19);
  EXPECT_EQ(b->eScrollState, SCROLL_STATE_DOWN);
  key(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_SOUTH, 2);
  EXPECT_EQ(b->StartPos.py, 38);
  // Two steps of 19 were scrolled but only the first press clicked; the repeat is silent.
  EXPECT_EQ(pelvar_test_clicks(), "G");
  key(KEY_MASK_CURSOR, KEY_UP, CURSOR_UP, 0);
  EXPECT_EQ(b->eScrollState, SCROLL_STATE_NONE);
  // The furthest scroll position, at which the page's last row lies at the bottom of the window.
  const S32 last = b->PageInfo.displayinfo.page_details.max_height - b->PageInfo.displayinfo.page_details.winDim.ph;
  ASSERT_GT(last, 0);
  // More presses than the page needs, to show that the position stops at the end and does not run
  // past it.
  for (int i = 0; i < 20; i++) key(KEY_MASK_ZOOM_OUT, KEY_DOWN, CURSOR_UP, 0);
  EXPECT_EQ(b->StartPos.py, last);
  pelvar_test_clicks();
  key(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_SOUTH, 2);
  EXPECT_EQ(b->StartPos.py, last);
  // At the end a repeat gives the bad click alone, without the good click that a fresh press adds.
  EXPECT_EQ(pelvar_test_clicks(), "B");
  // No links on the page, only home enabled: east selects home.
  b->eLinkState = LINK_STATE_INACTIVE;
  key(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_EAST, 1);
  EXPECT_EQ(b->eLinkState, LINK_STATE_HOME);
  // No button enabled: inactive after four tries.
  b->bHomeEnable = FALSE;
  b->eLinkState = LINK_STATE_INACTIVE;
  key(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_EAST, 1);
  EXPECT_EQ(b->eLinkState, LINK_STATE_INACTIVE);
  // Out of the view the keys do nothing but click.
  H_DATABASE_bUpdateValueS32(FCID("CVAS"), SPLIT_LEFT_WINDOW, P_NORMAL);
  // North from the end would scroll up if it were handled, so the unchanged position shows that
  // the key was ignored.
  key(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_NORTH, 1);
  EXPECT_EQ(b->StartPos.py, last);
}

TEST_F(Browser, EastSelectsTheVisibleLinkAndGoToFollowsIt) {
  ASSERT_TRUE(Load("ports/1.pbp"));
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("CVAS"), SPLIT_RIGHT_WINDOW, P_NORMAL);
  HTML_BROWSER_INFO* b = T_HTML_pBrowser();
  MSG_KEY_CHANGE m{};
  m.header.Cmd = CMD_ID_KEY_CHANGE;
  m.key = KEY_MASK_CURSOR;
  m.state = KEY_DOWN;
  m.cursor = CURSOR_EAST;
  m.count = 1;
  T_HTML_vHandleMessage(&m.header);
  // The first press east goes to the link on the page before any button is tried.
  EXPECT_EQ(b->eLinkState, LINK_STATE_HYPERLINK);
  EXPECT_STREQ((const char*)b->LinkInfo.hyper_link, "2.pbp");
  // Only the key and the cursor change; the message keeps its pressed state and count. The request
  // is posted but not loaded, so page 1 and its link stay active for the steps below.
  m.key = KEY_MASK_GOTO;
  m.cursor = CURSOR_UP;
  T_HTML_vHandleMessage(&m.header);
  const Posted p = Requests();
  EXPECT_EQ(p.url, "2.pbp");
  EXPECT_TRUE(p.relative);
  // East again: past the last link to the buttons (previous is off on page
  // 1, so home).
  m.key = KEY_MASK_CURSOR;
  m.cursor = CURSOR_EAST;
  T_HTML_vHandleMessage(&m.header);
  EXPECT_EQ(b->eLinkState, LINK_STATE_HOME);
  // West from home passes over the disabled previous button and returns to the link.
  m.cursor = CURSOR_WEST;
  T_HTML_vHandleMessage(&m.header);
  EXPECT_EQ(b->eLinkState, LINK_STATE_HYPERLINK);
}

TEST(BrowserWindow, ThumbAtTheEndsAndNeverUnder10Rows) {
  struct Case {
    // The scroll position, the window's and the page's height, and the rows the data boxes take
    // from the track.
    S32 py, winH, docH, off;
    // The thumb's lower edge, counted up from the bottom, and its length. The length is the
    // window's share of the track: 475 * 437 / 874 = 237 rounded down. For a page of 100000 the
    // share would be 2 rows, so 10 are used.
    S32 y, len;
  } cases[] = {
      {0, 437, 874, 0, 59 + 475 - 237, 237},     // top: touches the track's top
      {437, 437, 874, 0, 59, 237},               // end: touches its bottom
      {0, 437, 100000, 0, 59 + 475 - 10, 10},    // a long page: 10 rows
      {0, 332, 664, 105, 59 + 105 + 370 - 185, 185},
  };
  for (const Case& k : cases) {
    S32 y = 0, len = 0;
    // The data boxes shorten the track and raise its bottom by the same amount: with 105 it has
    // 370 rows from 164 up.
    ASSERT_TRUE(T_HTML_bThumb(k.py, k.winH, k.docH, 475 - k.off, k.off, &y, &len));
    EXPECT_EQ(len, k.len);
    EXPECT_EQ(y, k.y);
  }
  S32 y, len;
  // A page of 300 fits the window of 437, so there is no thumb.
  EXPECT_FALSE(T_HTML_bThumb(0, 437, 300, 475, 0, &y, &len));
}

TEST_F(Browser, DataBoxOffsetShrinksThePageArea) {
  EXPECT_EQ(T_HTML_u32YOffset(), 0u);
  EXPECT_EQ(T_HTML_pBrowser()->GrContext.pixdim.ph, 489);
  // A readout box selected in slot 4 of the second list (the view's width
  // at 50 % is 398: the slots from 398 / 160 = 2 on reach into it).
  H_DATABASE_bUpdateValueU32(FCID("CDPT"), 1, P_NORMAL);
  // The slot's value is the identifier of the entry CDPT, not a reading, and it does not time out.
  H_DATABASE_bUpdateEverythingU32(FCID("SC58"), FCID("CDPT"), P_NORMAL, D_FCID, nullptr, DB_TIMEOUT_NEVER);
  EXPECT_EQ(T_HTML_u32YOffset(), 105u);
  // The offset is worked out on request, but the page area follows only when the context is
  // updated: 489 - 105 = 384.
  T_HTML_vUpdateBrowserGraphicsContext(0);
  EXPECT_EQ(T_HTML_pBrowser()->GrContext.pixdim.ph, 384);
}

TEST_F(Browser, WindowPictureOddWidthAndPlainBackground) {
  HTML_BROWSER_INFO* b = T_HTML_pBrowser();
  // A split whose right-hand width is odd.
  S32 percent = 50;
  for (; percent < 70; percent++)
    if (T_VIEW_s32SplitViewRightWidth(800, percent) & 1) break;
  H_DATABASE_bUpdateValueS32(FCID("SZCH"), percent, P_NORMAL);
  T_HTML_vUpdateBrowserGraphicsContext(0);
  const S32 w = T_VIEW_s32SplitViewRightWidth(800, percent);
  ASSERT_EQ(w & 1, 1);
  // The picture is made one column wider to have an even width. The extra column is on the left,
  // as the margin of 1 says.
  EXPECT_EQ(b->s32DrawBitmapWidth, w + 1);
  EXPECT_EQ(b->s32LeftBitmapMargin, 1);
  EXPECT_FALSE(b->bActiveBitmapValid);
  // Before a page: the window is the plain background.
  std::vector<U32> screen(800 * 600 / 2, 0);
  BITMAP s{};
  G_BUFFERS_pCreateBitmap(800, 600, &s, screen.data());
  WINDOW_SPECIFICATION spec{};
  // Columns 800 - w to 799 are exactly w wide and reach the screen's right edge.
  spec.drawWindow = {800 - w, 599, 799, 0};
  T_HTML_vDrawHtmlView(&s, &spec);
  EXPECT_EQ(G_PIXEL_colorGetLogicalPixel(&s, 800 - w, 300), gCOLOR_pcolColorTable[163]);
  // The column just left of the window still has its zero, so the background did not spill over.
  EXPECT_EQ(G_PIXEL_colorGetLogicalPixel(&s, 799 - w, 300), 0u);
  // A page drawn: its picture's column 1 is the window's first column.
  ASSERT_TRUE(Load("ports/1.pbp"));
  // The page is drawn into the browser's own picture first; the view then copies that picture to
  // the screen once it is marked valid.
  T_HTML_vDrawPage(0);
  EXPECT_TRUE(b->bActiveBitmapValid);
  T_HTML_vDrawHtmlView(&s, &spec);
  for (S32 y : {10, 300, 580})
    for (S32 x : {1, 20, w / 2, w})
      ASSERT_EQ(G_PIXEL_colorGetLogicalPixel(&s, 800 - w + x - 1, y),
                G_PIXEL_colorGetLogicalPixel(&b->HtmlActiveBitmap, x, y))
          << x << "," << y;
  // The title's line and the navigation bar's line are drawn in colour 129.
  EXPECT_EQ(G_PIXEL_colorGetLogicalPixel(&b->HtmlActiveBitmap, w / 2, 554), gCOLOR_pcolColorTable[129]);
  EXPECT_EQ(G_PIXEL_colorGetLogicalPixel(&b->HtmlActiveBitmap, w / 2, 37), gCOLOR_pcolColorTable[129]);
}

TEST_F(Browser, View29IsRegisteredOnceWhenAPilotBookIsPresent) {
  // The navigation inputs register view 29 on "IPPB"; the chart task
  // registers nothing for it (its sources name no such layer).
  H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  T_NAV_vRegisterHTMLView(TRUE);
  int left = 0, right = 0;
  pelvar_test_drain(M_VIEW, [&](GENERIC_MESSAGE* g) {
    // Messages of other kinds and layers are taken out and left uncounted, since this call may
    // register more than view 29.
    if (g->Cmd != CMD_ID_REGISTER_LAYER) return std::string();
    auto* r = reinterpret_cast<MSG_REGISTER_LAYER*>(g);
    if (r->layer != CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY) return std::string();
    if (r->eLocation == SPLIT_RIGHT_WINDOW) {
      right++;
      EXPECT_EQ(r->pDrawFunction, &T_HTML_vDrawHtmlView);
    } else if (r->eLocation == SPLIT_LEFT_WINDOW) {
      left++;
    }
    return std::string();
  });
  EXPECT_EQ(right, 1);
  EXPECT_EQ(left, 1);
  std::string out;
  // With -l grep prints only the names of matching files, so no output means no match. Its exit
  // status is not used, as it is not zero in that case.
  pelvar_test_run("grep -rl 'CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY' " PELVAR_SOURCE_DIR "/src/chart", &out);
  EXPECT_EQ(out, "");
}

TEST_F(Browser, KeysOnlyInTheRightHandWindowOfView29) {
  H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  // Turns the waiting messages into a short text: "+" and the key mask for a registration, "c" for
  // four-way cursor mode, "-" for a removal and "?" for anything else, which would make the
  // comparison fail.
  const auto asked = [] {
    return pelvar_test_drain(M_KEYB, [](GENERIC_MESSAGE* g) {
      if (g->Cmd == CMD_ID_REGISTER_FOR_KEYS) {
        auto* r = reinterpret_cast<MSG_REGISTER_FOR_KEYS*>(g);
        EXPECT_EQ(r->mailbox, M_HTML);
        EXPECT_EQ(r->usage, REGISTER_VIEW);
        return "+" + std::to_string(r->keys) + (r->cursor_mode == CURSOR_4 ? "c" : "");
      }
      if (g->Cmd == CMD_ID_UNREGISTER_FOR_KEYS)
        return "-" + std::to_string(reinterpret_cast<MSG_UNREGISTER_FOR_KEYS*>(g)->keys);
      return std::string("?");
    });
  };
  T_HTML_vCheckKeyRegistration(CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_LEFT_WINDOW);
  EXPECT_EQ(asked(), "");
  T_HTML_vCheckKeyRegistration(CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  EXPECT_EQ(asked(), "+256 +96 +16c");
  // A second call with the same view and window posts nothing, so the task remembers that it holds
  // the keys.
  T_HTML_vCheckKeyRegistration(CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  EXPECT_EQ(asked(), "");
  T_HTML_vCheckKeyRegistration(CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  // One message gives back all three registrations: 256 + 96 + 16 = 368.
  EXPECT_EQ(asked(), "-368");
}
