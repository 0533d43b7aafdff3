// Port services (blue pages) of a chart: the table directory bound to one
// chart file (bp_table.cpp), the sites with their names, positions, filters,
// name walks and searches (bp_sites.cpp); services, texts, files and named
// values are in bp_services.h.
//
// A BPTABLE is owned by its caller and serves one operation at a time: the
// operations move its filters, its name walk and its tide scratch area.
// Every operation that reads the chart tests the chart's presence before
// and after its reads; a chart gone meanwhile turns the result into
// ERR_BP_NOT_PRESENT. The tables come from a card: every count, offset,
// length and link read from them is checked against its table and the
// file before it is used, and every walk is bounded by a record count, so
// no value of the card leads a read outside its table or a loop on for
// ever. Reads go through the chart application's read interface
// (ch_ReadWord, ch_GetChUDblWord ...).
#pragma once

#include "chart/ch_read.h"
#include "chartkit/gr_context.h"
#include "chartkit/tide/tc_types.h"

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

// A page-wise walk through the name index, 0-based record indexes.
typedef struct tag_WalkInfoTable {
  SINT FirstIdx;  // first record passing the filters
  SINT LastIdx;   // last one passing (-1: none)
  SINT PrevIdx;   // where a backward page ends
  SINT NextIdx;   // where a forward page starts
} WALKINFOTABLE;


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

// A counted list of codes (or of (type, code) pairs, Count counting pairs).
constexpr SINT BP_BUFFER_SIZE = 512;
typedef struct tag_Buffer {
  SINT Count;
  SINT Buffer[BP_BUFFER_SIZE];
} BUFFER;

// A language of the chart: its code and its name (cut to fit, NUL-ended).
typedef struct tag_BpLanguage {
  SINT Code;
  char Name[32];
} BP_LANGUAGE;

// An area in Mercator metres; x2 below x1 crosses the 180th meridian.
typedef struct tag_BpArea {
  SLONG x1, y1, x2, y2;
} BP_AREA;

// The statuses of the port-services database.
constexpr ERRORCODE ERR_BP_NO_POSITION = 0x10001u;             // a position argument is missing
constexpr ERRORCODE ERR_BP_TABLE_ABSENT = 0x10008u;            // a table the operation needs is absent
constexpr ERRORCODE ERR_BP_DATA_OFFSET = 0x10009u;             // a service data offset outside its table
constexpr ERRORCODE ERR_BP_BAD_QUALIFIER = 0x1000Au;           // qualifier code outside the table
constexpr ERRORCODE ERR_BP_LIST_PAST_END = 0x1000Cu;           // a list runs past its table's end
constexpr ERRORCODE ERR_BP_DIRECTORY = 0x1000Du;               // a needed table missing, 8 entries or fewer
constexpr ERRORCODE ERR_BP_NOT_IN_TABLE = 0x10011u;            // item or common data key not in its table
constexpr ERRORCODE ERR_BP_ENCODING = 0x10025u;                // unsupported attribute encoding
constexpr ERRORCODE ERR_BP_NAME_TOO_LONG = 0x10027u;           // an external file name of 128 characters or more
constexpr ERRORCODE ERR_BP_NO_SITE_TABLE = 0x10010001u;        // site table or name index absent
constexpr ERRORCODE ERR_BP_PRIMARY_SITE = 0x10010002u;         // the site has no main port
constexpr ERRORCODE ERR_BP_NO_SITE = 0x10010003u;              // no site found
constexpr ERRORCODE ERR_BP_NO_SERVICE = 0x10010004u;           // no services / no external file name
constexpr ERRORCODE ERR_BP_OUTPUT_FULL = 0x10010005u;          // output full, more results exist
constexpr ERRORCODE ERR_BP_NO_SERVICES_IN_TREE = 0x10010006u;  // no services in the tree
constexpr ERRORCODE ERR_BP_NO_LANGUAGE = 0x10010008u;          // language or graphics mode not in the chart
constexpr ERRORCODE ERR_BP_SUB_OF_ITEM = 0x1001000Au;          // sub services of an item requested
constexpr ERRORCODE ERR_BP_NO_SUB_SERVICES = 0x1001000Bu;      // no sub services
constexpr ERRORCODE ERR_BP_CODE_RANGE = 0x1001000Cu;           // item or group code out of range
constexpr ERRORCODE ERR_BP_NO_MORE_NAMES = 0x1001000Du;        // no more names in that direction
constexpr ERRORCODE ERR_BP_NO_LONGITUDES = 0x1001000Eu;        // no geographic entries in the x range
constexpr ERRORCODE ERR_BP_NONE_IN_AREA = 0x1001000Fu;         // no site in the area
constexpr ERRORCODE ERR_BP_MORE = 0x10010010u;                 // output full or value delivered; call again
constexpr ERRORCODE ERR_BP_FORMAT1_HEADER = 0x10010011u;       // format 1 header check failed
constexpr ERRORCODE ERR_BP_FILTERED = 0x10010012u;             // the site fails the qualifier filter
constexpr ERRORCODE ERR_BP_NOT_PRESENT = 0x10010013u;          // the chart is not present
constexpr ERRORCODE ERR_BP_NO_DATA = 0x10010014u;              // a listed service has no data / no entry
constexpr ERRORCODE ERR_BP_NO_ITEM_MAP = 0x10010015u;          // the item to data table map is absent
constexpr ERRORCODE ERR_BP_NOT_GIVEN = 0x10010017u;            // no station data; a named value not given
constexpr ERRORCODE ERR_BP_TABLE_NOT_MAPPED = 0x10010020u;     // table id not in the item map
constexpr ERRORCODE ERR_BP_NO_MORE = 0x10010022u;              // no more entries
constexpr ERRORCODE ERR_BP_UNDETERMINED = 0x10010023u;         // a named value marked undetermined

