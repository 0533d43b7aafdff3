// libFuzzer target: the demonstration recording the radar master plays in
// simulation. The input is the file "RadarRecording" (in a folder of the
// target's own in memory); the master plays it for as many steps as whole
// records it could hold and three more (a file loops at its end). Every
// sweep mail it makes must claim a used length within the packet header
// and the mail's data; the sanitizers watch every read of the record.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/db_msg.h"
#include "kernel/l_gen.h"
#include "kernel/l_options.h"
#include "radar/t_radar_data.h"
#include "radar/t_radar_server.h"
#include "radar/u_radar_server.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"

namespace {

std::string s_root;
// The fuzzer's own folder: it reads its inputs by relative paths.
std::string s_home;

void vRemoveRoot(void) {
  unlink((s_root + "/RadarRecording").c_str());
  rmdir(s_root.c_str());
}

BOOLEAN bNoScanner(const U8*, U32) { return TRUE; }

void vSetUp(void) {
  if (!s_root.empty()) return;
  char dir[] = "/dev/shm/pelvar_fuzz_radar_XXXXXX";
  char fallback[] = "/tmp/pelvar_fuzz_radar_XXXXXX";
  const char* made = mkdtemp(dir);
  if (!made) made = mkdtemp(fallback);
  if (!made) abort();
  s_root = made;
  char here[4096];
  if (!getcwd(here, sizeof here)) abort();
  s_home = here;
  atexit(vRemoveRoot);
  H_DATABASE_vInit();
  U_RADAR_SERVER_vSetSendSink(bNoScanner);
}

void vDrain(void) {
  while (RTXCMSG* raw = L_MBOX_Receive(M_RADAR_DATA)) {
    const MSG_RADAR_DATA* m = reinterpret_cast<const MSG_RADAR_DATA*>(raw);
    if (m->header.Cmd == CMD_ID_RADAR_DATA && (m->u32DataLen < 44 || m->u32DataLen > RADAR_DATA_BYTES)) abort();
    H_MEMORY_vDumpMail(raw);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  opt_nolog = TRUE;
  vSetUp();
  // The master plays "RadarRecording" of the current folder: the target's own.
  if (chdir(s_root.c_str()) != 0) abort();
  FILE* f = fopen("RadarRecording", "wb");
  if (!f) abort();
  if (size && fwrite(data, 1, size, f) != size) abort();
  fclose(f);
  T_RADAR_SERVER_vResetForTest();
  T_RADAR_SERVER_vSetSystemStateForTest(STATE_SIMULATION, TRUE);
  T_RADAR_SERVER_vSetPlaybackForTest(TRUE);
  T_RADAR_SERVER_vOpenPlaybackFile();
  MESSAGE_NEW_DATA on;
  memset(&on, 0, sizeof on);
  on.Header.Cmd = CMD_ID_NEW_DATA;
  on.FourCharId = FCID("CRXM");
  on.dbValue.u32Val = 1;
  T_RADAR_SERVER_vHandleNewData(&on);
  const size_t steps = size / RADAR_RECORD_BYTES + 3;
  for (size_t i = 0; i < steps; i++) {
    T_RADAR_SERVER_vSimulateRadar();
    vDrain();
  }
  T_RADAR_SERVER_vResetForTest();
  while (RTXCMSG* raw = L_MBOX_Receive(M_RADAR_SERVER)) H_MEMORY_vDumpMail(raw);
  if (chdir(s_home.c_str()) != 0) abort();
  return 0;
}
