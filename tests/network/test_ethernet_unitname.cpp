// The unit's name: its three items (packing, short and empty names, missing
// items), the "Unit Name" editor worked by its keys (moving, stepping through
// the language's alphabet, saving, asking and abandoning), its keys and layer
// held only while it is open, the spreading of a saved name into this unit's
// source entries, and the editor drawn on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_pixel.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "navmanager/t_nav_alphabet.h"
#include "network/t_ethernet.h"
#include "network/t_ethernet_unitname.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"

namespace {

constexpr U32 NAME_OWN_ID = 0x00ABCDEF;

U32 u32NameItem(const char (&id)[5], U32 absent = 0xDEADBEEF) {
  U32 v = absent;
  if (!H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr)) return absent;
  return v;
}

std::string sNameOf(const char* prefix) {
  char name[13];
  std::memset(name, 0x55, sizeof name);
  T_ETHERNET_vGetUnitName(name, prefix);
  EXPECT_EQ(name[12], 0) << "terminated";
  return std::string(name);
}

class UnitName : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    T_ETHERNET_vClearNetSources();
    T_ETHERNET_vUnitNameClose();
    Held();
    pelvar_test_clicks();
  }
  void TearDown() override {
    T_ETHERNET_vUnitNameClose();
    T_ETHERNET_vClearNetSources();
    Held();
    PelvarDatabaseTest::TearDown();
  }
  // Keys and layer taken (+) and given back (-) since the last call.
  static std::string Held() {
    std::string s = pelvar_test_drain(M_KEYB, [](GENERIC_MESSAGE* g) {
      char b[80] = "";
      if (g->Cmd == CMD_ID_REGISTER_FOR_KEYS) {
        const auto* r = reinterpret_cast<MSG_REGISTER_FOR_KEYS*>(g);
        std::snprintf(b, sizeof b, "+keys %04X mbox %d usage %d", (unsigned)r->keys, (int)r->mailbox, (int)r->usage);
      } else if (g->Cmd == CMD_ID_UNREGISTER_FOR_KEYS) {
        const auto* r = reinterpret_cast<MSG_UNREGISTER_FOR_KEYS*>(g);
        std::snprintf(b, sizeof b, "-keys %04X mbox %d", (unsigned)r->keys, (int)r->mailbox);
      }
      return std::string(b);
    });
    const std::string v = pelvar_test_drain(M_VIEW, [](GENERIC_MESSAGE* g) {
      if (g->Cmd == CMD_ID_REGISTER_LAYER && reinterpret_cast<MSG_REGISTER_LAYER*>(g)->layer == ETHERNET_MENU_LAYER)
        return std::string("+layer");
      if (g->Cmd == CMD_ID_UNREGISTER_LAYER &&
          reinterpret_cast<MSG_UNREGISTER_LAYER*>(g)->layer == ETHERNET_MENU_LAYER)
        return std::string("-layer");
      return std::string();
    });
    return s + (s.empty() || v.empty() ? "" : " | ") + v;
  }
  // Presses keys: U D L R the cursor, X EXIT, Z zoom in; returns the tones.
  static std::string Press(const std::string& keys) {
    std::string tones;
    for (char k : keys) {
      MSG_KEY_CHANGE m{};
      m.state = KEY_DOWN;
      m.count = 1;
      m.key = k == 'X' ? KEY_MASK_EXIT : k == 'Z' ? KEY_MASK_ZOOM_IN : KEY_MASK_CURSOR;
      m.cursor = k == 'U' ? CURSOR_NORTH : k == 'D' ? CURSOR_SOUTH : k == 'L' ? CURSOR_WEST : CURSOR_EAST;
      EXPECT_TRUE(T_ETHERNET_bUnitNameHandleKeys(&m)) << k;
      tones += pelvar_test_clicks();
    }
    return tones;
  }
  static ETH_UNIT_NAME_MENU_CTRL Ctrl() {
    ETH_UNIT_NAME_MENU_CTRL c{};
    T_ETHERNET_vUnitNameControl(&c);
    return c;
  }
};

}  // namespace

