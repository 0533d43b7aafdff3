// Cost of composing one frame in the view task: a split background view
// (two sides filled, the split line and the active-side marker) and five
// overlays, and of the start-up splash (the 800 x 600 picture, the "Press
// MENU" block, the model picture and two owner lines), each against a memcpy
// of one screen in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_screen.h"
#include "common/datadict.h"
#include "graphics/g_graphics.h"
#include "ui/t_view.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "pelvar_test.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "ui/t_startup_screens.h"

namespace {

using bench_graphics::Screen;

// A side of the split view: its window filled.
void Side(BITMAP* b, WINDOW_SPECIFICATION_POINTER w) {
  const WINDOW_LOCATION& r = w->drawWindow;
  POINT anchor = {r.s32ClipLeft, r.s32ClipBottom};
  G_BOX_vDrawFilled(b, (COLOR)w->u32User, &anchor, (U32)(r.s32ClipRight - r.s32ClipLeft + 1),
                    (U32)(r.s32ClipTop - r.s32ClipBottom + 1));
}

// An overlay: a blended data box of 160 x 100 pixels with an outline.
void Overlay(BITMAP* b, WINDOW_SPECIFICATION_POINTER w) {
  POINT anchor = {(S32)(w->u32User * 160), 0};
  G_BOX_vDrawFilledAlpha(b, 0x0000, &anchor, 158, 100, 100);
  G_BOX_vDraw(b, 0xFFFF, &anchor, 158, 100);
}

void Register(LAYER_ID layer, LAYER_ID where, DRAW_FUNCTION* fn, U32 user, SPLIT_WINDOW_TYPE kind, FOURCHARID split) {
  MSG_REGISTER_LAYER m;
  memset(&m, 0, sizeof m);
  m.header.Cmd = CMD_ID_REGISTER_LAYER;
  m.layer = layer;
  m.where_used = where;
  m.pDrawFunction = fn;
  m.user = user;
  m.eLocation = kind;
  m.fcidSplitControl = split;
  T_VIEW_vHandleMessage(&m.header);
}

void SetUpViews() {
  static bool done = false;
  if (done) return;
  done = true;
  pelvar_test_base();
  setenv("PELVAR_HEADLESS", "1", 1);
  H_DATABASE_vInit();
  T_VIEW_vInit();
  H_DATABASE_bUpdateValueS32(FCID("SZCO"), 50, P_NORMAL);
  Register(CHART_PLUS_2D_VIEW_PRIORITY, USED_BY_NONE, Side, 0x1234, SPLIT_LEFT_WINDOW, FCID("SZCO"));
  Register(CHART_PLUS_2D_VIEW_PRIORITY, USED_BY_NONE, Side, 0x4321, SPLIT_RIGHT_WINDOW, FCID("SZCO"));
  const LAYER_ID overlays[] = {INFO_CHART_2D_LAYER, SIMULATION_MESSAGE_LAYER, NOTE_LAYER, ALARM_TIMER_LAYER,
                               ALARM_LAYER};
  for (U32 i = 0; i < 5; i++)
    Register(overlays[i], i < 2 ? CHART_PLUS_2D_VIEW_PRIORITY : USED_BY_ALL, Overlay, i, SPLIT_FULL_WINDOW, 0);
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), CHART_PLUS_2D_VIEW_PRIORITY, P_NORMAL);
  while (RTXCMSG* p = L_MBOX_Receive(M_VIEW)) {
    T_VIEW_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(p));
    H_MEMORY_vDumpMail(p);
  }
}

void BM_ComposeFrame_SplitAndFiveOverlays(benchmark::State& state) {
  SetUpViews();
  Screen s;
  for (auto _ : state) {
    T_VIEW_vComposeFrame(&s.bm);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)G_SCREEN_BYTES);
}
BENCHMARK(BM_ComposeFrame_SplitAndFiveOverlays);

// The splash as the view task draws it at start: language and model known,
// an owner text of two lines.
void BM_SplashFrame(benchmark::State& state) {
  SetUpViews();
  H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID("SMDL"), 413, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  T_STARTUP_SCREEN_STATE st{};
  st.eState = STATE_STARTUP;
  st.eDisclaimerState = DISCLAIMER_INACTIVE;
  st.bTransducerConnected = TRUE;
  st.pcPersonalString = "J. ANGLER\x03" "555 0123";
  Screen s;
  for (auto _ : state) {
    T_STARTUP_vDrawSplashScreenFor(&s.bm, &st);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)G_SCREEN_BYTES);
}
BENCHMARK(BM_SplashFrame);

void BM_ScreenMemcpy(benchmark::State& state) {
  Screen a, b;
  for (auto _ : state) {
    std::memcpy(b.words.data(), a.words.data(), G_SCREEN_BYTES);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)G_SCREEN_BYTES);
}
BENCHMARK(BM_ScreenMemcpy);

}  // namespace
