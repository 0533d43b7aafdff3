// Tide and current predictions of the stations of a chart's port-services
// database, by site code or name (tc_tides.cpp): one instant, a series and
// the day's events. A request checks the date (before 1 February 2000, or
// past the engines' tables, is refused), finds the station's data through
// the port-services reader, picks the harmonic or the tabular method by
// the station's format word, loads the station into the table's scratch
// area and runs the engine (chartkit/tide/); current directions are then
// corrected by the table's magnetic variation. A table serves one request
// at a time: a request moves its filters and overwrites its scratch area.
#pragma once

#include "chartkit/bp_table.h"

// The chart engine's dates and times (chartkit/ut_date.h) without its
// header, which the AIS floor's own UT_ names would meet: a packed date
// (ddmmyy) and time (hhmmss) as U32, a time of day as S32.
typedef struct {
  U32 Date;
  U32 Time;
} TC_DATETIME;
static_assert(sizeof(TC_DATETIME) == 8);

// The requests' own statuses (beside those of the port-services reader and
// the engines).
constexpr ERRORCODE ERR_TC_NO_CURRENT_DATA = 0x10011u;   // daily currents of a site without current data
constexpr ERRORCODE ERR_TC_UNSUPPORTED = 0x1001Fu;       // the station's method or current kind
constexpr ERRORCODE ERR_TC_NOT_CONVERTED = 0x10021u;     // the date or time does not convert
constexpr ERRORCODE ERR_TC_STEP = 0x10024u;              // a series step of 0
constexpr ERRORCODE ERR_TC_NO_DATA = 0x10010017u;        // no data of the requested kind
constexpr ERRORCODE ERR_TC_BEFORE_TABLES = 0x1001001Eu;  // before 1 February 2000 or past the tables

typedef enum : U8 { HIGH_TIDE = 0, LOW_TIDE = 1, UP_TIDE = 2, DOWN_TIDE = 3, RISING = 4, FALLING = 5, NOTIDE = 6 } TIDE_TYPE;
typedef enum : U8 {
  MAX_FLOOD = 0,
  MAX_EBB = 1,
  SLACK_BEFORE_FLOOD = 2,
  SLACK_BEFORE_EBB = 3,
  FLOOD_CURRENT = 4,
  EBB_CURRENT = 5,
  UNDIRECT_CURRENT = 6,
  SLACK = 7,
  NOCURR = 8
} CURRENT_TYPE;

typedef struct tag_tide {
  UCHAR Type;
  S32 Time;  // packed time of day hhmmss
  double Intensity;  // metres
} TIDE;

typedef struct tag_current {
  UCHAR Type;
  S32 Time;  // packed time of day hhmmss
  double Direction;  // degrees true
  double Intensity;  // knots
} CURRENT;

typedef struct tag_tides {
  TIDE Tide[5];
} DAILY_TIDES;

typedef struct tag_currents {
  CURRENT Curr[11];
} DAILY_CURRENTS;

// Series: span hours from the start every step x 3 minutes; the array
// receives span x 20 / step entries (the caller's array holds them).
ERRORCODE tc_GetTidesByPortCode(BPTABLE* pTable, SINT nSite, TC_DATETIME start, SINT nSpan, SINT nStep, TIDE* pOut);
ERRORCODE tc_GetCurrentsByPortCode(BPTABLE* pTable, SINT nSite, TC_DATETIME start, SINT nSpan, SINT nStep,
                                   CURRENT* pOut);
ERRORCODE tc_DailyTidesByPortCode(BPTABLE* pTable, SINT nSite, U32 date, DAILY_TIDES* pOut);
ERRORCODE tc_DailyCurrentsByPortCode(BPTABLE* pTable, SINT nSite, U32 date, DAILY_CURRENTS* pOut);
ERRORCODE tc_GetTideByPortCode(BPTABLE* pTable, SINT nSite, TC_DATETIME at, TIDE* pOut);
ERRORCODE tc_GetCurrentByPortCode(BPTABLE* pTable, SINT nSite, TC_DATETIME at, CURRENT* pOut);
// The same by the beginning of the station's name (the first tide or
// current station whose name begins with it).
ERRORCODE tc_GetTidesByPortName(BPTABLE* pTable, const char* pcName, TC_DATETIME start, SINT nSpan, SINT nStep,
                                TIDE* pOut);
ERRORCODE tc_GetCurrentsByPortName(BPTABLE* pTable, const char* pcName, TC_DATETIME start, SINT nSpan, SINT nStep,
                                   CURRENT* pOut);
ERRORCODE tc_DailyTidesByPortName(BPTABLE* pTable, const char* pcName, U32 date, DAILY_TIDES* pOut);
ERRORCODE tc_DailyCurrentsByPortName(BPTABLE* pTable, const char* pcName, U32 date, DAILY_CURRENTS* pOut);
ERRORCODE tc_GetTideByPortName(BPTABLE* pTable, const char* pcName, TC_DATETIME at, TIDE* pOut);
ERRORCODE tc_GetCurrentByPortName(BPTABLE* pTable, const char* pcName, TC_DATETIME at, CURRENT* pOut);

// The chart's settings: the local time offset (a packed span) and the
// magnetic variation (degrees) added to current directions.
ERRORCODE tc_SetLocalTimeOffset(BPTABLE* pTable, S32 offset);
ERRORCODE tc_SetMagneticVariation(BPTABLE* pTable, double dVariation);
// The table's local time offset, once the station's data are found.
ERRORCODE tc_GetTimeMeridian(BPTABLE* pTable, SINT nSite, BOOLEAN bCurrent, SLONG* pResult);

// The date (ddmmyy) of a time (seconds since 1970) shifted by nOffset
// seconds (ut_time2date): 0 or its error.
S32 tc_s32StationDate(S32 nTime, S32 nOffset, U32* pDate);
// The midnight starting a date (ut_mkdatetime): 0 or its error.
S32 tc_s32Midnight(U32 date, TC_DATETIME* pStart);