// The name packs four characters to an item, the first in the top byte;
// the bytes after a short name are 0 and read back as the shorter text.
TEST_F(UnitName, ItemsHoldTheName) {
  const struct Case {
    const char* what;
    const char* name;
    U32 items[3];
    const char* back;
  } cases[] = {
      {"eleven characters", "BOW UNIT<1>", {0x424F5720, 0x554E4954, 0x3C313E00}, "BOW UNIT<1>"},
      {"twelve characters", "ABCDEFGHIJKL", {0x41424344, 0x45464748, 0x494A4B4C}, "ABCDEFGHIJKL"},
      {"thirteen: the last is cut", "ABCDEFGHIJKLM", {0x41424344, 0x45464748, 0x494A4B4C}, "ABCDEFGHIJKL"},
      {"short name after a long one", "Dock", {0x446F636B, 0, 0}, "Dock"},
      {"one character", "A", {0x41000000, 0, 0}, "A"},
      {"bytes above 127", "\xC6\xD8\xC5", {0xC6D8C500, 0, 0}, "\xC6\xD8\xC5"},
      {"empty", "", {0, 0, 0}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    T_ETHERNET_vSaveUnitName(c.name, P_NORMAL, "SUN");
    EXPECT_EQ(u32NameItem("SUN0"), c.items[0]);
    EXPECT_EQ(u32NameItem("SUN1"), c.items[1]);
    EXPECT_EQ(u32NameItem("SUN2"), c.items[2]);
    EXPECT_EQ(sNameOf("SUN"), c.back);
  }
  DB_ATTRIBUTES a{};
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("SUN2"), nullptr, nullptr, &a));
  EXPECT_EQ(a.u32TimeOut, (U32)DB_TIMEOUT_NEVER);
  EXPECT_EQ(a.DataType, D_UNKNOWN);
  // Nothing stored, a prefix of another length, no buffer: an empty text and
  // no item written.
  EXPECT_EQ(sNameOf("SGN"), "");
  EXPECT_EQ(sNameOf("SG"), "");
  T_ETHERNET_vSaveUnitName("X", P_NORMAL, "SUNX");
  T_ETHERNET_vSaveUnitName(nullptr, P_NORMAL, "SGN");
  T_ETHERNET_vGetUnitName(nullptr, "SUN");
  EXPECT_EQ(u32NameItem("SGN0"), 0xDEADBEEFu);
  EXPECT_STREQ(T_ETHERNET_pcNamePrefix(THIS_UNIT_NAME), "SUN");
  EXPECT_STREQ(T_ETHERNET_pcNamePrefix(GPS_SOURCE_NAME), "SGN");
  EXPECT_EQ(T_ETHERNET_pcNamePrefix(NUM_SAVED_NAME_PREFIXES), nullptr);
}

