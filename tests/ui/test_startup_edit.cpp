// The network address editor, driven through the start-up task's key
// handling: octet wrap, moving between rows and octets, leaving with and
// without changes, dynamic addressing, decimal parsing of "010", the save
// message to the networking task, the MAC address text, and PNG pictures of
// the editor and its confirmation box.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_pixel.h"
#include "graphics/g_png.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "pelvar_task_test.h"
#include "pelvar_test.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "ui/t_startup.h"
#include "ui/t_startup_edit.h"

namespace {

constexpr U32 Ip(U32 a, U32 b, U32 c, U32 d) { return (a << 24) | (b << 16) | (c << 8) | d; }

void Key(U32 key, CURSOR_POSITION cursor = CURSOR_UP, U32 count = 1) {
  MSG_KEY_CHANGE k{};
  k.header.Cmd = CMD_ID_KEY_CHANGE;
  k.key = key;
  k.state = KEY_DOWN;
  k.cursor = cursor;
  k.count = count;
  T_STARTUP_vHandleKey(&k);
}
void Up() { Key(KEY_MASK_CURSOR, CURSOR_NORTH); }
void Down() { Key(KEY_MASK_CURSOR, CURSOR_SOUTH); }
void Right() { Key(KEY_MASK_CURSOR, CURSOR_EAST); }
void Left() { Key(KEY_MASK_CURSOR, CURSOR_WEST); }
void Exit() { Key(KEY_MASK_EXIT); }

// The clicks given since the last call: "G" good, "B" bad, "GB" both.
std::string Clicks() { return pelvar_test_clicks(); }

U32 Fetch(const char (&id)[5]) {
  U32 v = 0xDEADBEEF;
  H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
  return v;
}

const IPA_EDIT& Edit() { return *T_STARTUP_EDIT_pEdit(); }

class AddressEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = pelvar_test_base();
    H_DATABASE_vInit();
    Set(Ip(192, 168, 1, 20), Ip(255, 255, 255, 0), Ip(192, 168, 1, 1), FALSE);
  }
  void TearDown() override {
    while (RTXCMSG* m = L_MBOX_Receive(M_ETHERNET)) H_MEMORY_vDumpMail(m);
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  void Set(U32 addr, U32 mask, U32 gate, BOOLEAN bDynamic) {
    H_DATABASE_bUpdateValueU32(FCID("SIPA"), addr, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SIPM"), mask, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SIPG"), gate, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FCID("SIPD"), bDynamic, P_NORMAL);
  }
  void Open() {
    T_STARTUP_EDIT_vIPAddressSetup();
    ASSERT_EQ(T_STARTUP_EDIT_eState(), STARTUP_EDIT_IPADDRESS);
    ASSERT_EQ(Edit().eState, IPA_EDIT_MODE);
    Clicks();
  }
  // The one message the networking task was sent (null when none), its
  // mailbox then empty.
  MSG_SAVE_IP_SETUP* Saved() {
    auto* m = reinterpret_cast<MSG_SAVE_IP_SETUP*>(L_MBOX_Receive(M_ETHERNET));
    EXPECT_EQ(L_MBOX_Receive(M_ETHERNET), nullptr);
    if (m != nullptr) {
      EXPECT_EQ(m->header.Cmd, CMD_ID_SAVE_IP_SETUP);
      EXPECT_EQ(m->header.msghdr.MsgPriority, 3);
      EXPECT_EQ(m->header.msghdr.sema, 0);
    }
    return m;
  }
  std::string m_dir;
};

TEST_F(AddressEditor, OpensOnTheModeRowWithTheSettings) {
  Open();
  EXPECT_EQ(Edit().nMode, 0u);
  EXPECT_STREQ(Edit().sIPAddress, "192.168.001.020");
  EXPECT_STREQ(Edit().sSubnetMask, "255.255.255.000");
  EXPECT_STREQ(Edit().sDefaultGateway, "192.168.001.001");
  EXPECT_FALSE(Edit().bDirty);
}

// Up and down on an octet, with the wrap at 0 and 255.
struct OctetCase {
  U32 addr;
  int nRight;  // octets to move right before the key
  bool bUp;
  const char* after;
};
const OctetCase kOctetCases[] = {
    {Ip(255, 1, 2, 3), 0, true, "000.001.002.003"},  {Ip(0, 1, 2, 3), 0, false, "255.001.002.003"},
    {Ip(1, 2, 3, 9), 3, true, "001.002.003.010"},    {Ip(1, 2, 3, 10), 3, false, "001.002.003.009"},
    {Ip(1, 255, 3, 4), 1, true, "001.000.003.004"},  {Ip(1, 2, 0, 4), 2, false, "001.002.255.004"},
};

