// ETHBCASTTASK, the NMEA 2000 gateway broadcast receiver, and the NMEA 2000
// GPS position and GPS device table it keeps.
#pragma once

#include <cstddef>

#include "common/datadict.h"
#include "kernel/l_types.h"

// The gateway's port (PELVAR_NMEA2K_PORT names another, for units side by side).
constexpr U16 ETHBCAST_PORT = 60000;
constexpr U32 ETHBCAST_START_TAG = 0x45448083u;
constexpr U32 ETHBCAST_END_TAG = 0x45448045u;
// The single data item packet, the only kind the unit accepts: 96 bytes,
// its len field 86 (the length minus 10). Layout (little-endian):
// 0 start tag, 4 CRC of bytes 6 to length - 5, 6 len, 8 version (1),
// 9 packet type, 10 source type, 11 DATA_TYPE, 12 sender address,
// 16 sequence, 20 value, 24 data id, 28 source text (64), 92 end tag.
constexpr size_t ETHBCAST_ITEM_SIZE = 96;
constexpr U16 ETHBCAST_ITEM_LEN = 86;
constexpr U8 ETHBCAST_GPS_ENTRIES = 10;

enum ETHBCAST_RESULT {
  ETHBCAST_OK = 0,
  ETHBCAST_BAD_LENGTH,
  ETHBCAST_BAD_START,
  ETHBCAST_BAD_END,
  ETHBCAST_BAD_CRC,
  ETHBCAST_BAD_VERSION,
  ETHBCAST_BAD_LEN,
  ETHBCAST_BAD_ID
};

void T_ETHBCAST_vMain(void);
U16 T_ETHBCAST_u16Port(void);
// CRC-16, polynomial 0x1021, start 0, the bytes fed through without
// appended zeros ("123456789" gives 0xBEEF).
U16 T_ETHBCAST_u16Crc(const U8* pData, size_t nBytes);
// The checks of a datagram, in their order.
ETHBCAST_RESULT T_ETHBCAST_eCheckDatagram(const U8* pData, size_t nBytes);
// One received datagram: checked, then the heartbeat is noted or the value
// registered and stored. TRUE when it was taken.
BOOLEAN T_ETHBCAST_bHandleDatagram(const U8* pData, size_t nBytes);
// One value of a device (received or simulated).
BOOLEAN T_ETHBCAST_bHandleValue(U32 u32Id, DATA_TYPE eType, U32 u32Value, const char* pSource);
// The simulation: values from the table every 100 ms, for ever.
void T_ETHBCAST_vSimulate(void);
// One simulation step (tick 0 starts the table afresh).
void T_ETHBCAST_vSimulationStep(U32 u32Tick);

// The GPS table of the network source list.
void T_ETHBCAST_vAddGPSinfo(const char* pName, U32 u32Serial, U8 u8Slot);
void T_ETHBCAST_vSwtichGPS(void);
void T_ETHBCAST_vRestoreDefault(void);
// The chosen GPS device's source text (NMEA2K_SOURCE_TEXT bytes); FALSE for none.
BOOLEAN T_ETHBCAST_bGetChosenGPS(char* pName);

// The position of the chosen NMEA 2000 GPS (degrees); FALSE while none has
// been chosen or none has reported.
BOOLEAN T_ETHBCAST_bFetctNMEA2kPosition(float* pfLatitude, float* pfLongitude);
// The chosen NMEA 2000 GPS reported a position (bValid FALSE: it is gone).
void T_ETHBCAST_vStoreNMEA2kPosition(BOOLEAN bValid, float fLatitude, float fLongitude);