// The editor's keys, each case from a fresh editor on "Helm": where the
// focus ends, the name shown, the tones, and whether the name was saved.
TEST_F(UnitName, EditorKeys) {
  const struct Case {
    const char* what;
    const char* keys;
    ETH_MENU_STATE state;  // after the keys; ETH_MENU_NONE closed
    bool confirm;
    const char* shown;
    const char* tones;
    const char* saved;     // "SUN" afterwards
  } cases[] = {
      {"right past the 12th character lands on Save", "RRRRRRRRRRRR" "R", UNIT_EDIT_SAVE, false, "Helm",
       "GGGGGGGGGGGGG", "Helm"},
      {"right on Save without a change closes, nothing written", "RRRRRRRRRRRRR" "R", ETH_MENU_NONE, false, "Helm",
       "GGGGGGGGGGGGGG", "Helm"},
      {"up steps the character", "RU", UNIT_EDIT_NAME, false, "Ielm", "GG", "Helm"},
      {"down steps back", "RDD", UNIT_EDIT_NAME, false, "Felm", "GGG", "Helm"},
      {"a change and EXIT asks", "RUX", UNIT_EDIT_SAVE, true, "Ielm", "GGG", "Helm"},
      {"left on the question restores and closes", "RUXL", ETH_MENU_NONE, false, "Helm", "GGGG", "Helm"},
      {"right on the question saves", "RUXR", ETH_MENU_NONE, false, "Ielm", "GGGG", "Ielm"},
      {"EXIT again on the question is refused", "RUXX", UNIT_EDIT_SAVE, true, "Ielm", "GGGB", "Helm"},
      {"up and down on the question are refused", "RUXUD", UNIT_EDIT_SAVE, true, "Ielm", "GGGBB", "Helm"},
      {"EXIT without a change closes", "X", ETH_MENU_NONE, false, "Helm", "G", "Helm"},
      {"EXIT from the name field without a change closes", "RRX", ETH_MENU_NONE, false, "Helm", "GGG", "Helm"},
      {"left from the first character back to Name", "RL", UNIT_EDIT_NONE, false, "Helm", "GG", "Helm"},
      {"up and left on Name are refused", "UL", UNIT_EDIT_NONE, false, "Helm", "BB", "Helm"},
      {"down on Name to Save, up back", "DU", UNIT_EDIT_NONE, false, "Helm", "GG", "Helm"},
      {"down and left on Save are refused", "DDL", UNIT_EDIT_SAVE, false, "Helm", "GBB", "Helm"},
      {"EXIT on Save after a change asks", "RU" "RRRRRRRRRRRR" "X", UNIT_EDIT_SAVE, true, "Ielm", "GGGGGGGGGGGGGGG",
       "Helm"},
      {"right on Save saves a change", "RU" "RRRRRRRRRRRR" "R", ETH_MENU_NONE, false, "Ielm", "GGGGGGGGGGGGGGG",
       "Ielm"},
      {"other keys are refused", "ZRZ", UNIT_EDIT_NAME, false, "Helm", "BGB", "Helm"},
      {"a character typed past the end fills blanks", "RRRRRRU", UNIT_EDIT_NAME, false, "Helm A", "GGGGGGG", "Helm"},
      {"the end of the name steps to A, back to +", "RRRRRUD", UNIT_EDIT_NAME, false, "Helm+", "GGGGGGG", "Helm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    H_DATABASE_vInit();
    H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    T_ETHERNET_vSaveUnitName("Helm", P_DEFAULT_SETTING, "SUN");  // the task's default name
    T_ETHERNET_vUnitNameSetup();
    EXPECT_EQ(pelvar_test_clicks(), "G") << "opening clicks";
    EXPECT_EQ(Press(c.keys), c.tones);
    EXPECT_EQ(T_ETHERNET_eUnitNameState(), c.state);
    const ETH_UNIT_NAME_MENU_CTRL k = Ctrl();
    EXPECT_EQ(k.bConfirm != FALSE, c.confirm);
    EXPECT_EQ(std::string(k.sName), c.shown);
    EXPECT_EQ(sNameOf("SUN"), c.saved);
    const bool bSaved = std::string(c.saved) != "Helm";
    BOOLEAN bSet = FALSE;
    EXPECT_EQ(H_DATABASE_bFetchBoolean(FCID("SSET"), &bSet, nullptr, nullptr) && bSet, bSaved);
    // The user's name outranks the default name the task writes.
    T_ETHERNET_vSaveUnitName("Default", P_DEFAULT_SETTING, "SUN");
    EXPECT_EQ(sNameOf("SUN"), bSaved ? c.saved : "Default");
    T_ETHERNET_vUnitNameClose();
    Held();
  }
}

// The editor steps in the language it opened in, from bytes outside that
// alphabet to its ends, and a name saved in a language is kept as bytes.
TEST_F(UnitName, EditorStepsInItsOpeningLanguage) {
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), 1, P_NORMAL);  // Danish
  T_ETHERNET_vSaveUnitName("Z\x01", P_NORMAL, "SUN");
  T_ETHERNET_vUnitNameSetup();
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), 0, P_NORMAL);
  EXPECT_EQ(Ctrl().nLang, 1u);
  Press("RU");
  EXPECT_EQ(Ctrl().sName[0], '\xC6') << "Danish: after Z comes AE";
  Press("RU");
  EXPECT_EQ(Ctrl().sName[1], 'A') << "a byte outside the alphabet steps to its first";
  Press("LUD");
  EXPECT_EQ(Ctrl().sName[0], '\xC6');
  Press("RRD");
  EXPECT_EQ(Ctrl().sName[2], '+') << "a zero steps backwards to the last";
  Press("XR");
  EXPECT_EQ(sNameOf("SUN"), "\xC6" "A+");
}

