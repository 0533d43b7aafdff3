// The two pieces of the port state machine that the task and the framer
// already need: the SiRF message that takes a receiver out of binary mode,
// and the commanded rate change of a receiver and its UART. The baud scan,
// the port states and output pacing come with the state machine.
#include <cstdio>
#include <cstring>

#include "common/datadict.h"
#include "kernel/l_clock.h"
#include "kernel/l_log.h"
#include "kernel/l_queue.h"
#include "nmea/t_nmea.h"
#include "serial/u_uart.h"

namespace {

// Leave binary mode, NMEA at 38400 baud (0x9600); the checksum is computed.
const U8* pu8BuildSetNmea(void) {
  static U8 msg[NAVMAN_SET_NMEA_SIZE] = {0xA0, 0xA2, 0x00, 0x18, 0x81, 0x02, 0x01, 0x01, 0x01, 0x01, 0x01,
                                         0x01, 0x01, 0x01, 0x01, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01,
                                         0x00, 0x01, 0x00, 0x00, 0x96, 0x00, 0x00, 0x00, 0xB0, 0xB3};
  static bool bDone = false;
  if (!bDone) {
    T_NMEA_vAppendNavmanChecksum(msg);
    bDone = true;
  }
  return msg;
}

void vWaitTransmitted(const NMEA_SERIAL_INFO* s) {
  if (s->TxDataQueue == 0) return;
  for (int i = 0; i < 50 && L_QUEUE_Inquire(s->TxDataQueue) > 0; ++i) L_CLOCK_Sleep(100);
  L_CLOCK_Sleep(100);
}

void vSendAtEveryRate(const char* pcCommand, const NMEA_SERIAL_INFO* s, int nTarget) {
  static const U32 aRates[] = {4800, 9600, 38400};
  for (U32 r : aRates) {
    U_UART_bChangeBaudRateWait(s->u8Port, r);
    T_NMEA_vTransmitConfigString(pcCommand, s->u8Port);
    vWaitTransmitted(s);
  }
  U_UART_bChangeBaudRateWait(s->u8Port, static_cast<U32>(nTarget));
  L_CLOCK_Sleep(100);
  L_QUEUE_Purge(s->TxDataQueue);
  L_QUEUE_Purge(s->RxDataQueue);
}

}  // namespace

const U8* T_NMEA_pu8NavmanSetNmeaMessage(void) { return pu8BuildSetNmea(); }

void T_NMEA_vNavmanSwitchToNMEA(NMEA_PORT_INFO* pPort) {
  // A listen-only port (the AIS receivers) has no transmit queue.
  if (pPort == nullptr || pPort->pSerialInfo == nullptr || pPort->pSerialInfo->TxDataQueue == 0) return;
  T_NMEA_vTransmitConfigBinary(pu8BuildSetNmea(), NAVMAN_SET_NMEA_SIZE, pPort->pSerialInfo->u8Port);
  vWaitTransmitted(pPort->pSerialInfo);
}

void T_NMEA_vChangeBaudRate(int nBaudRate, GPS_TYPE* peGPSType, NMEA_SERIAL_INFO* pSerialInfo) {
  if (pSerialInfo == nullptr || peGPSType == nullptr) return;
  log_me("NMEA: %d baud on UART %d", nBaudRate, pSerialInfo->u8Port);
  const U32 st = T_NMEA_u32SystemState();
  const int nTarget = (st == STATE_BURN_IN || st == STATE_POINT_OF_SALE) ? 4800 : nBaudRate;
  char ublox[64], sirf[64];
  std::snprintf(ublox, sizeof ublox - 5, "$PUBX,41,1,0007,0003,%d,0*", nTarget);
  std::snprintf(sirf, sizeof sirf - 5, "$PSRF100,1,%d,8,1,0*", nTarget);
  T_NMEA_vAppendChecksum(ublox);
  T_NMEA_vAppendChecksum(sirf);
  if (*peGPSType != GPS_TYPE_NAVMAN) vSendAtEveryRate(ublox, pSerialInfo, nTarget);
  if (*peGPSType != GPS_TYPE_UBLOX) vSendAtEveryRate(sirf, pSerialInfo, nTarget);
}
