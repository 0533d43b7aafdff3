// Tide and current stations (tc_station.cpp): the records a chart's tide
// (table 13) and current (table 14) stations are stored in, and the
// working records the engines predict from.
//
// A loader copies the station's data block into the table's UC_Buffer and
// decodes it from there. The block comes from a card: a block longer than
// the buffer, or a harmonic record of more than 150 constituents, is
// refused before anything is copied; every field is read only inside the
// bytes copied (a field past them reads as not given); a reference must
// lie inside its table and be of the method its station needs; the
// method-9 lists keep at most 10 and 12 values. Reals are IEEE singles;
// "not given" is the chart readers' not-a-number marker.
//
// Units in memory: times in seconds, phases in fractions of a turn, tide
// heights of harmonic stations in millimetres (x 304.8 from feet, x 1000
// from metres), of tabular stations in metres; current speeds of harmonic
// stations times their speed factor (100 or 1000).
#pragma once

#include "chartkit/bp_services.h"
#include "chartkit/tide/tc_comm.h"

// The statuses of the loaders.
constexpr ERRORCODE ERR_TC_TOO_MANY = 0x1001Eu;        // more than 150 constituents, a block too long
constexpr ERRORCODE ERR_TC_WRONG_REFERENCE = 0x10023u;  // the reference's method is not the one needed
constexpr ERRORCODE ERR_TC_NOT_GIVEN = 0x10010017u;     // a value that must be given is not

// ---- Value conventions -------------------------------------------------------------------------

// x * 65536 rounded half away from zero.
fixed tc_ToFixed(double x);
double tc_ToFLOAT(fixed f);
// Reads a real at the cursor (advancing it) and tells whether it is the
// not-given marker.
BOOLEAN IsNaN(UCHAR** ppCursor);
BOOLEAN IsNaF(double d);

// ---- Working records --------------------------------------------------------------------------

typedef struct {
  HARMONIC_STATION* pPrimary;
  SLONG hw_time_offset;  // s
  S16 hw_height_offset;  // mm
  fixed hw_ratio;
  SLONG lw_time_offset;
  S16 lw_height_offset;
  fixed lw_ratio;
  SLONG zone_offset;
  S16 local_shift;
} SECONDARY_STATION;

// A harmonic tide station.
typedef struct {
  BPTABLE* pTable;
  SLONG primary_zone_offset, station_zone_offset, station_local_shift;
  double datum;  // mm
  // High-water time offset, low-water time offset, high-water ratio,
  // low-water ratio, high-water height offset (mm), low-water height
  // offset (mm); the marker where not given.
  double secondary[6];
  double levels[4];  // mm (a level not given stays the marker)
  HARMONIC_STATION primary;
  SECONDARY_STATION secondaryStation;
} TC_NOAA_TIDE;

// One axis of a harmonic current station.
typedef struct {
  HARMONIC_STATION axis;  // datum: speed x factor
  U16 flood_direction, ebb_direction;  // degrees x 60
  BOOLEAN factor100;                    // the speed factor is 100
} HARMONIC_CURRENT;

typedef struct {
  HARMONIC_CURRENT* pMajor;
  HARMONIC_CURRENT* pMinor;
  U16 reference_direction;  // degrees x 60
  U16 flood_direction, ebb_direction;
} ROTARY_CURRENT;

typedef struct {
  HARMONIC_CURRENT* pPrimary;  // of a reversing station
  ROTARY_CURRENT* pRotary;     // of a rotary station
  SLONG flood_time;            // strongest-flood time difference, s
  S16 flood_speed_offset;      // 0 from the loader
  fixed flood_ratio;
  SLONG slack_before_flood;  // s
  SLONG ebb_time;
  S16 ebb_speed_offset;
  fixed ebb_ratio;
  SLONG slack_before_ebb;
  S16 flood_direction, ebb_direction;  // degrees x 60
  SLONG zone_offset, local_shift;
} SECONDARY_CURRENT;

