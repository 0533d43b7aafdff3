// The sonar display's reactions to its settings: tables, redraws, water,
// units, side beams, beam choice, palettes, sources, system state, gains and
// depth ranges. Values that other units and
// card scripts write outside their range are taken in range or ignored.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "common/db_msg.h"
#include "kernel/l_gen.h"
#include "kernel/l_sema.h"
#include "sonar/s_transducer.h"
#include "sonar/t_n_process.h"
#include "sonar/u_ping.h"
#include "sonarview/s_grayscale.h"
#include "sonarview/sonarview_test.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_keys.h"
#include "sonarview/t_n_history_mss.h"
#include "sonarview/t_n_history_palette.h"
#include "sonarview/t_n_history_windows.h"

namespace {

// Sends setting notices straight to the history task's handler and checks what they change: the
// settings, the window and beam state, the colour tables, the database and whether a full redraw
// was asked for. SetUp gives a known starting state, Notice builds the message, and Run walks a
// table of cases, clearing old redraw requests before a notice and reading the new ones after it.
// The rows of a table share global state, so a row can rely on what earlier rows left behind, and
// their order is part of the test. The layout test goes another way: it writes the database and
// reads a layout back.
class SonarReactions : public SonarViewTest {
 protected:
  void SetUp() override {
    SonarViewTest::SetUp();
    setS32("CVEW", SONAR_VIEW_PRIORITY);
    setS32("CCST", STATE_NORMAL_RUN);
    setU32("YST1", 10);
    // Resetting the whole global first keeps values from an earlier test out of this one. The
    // fields set below must be in place before the windows are laid out at the end.
    g_sHistorySettings = HISTORY_SETTINGS{};
    HISTORY_SETTINGS& h = g_sHistorySettings;
    h.au32TransducerSelect[0] = h.au32TransducerSelect[1] = 10;
    h.u8FullScreenSensitivity200kHz = 10;
    h.unitsDepth = U_METRES;
    // The depth range rows work with this gap: a lower range of 30 m pulls the upper one to 27 m,
    // and an upper range of 40 m pushes the lower one to 43 m.
    h.fMinDepthRangeDifference = 3.0f;
    h.u32SideBeamView = SIDE_BEAM_BOTH;
    h.u32BeamSelect = 1;
    h.u32UnZoomedWidth = 400;
    vSetupSonarWindows();
  }
  // One notice to the task, as the database sends it.
  static void Notice(const char (&id)[5], U32 v) {
    DB_DATA_TYPE d{};
    d.u32Val = v;
    Notice(id, d);
  }
  static void Notice(const char (&id)[5], DB_DATA_TYPE v) {
    MESSAGE_NEW_DATA m{};
    m.FourCharId = FCID(id);
    m.dbValue = v;
    m.bValid = TRUE;
    T_N_HISTORY_vHandleNewData(&m);
  }
  // Each case's notice in turn (after its setup, when it has one): whether
  // every window was rebuilt and the screen redrawn, then its checks.
  template <class CASES>
  static void Run(const CASES& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      // Compiled only for case types that have a setup member, so both tables can share this loop.
      // It runs before ClearRedraws, so a redraw that the setup itself causes is not counted for
      // the notice.
      if constexpr (requires { c.setup(); }) c.setup();
      ClearRedraws();
      char id[5];
      memcpy(id, c.id, 5);
      Notice(id, c.value);
      // Redrawn uses up the semaphore's signal, so it is called once per notice.
      EXPECT_EQ(Redrawn(), c.redraw);
      c.check();
    }
  }
  static void ClearRedraws() {
    for (SONAR_WINDOW& w : SonarViewInfo.Window) w.bTriggerTotalScreenUpdate = FALSE;
    // A wait of 0 ticks does not block. The loop takes pending signals until a wait finds none,
    // because one left over would look like a redraw asked for by the next notice.
    while (L_SEMA_WaitTicks(SEMA_VIEW_UPDATE, 0) == 0) {
    }
  }
  // Every window rebuilds and the screen was asked to redraw.
  static bool Redrawn() {
    bool all = true;
    for (const SONAR_WINDOW& w : SonarViewInfo.Window) all = all && w.bTriggerTotalScreenUpdate;
    // Taken before the two results are joined, so the signal is used up even when some window was
    // not flagged. False therefore means that at least one of the two was missing, not that both
    // were.
    const bool signalled = L_SEMA_WaitTicks(SEMA_VIEW_UPDATE, 0) == 0;
    return all && signalled;
  }
};

}  // namespace

