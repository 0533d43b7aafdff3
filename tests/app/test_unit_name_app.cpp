// The unit name through two whole units in network namespaces on a bridge
// (root only; skipped otherwise). a ("BOW UNIT", with a transducer) is set
// up in Croatian in its first start's quick setup; in the Unit Name editor
// of its Network tab, keys at a person's pace, its name keeps the W the
// Croatian alphabet lacks and gains c with caron, "1" and s with caron,
// which the Croatian font set keeps in the bytes '<' and '>'. b (English)
// lists a's 2D source under the name as typed, "BOW UNIT<1>", on its Network
// Source Setup screen, and tshark's srvloc dissector sees a's attribute
// escaped on the wire. Both announce the model their settings give, which
// b's screen names for itself and for a.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app_support.h"
#include "common/datadict.h"
#include "common/ui_text_catalog.h"
#include "common/unit_process.h"
#include "graphics/u_fonts.h"
#include "navmanager/t_nav_alphabet.h"
#include "pelvar_test.h"
#include "system/t_startup_texts.h"

namespace {

// The new name in the bytes the unit keeps: "BOW UNIT", c with caron, "1",
// s with caron in the Croatian set.
const char kBowUnit[] = "BOW UNIT<1>";
// The model both units are (the international and domestic codes alike),
// as the network's model list names it.
const char kModel[] = "Pelvar 10 SI GPS";

const char* CatalogText(const char* name, int lang) {
  const UI_TEXT_CATALOG_ENTRY* e = pUiTextEntry(name);
  return e != nullptr ? e->apcText[lang] : "";
}

// A unit's settings before its first start: its id, a network seen ("SFEF")
// and its name, kept through the first start's reset ("SSET").
void NamedUnit(const std::string& base, U32 u32Mac, const char* pcName) {
  std::vector<std::pair<std::string, U32>> values = {{"SMAC", u32Mac}, {"SSET", 1}, {"SFEF", 1}};
  const size_t len = strlen(pcName);
  for (int item = 0; item < 3; item++) {
    U32 v = 0;
    for (int k = 0; k < 4; k++) {
      const size_t i = static_cast<size_t>(item * 4 + k);
      v |= (i < len ? static_cast<U32>(static_cast<unsigned char>(pcName[i])) : 0u) << (24 - 8 * k);
    }
    values.push_back({std::string("SUN") + static_cast<char>('0' + item), v});
  }
  ASSERT_TRUE(WriteUnitSettings(base, values)) << base;
}

std::unique_ptr<AppProcess> UnitOn(const std::string& base, const std::string& netif, const std::string& ns,
                                   const char* args) {
  setenv("PELVAR_NETIF", netif.c_str(), 1);
  auto app = std::make_unique<AppProcess>(base, args, ns);
  unsetenv("PELVAR_NETIF");
  return app;
}

// From a view: MENU until the main menu's first tab ("Alarms" in the
// language) shows, RIGHT tab by tab until the Network tab's row shows, that
// row selected; whether it got there. The test's fonts must be those of the
// unit's language.
bool ToNetworkRow(AppProcess& app, int lang, const char* row, int down) {
  for (int round = 0; round < 3; round++) {
    bool bMenu = false;
    for (int i = 0; i < 3 && !bMenu; i++) {
      if (!app.Tap(APP_KEY_MENU)) return false;
      bMenu = WaitFor([&] { return AppOnScreen(app, CatalogText("Alarms", lang)); }, 3000);
    }
    for (int tab = 0; bMenu && tab < 10; tab++) {
      if (!app.Tap(APP_KEY_RIGHT)) return false;
      if (!WaitFor([&] { return AppOnScreen(app, CatalogText("Network_Source_Setup", lang)); }, 1500)) continue;
      return AppSelectMenuRow(app, CatalogText(row, lang), down);
    }
    for (int i = 0; i < 3; i++) {
      app.Tap(APP_KEY_EXIT);
      AppSleep(500);
    }
  }
  return false;
}

// The taps (UP steps forwards through the alphabet, DOWN backwards) that
// take the character from to the character to, the shorter way round;
// false when the alphabet does not hold it.
bool Steps(U32 lang, char from, char to, std::vector<int>* pTaps) {
  std::vector<int> forwards, backwards;
  char f = from, b = from;
  for (; f != to && forwards.size() < 200; f = T_NAV_cNextCharInAlphabet(lang, f)) forwards.push_back(APP_KEY_UP);
  for (; b != to && backwards.size() < 200; b = T_NAV_cPrevCharInAlphabet(lang, b)) backwards.push_back(APP_KEY_DOWN);
  if (f != to) return false;
  *pTaps = forwards.size() <= backwards.size() ? forwards : backwards;
  return true;
}

}  // namespace

