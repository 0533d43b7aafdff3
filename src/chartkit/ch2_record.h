// The record chain of Marovia chart files and the result codes of the card
// chart engine. Every byte comes through the chart application's read
// services (ch2_ReadByte, ch2_ReadWord, ch2_ReadLong); every record head is
// checked against the file's size, so a record that claims more than the
// file holds ends the walk like a link to -1, and a chain walk ends after as
// many records as the file could hold.
#pragma once

#include "chart/u_chart_cache.h"
#include "chartkit/ch2_map.h"
#include "chartkit/gr_context.h"

constexpr U32 CH2_MAGIC_VECTOR = 0x081273ABu;
constexpr U32 CH2_MAGIC_PHOTO = 0x1103EF70u;
constexpr U32 CH2_END_OF_CHAIN = 0xFFFFFFFFu;

// Statuses (0x10000000 to 0x1FFFFFFF) and errors (below 0x10000000).
constexpr ERRORCODE ERR_CH2_ZOOM_ABOVE_MAX = 0x10008101u;
constexpr ERRORCODE ERR_CH2_ZOOM_BELOW_0 = 0x10008102u;
constexpr ERRORCODE ERR_CH2_BUFFER_FULL = 0x10008103u;
constexpr ERRORCODE ERR_CH2_OUTSIDE_MAP = 0x10008104u;
constexpr ERRORCODE ERR_CH2_DIRECTORY_FULL = 0x10008105u;
constexpr ERRORCODE ERR_CH2_NOT_PRESENT = 0x1000810Du;
constexpr ERRORCODE ERR_CH2_RANGE_UNCHANGED = 0x1000810Eu;
constexpr ERRORCODE ERR_CH2_NO_MORE_LAYERS = 0x10008110u;
constexpr ERRORCODE ERR_CH2_NO_MORE_FEATURES = 0x10008111u;
constexpr ERRORCODE ERR_CH2_CONTOUR_CONTINUES = 0x10008112u;
constexpr ERRORCODE ERR_CH2_NO_LANGUAGE = 0x10008113u;
constexpr ERRORCODE ERR_CH2_NO_RESOURCE = 0x10008114u;
constexpr ERRORCODE ERR_CH2_RESOURCE_BUILTIN = 0x10008115u;
constexpr ERRORCODE ERR_CH2_NO_ATTRIBUTES = 0x10008116u;
constexpr ERRORCODE ERR_CH2_ATTRIBUTE_ABSENT = 0x10008117u;
constexpr ERRORCODE ERR_CH2_NO_MORE_ATTRIBUTES = 0x10008118u;
constexpr ERRORCODE ERR_CH2_VALUE_UNKNOWN = 0x10008119u;
constexpr ERRORCODE ERR_CH2_VALUE_NOT_AVAILABLE = 0x1000811Au;
constexpr ERRORCODE ERR_CH2_NO_BLUE_PAGES = 0x10008126u;
constexpr ERRORCODE ERR_CH2_BLUE_PAGES_END = 0x10008127u;
constexpr ERRORCODE ERR_CH2_RESOURCE_INDEX_FULL = 0x10008128u;
constexpr ERRORCODE ERR_CH2_NO_POINT_ID = 0x1000812Bu;
constexpr ERRORCODE ERR_AP_NOT_PRESENT = 0x10040001u;
constexpr ERRORCODE ERR_AP_ATTRIBUTE_LIST_FULL = 0x10040002u;
constexpr ERRORCODE ERR_AP_NO_CHART_INFO = 0x10040005u;
constexpr ERRORCODE ERR_AP_PHOTOS_FOLLOW = 0x1004000Du;
constexpr ERRORCODE ERR_AP_NO_PHOTO = 0x1004000Eu;
constexpr ERRORCODE ERR_CH2_LAYER_ABANDONED = 0x00008100u;
constexpr ERRORCODE ERR_CH2_NO_MAP_DIRECTORY = 0x00008101u;
constexpr ERRORCODE ERR_CH2_SEARCH_CONTEXT = 0x00008104u;
constexpr ERRORCODE ERR_CH2_NORTHING_RANGE = 0x00008105u;
constexpr ERRORCODE ERR_CH2_EASTING_RANGE = 0x00008106u;
constexpr ERRORCODE ERR_CH2_DIVISION_BY_ZERO = 0x0000810Bu;
constexpr ERRORCODE ERR_CH2_ROUNDING_STEP = 0x0000810Eu;
constexpr ERRORCODE ERR_CH2_NO_MAP = 0x0000810Fu;
constexpr ERRORCODE ERR_CH2_NOT_MAP_HEADER = 0x00008118u;
constexpr ERRORCODE ERR_CH2_LAYER_NOT_SET = 0x00008119u;
constexpr ERRORCODE ERR_CH2_NOT_RELATION = 0x0000811Au;
constexpr ERRORCODE ERR_CH2_NO_LANGUAGE_DIRECTORY = 0x0000811Cu;
constexpr ERRORCODE ERR_CH2_ATTRIBUTE_STORAGE = 0x0000811Du;
constexpr ERRORCODE ERR_CH2_ATTRIBUTE_CODE = 0x0000811Eu;
constexpr ERRORCODE ERR_CH2_ATTRIBUTE_NOT_MET = 0x0000811Fu;
constexpr ERRORCODE ERR_CH2_ATTRIBUTE_POSITION = 0x00008120u;
constexpr ERRORCODE ERR_CH2_GROUP_FULL = 0x00008122u;
constexpr ERRORCODE ERR_CH2_LANGUAGE_NOT_LISTED = 0x00008126u;
constexpr ERRORCODE ERR_AP_BAD_DIRECTORY = 0x00040001u;
constexpr ERRORCODE ERR_AP_SHORT_CHART_INFO = 0x00040008u;