// ---- The table directory (bp_table.cpp) ---------------------------------------------------

ERRORCODE bp_ResetBPTable(BPTABLE* pTable);
ERRORCODE bp_SetBluePagesStatus(BPTABLE* pTable, UCHAR ucFormat, UINT32 u32Address);
UCHAR bp_GetChartFormat(const BPTABLE* pTable);
// 0x80000000 when the chart's signature of the table's format is found
// (format 3: the file is open), else ERR_BP_NOT_PRESENT.
ERRORCODE bp_ChartPresence(const BPTABLE* pTable, SINT nChartId);
ERRORCODE bp_ReadBPTableAddr(BPTABLE* pTable, SINT nChartId);
// The header address of the first directory entry with the id (0 and
// ERR_BP_TABLE_ABSENT when none has it).
ERRORCODE bp_GetTableAddr(BPTABLE* pTable, SINT nTableId, UINT32* pu32Address, SINT nChartId);
ERRORCODE bp_ItemToDataPresence(const BPTABLE* pTable);
ERRORCODE bp_SetLanguage(BPTABLE* pTable, SINT nLanguage);
// The chart's languages, at most nCount (ERR_BP_MORE when it has more);
// *pnListed of them written.
ERRORCODE bp_GetSupportedLanguage(BPTABLE* pTable, BP_LANGUAGE* pList, SINT nCount, SINT* pnListed);
ERRORCODE bp_SetGrphMode(BPTABLE* pTable, SINT nMode);
ERRORCODE bp_GetSupportedGrphMode(BPTABLE* pTable, BUFFER* pOut, SINT nCount);

// ---- Sites (bp_sites.cpp) ----------------------------------------------------------------
// A site code is the 1-based record number of the site in table 10. The
// site reads give ERR_BP_FILTERED instead of success, with the data, for a
// site that fails the qualifier filter.

ERRORCODE bp_GetPortFlag(BPTABLE* pTable, SINT nSite, U32* pu32Flags);
ERRORCODE bp_GetSiteQualifier(BPTABLE* pTable, SINT nSite, SITE_QUALIFIER* pQualifier);
ERRORCODE bp_ConvertSiteQualifier(U32 u32Flags, SITE_QUALIFIER* pQualifier);
// A site's name: the bytes up to and including the NUL, at most nLength
// bytes; the buffer's last byte always NUL.
ERRORCODE bp_GetPortName(BPTABLE* pTable, SINT nSite, char* pcName, SINT nLength);
ERRORCODE bp_GetPortCoord(BPTABLE* pTable, SINT nSite, SLONG* pX, SLONG* pY);
ERRORCODE bp_GetPortIconCoord(BPTABLE* pTable, SINT nSite, SLONG* pX, SLONG* pY);
ERRORCODE bp_GetMainPort(BPTABLE* pTable, SINT nSite, SINT* pnMainSite);
ERRORCODE bp_GetPortHeaderPos(BPTABLE* pTable, SINT nSite, SINT* pnOffset);
ERRORCODE bp_CalcPortCode(BPTABLE* pTable, SINT nOffset, SINT* pnSite, SITE_QUALIFIER* pQualifier);
ERRORCODE bp_SelectSiteByType(BPTABLE* pTable, SINT nSite, BOOLEAN* pbPasses);
ERRORCODE bp_GetPortNumItems(BPTABLE* pTable, SINT nSite, SINT* pnItems);
ERRORCODE bp_GetPortsNumber(BPTABLE* pTable, SINT* pnCount);
ERRORCODE bp_GetMaxIconsRange(BPTABLE* pTable, double* pdRange);
ERRORCODE bp_GetMaxSiteRange(BPTABLE* pTable, double* pdRange, BOOLEAN bAllSites);