// Keys and the layer are held while the editor is open and given back when
// it closes, however it closes; a closed editor takes no key.
TEST_F(UnitName, KeysAndLayerHeldWhileOpen) {
  MSG_KEY_CHANGE m{};
  m.key = KEY_MASK_EXIT;
  EXPECT_FALSE(T_ETHERNET_bUnitNameHandleKeys(&m));
  EXPECT_FALSE(T_ETHERNET_bUnitNameHandleKeys(nullptr));
  T_ETHERNET_vUnitNameSetup();
  EXPECT_EQ(Held(), "+keys FFEF mbox 45 usage 6 +keys 0010 mbox 45 usage 6 | +layer");
  T_ETHERNET_vUnitNameSetup();
  EXPECT_EQ(Held(), "") << "opened once";
  Press("X");
  // The task gives back all it holds: the set-up screen and the dialogs
  // share the one registration.
  EXPECT_EQ(Held(), "-keys FFFF mbox 45 | -layer");
  EXPECT_FALSE(T_ETHERNET_bUnitNameOpen());
  T_ETHERNET_vUnitNameSetup();
  Held();
  T_ETHERNET_vSetDefaults(FALSE);
  EXPECT_FALSE(T_ETHERNET_bUnitNameOpen()) << "the defaults close the editor";
  const std::string h = Held();
  EXPECT_NE(h.find("-keys FFFF mbox 45"), std::string::npos) << h;
  EXPECT_NE(h.find("-layer"), std::string::npos) << h;
}

// A saved name reaches every entry of this unit in the source lists, and
// the tab whose chosen entry is this unit's saves the new name again;
// entries of other units keep theirs. Without a valid "SMAC" nothing moves.
TEST_F(UnitName, SavedNameReachesThisUnitsEntries) {
  for (bool bMac : {true, false}) {
    SCOPED_TRACE(bMac ? "SMAC valid" : "no SMAC");
    H_DATABASE_vInit();
    H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    if (bMac) H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x12000000 | NAME_OWN_ID, P_NORMAL);
    T_ETHERNET_vClearNetSources();
    T_ETHERNET_vSaveUnitName("Helm", P_NORMAL, "SUN");
    T_ETHERNET_vAddNetSource("Helm", 3, 0, 5, NAME_OWN_ID, GPS_SOURCE, FALSE);
    T_ETHERNET_vAddNetSource("Dock", 3, 0, 5, 0x00123456, GPS_SOURCE, FALSE);
    T_ETHERNET_vAddNetSource("Helm", 3, 1, 0, NAME_OWN_ID, TEMP_SOURCE, FALSE);
    NETSOURCE_ITEM* own = nullptr;
    for (int i = 0; NETSOURCE_ITEM* p = T_ETHERNET_pGetNetSource(8, i); i++)
      if ((p->id & 0xFFFFFF) == NAME_OWN_ID) own = p;
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(T_ETHERNET_bSelectNetSource(8, own, TRUE));
    EXPECT_EQ(sNameOf("SGN"), "Helm");
    T_ETHERNET_vUnitNameSetup();
    Press("RUXR");
    EXPECT_EQ(sNameOf("SUN"), "Ielm");
    std::vector<std::string> names;
    for (int nList : {4, 8})
      for (int i = 0; NETSOURCE_ITEM* p = T_ETHERNET_pGetNetSource(nList, i); i++) names.push_back(p->sourceName);
    std::sort(names.begin(), names.end());
    if (bMac) {
      EXPECT_EQ(names, (std::vector<std::string>{"Dock", "Ielm", "Ielm"}));
      EXPECT_EQ(sNameOf("SGN"), "Ielm") << "the chosen GPS's name saved again";
    } else {
      EXPECT_EQ(names, (std::vector<std::string>{"Dock", "Helm", "Helm"}));
      EXPECT_EQ(sNameOf("SGN"), "Helm");
    }
    T_ETHERNET_vClearNetSources();
  }
}

