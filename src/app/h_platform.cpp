// Platform set-up at start.
#include "app/h_platform.h"

#include "chart/t_chart_3d.h"
#include "chart/u_chart_cache.h"
#include "chartkit/fnt_marovia.h"
#include "chartkit/gr_context.h"
#include "chartkit/plt_install.h"
#include "graphics/g_color.h"
#include "graphics/g_icon.h"
#include "platform/dd_board.h"
#include "platform/dd_standin.h"
#include "storage/dd_sd.h"

namespace {

// The chart engine keeps pointers to its fonts for the life of the process.
FONT s_chartFonts[3];

}  // namespace

void H_PLATFORM_vSetup(void) {
  DD_BOARD_vPrepare();
  DD_STANDIN_vPrepare();
  G_ICON_vSetIconPalette(gCOLOR_pcolColorTable + 80);
  DD_SD_vInit();
  U_CHART_CACHE_vInit();
  gr_SetColorPalette(gCOLOR_pcolColorTable + 148);
  fnt_INIT_Marovia06x09(&s_chartFonts[0]);
  gr_AddFont(&s_chartFonts[0], 0);
  fnt_INIT_Marovia06x11(&s_chartFonts[1]);
  gr_AddFont(&s_chartFonts[1], 1);
  fnt_INIT_Marovia09x15(&s_chartFonts[2]);
  gr_AddFont(&s_chartFonts[2], 2);
  plt_InstallPatternsAndBitmaps();
  T_CHART_3D_vInitImageToolkit();
}