TEST_F(SonarReactions, EachSettingHasItsEffect) {
  const HISTORY_SETTINGS& h = g_sHistorySettings;
  struct Case {
    const char* what;
    char id[5];
    U32 value;
    bool redraw;
    std::function<void()> check;
  } cases[] = {
      {"sensitivity: a new 2D table", "SSS2", 20, true,
       [] {
         GRAYSCALE_TABLE t{};
         // The expected table is built here from the new sensitivity of 20 and the current
         // settings, then only its colours are compared with the table the notice produced.
         S_GRAYSCALE_vRecalulateGrayScaleTable(&t, 20, 10, 10, (POST_PROCESS_MODE)g_sHistorySettings.BottomView,
                                               g_sHistorySettings.u8PallorbarLevel, 0);
         EXPECT_EQ(memcmp(t.acColor, StandardBeamGrayScaleTable.acColor, sizeof t.acColor), 0);
       }},
      {"the same 2D transducer: nothing", "YST1", 10, false, [] {}},
      {"fresh water", "YSWA", 0, true, [] { EXPECT_EQ(g_u32SpeedOfSoundInWater, 1463u); }},
      {"salt water", "YSWA", 1, true, [] { EXPECT_EQ(g_u32SpeedOfSoundInWater, 1500u); }},
      {"feet: 10 ft", "YUDP", U_FEET, true, [&] { EXPECT_NEAR(h.fMinDepthRangeDifference, 3.048f, 1e-4); }},
      {"fathoms: 2 fathoms", "YUDP", U_FATHOMS, true,
       [&] { EXPECT_NEAR(h.fMinDepthRangeDifference, 3.6576f, 1e-4); }},
      {"an unknown unit is ignored", "YUDP", 99, false,
       [&] {
         // Unit 99 must leave both fields as the fathoms row set them: 2 fathoms of 1.8288 m are
         // 3.6576 m. The feet row gives 10 x 0.3048 = 3.048 m in the same way.
         EXPECT_EQ(h.unitsDepth, U_FATHOMS);
         EXPECT_NEAR(h.fMinDepthRangeDifference, 3.6576f, 1e-4);
       }},
      {"metres: 3 m", "YUDP", U_METRES, true, [&] { EXPECT_FLOAT_EQ(h.fMinDepthRangeDifference, 3.0f); }},
      {"right side only", "SSWV", 2, true, [&] { EXPECT_EQ(h.u32SideBeamView, 2u); }},
      {"no side view is ignored", "SSWV", 0, false, [&] { EXPECT_EQ(h.u32SideBeamView, 2u); }},
      {"side view 9 is both sides", "SSWV", 9, true, [&] { EXPECT_EQ(h.u32SideBeamView, 3u); }},
      {"beam choice 3 is both", "YSSV", 3, true, [&] { EXPECT_EQ(h.u32BeamSelect, 4u); }},
      {"beam choice 7 is both", "YSSV", 7, true, [&] { EXPECT_EQ(h.u32BeamSelect, 4u); }},
      {"no third beam: 200 kHz, no new layout", "YSSV", 2, false, [&] { EXPECT_EQ(h.u32BeamSelect, 1u); }},
      {"imaging palette 3", "SSSC", 3, true,
       [] {
         // Reads the imaging section back from the colour table, so the check covers the colours
         // really loaded and not just a stored palette number.
         COLOR c[PALETTE_ENTRIES];
         COLOR_vFetchColorTableSection(PALETTE_IMAGING_FIRST, PALETTE_ENTRIES, c);
         EXPECT_EQ(memcmp(c, T_N_HISTORY_pcImagingPalette(3), sizeof c), 0);
       }},
      {"imaging palette 9 is ignored", "SSSC", 9, false,
       [] {
         // Palette 9 is refused, so the section must still hold palette 3 from the row before.
         COLOR c[PALETTE_ENTRIES];
         COLOR_vFetchColorTableSection(PALETTE_IMAGING_FIRST, PALETTE_ENTRIES, c);
         EXPECT_EQ(memcmp(c, T_N_HISTORY_pcImagingPalette(3), sizeof c), 0);
       }},
      {"Plumbscan palette 0 is ignored", "SDSC", 0, false, [] {}},
      {"side contrast: its gamma back to 10", "SSSN", 7, true,
       [&] {
         EXPECT_EQ(h.u32SideScanContrast, 7u);
         EXPECT_EQ(h.u32SideScanGamma, 10u);
         // Starts at 0 so that a 10 shows the fetch found it: the gamma reset by a contrast change
         // goes to the database as well as into the settings.
         U32 g = 0;
         H_DATABASE_bFetchU32(FCID("SSSG"), &g, nullptr, nullptr);
         EXPECT_EQ(g, 10u);
       }},
      {"the same side contrast: nothing", "SSSN", 7, false, [] {}},
      {"a playback frequency: new tables", "CPF2", 200, true, [] {}},
      {"a side frequency of any model", "YSSF", FCID("SSF4"), true, [] {}},
      {"800 kHz sides only where the model has them", "YSSF", FCID("SSF5"),
       (S_TRANSDUCER_u32GetBeamsSupportedByModel() & 0x800) != 0, [] {}},
  };
  // Repeated values depend on the order: the second contrast of 7 is silent because the first one
  // stored it. Beam choice 2 falls back from 4 to 1 without a redraw. The SSF5 row takes its
  // expected redraw from the model's beam mask, so it holds with or without that beam.
  Run(cases);
}

