// The Network Source Setup screen: its tabs and keys with the clicks they
// give, the choice made from it, the splitting of wide cells and its
// pictures (800 x 600, kept in $PELVAR_NETSETUP_PNG_DIR when set, to look
// at).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_pixel.h"
#include "graphics/g_png.h"
#include "graphics/g_string.h"
#include "network/t_ethernet.h"
#include "network/t_slp_client.h"
#include "pelvar_task_test.h"

namespace source_setup_test {

constexpr U32 OWN = 0x000102;
constexpr U32 DOCK = 0xABCDEF;
constexpr U32 BOW = 0x123456;
constexpr U32 NO_CHOICE = 0xFFFFFFFF;

void Key(U32 key, CURSOR_POSITION cursor = CURSOR_UP) {
  MSG_KEY_CHANGE k{};
  k.header.Cmd = CMD_ID_KEY_CHANGE;
  k.key = key;
  k.state = KEY_DOWN;
  k.cursor = cursor;
  T_ETHERNET_vHandleKeys(&k);
}
void Right() { Key(KEY_MASK_CURSOR, CURSOR_EAST); }
void Left() { Key(KEY_MASK_CURSOR, CURSOR_WEST); }
void Up() { Key(KEY_MASK_CURSOR, CURSOR_NORTH); }
void Down() { Key(KEY_MASK_CURSOR, CURSOR_SOUTH); }

class SourceSetup : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    H_DATABASE_bUpdateValueU32(FCID("SMAC"), OWN, P_NORMAL);
    T_ETHERNET_vSaveUnitName("Helm", P_NORMAL, "SUN");
    T_ETHERNET_vClearNetSources();
    T_ETHERNET_vInitializeControls();
    m_bitmap = G_BUFFERS_pCreateFullScreenBitmap();
  }
  void TearDown() override {
    T_ETHERNET_vInitializeControls();
    T_ETHERNET_vClearNetSources();
    PelvarDatabaseTest::TearDown();
  }
  void Open() {
    T_ETHERNET_vNetworkSourceSetup();
    pelvar_test_clicks();
  }
  void Draw(const char* name) {
    for (S32 y = 0; y < m_bitmap->pixels_high; y++)
      for (S32 x = 0; x < m_bitmap->pixels_wide; x++) G_PIXEL_vPut(m_bitmap, x, y, gCOLOR_pcolColorTable[0]);
    T_ETHERNET_vDrawNetSourceMenu(m_bitmap, nullptr);
    T_ETHERNET_vDrawDialogMenu(m_bitmap, nullptr);
    EXPECT_TRUE(G_PNG_bWriteBitmap(m_bitmap, (m_dir + "/" + name).c_str()));
    if (const char* keep = getenv("PELVAR_NETSETUP_PNG_DIR"))
      G_PNG_bWriteBitmap(m_bitmap, (std::string(keep) + "/" + name).c_str());
  }
  int CountColour(U32 u32Color, S32 x0, S32 y0, S32 x1, S32 y1) {
    int n = 0;
    for (S32 y = y0; y <= y1; y++)
      for (S32 x = x0; x <= x1; x++) n += G_PIXEL_colorGetLogicalPixel(m_bitmap, x, y) == gCOLOR_pcolColorTable[u32Color];
    return n;
  }
  BITMAP* m_bitmap = nullptr;
};


TEST_F(SourceSetup, TabsFromStatusToTheRightAndAround) {
  // No source at all: right comes back to Status.
  Open();
  EXPECT_EQ(T_ETHERNET_eMenuState(), TAB_SELECT);
  EXPECT_EQ(T_ETHERNET_nActiveTab(), 9);
  Right();
  EXPECT_EQ(T_ETHERNET_nActiveTab(), 9);
  EXPECT_EQ(pelvar_test_clicks(), "G");
  Draw("setup-status-empty.png");
  Key(KEY_MASK_EXIT);
  EXPECT_EQ(T_ETHERNET_eMenuState(), ETH_MENU_NONE);

  T_ETHERNET_vAddNetSource("Dock", 3, 1, 3, DOCK, SONAR_SOURCE_2D, FALSE);
  T_ETHERNET_vAddNetSource("Dock", 3, 0, 5, DOCK, GPS_SOURCE, FALSE);
  Open();
  EXPECT_EQ(T_ETHERNET_nActiveTab(), 9) << "the screen opens on Status";
  Draw("setup-status.png");
  const int order[] = {0, 8, 9, 0};
  for (int tab : order) {
    Right();
    EXPECT_EQ(T_ETHERNET_nActiveTab(), tab);
    EXPECT_EQ(T_ETHERNET_nActiveEntry(), tab == 9 ? -1 : 0);
  }
  Left();
  EXPECT_EQ(T_ETHERNET_nActiveTab(), 9);
  Left();
  EXPECT_EQ(T_ETHERNET_nActiveTab(), 8);
  EXPECT_EQ(pelvar_test_clicks(), "G");
  // Keys the tab row does not take.
  for (U32 key : {KEY_MASK_INFO, KEY_MASK_MARK, KEY_MASK_ZOOM_IN}) {
    Key(key);
    EXPECT_EQ(pelvar_test_clicks(), "B") << key;
  }
  Up();
  EXPECT_EQ(pelvar_test_clicks(), "B");
}

