// ETHBCASTTASK, least form: no gateway broadcast is received yet; every
// message is taken and disposed of. The NMEA 2000 GPS position is kept for
// whoever stores one.
#include "nmea/t_ethbcast.h"

#include <atomic>

#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "system/h_memory.h"

namespace {
std::atomic<bool> s_bPosition{false};
std::atomic<float> s_fLat{0.0f};
std::atomic<float> s_fLon{0.0f};
}  // namespace

void T_ETHBCAST_vMain(void) {
  L_MBOX_vDiscardForever(M_ETHBCAST);
}

BOOLEAN T_ETHBCAST_bFetctNMEA2kPosition(float* pfLatitude, float* pfLongitude) {
  if (!s_bPosition.load() || pfLatitude == nullptr || pfLongitude == nullptr) return FALSE;
  *pfLatitude = s_fLat.load();
  *pfLongitude = s_fLon.load();
  return TRUE;
}

void T_ETHBCAST_vStoreNMEA2kPosition(BOOLEAN bValid, float fLatitude, float fLongitude) {
  s_fLat.store(fLatitude);
  s_fLon.store(fLongitude);
  s_bPosition.store(bValid != FALSE);
}