// The layout takes the beam choice and the side beams in range too.
TEST_F(SonarReactions, LayoutTakesChoicesInRange) {
  struct {
    U32 yssv, sswv;
    U8 beam;
    // A side view of 0 becomes 3 here, while a notice with 0 is ignored and keeps the old view: a
    // layout read afresh has no earlier choice to keep. Beam choices 3 and 7 both become 4, as
    // they do for notices.
    U32 side;
  } cases[] = {{3, 9, 4, 3}, {7, 0, 4, 3}, {1, 1, 1, 1}, {4, 2, 4, 2}};
  for (const auto& c : cases) {
    // The values go in through the database, unclamped, because vReadSonarLayout is what has to
    // bring them into range.
    setU32("YSSV", c.yssv);
    setU32("SSWV", c.sswv);
    SONAR_LAYOUT l{};
    vReadSonarLayout(&l);
    EXPECT_EQ(l.u8BeamSelect, c.beam) << c.yssv;
    EXPECT_EQ(l.u32SideBeamView, c.side) << c.sswv;
  }
}

namespace {
// U, S and F fill the one member that suits the setting's type, on a zeroed value, so that a row
// can state unsigned, signed or float data in place.
DB_DATA_TYPE U(U32 v) {
  DB_DATA_TYPE d{};
  d.u32Val = v;
  return d;
}
DB_DATA_TYPE S(S32 v) {
  DB_DATA_TYPE d{};
  d.s32Val = v;
  return d;
}
DB_DATA_TYPE F(float v) {
  DB_DATA_TYPE d{};
  d.fVal = v;
  return d;
}
}  // namespace