TEST_F(SourceSetup, TwoTemperatureSourcesMakeTwoTabs) {
  T_ETHERNET_vAddNetSource("Dock", 3, 0, 0, DOCK, TEMP_SOURCE, FALSE);
  T_ETHERNET_vAddNetSource("Bow", 3, 1, 0, BOW, TEMP_SOURCE, FALSE);
  EXPECT_EQ(T_ETHERNET_nTempTabCount(), 2);
  for (int tab = 4; tab < 8; tab++) EXPECT_EQ(T_ETHERNET_bTabActive(tab) != FALSE, tab < 6) << tab;
  Open();
  Right();
  EXPECT_EQ(T_ETHERNET_nActiveTab(), 4);
  Draw("setup-temp1.png");
  Right();
  EXPECT_EQ(T_ETHERNET_nActiveTab(), 5);
  Draw("setup-temp2.png");
  // Choosing on a temperature tab toggles its entry.
  Down();
  Right();
  EXPECT_EQ(T_ETHERNET_u32SelectedValue(5) & 0xFFFFFF, BOW);
  Right();
  EXPECT_EQ(T_ETHERNET_u32SelectedValue(5), NO_CHOICE);
}

TEST_F(SourceSetup, GreyedEntriesAreDrawnGreyedAndStillChosen) {
  T_ETHERNET_vAddNetSource("Dock", 3, 1, 3, DOCK, SONAR_SOURCE_2D, FALSE);
  T_ETHERNET_vAddNetSource("Bow", 3, 1, 3, BOW, SONAR_SOURCE_2D, FALSE);
  T_ETHERNET_vDeleteNetSource(BOW, 1, SONAR_SOURCE_2D);  // gone: greyed
  Open();
  Right();
  ASSERT_EQ(T_ETHERNET_nActiveTab(), 0);
  Draw("setup-2d-tabrow.png");
  Down();
  EXPECT_EQ(T_ETHERNET_eMenuState(), NET_SOURCE_SELECT);
  Draw("setup-2d-greyed.png");
  // Bow (first by name) is greyed: its row holds the greyed colour, Dock's does not.
  EXPECT_GT(CountColour(0x22, 87, 450, 713, 497), 20);
  EXPECT_EQ(CountColour(0x22, 87, 401, 713, 448), 0);
  pelvar_test_clicks();
  Right();  // chosen although greyed
  EXPECT_EQ(pelvar_test_clicks(), "G");
  EXPECT_EQ(T_ETHERNET_u32SelectedValue(0) & 0xFFFFFF, BOW);
  Draw("setup-2d-chosen.png");
  // DOWN at the last entry is refused and keeps the highlight.
  Down();
  EXPECT_EQ(T_ETHERNET_nActiveEntry(), 1);
  pelvar_test_clicks();
  Down();
  EXPECT_EQ(pelvar_test_clicks(), "GB");
  EXPECT_EQ(T_ETHERNET_nActiveEntry(), 1);
  // Up to the first entry, then back to the tab row; EXIT there closes.
  Up();
  Up();
  EXPECT_EQ(T_ETHERNET_eMenuState(), TAB_SELECT);
  Down();
  Key(KEY_MASK_EXIT);
  EXPECT_EQ(T_ETHERNET_eMenuState(), TAB_SELECT);
  EXPECT_EQ(T_ETHERNET_nActiveEntry(), 0);
  Key(KEY_MASK_EXIT);
  EXPECT_EQ(T_ETHERNET_eMenuState(), ETH_MENU_NONE);
}

TEST_F(SourceSetup, WideCellsSplitAtTheSpaceNearestTheMiddle) {
  struct Case {
    const char* in;
    const char* line1;
    const char* line2;
  } cases[] = {
      {"Dual Beam Plus", "Dual Beam", "Plus"},     // the space after the middle is nearer
      {"ab cd e", "ab", "cd e"},                    // equally near: the front one
      {"Transducer", "Transducer", ""},             // no space
      {"a b", "a", "b"},                            // short, a space at its middle
      {"ab ", "ab ", ""},                           // short, no space at its middle
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    char l1[32] = {}, l2[32] = {};
    T_ETHERNET_vBreakASCIIStringInTwo(c.in, l1, l2);
    EXPECT_STREQ(l1, c.line1);
    EXPECT_STREQ(l2, c.line2);
  }
  // A transducer name of 158 pixels is drawn in two lines, one of 156 in one.
  T_ETHERNET_vAddNetSource("Dock", 3, 1, 3, DOCK, SONAR_SOURCE_2D, FALSE);
  NETSOURCE_ITEM* p = T_ETHERNET_pGetNetSource(0, 0);
  ASSERT_NE(p, nullptr);
  const FONT_DEF* f = std_11x14_font_def_ptr;
  auto Fit = [&](U32 width) {
    std::string s = "Wide Wide";
    while (G_STRING_u32GetWidth(f, s.c_str()) < width && s.size() < 20) s += 'i';
    return s;
  };
  Open();
  Right();
  for (U32 width : {158u, 150u}) {
    const std::string text = Fit(width);
    SCOPED_TRACE(text + " " + std::to_string(G_STRING_u32GetWidth(f, text.c_str())));
    snprintf(p->col3Str, sizeof p->col3Str, "%s", text.c_str());
    Draw(width > 157 ? "setup-split.png" : "setup-nosplit.png");
    const bool bTwoLines = G_STRING_u32GetWidth(f, text.c_str()) >= 157;
    // Lines of text at the two-line places of the row (bottom 449) in the column 413-566.
    const int upper = CountColour(0x44, 414, 449 + 27, 565, 449 + 37);
    const int lower = CountColour(0x44, 414, 449 + 6, 565, 449 + 16);
    EXPECT_EQ(upper > 0 && lower > 0, bTwoLines);
  }
}

