// Accessory power switch: on a PC the switch is the board file dev/accpower
// ("on" or "off"), which tests and the run scripts read.
#include "platform/dd_accpower.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/dd_board.h"

namespace {

void vWrite(const char* pcState) {
  const std::string path = DD_BOARD_sPath("/dev/accpower");
  if (path.empty()) return;
  // A board tree of a PC may not have its dev folder yet.
  mkdir(path.substr(0, path.rfind('/')).c_str(), 0755);
  if (FILE* f = std::fopen(path.c_str(), "w")) {
    std::fputs(pcState, f);
    std::fclose(f);
  }
}

}  // namespace

void DD_ACCPOWER_vPowerOn(void) { vWrite("on"); }

void DD_ACCPOWER_vPowerOff(void) { vWrite("off"); }