// TRUE for success and statuses, FALSE for errors.
constexpr bool ch2_bOk(ERRORCODE e) { return e >= 0x10000000u; }

void SetRecordContext(RECORDCONTEXT2* pRec, SINT nChartId, UINT32 u32Address);
void SetRecordPointer(RECORDCONTEXT2* pRec, UINT32 u32Address);
void SetRecordReadingType(RECORDCONTEXT2* pRec, SINT nType);
void MoveRecordPointer(RECORDCONTEXT2* pRec, SINT nDelta);
void ResetRecordPointer(RECORDCONTEXT2* pRec);
void NextRecord(RECORDCONTEXT2* pRec);
// Reads the tag and length at Address, leaves Address at the body and
// returns the type. A record whose body runs past the end of the file is
// read as a link that ends the chain (type 0, length 0, tag 0x8000).
SINT GetRecordTypeAndLength(RECORDCONTEXT2* pRec);
SINT GetNextRecordTypeAndLength(RECORDCONTEXT2* pRec);
// The first valid record of the type from Address on, following links; 0
// when the chain ends (a link to -1, a record past the file's end, or as
// many records walked as the file could hold).
SINT FindRecord(RECORDCONTEXT2* pRec, SINT nType);
SINT SkipBlockWithinRecord(CHARTCONTEXT2* pContext);
BOOLEAN IsEndOfRecord(const RECORDCONTEXT2* pRec);
BOOLEAN NotEndOfRecord(const RECORDCONTEXT2* pRec);
BOOLEAN IsRecordValid(const RECORDCONTEXT2* pRec);
BOOLEAN IsRecordDeleted(const RECORDCONTEXT2* pRec);
// 0x80000000 when the long at address 4 is the vector chart magic, else
// 0x1000810D (also for a file shorter than 8 bytes).
ERRORCODE ch2_ChartPresence(SINT nChartId);

// Checked reads inside the engine: TRUE when n bytes from the address lie
// inside the file.
BOOLEAN ch2_bFits(SINT nChartId, UINT32 u32Address, UINT32 u32Count);
// The most records a walk of this file can meet (each takes 3 bytes or
// more).
UINT32 ch2_u32MaxRecords(SINT nChartId);

// The same operations of the photo chart reader.
void ap_SetRecordContext(RECORDCONTEXT2* pRec, SINT nChartId, UINT32 u32Address);
SINT ap_GetRecordTypeAndLength(RECORDCONTEXT2* pRec);
SINT ap_GetNextRecordTypeAndLength(RECORDCONTEXT2* pRec);
SINT ap_FindRecord(RECORDCONTEXT2* pRec, SINT nType);
BOOLEAN ap_IsEndOfRecord(const RECORDCONTEXT2* pRec);
BOOLEAN ap_IsRecordDeleted(const RECORDCONTEXT2* pRec);
// 0x80000000 when the long at address 4 is the photo chart magic, else
// 0x10040001.
ERRORCODE ap_ChartPresence(SINT nChartId);