// A harmonic current station.
typedef struct {
  BPTABLE* pTable;
  SLONG primary_zone_offset, station_zone_offset, station_local_shift;
  double datum, datum2;
  // Slack-before-flood, strongest-flood, slack-before-ebb and
  // strongest-ebb time differences (s), flood and ebb speed ratios.
  double secondary[6];
  double primary_flood, primary_ebb, secondary_flood, secondary_ebb;  // degrees
  U16 format;  // of the primary record
  HARMONIC_CURRENT current[2];
  SECONDARY_CURRENT secondaryCurrent;
  ROTARY_CURRENT rotary;
} TC_NOAA_CURRENT;

// The tabular tide parameters of one date (tc_GetTideParamByDate): mean
// and seasonal level, and six (phase, amplitude) pairs: M2, S2, K1, O1
// (amplitudes in mm), then the shallow-water phases F4 and F6 with their
// coefficients f4 (mm per m^2) and f6 (mm per m^3).
typedef struct tag_BaTideParams {
  S16 mean_level, seasonal_level;  // mm
  fixed phase[6];                  // fractions of a turn
  S16 amplitude[6];
  SLONG zone_offset;
  S16 local_shift;
} BA_TIDE_PARAMS;

constexpr int TC_SERIES = 14;
constexpr int TC_SERIES_VALUES = 12;

// A tabular tide station (a standard port, or a secondary port with its
// standard port).
typedef struct {
  BPTABLE* pTable;
  BA_TIDE_PARAMS* pParams;
  U16 flags;  // bit (series - 1): the series is a list
  SLONG zone_offset;
  double series[TC_SERIES][TC_SERIES_VALUES];  // a single value at [k][0]
  double levels[4];                            // m
  U16 reference_format, station_format;
  double time_differences[2][4];  // s
  double height_differences[4];   // m
  double further[12];
} TC_BA_TIDE;

// A tabular current station: its 16-bit value and its thirteen hourly rows
// (-6 .. +6 hours) of five values.
typedef struct {
  BPTABLE* pTable;
  S16 value;
  double rows[13][5];
} TC_BA_CURRENT;

// ---- Loaders ----------------------------------------------------------------------------------

enum { TC_KIND_NOAA_TIDE = 0, TC_KIND_NOAA_CURRENT = 1 };
ERRORCODE tc_InitGlobalsStruct(void* pRecord, int nKind, BPTABLE* pTable);
// The chart's constituent set (common data key 0).
ERRORCODE tc_GetGlobalCommonConstituents(BPTABLE* pTable);
ERRORCODE tc_NOAATideDataLoad(TC_NOAA_TIDE* p, SINT nItem, UINT32 u32Offset, UINT32 u32RefOffset, SINT nLength,
                              U16* pFormat);
ERRORCODE tc_NOAACurrentDataLoad(TC_NOAA_CURRENT* p, SINT nItem, UINT32 u32Offset, SINT nRefTable,
                                 UINT32 u32RefOffset, SINT nLength, U16* pFormat);
ERRORCODE tc_SecondaryCurrentDataLoad(TC_NOAA_CURRENT* p, SINT nItem, UINT32 u32Offset, UC_BUFFER* pBuffer);
ERRORCODE tc_BATideDataLoad(TC_BA_TIDE* p, SINT nItem, UINT32 u32Offset, UINT32 u32RefOffset, SINT nLength,
                            U16* pFormat);
ERRORCODE tc_BAExtraTideDataLoad(TC_BA_TIDE* p, const UCHAR* pBuffer, SINT nLength);
ERRORCODE tc_BACurrentDataLoad(TC_BA_CURRENT* pCurrent, TC_BA_TIDE* p, SINT nItem, UINT32 u32Offset, SINT nRefTable,
                               UINT32 u32RefOffset, SINT nLength, U16* pFormat);