TEST_F(AddressEditor, OctetUpAndDownWrap) {
  for (const OctetCase& c : kOctetCases) {
    SCOPED_TRACE(c.after);
    Set(c.addr, Ip(255, 255, 255, 0), Ip(1, 1, 1, 1), FALSE);
    Open();
    Down();   // address row
    Right();  // its value
    ASSERT_EQ(Edit().eState, IPA_EDIT_ADDR_VALUE);
    for (int i = 0; i < c.nRight; i++) Right();
    EXPECT_EQ(Edit().nPosition, 4 * c.nRight);
    Clicks();
    c.bUp ? Up() : Down();
    EXPECT_STREQ(Edit().sIPAddress, c.after);
    EXPECT_EQ(Clicks(), "G");
    EXPECT_TRUE(Edit().bDirty);
    // A repeat steps again without a click.
    Key(KEY_MASK_CURSOR, c.bUp ? CURSOR_NORTH : CURSOR_SOUTH, 2);
    EXPECT_EQ(Clicks(), "");
    T_STARTUP_EDIT_vResetState();
  }
}

TEST_F(AddressEditor, RightOnTheLastGatewayOctetMovesToSave) {
  Open();
  Down();
  Down();
  Down();
  ASSERT_EQ(Edit().eState, IPA_EDIT_GATE);
  Right();
  EXPECT_EQ(Edit().eState, IPA_EDIT_GATE_VALUE);
  for (int pos : {4, 8, 12}) {
    Right();
    EXPECT_EQ(Edit().nPosition, pos);
  }
  Left();
  EXPECT_EQ(Edit().nPosition, 8);
  Right();
  Right();
  EXPECT_EQ(Edit().eState, IPA_EDIT_SAVE);
  EXPECT_EQ(Edit().nPosition, 0);
  // Up from SAVE goes back to the gateway row; left at the first octet too.
  Up();
  EXPECT_EQ(Edit().eState, IPA_EDIT_GATE);
  Right();
  Left();
  EXPECT_EQ(Edit().eState, IPA_EDIT_GATE);
  EXPECT_EQ(T_STARTUP_EDIT_eState(), STARTUP_EDIT_IPADDRESS);
}

TEST_F(AddressEditor, ExitWithoutChangesClosesWithoutConfirmation) {
  Open();
  Down();
  Right();  // editing the address, nothing changed
  Exit();   // back to the row
  EXPECT_EQ(Edit().eState, IPA_EDIT_ADDR);
  EXPECT_EQ(T_STARTUP_EDIT_eState(), STARTUP_EDIT_IPADDRESS);
  Exit();
  EXPECT_EQ(T_STARTUP_EDIT_eState(), STARTUP_EDIT_NONE);
  EXPECT_EQ(T_STARTUP_EDIT_nConfirmations(), 0);
  EXPECT_EQ(Clicks(), "G");
  EXPECT_EQ(L_MBOX_Receive(M_ETHERNET), nullptr);
}

TEST_F(AddressEditor, ExitWithChangesAsksAndNoDiscards) {
  Open();
  Down();
  Right();
  Up();
  Exit();
  Exit();
  ASSERT_EQ(T_STARTUP_EDIT_nConfirmations(), 1);
  EXPECT_EQ(T_STARTUP_EDIT_eState(), STARTUP_EDIT_IPADDRESS);
  Clicks();
  Key(KEY_MASK_CURSOR, CURSOR_NORTH);  // neither yes nor no
  EXPECT_EQ(Clicks(), "B");
  EXPECT_EQ(T_STARTUP_EDIT_nConfirmations(), 1);
  Left();  // no
  EXPECT_EQ(T_STARTUP_EDIT_nConfirmations(), 0);
  EXPECT_EQ(T_STARTUP_EDIT_eState(), STARTUP_EDIT_NONE);
  EXPECT_EQ(Fetch("SIPA"), Ip(192, 168, 1, 20));
  EXPECT_EQ(L_MBOX_Receive(M_ETHERNET), nullptr);
}