// The sources shown, the system state, the beams' gains and the depth range,
// in one sequence of notices (each row starts from the rows before it).
// Values other units and scripts write out of range are saturated, clamped
// or ignored.
TEST_F(SonarReactions, SourcesStateGainsAndRanges) {
  const HISTORY_SETTINGS& h = g_sHistorySettings;
  // The same object as h, but writable: setups change it through hw, while checks read it through
  // h.
  HISTORY_SETTINGS& hw = g_sHistorySettings;
  const SONAR_WINDOW& W0 = SonarViewInfo.Window[0];
  // References rather than copies, so a check run later sees the gain as the notice left it.
  const S8& gain0 = s_sBeamInfo[0].s8Gain;
  const S8& gain2 = s_sBeamInfo[2].s8Gain;
  const S8& gain3 = s_sBeamInfo[3].s8Gain;
  // The depth that a lower range of 1e9 m is cut to. With 55,000 samples it would be 0.715 x 1463,
  // about 1046 m.
  const float deepest = PING_MAX_SAMPLES * 13e-6f * 1463.0f;
  const U32 simulated = S_TRANSDUCER_u32GetSonarSources(10) | 8;
  // Must equal the speed used in deepest, or the row for the deepest ping would compare against
  // another depth.
  g_u32SpeedOfSoundInWater = 1463;
  struct Case {
    const char* what;
    char id[5];
    DB_DATA_TYPE value;
    std::function<void()> setup;
    bool redraw;
    std::function<void()> check;
  } cases[] = {
      {"sonar off: nothing shown", "ISEN", U(0), [&] { hw.u32LocalPingMask = 1, hw.u32NetworkPingMask = 4; }, false,
       [&] { EXPECT_EQ(h.u32SonarElementSelect, 0u); }},
      {"sonar on: local and network sources", "ISEN", U(1), [] {}, false,
       [&] { EXPECT_EQ(h.u32SonarElementSelect, 5u); }},
      {"local sources", "ELPM", U(2), [] {}, false, [&] { EXPECT_EQ(h.u32SonarElementSelect, 6u); }},
      {"network sources", "ENPM", U(8), [] {}, false, [&] { EXPECT_EQ(h.u32SonarElementSelect, 10u); }},
      {"the sonar switch turned off: no local sources", "SSEN", U(0), [] { Notice("SSEN", 1u); }, false,
       [&] { EXPECT_EQ(h.u32LocalPingMask, 0u); }},
      {"simulation: the simulated transducer with its 360 unit deployed", "CCST", U(STATE_SIMULATION),
       [] {
         setU32("SSTS", 10);
         // Cleared first, so that the 2 read back below must have been written by the change to
         // simulation.
         setU32("YMSS", 0);
       },
       true,
       [&] {
         // The mask has to survive the later ELPM notice of 1 too. Before simulation the selection
         // is simply both masks joined: 1 | 4 = 5, then 2 | 4 = 6 and 2 | 8 = 10.
         EXPECT_EQ(h.u32LocalPingMask, simulated);
         U32 v = 0;
         H_DATABASE_bFetchU32(FCID("YMSS"), &v, nullptr, nullptr);
         EXPECT_EQ(v, 2u);
       }},
      {"the same state again: no redraw", "CCST", U(STATE_SIMULATION), [] {}, false, [] {}},
      {"no network sources in simulation", "ENPM", U(8), [] {}, false,
       [&] { EXPECT_EQ(h.u32NetworkPingMask, 0u); }},
      {"simulation pings its own transducer", "ELPM", U(1), [] {}, false,
       [&] { EXPECT_EQ(h.u32LocalPingMask, simulated); }},
      {"playback", "CCST", U(STATE_PLAYBACK), [] {}, true, [] {}},
      {"leaving playback ends its backward fill", "CCST", U(STATE_NORMAL_RUN),
       [] { s_bReverseScroll = s_bEndFill = TRUE; }, true,
       [] {
         // The setup switched both flags on, so finding them off shows that leaving playback
         // cleared them.
         EXPECT_FALSE(s_bReverseScroll);
         EXPECT_FALSE(s_bEndFill);
         EXPECT_EQ(s_u32OldPlaybackMode, 8u);
       }},
      {"50 kHz sensitivity", "SSS5", S(4), [] { setU32("CSFL", 50); }, true, [&] { EXPECT_EQ(gain0, 50); }},
      {"50 kHz sensitivity far out saturates", "SSS5", S(1000000), [] {}, true,
       [&] {
         // Both the stored setting and the gain stop at 127. Cutting 1000000 down to its low eight
         // bits would give 64 instead.
         EXPECT_EQ(h.s8RelativeGainSetting50kHz, 127);
         EXPECT_EQ(gain0, 127);
       }},
      {"83 kHz balance on a 50 kHz beam: kept for later", "SSS8", S(-2), [] {}, false,
       [&] {
         // CSFL is still 50 from an earlier setup, so the 83 kHz value is stored but the gain
         // keeps its 127. The next row sets CSFL to 83 and sends the same -2 again, which now
         // brings the gain to 20.
         EXPECT_EQ(h.s8RelativeGainSetting83kHz, -2);
         EXPECT_EQ(gain0, 127);
       }},
      {"83 kHz balance", "SSS8", S(-2), [] { setU32("CSFL", 83); }, true, [&] { EXPECT_EQ(gain0, 20); }},
      {"455 kHz balance, quad-beam: both side beams", "SSS4", S(3),
       [&] {
         // The selection and the current transducer are both set to 2, so that settings and
         // transducer state agree when the notice arrives.
         hw.au32TransducerSelect[1] = 2;
         S_TRANSDUCER_vSetCurrentTransducer(1, 2);
       },
       true,
       [&] {
         EXPECT_EQ(gain2, 15);
         EXPECT_EQ(gain3, 15);
       }},
      {"455 kHz balance far out, Plumbscan not in use: first beam, no redraw", "SSS4", S(INT32_MIN),
       [&] { hw.au32TransducerSelect[1] = 15; }, false,
       [&] {
         // The lowest 32-bit value stops at -128 and reaches the first beam only. The other still
         // has the 15 from the row before.
         EXPECT_EQ(gain2, -128);
         EXPECT_EQ(gain3, 15);
       }},
      {"manual lower range pulls the upper one up to 3 m above", "YSLD", F(30.0f), [] { setFloat("SSUD", 29.0f); },
       true,
       [&] {
         EXPECT_TRUE(W0.bManualDepthRange);
         // The range sent is kept as it is and the other end gives way: 29 m is closer than 3 m to
         // 30 m, so SSUD is rewritten as 30 - 3 = 27.
         EXPECT_FLOAT_EQ(W0.fLowerDisplayedMetres, 30.0f);
         EXPECT_FLOAT_EQ(getFloat("SSUD"), 27.0f);
       }},
      {"a lower range that is no number is ignored", "YSLD", F(std::nanf("")), [] {}, false,
       [&] { EXPECT_FLOAT_EQ(W0.fLowerDisplayedMetres, 30.0f); }},
      {"upper range pushes the manual lower range down", "SSUD", F(40.0f), [] { setFloat("SSUD", 40.0f); }, true,
       [&] {
         EXPECT_FLOAT_EQ(W0.fUpperDisplayedMetres, 40.0f);
         // The lower range was 30 m, now above the new upper one, so it moves to 40 + 3 = 43 m, in
         // the window and in the database.
         EXPECT_FLOAT_EQ(W0.fLowerDisplayedMetres, 43.0f);
         EXPECT_FLOAT_EQ(getFloat("YSLD"), 43.0f);
       }},
      {"a negative upper range is ignored", "SSUD", F(-5.0f), [] {}, false,
       [&] { EXPECT_FLOAT_EQ(W0.fUpperDisplayedMetres, 40.0f); }},
      {"a lower range beyond the deepest ping is that depth", "YSLD", F(1e9f), [] { setFloat("SSUD", 0.0f); }, true,
       [&] { EXPECT_FLOAT_EQ(W0.fLowerDisplayedMetres, deepest); }},
      {"lower range 0: automatic", "YSLD", F(0.0f), [] {}, true, [&] { EXPECT_FALSE(W0.bManualDepthRange); }},
      {"bottom lock", "SSBL", U(1), [] {}, false, [] { EXPECT_TRUE(SonarViewInfo.bBottomLockZoom); }},
  };
  // One pass over the whole table; moving or dropping a row changes the starting state of those
  // after it.
  Run(cases);
}