ERRORCODE bp_SetSiteFilters(BPTABLE* pTable, SITE_QUALIFIER eQualifier, SITE_TYPE eType, WALKINFOTABLE* pWalk);
ERRORCODE bp_SetFilterQualifier(BPTABLE* pTable, SITE_QUALIFIER eQualifier);
ERRORCODE bp_SetNameNextIdx(BPTABLE* pTable, SINT nIndex, WALKINFOTABLE* pWalk);
ERRORCODE bp_SetNamePrevIdx(BPTABLE* pTable, SINT nIndex, WALKINFOTABLE* pWalk);
// One page of passing site codes in name order: direction 0 the first, 2
// the next, 1 the last, 3 the previous page (backward pages delivered in
// ascending name order too).
ERRORCODE bp_GetSiteCodesByNameIdx(BPTABLE* pTable, SINT nDirection, BUFFER* pOut, SINT nCapacity);
// The same paging over the sites offering a service: kind 1 an item code,
// any other kind a group code.
ERRORCODE bp_GetAllPortCodesByService(BPTABLE* pTable, SINT nDirection, SINT nKind, SINT nService, BUFFER* pOut,
                                      SINT nCapacity);

// Codes of passing sites whose name begins with pcName (letters A-Z
// without regard to case), in name order; pu32Range holds the first and
// end addresses of the name index records still to search.
ERRORCODE bp_GetPortCodesByName(BPTABLE* pTable, const char* pcName, SINT nMode, UINT32 pu32Range[2],
                                BOOLEAN bRestart, BUFFER* pOut, SINT nCapacity);
ERRORCODE bp_GetSiteCodesByName(BPTABLE* pTable, const char* pcName, SINT nMode, WALKINFOTABLE* pWalk,
                                SINT nDirection, BUFFER* pOut, SINT nCapacity);
// The codes of the wanted sites passing the filters closest to (x, y)
// (Mercator metres), nearest first; equal distances in geographic order.
ERRORCODE bp_GetClosestPortCodes(BPTABLE* pTable, SLONG x, SLONG y, BUFFER* pOut, SINT nWanted);
ERRORCODE bp_GetPortCodesByService(BPTABLE* pTable, SLONG x, SLONG y, SINT nKind, SINT nService, BUFFER* pOut,
                                   SINT nWanted);
// The same two by the plane distance of the Mercator metres.
ERRORCODE bp_SmartGetClosestPortCodes(BPTABLE* pTable, SLONG x, SLONG y, BUFFER* pOut, SINT nWanted);
ERRORCODE bp_SmartGetPortCodesByService(BPTABLE* pTable, SLONG x, SLONG y, SINT nKind, SINT nService,
                                        BUFFER* pOut, SINT nWanted);
ERRORCODE bp_CheckSitesForService(BPTABLE* pTable, SINT nKind, SINT nService);
// Passing sites inside the area; pu32Range keeps the place between calls
// (ERR_BP_MORE: call again without restart).
ERRORCODE bp_GetPortCodesByArea(BPTABLE* pTable, const BP_AREA* pArea, BOOLEAN bRestart, UINT32 pu32Range[2],
                                BUFFER* pOut, SINT nCapacity);
ERRORCODE bp_GetSecondaryPortCodesByMainPortCode(BPTABLE* pTable, SINT nMainSite, UINT32 pu32Range[2],
                                                 BOOLEAN bRestart, BUFFER* pOut, SINT nCapacity);
