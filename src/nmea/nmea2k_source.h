// The NMEA 2000 source lists: for each kind of value, the devices seen on the
// bus, which of them feeds each of the (at most two) instances the gauges
// show, the gateway's heartbeat and the loss of a device. The latest values
// themselves are kept by the data store (nmea/datamgr.h).
#pragma once

#include "common/datadict.h"
#include "nmea/datadict_ids.h"
#include "kernel/l_types.h"

enum E_SOURCE_TYPE : U32 {
  e_NMEA2kSourceEngine = 0,
  e_NMEA2kSourceTank = 1,
  e_NMEA2kSourceSpeed = 2,
  e_NMEA2kSourceDepth = 3,
  e_NMEA2kSourceAttitude = 4,
  e_NMEA2kSourceHeading = 5,
  e_NMEA2kSourceTempAir = 6,
  e_NMEA2kSourceTempWater = 7,
  e_NMEA2kSourceHumidity = 8,
  e_NMEA2kSourcePressure = 9,
  e_NMEA2kSourceWind = 10,
  e_NMEA2kSourceGPS = 11,
  e_NMEA2kSourceSatellite = 12,
  e_NMEA2kSourceMAX = 13
};

// A device's source text: "gateway\nmaker,model,Instance n\nserial".
constexpr U32 NMEA2K_SOURCE_TEXT = 64;
// At most this many devices per kind: a store key carries the list position
// in one byte, and the source menus list at most 256 texts.
constexpr U32 NMEA2K_MAX_SOURCES = 256;
// The heartbeat's value (with the data id DI_MAX).
constexpr U32 NMEA2K_HEARTBEAT = 0xAA55A55Au;

// The kind of source a data id comes from (e_NMEA2kSourceMAX: none).
U32 NMEA2kSource_u32GetSourceType(U32 u32DataId);
// Key text of a source text for its kind: other kinds than GPS, engine and
// tank lose the instance (from the second "," up to the next line break).
void NMEA2kSource_vKeyText(U32 u32Kind, const char* pSource, char* pKey /* NMEA2K_SOURCE_TEXT */);

// Empties the lists, places the "BRW\nNone" placeholders of the kinds 0 to
// 11, forgets the chosen GPS and empties the data store. TRUE.
BOOLEAN NMEA2kSource_bInit(void);
// Registers the device of a value: *pu32Index its list position, *pu8Selected
// the instances it feeds (0: the value is not stored). TRUE when the device
// is new.
BOOLEAN NMEA2kSource_bSaveSource(U32 u32DataId, const char* pSourceInfo, U32* pu32Index, U8* pu8Selected);
// Stores the value for each instance the device feeds; FALSE with no
// instance or when a store failed.
BOOLEAN NMEA2kSource_bUpdateData(U32 u32Index, U8 u8Selected, U32 u32DataId, DATA_TYPE eType, U32 u32Raw);
// TRUE for the gateway's heartbeat (id DI_MAX, value NMEA2K_HEARTBEAT).
BOOLEAN NMEA2kSource_bCheckNMEA2KGateway(U32 u32DataId, U32 u32Value, const char* pSourceInfo);
// A tick marks the values valid at that time; 0 applies the time-outs.
BOOLEAN NMEA2kSource_bDataRefresh(U32 u32Tick);
BOOLEAN NMEA2kSource_bIsSourceValid(void);
BOOLEAN NMEA2kSource_bIsNMEA2kGatewayConnected(void);
U32 NMEA2kSource_u32GetSourceCount(U32 u32Kind);
U32 NMEA2kSource_u32GetEngineCount(void);
U32 NMEA2kSource_u32GetSourceIndex(U32 u32Kind, U8 u8InstanceBit);
// Copies up to u32Max texts; the position selected for the instance, 255
// for none.
U32 NMEA2kSource_u32GetSourceInfo(U32 u32Kind, U8 u8InstanceBit, char (*pTexts)[NMEA2K_SOURCE_TEXT], U32 u32Max);
// Moves the instance bit to the entry at a position; FALSE for a kind above
// 12 or a position at or past the count.
BOOLEAN NMEA2kSource_bSetSelectedSource(U32 u32Kind, U8 u8InstanceBit, U32 u32Position);
BOOLEAN NMEA2kSource_bGetCurSelectedSource(U32 u32DataId, U32* pu32Position);
// The device of the kind and instance (1 or 2) sent nothing for a minute.
BOOLEAN NMEA2kSource_bIsSourceLost(U32 u32Kind, U32 u32Instance, U32 u32Now);
void NMEA2kSource_vSelectNMEA2kGPS(const char* pSourceInfo, BOOLEAN bSave);
BOOLEAN NMEA2kSource_bIsSelectedNMEA2kGPS(U32 u32DataId, const char* pSourceInfo);
BOOLEAN NMEA2kSource_bGPSAvailable(void);
void NMEA2kSource_vRemoveAllSouceList(void);

// The millisecond clock of the lists and the store (tests give their own;
// null: the free-running tick).
void NMEA2kSource_vSetClock(U32 (*pfnNow)(void));
U32 NMEA2kSource_u32Now(void);
