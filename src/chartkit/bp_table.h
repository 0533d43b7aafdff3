// Port services (blue pages) of a chart: the table directory bound to one
// chart file, the language of the service texts, and the sites (ports,
// tide and current stations ...) with their qualifiers, positions and the
// search for the closest ones. Reads go through the chart application's
// older read interface (ch_ReadWord, ch_GetChUDblWord ...).
//
// Least form: the directory, the language, the site filters, the closest
// sites, a site's qualifier, position and name; services, walks, tides
// and currents come with the port-services engine.
#pragma once

#include "chart/ch_read.h"
#include "chartkit/gr_context.h"

typedef enum : S32 {
  VOID_QUALIFIER = 0,
  PORT = 1,
  POINT_OF_INTEREST = 2,
  LAKE_POND = 3,
  TOWN = 4,
  TIDE_STATION = 5,
  CURRENT_STATION = 6,
  HUT = 7,
  STARTING_POINT = 8,
  RESORT = 9,
  PARK = 10,
  GENERIC_SITE = 11
} SITE_QUALIFIER;

typedef enum : S32 { VOID_SITES = 0, PRIMARY_SITES = 1, SECONDARY_SITES = 2, ALL_SITES = 3 } SITE_TYPE;

typedef struct tag_InfoTable {
  UINT32 BeginOfTabAddr;  // 0: absent
  UINT32 EndOfTabAddr;
  SINT nrecords;
  SINT recordsize;
} INFOTABLE;

typedef struct tag_WalkInfoTable {
  SINT FirstIdx;
  SINT LastIdx;
  SINT PrevIdx;
  SINT NextIdx;
} WALKINFOTABLE;

// The tide engine's scratch area of one chart (its lists and buffer come
// with the tide engine).
typedef struct {
  SLONG LocalTimeOffset;
  double MagneticVariation;
} HARMONICINFOTABLE;

typedef struct tag_BPTable {
  SINT ChartId;
  SITE_QUALIFIER SiteQual;
  SITE_TYPE SiteType;
  WALKINFOTABLE WalkNameInd;
  INFOTABLE BPDirTab;
  INFOTABLE LangTab;
  INFOTABLE IconTab;
  INFOTABLE ItemTab;
  INFOTABLE GroupTab;
  INFOTABLE GeoIndTab;
  INFOTABLE NameIndTab;
  INFOTABLE SiteDataTab;
  INFOTABLE TokenTab;
  INFOTABLE IconDataTab;
  INFOTABLE ItemToTableTab;
  INFOTABLE CommonDataTab;
  INFOTABLE TideStationDataTab;
  INFOTABLE CurrentStationDataTab;
  HARMONICINFOTABLE HarmonicInfoTable;
  UCHAR ucChartFormat;
  UINT32 ulBPTableAddress;
  INFOTABLE Bp2Xf2DataTab;
  INFOTABLE ExternalFileNameDataTab;
  INFOTABLE FieldDescriptiveTab;
} BPTABLE;

constexpr SINT BP_BUFFER_SIZE = 512;
typedef struct tag_Buffer {
  SINT Count;
  SINT Buffer[BP_BUFFER_SIZE];
} BUFFER;

constexpr ERRORCODE ERR_BP_TABLE_ABSENT = 0x10008u;
constexpr ERRORCODE ERR_BP_BAD_QUALIFIER = 0x1000Au;
constexpr ERRORCODE ERR_BP_DIRECTORY = 0x1000Du;
constexpr ERRORCODE ERR_BP_NO_SITE_TABLE = 0x10010001u;
constexpr ERRORCODE ERR_BP_NO_SITE = 0x10010003u;
constexpr ERRORCODE ERR_BP_NO_LANGUAGE = 0x10010008u;
constexpr ERRORCODE ERR_BP_FORMAT1_HEADER = 0x10010011u;
constexpr ERRORCODE ERR_BP_FILTERED = 0x10010012u;
constexpr ERRORCODE ERR_BP_NOT_PRESENT = 0x10010013u;

ERRORCODE bp_ResetBPTable(BPTABLE* pTable);
ERRORCODE bp_SetBluePagesStatus(BPTABLE* pTable, UCHAR ucFormat, UINT32 u32Address);
UCHAR bp_GetChartFormat(const BPTABLE* pTable);
ERRORCODE bp_ChartPresence(const BPTABLE* pTable, SINT nChartId);
ERRORCODE bp_ReadBPTableAddr(BPTABLE* pTable, SINT nChartId);
ERRORCODE bp_SetLanguage(BPTABLE* pTable, SINT nLanguage);
ERRORCODE bp_SetSiteFilters(BPTABLE* pTable, SITE_QUALIFIER eQualifier, SITE_TYPE eType, WALKINFOTABLE* pWalk);
// The codes of the wanted sites passing the filters closest to (x, y)
// (Mercator metres), nearest first.
ERRORCODE bp_GetClosestPortCodes(BPTABLE* pTable, SLONG x, SLONG y, BUFFER* pOut, SINT nWanted);
ERRORCODE bp_GetSiteQualifier(BPTABLE* pTable, SINT nSite, SITE_QUALIFIER* pQualifier);
ERRORCODE bp_ConvertSiteQualifier(U32 u32Flags, SITE_QUALIFIER* pQualifier);
ERRORCODE bp_GetPortCoord(BPTABLE* pTable, SINT nSite, SLONG* pX, SLONG* pY);
// A site's name: the bytes up to and including the NUL, at most nLength
// bytes; the buffer's last byte always NUL.
ERRORCODE bp_GetPortName(BPTABLE* pTable, SINT nSite, char* pcName, SINT nLength);