// "010.001.002.003" is read as decimal, saved, and sent as "%d.%d.%d.%d".
TEST_F(AddressEditor, YesSavesDecimalOctetsAndTellsTheNetworkingTask) {
  Set(Ip(10, 1, 2, 3), Ip(255, 0, 0, 0), Ip(10, 0, 0, 8), FALSE);
  Open();
  EXPECT_STREQ(Edit().sIPAddress, "010.001.002.003");
  Down();
  Down();
  Right();  // the mask: 255 -> 000 -> 255, dirty but the same
  Up();
  Down();
  Exit();
  Exit();
  ASSERT_EQ(T_STARTUP_EDIT_nConfirmations(), 1);
  Right();  // yes
  EXPECT_EQ(T_STARTUP_EDIT_nConfirmations(), 0);
  EXPECT_EQ(T_STARTUP_EDIT_eState(), STARTUP_EDIT_NONE);
  EXPECT_EQ(Fetch("SIPA"), Ip(10, 1, 2, 3));
  EXPECT_EQ(Fetch("SIPM"), Ip(255, 0, 0, 0));
  EXPECT_EQ(Fetch("SIPG"), Ip(10, 0, 0, 8));
  EXPECT_EQ(Fetch("SIPD"), 0u);
  MSG_SAVE_IP_SETUP* m = Saved();
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->bChanged);
  EXPECT_FALSE(m->bDynamic);
  EXPECT_STREQ(m->sIPAddress, "10.1.2.3");
  EXPECT_STREQ(m->sSubnetMask, "255.0.0.0");
  EXPECT_STREQ(m->sDefaultGateway, "10.0.0.8");
  H_MEMORY_vDumpMail(m);
}

TEST_F(AddressEditor, SaveButtonSendsAnUnchangedStaticSetup) {
  Open();
  Down();
  Down();
  Down();
  Down();
  ASSERT_EQ(Edit().eState, IPA_EDIT_SAVE);
  Down();  // stays
  EXPECT_EQ(Edit().eState, IPA_EDIT_SAVE);
  Clicks();
  Right();
  EXPECT_EQ(Clicks(), "G");
  EXPECT_EQ(T_STARTUP_EDIT_eState(), STARTUP_EDIT_NONE);
  MSG_SAVE_IP_SETUP* m = Saved();
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->bChanged);
  EXPECT_STREQ(m->sIPAddress, "192.168.1.20");
  EXPECT_STREQ(m->sDefaultGateway, "192.168.1.1");
  H_MEMORY_vDumpMail(m);
}

// Switching to dynamic: MODE down jumps to SAVE, the addresses are kept and
// the message carries no texts.
TEST_F(AddressEditor, DynamicModeSkipsTheAddresses) {
  Open();
  Right();
  ASSERT_EQ(Edit().eState, IPA_EDIT_MODE_VALUE);
  Up();  // toggle
  EXPECT_EQ(Edit().nMode, 1u);
  Exit();
  Down();
  EXPECT_EQ(Edit().eState, IPA_EDIT_SAVE);
  Up();
  EXPECT_EQ(Edit().eState, IPA_EDIT_MODE);
  Down();
  Right();
  EXPECT_EQ(T_STARTUP_EDIT_eState(), STARTUP_EDIT_NONE);
  EXPECT_EQ(Fetch("SIPD"), 1u);
  EXPECT_EQ(Fetch("SIPA"), Ip(192, 168, 1, 20));
  EXPECT_EQ(Fetch("SIPM"), Ip(255, 255, 255, 0));
  EXPECT_EQ(Fetch("SIPG"), Ip(192, 168, 1, 1));
  MSG_SAVE_IP_SETUP* m = Saved();
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->bChanged);
  EXPECT_TRUE(m->bDynamic);
  EXPECT_STREQ(m->sIPAddress, "");
  EXPECT_STREQ(m->sSubnetMask, "");
  EXPECT_STREQ(m->sDefaultGateway, "");
  H_MEMORY_vDumpMail(m);
}

TEST_F(AddressEditor, KeysTakenOnlyWhileOpenAndOnPress) {
  MSG_KEY_CHANGE k{};
  k.key = KEY_MASK_EXIT;
  EXPECT_FALSE(T_STARTUP_EDIT_bHandleKeys(&k));
  EXPECT_FALSE(T_STARTUP_EDIT_bHandleConfKeys(&k));
  Open();
  k.key = KEY_MASK_ZOOM_IN;  // not the editor's key
  EXPECT_FALSE(T_STARTUP_EDIT_bHandleKeys(&k));
  // A release (the system status state registers both edges) is taken
  // without effect.
  k.key = KEY_MASK_CURSOR;
  k.cursor = CURSOR_SOUTH;
  k.state = KEY_UP;
  EXPECT_TRUE(T_STARTUP_EDIT_bHandleKeys(&k));
  EXPECT_EQ(Edit().eState, IPA_EDIT_MODE);
  k.state = KEY_DOWN;
  EXPECT_TRUE(T_STARTUP_EDIT_bHandleKeys(&k));
  EXPECT_EQ(Edit().eState, IPA_EDIT_ADDR);
}

