// pelvar: the application of the sonar fish finder and chart plotter.
#include "platform/dd_coproc.h"
#include "sonar/s_lake.h"
#include "sonar/s_transducer.h"
#include "system/main_start.h"

int main(int argc, char** argv) {
  // On a PC the fake coprocessor's transducer looks into the simulated lake.
  // A down-imaging transducer's imaging elements look down, not to the sides.
  S_LAKE_vSetDownImaging(S_TRANSDUCER_bIsPlumbscan);
  DD_COPROC_vSetScene(S_LAKE_vCoprocessorScene);
  return PELVAR_nMain(argc, argv);
}
