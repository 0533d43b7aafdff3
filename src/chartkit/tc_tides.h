// Tide and current predictions of the stations of a chart's port-services
// database, by site code: the day's events and a day's series.
//
// Least form: the tide and current engines come with the port-services
// engine. Until then the predictions come from a source that can be
// installed (tests do); without one no
// station has predictions (ERR_TC_NO_STATION).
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

constexpr ERRORCODE ERR_TC_NO_STATION = 0x10010013u;
constexpr ERRORCODE ERR_TC_STEP = 0x10024u;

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

// The installable source (all members may be null). Series functions get
// the sample count to fill.
typedef struct {
  ERRORCODE (*pfTides)(BPTABLE* pTable, SINT nSite, TC_DATETIME start, SINT nStepSeconds, SINT nCount, TIDE* pOut);
  ERRORCODE (*pfCurrents)(BPTABLE* pTable, SINT nSite, TC_DATETIME start, SINT nStepSeconds, SINT nCount,
                          CURRENT* pOut);
  ERRORCODE (*pfDailyTides)(BPTABLE* pTable, SINT nSite, U32 date, DAILY_TIDES* pOut);
  ERRORCODE (*pfDailyCurrents)(BPTABLE* pTable, SINT nSite, U32 date, DAILY_CURRENTS* pOut);
} TC_SOURCE;
void tc_vInstallSource(const TC_SOURCE* pSource);

// The date (ddmmyy) of a time (seconds since 1970) shifted by nOffset
// seconds (ut_time2date): 0 or its error.
S32 tc_s32StationDate(S32 nTime, S32 nOffset, U32* pDate);
// The midnight starting a date (ut_mkdatetime): 0 or its error.
S32 tc_s32Midnight(U32 date, TC_DATETIME* pStart);