// The editor on the screen: the panel, the title bar, the focused button,
// the name field while editing, and the question over it; nothing closed.
TEST_F(UnitName, EditorIsDrawn) {
  constexpr int W = 800, H = 600;
  std::vector<U32> buf(W * H / 2);
  BITMAP header;
  BITMAP* bmp = G_BUFFERS_pCreateBitmap(W, H, &header, buf.data());
  auto clear = [&] { std::fill(buf.begin(), buf.end(), 0x5A5A5A5Au); };
  auto at = [&](int x, int y) { return G_PIXEL_colorGetLogicalPixel(bmp, x, y); };
  auto untouched = [&] { return std::count(buf.begin(), buf.end(), 0x5A5A5A5Au) == (long)buf.size(); };
  clear();
  T_ETHERNET_vDrawEditUnitName(bmp, nullptr);
  EXPECT_TRUE(untouched()) << "closed: nothing";
  T_ETHERNET_vSaveUnitName("BOW UNIT<1>", P_NORMAL, "SUN");
  T_ETHERNET_vUnitNameSetup();
  const COLOR panel = gCOLOR_pcolColorTable[0x41], focus = gCOLOR_pcolColorTable[0x40];
  clear();
  T_ETHERNET_vDrawEditUnitName(bmp, nullptr);
  EXPECT_EQ(at(300, 440), panel) << "the panel";
  EXPECT_EQ(at(15, 517), focus) << "the title bar";
  EXPECT_EQ(at(26, 476), focus) << "the Name button has the focus";
  EXPECT_EQ(at(26, 435), panel) << "the Save button has not";
  EXPECT_EQ(at(600, 465), panel) << "the name field is not being edited";
  EXPECT_EQ(at(660, 440), 0x5A5A) << "right of the panel";
  Press("R");
  clear();
  T_ETHERNET_vDrawEditUnitName(bmp, nullptr);
  EXPECT_EQ(at(26, 476), panel);
  EXPECT_EQ(at(600, 465), focus) << "the name field while editing";
  Press("UX");
  clear();
  T_ETHERNET_vDrawEditUnitName(bmp, nullptr);
  const COLOR question = gCOLOR_pcolColorTable[0x47];
  int n = 0, l = W, r = -1, bottom = H, top = -1;
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++)
      if (at(x, y) == question) n++, l = std::min(l, x), r = std::max(r, x), bottom = std::min(bottom, y), top = std::max(top, y);
  EXPECT_GT(n, 100 * 80) << "the question's box";
  EXPECT_NEAR(l + r, W - 1, 4) << "centred across the screen";
  EXPECT_NEAR(bottom + top, H - 1, 4) << "and up and down";
  EXPECT_LE(top - bottom + 1, 102);
  EXPECT_EQ(at(26, 435), focus) << "the Save button has the focus";
  T_ETHERNET_vDrawConfirm(nullptr, 0);
  T_ETHERNET_vDrawEditUnitName(nullptr, nullptr);
}
