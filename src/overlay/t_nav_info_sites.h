// The cursor information window's lines of the chart cards' port-services
// data: the sites nearest the cursor (ports, points of interest, lakes,
// towns, tide and current stations) with their positions, a port's
// telephone and services, a station's tides or currents of the day, and
// the entries of the port-services-guide files.
//
// Runs in the chart-info task after the chart objects, with the chart read
// point armed: nothing here holds mutex 12 while a chart is read.
#pragma once

#include "chartkit/bp_services.h"
#include "chartkit/ch2_search.h"
#include "chartkit/ch2_text.h"
#include "chartkit/tc_tides.h"
#include "kernel/l_types.h"

// Guide lines, names and tokens are built in blocks of this size.
constexpr U32 NAV_INFO_PSG_LINE = 256;
constexpr U32 NAV_INFO_SITE_LINE = 88;
constexpr U32 NAV_INFO_TOKEN = 44;
constexpr SINT NAV_INFO_MAX_SITES = 5;
constexpr ERRORCODE ERR_NAV_INFO_LINE_REFUSED = 0x1000811Fu;

// One row of the guide's layout: the attribute, what comes before, between
// list entries and after, and the line it is written to.
typedef enum : S32 {
  PSG_LINE_CATSER = 0,
  PSG_LINE_CATSUB = 1,
  PSG_LINE_OBJNAM = 2,
  PSG_LINE_STRNAM = 3,
  PSG_LINE_CITY_STATE_ZIP = 4,
  PSG_LINE_NATION = 5,
  PSG_LINE_TELNUM = 6,
  PSG_LINE_FRENUM = 7,
  PSG_LINE_FAXNUM = 8,
  PSG_LINE_E_MAIL = 9,
  PSG_LINE_WEBSIT = 10,
  PSG_LINE_COUNT = 11
} PSG_LINE_TYPE;

typedef struct {
  char sPrefix[20];
  U16 u16Attribute;
  char sListSep[20];
  char sPostfix[20];
  PSG_LINE_TYPE eLineType;
} PSG_INFO_FORMAT;

// Every chart's sites (ids 0-471 with a table), then the guide objects, at
// the point already moved by the chart offset, within dRadius nautical miles.
void T_NAV_INFO_vAddSites(POINT ptMM, double dRadius);
void T_NAV_INFO_vGetClosestSites(BPTABLE* pBluePagesTable, BPTABLE* pBluePagesTable2, POINT* pptMM,
                                 FLOAT fMaxDistanceNM, SINT nMaxCount);
ERRORCODE T_NAV_INFO_eGetTideInfo(BPTABLE* pBluePagesTable, SINT nSiteCode);
ERRORCODE T_NAV_INFO_eGetCurrentInfo(BPTABLE* pBluePagesTable, SINT nSiteCode);
ERRORCODE T_NAV_INFO_eGetPortTelephone(BPTABLE* pBluePagesTable2, SINT nPortCode);
ERRORCODE T_NAV_INFO_eGetPortServices(BPTABLE* pBluePagesTable, BPTABLE* pBluePagesTable2, SINT nPortCode);
void T_NAV_INFO_vGetClosestPsgObject(POINT* pptMM, FLOAT fMaxDistanceNM);
ERRORCODE T_NAV_INFO_eGetClosestPsgInfo(MAPCONTEXT2* pMapContext, FEATURECONTEXT2* pFeatureContext,
                                        RESOURCECONTEXT2* pResourceContext);
// Appends pInput to the NUL-terminated text in pOutput (nSize bytes in all),
// "and" for every '&'; what does not fit is left off.
void T_NAV_INFO_vTranslateAmpersand(char* pOutput, const char* pInput, size_t nSize);
// The station's LocalTimeOffset from "SLTZ" and "SDST" when both read.
void T_NAV_INFO_vSetStationTimeZone(BPTABLE* pBluePagesTable);
