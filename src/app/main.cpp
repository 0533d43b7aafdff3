// pelvar: the application of the sonar fish finder and chart plotter.
#include "app/wiring.h"
#include "kernel/l_log.h"
#include "platform/dd_coproc.h"
#include "platform/dd_lcd.h"
#include "sonar/s_lake.h"
#include "sonar/s_transducer.h"
#include "app/main_start.h"

namespace {

// The exit signals are held before anything else runs, static objects and
// libraries included: a stop that comes while the program is still being
// built up is taken by the log's signal thread once it exists.
void vHoldExitSignalsFirst(int, char**, char**) { L_LOG_vHoldExitSignals(); }
__attribute__((section(".preinit_array"), used)) void (*const s_pfHoldExitSignals)(int, char**, char**) =
    vHoldExitSignalsFirst;

}  // namespace

int main(int argc, char** argv) {
  APP_WIRING_vConnect();
  DD_LCD_vPrepareGraphicsLib();
  // On a PC the fake coprocessor's transducer looks into the simulated lake.
  // A down-imaging transducer's imaging elements look down, not to the sides.
  S_LAKE_vSetDownImaging(S_TRANSDUCER_bIsPlumbscan);
  DD_COPROC_vSetScene(S_LAKE_vCoprocessorScene);
  return PELVAR_nMain(argc, argv);
}
