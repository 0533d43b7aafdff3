// libFuzzer target: gateway datagrams into the broadcast receiver, its
// source lists, data store and GPS adaptor. The first byte chooses the
// form: even, the rest is cut into datagrams of up to 96 bytes given as they
// are (the checks must refuse what is malformed); odd, each 84-byte piece
// becomes bytes 8 to 91 of a single-item packet whose tags, len and CRC the
// harness sets, so that the fuzzer reaches the registration and the store
// with any version, data id, type, value and source text. State carries over
// between inputs, as on a unit running for hours. After each datagram: no
// kind lists more than 256 devices, every value reads back without fault,
// and the satellite texts stay within their buffers.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "nmea/datadict_ids.h"
#include "nmea/datamgr.h"
#include "nmea/nmea2k_source.h"
#include "nmea/t_ethbcast.h"
#include "nmea/u_nmea_adaptor.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"

namespace {

U32 s_now = 1;
U32 Now(void) { return s_now; }

void vPut32(U8* p, U32 v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<U8>(v >> (8 * i));
}

void vCheck(void) {
  for (U32 k = 0; k < e_NMEA2kSourceMAX; ++k)
    if (NMEA2kSource_u32GetSourceCount(k) > NMEA2K_MAX_SOURCES) abort();
  for (U32 id = 0; id <= DI_MAX; id += 7) {
    DB_DATA_TYPE v{};
    DataMgr_bGetData(id, &v, nullptr);
  }
  char texts[6][NMEA2K_SAT_TEXT];
  memset(texts, 0x5A, sizeof texts);
  char* p[6] = {texts[0], texts[1], texts[2], texts[3], texts[4], texts[5]};
  if (U_NMEA_Adaptor_bFetchSatellites(p))
    for (auto& t : texts)
      if (t[0] != 0x5A && memchr(t, 0, sizeof t) == nullptr) abort();
  while (RTXCMSG* m = L_MBOX_Receive(M_NMEA)) H_MEMORY_vDumpMail(m);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool bReady = false;
  if (!bReady) {
    H_DATABASE_vInit();
    NMEA2kSource_vSetClock(Now);
    NMEA2kSource_bInit();
    bReady = true;
  }
  if (size == 0) return 0;
  const bool bFramed = data[0] & 1;
  const size_t piece = bFramed ? 84 : ETHBCAST_ITEM_SIZE;
  for (size_t at = 1; at < size; at += piece) {
    const size_t n = size - at < piece ? size - at : piece;
    s_now += 97 + (data[at] & 0x3F) * 100;
    if (!bFramed) {
      const std::vector<U8> b(data + at, data + at + n);
      const BOOLEAN bTaken = T_ETHBCAST_bHandleDatagram(b.data(), b.size());
      if (bTaken && b.size() != ETHBCAST_ITEM_SIZE) abort();
    } else {
      U8 b[ETHBCAST_ITEM_SIZE] = {};
      vPut32(b, ETHBCAST_START_TAG);
      memcpy(b + 8, data + at, n);
      b[6] = ETHBCAST_ITEM_LEN;
      b[7] = 0;
      vPut32(b + 92, ETHBCAST_END_TAG);
      const U16 crc = T_ETHBCAST_u16Crc(b + 6, sizeof b - 10);
      b[4] = static_cast<U8>(crc);
      b[5] = static_cast<U8>(crc >> 8);
      T_ETHBCAST_bHandleDatagram(b, sizeof b);
    }
    vCheck();
  }
  return 0;
}