TEST(UnitNameApp, ARenamedUnitShowsOnTheOtherAsTypedAndEscapedOnTheWire) {
  BridgedUnits lan(2, "un", "10.234." + std::to_string(getpid() % 250));
  if (!lan.ok) GTEST_SKIP() << "network namespaces need root and ip netns";
  const std::string baseA = pelvar_test_base(), baseB = pelvar_test_base();
  for (const std::string& base : {baseA, baseB}) NoTemperatureSensors(base);
  NamedUnit(baseA, 0x0A0A01, "BOW UNIT");
  NamedUnit(baseB, 0x0B0B02, "Bravo");
  const std::string ipA = lan.Address(1);
  auto a = UnitOn(baseA, lan.interfaces[0], lan.names[0], "nodisclaimer");
  auto b = UnitOn(baseB, lan.interfaces[1], lan.names[1], "nodisclaimer fake_transducer");
  ASSERT_TRUE(WaitForSplash(*a)) << a->Output();
  ASSERT_TRUE(WaitForSplash(*b)) << b->Output();

  // a's first start: Croatian in the quick setup's language list, then EXIT.
  U_FONTS_vSelectFontSet(LANGUAGE_ENGLISH);
  ASSERT_TRUE(WaitFor([&] { return AppOnScreen(*a, "Quick Setup"); }, 120000)) << a->Output();
  AppSleep(1500);
  U32 croatian = 0;
  while (croatian < T_STARTUP_NUM_LANGUAGES && T_STARTUP_au32LanguageValues[croatian] != (U32)LANGUAGE_CROATIAN) croatian++;
  ASSERT_LT(croatian, T_STARTUP_NUM_LANGUAGES);
  for (U32 i = 0; i < croatian; i++) {
    ASSERT_TRUE(a->Tap(APP_KEY_RIGHT));
    AppSleep(400);
  }
  U_FONTS_vSelectFontSet(LANGUAGE_CROATIAN);
  ASSERT_TRUE(WaitFor([&] { return AppOnScreen(*a, CatalogText("Quick_Setup", LANGUAGE_CROATIAN)); }, 10000))
      << "a's quick setup not in Croatian";
  ASSERT_TRUE(AppLeaveQuickSetup(*a)) << a->Output();
  // b's directory lists a's 2D service.
  ASSERT_TRUE(Logged(*b, "T_SLP_CLIENT_vUpdateMenus: found (service=sonar2DStream),(instance=base),(address=" + ipA,
                     120000))
      << b->Output();

  // a's side of the wire from before the rename, in the background: its
  // registrations and the directory's answers carry the attribute lists.
  const bool bTshark = Shell("command -v tshark >/dev/null");
  const std::string capture = "/tmp/pelvar-unitname-tshark-" + std::to_string(getpid());
  std::remove((capture + ".done").c_str());
  if (bTshark)
    Shell("{ ip netns exec " + lan.names[0] + " timeout -k 3 150 tshark -a duration:120 -i " + lan.interfaces[0] +
          " -f 'udp port 427' -T fields -E separator='|' -e srvloc.function -e srvloc.attrreq.attrlist"
          " -e srvloc.attrrply.attrlist > " + capture + " 2>/dev/null; touch " + capture +
          ".done; } >/dev/null 2>&1 &");

  // a: Network tab, "Unit Name", RIGHT into the editor.
  ASSERT_TRUE(ToNetworkRow(*a, LANGUAGE_CROATIAN, "Unit_Name", 4)) << a->Output();
  KeepPng(*a, "unitname_a_network_tab.png");
  AppSleep(600);
  ASSERT_TRUE(a->Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(Logged(*a, "T_ETHERNET_vUnitNameSetup: the editor opened", 10000)) << a->Output();
  AppSleep(600);
  KeepPng(*a, "unitname_a_editor.png");
  // RIGHT onto the first character; each one that differs stepped to the
  // new name's, RIGHT to the next; past the twelfth onto Save, RIGHT saves.
  ASSERT_TRUE(a->Tap(APP_KEY_RIGHT));
  AppSleep(400);
  const std::string old = "BOW UNIT";
  for (size_t i = 0; i < 12; i++) {
    // Past the old name the characters are zeros, which step to the
    // alphabet's first (UP) or last (DOWN) character.
    const char from = i < old.size() ? old[i] : 0;
    const char to = i < strlen(kBowUnit) ? kBowUnit[i] : 0;
    std::vector<int> taps;
    if (to != from) {
      ASSERT_TRUE(Steps(LANGUAGE_CROATIAN, from, to, &taps)) << "no " << to << " in the alphabet";
    }
    for (int key : taps) {
      ASSERT_TRUE(a->Tap(key));
      AppSleep(250);
    }
    ASSERT_TRUE(a->Tap(APP_KEY_RIGHT));
    AppSleep(300);
  }
  KeepPng(*a, "unitname_a_typed.png");
  ASSERT_TRUE(a->Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(Logged(*a, std::string("T_ETHERNET_vSaveUnitName: this unit is now \"") + kBowUnit + "\"", 10000))
      << a->Output();

  // b: its Network Source Setup screen, the 2D tab: a's entry under the new
  // name, in b's (English) font set.
  U_FONTS_vSelectFontSet(LANGUAGE_ENGLISH);
  ASSERT_TRUE(Logged(*b, std::string(" name ") + kBowUnit + " ", 90000)) << b->Output();
  ASSERT_TRUE(ToNetworkRow(*b, LANGUAGE_ENGLISH, "Network_Source_Setup", 4)) << b->Output();
  AppSleep(600);
  ASSERT_TRUE(b->Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(Logged(*b, "T_ETHERNET_vNetworkSourceSetup: the source screen opened", 10000)) << b->Output();
  // The Status tab names b's own model, as the model setting ("SMDL") gives
  // it, not the list's first.
  EXPECT_TRUE(WaitFor([&] { return AppOnScreen(*b, kModel); }, 15000)) << "b's own model is not " << kModel;
  KeepPng(*b, "unitname_b_status.png");
  ASSERT_TRUE(b->Tap(APP_KEY_RIGHT));  // Status, then the 2D tab
  EXPECT_TRUE(WaitFor([&] { return AppOnScreen(*b, kBowUnit); }, 30000)) << "b does not list \"" << kBowUnit << "\"";
  // The model column breaks the text in two lines.
  EXPECT_TRUE(AppOnScreen(*b, "Pelvar 10") && AppOnScreen(*b, "SI GPS")) << "a's model is not " << kModel;
  EXPECT_FALSE(AppOnScreen(*b, "Pelvar 5"));
  KeepPng(*b, "unitname_b_2d.png");
  // The main menu closed when the screen opened from it: EXIT from the
  // screen's tab row goes back to the view, no menu row left over.
  ASSERT_TRUE(b->Tap(APP_KEY_EXIT));
  ASSERT_TRUE(Logged(*b, "T_ETHERNET_vRemoveEthMenus: the screen closed", 10000)) << b->Output();
  EXPECT_TRUE(WaitFor([&] { return !AppOnScreen(*b, "Network Source Setup") && !AppOnScreen(*b, "Share Waypoints"); },
                      10000))
      << "the main menu still shows";
  KeepPng(*b, "unitname_b_closed.png");

  if (bTshark) {
    // The attribute escaped: '<' as \3C and '>' as \3E (tshark may show the
    // backslash doubled).
    bool bSeen = false;
    WaitFor(
        [&] {
          const std::string seen = pelvar_test_read(capture);
          bSeen = seen.find("(unitname=BOW UNIT\\3C1\\3E)") != std::string::npos ||
                  seen.find("(unitname=BOW UNIT\\\\3C1\\\\3E)") != std::string::npos;
          return bSeen || Shell("test -e " + capture + ".done");
        },
        150000);
    const std::string seen = pelvar_test_read(capture);
    EXPECT_TRUE(bSeen) << seen;
    EXPECT_EQ(seen.find(std::string("unitname=") + kBowUnit), std::string::npos) << "unescaped on the wire";
    // Both units announce their model's number, never the list's first.
    EXPECT_NE(seen.find("(unitmodel=29)"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("(unitmodel=0)"), std::string::npos) << seen;
  }
  EXPECT_EQ(a->Stop(), 2) << a->Output();
  EXPECT_EQ(b->Stop(), 2) << b->Output();
  std::remove(capture.c_str());
  std::remove((capture + ".done").c_str());
  EXPECT_EQ(a->Output().find("FATAL"), std::string::npos);
  EXPECT_EQ(b->Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  for (const std::string& base : {baseA, baseB}) std::filesystem::remove_all(base, ec);
}