TEST(AddressText, ParsesDecimalOctets) {
  struct {
    const char* text;
    U32 value;
  } cases[] = {
      {"010.001.002.003", Ip(10, 1, 2, 3)},     {"255.255.255.000", Ip(255, 255, 255, 0)},
      {"8.08.008.9", Ip(8, 8, 8, 9)},           {"192.168.1.300", Ip(192, 168, 1, 0)},
      {"a.1.b.2", Ip(0, 1, 0, 2)},              {"1.2.3", Ip(1, 2, 3, 0)},
      {"", 0},                                  {nullptr, 0},
      {"1..2.3", Ip(1, 0, 2, 3)},               {"0001.2.3.4", Ip(0, 2, 3, 4)},
  };
  for (const auto& c : cases) EXPECT_EQ(T_STARTUP_EDIT_u32ParseAddress(c.text), c.value) << (c.text ? c.text : "null");
}

TEST(AddressText, FormatsAddressesAndTheMac) {
  pelvar_test_base();
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueU32(FCID("SIPA"), Ip(10, 0, 200, 7), P_NORMAL);
  char text[IPA_TEXT_SIZE];
  T_STARTUP_EDIT_vFormatAddress(FCID("SIPA"), text);
  EXPECT_STREQ(text, "010.000.200.007");
  T_STARTUP_EDIT_vFormatAddressLinux(FCID("SIPA"), text);
  EXPECT_STREQ(text, "10.0.200.7");

  H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x123456, P_NORMAL);
  char mac[18];
  T_STARTUP_EDIT_vFormatMACAddress(mac);
  EXPECT_EQ(strlen(mac), 17u);
  EXPECT_STREQ(mac + 8, ":12:34:56");
  for (int i : {2, 5}) EXPECT_EQ(mac[i], ':');
  // The vendor prefix does not depend on "SMAC".
  const std::string prefix(mac, 8);
  H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0xABCDEF, P_NORMAL);
  T_STARTUP_EDIT_vFormatMACAddress(mac);
  EXPECT_EQ(std::string(mac, 8), prefix);
  EXPECT_STREQ(mac + 8, ":ab:cd:ef");
}

// ---- Pictures ---------------------------------------------------------------

class AddressEditorDraw : public AddressEditor {
 protected:
  void SetUp() override {
    AddressEditor::SetUp();
    m_bitmap = G_BUFFERS_pCreateFullScreenBitmap();
    for (S32 y = 0; y < m_bitmap->pixels_high; y++)
      for (S32 x = 0; x < m_bitmap->pixels_wide; x++) G_PIXEL_vPut(m_bitmap, x, y, gCOLOR_pcolColorTable[0]);
  }
  // Also into $PELVAR_STARTUP_PNG_DIR when set, to look at.
  void Png(const char* name) {
    EXPECT_TRUE(G_PNG_bWriteBitmap(m_bitmap, (m_dir + "/" + name).c_str()));
    if (const char* keep = getenv("PELVAR_STARTUP_PNG_DIR"))
      G_PNG_bWriteBitmap(m_bitmap, (std::string(keep) + "/" + name).c_str());
  }
  int CountNot(COLOR c, S32 x0, S32 y0, S32 x1, S32 y1) {
    int n = 0;
    for (S32 y = y0; y <= y1; y++)
      for (S32 x = x0; x <= x1; x++) n += G_PIXEL_colorGetLogicalPixel(m_bitmap, x, y) != c;
    return n;
  }
  BITMAP* m_bitmap = nullptr;
};

TEST_F(AddressEditorDraw, EditorPanelAtItsAnchor) {
  Open();
  Down();
  Down();
  Right();
  Right();  // the second octet of the mask is being edited
  T_STARTUP_EDIT_vRenderIPAddressSetup(m_bitmap, nullptr);
  Png("address-editor.png");
  const COLOR bg = gCOLOR_pcolColorTable[0];
  // Nothing left of or below the anchor (220, 80); the panel begins there.
  EXPECT_EQ(CountNot(bg, 0, 0, 219, 599), 0);
  EXPECT_EQ(CountNot(bg, 0, 0, 799, 79), 0);
  EXPECT_NE(G_PIXEL_colorGetLogicalPixel(m_bitmap, 230, 90), bg);
}

TEST_F(AddressEditorDraw, ConfirmationBox) {
  T_STARTUP_EDIT_vConfirmationSetup("Save Changes?", nullptr, nullptr);
  T_STARTUP_EDIT_vRenderConf(m_bitmap, nullptr);
  Png("address-confirm.png");
  EXPECT_GT(CountNot(gCOLOR_pcolColorTable[0], 0, 0, 799, 599), 1000);
  // A node without operations just closes with a good click.
  Clicks();
  Right();
  EXPECT_EQ(Clicks(), "G");
  EXPECT_EQ(T_STARTUP_EDIT_nConfirmations(), 0);
}

}  // namespace