TEST_F(SourceSetup, TheDialogOverTheScreen) {
  T_ETHERNET_vAddNetSource("Dock", 3, 1, 3, DOCK, SONAR_SOURCE_2D, FALSE);
  Open();
  T_ETHERNET_vShowDialog(DIA_SONAR_2D_SOURCE_LOST, NO_CHOICE);
  Draw("dialog-2d-lost.png");
  // The box in the dialog colour, centred on the screen, over the screen.
  EXPECT_GT(CountColour(0x47, 300, 260, 500, 340), 5000);
  EXPECT_GT(CountColour(0x44, 250, 250, 550, 350), 200) << "its texts";
  // The dialog takes the keys while it is shown: right answers Yes.
  Right();
  EXPECT_EQ(T_ETHERNET_nGetNextDialog(), -1);
  EXPECT_EQ(T_ETHERNET_u32SelectedValue(0) & 0xFFFFFF, DOCK);
  EXPECT_EQ(T_ETHERNET_nActiveTab(), 9) << "the screen kept its tab";
  Draw("dialog-answered.png");
  EXPECT_EQ(CountColour(0x47, 300, 260, 500, 340), 0);
}

TEST_F(SourceSetup, OpeningTakesEachTabsSavedChoice) {
  // (saved-source item, its value; nothing written: the item left unset)
  struct Case {
    FOURCHARID item;
    int tab;
    bool bWritten;
    U32 saved;
    U32 chosen;  // the tab's chosen id once the screen has opened
  } cases[] = {
      {FCID("SN2D"), 0, true, DOCK, DOCK},
      {FCID("SNGP"), 8, true, 0x02000000 | BOW, 0x02000000 | BOW},  // the instance byte kept
      {FCID("SNT2"), 5, true, 0xFFFFFF, NO_CHOICE},                 // "none" on 24 bits: not taken
      {FCID("SNT3"), 6, true, NO_CHOICE, NO_CHOICE},
      {FCID("S360"), 3, false, 0, NO_CHOICE},
  };
  for (const Case& c : cases)
    if (c.bWritten) H_DATABASE_bUpdateValueU32(c.item, c.saved, P_NORMAL);
  for (const Case& c : cases) EXPECT_EQ(T_ETHERNET_u32SelectedValue(c.tab), NO_CHOICE) << c.tab << " before";
  Open();
  for (const Case& c : cases) EXPECT_EQ(T_ETHERNET_u32SelectedValue(c.tab), c.chosen) << c.tab;
  Key(KEY_MASK_EXIT);
  // A choice changed while the screen was closed is taken at the next opening.
  H_DATABASE_bUpdateValueU32(FCID("SN2D"), BOW, P_NORMAL);
  Open();
  EXPECT_EQ(T_ETHERNET_u32SelectedValue(0), BOW);
}

TEST_F(SourceSetup, TheConfirmBoxOverTheScreenWhileSet) {
  T_ETHERNET_vAddNetSource("Dock", 3, 1, 3, DOCK, SONAR_SOURCE_2D, FALSE);
  Open();
  EXPECT_FALSE(T_ETHERNET_bSourceConfirm());
  Draw("setup-no-confirm.png");
  EXPECT_EQ(CountColour(0x47, 300, 260, 500, 340), 0);
  for (int tab : {9, 0}) {
    SCOPED_TRACE(tab);
    while (T_ETHERNET_nActiveTab() != tab) Right();
    T_ETHERNET_vSetSourceConfirm(TRUE);
    Draw(tab == 9 ? "setup-confirm-status.png" : "setup-confirm-2d.png");
    EXPECT_GT(CountColour(0x47, 300, 260, 500, 340), 5000) << "the box, centred";
    EXPECT_GT(CountColour(0x44, 250, 250, 550, 350), 200) << "its texts";
    T_ETHERNET_vSetSourceConfirm(FALSE);
  }
  // Cleared with the controls.
  T_ETHERNET_vSetSourceConfirm(TRUE);
  T_ETHERNET_vInitializeControls();
  EXPECT_FALSE(T_ETHERNET_bSourceConfirm());
}

}  // namespace source_setup_test
