// The record chain of Marovia chart files (the engine's result codes are
// in gp_error.h). Every byte comes through the chart application's read
// services (ch2_ReadByte, ch2_ReadWord, ch2_ReadLong); every record head is
// checked against the file's size, so a record that claims more than the
// file holds ends the walk like a link to -1, and a chain walk ends after as
// many records as the file could hold.
#pragma once

#include "chart/u_chart_cache.h"
#include "chartkit/ch2_map.h"
#include "chartkit/gp_error.h"
#include "chartkit/gr_context.h"

constexpr U32 CH2_MAGIC_VECTOR = 0x081273ABu;
constexpr U32 CH2_MAGIC_PHOTO = 0x1103EF70u;
constexpr U32 CH2_END_OF_CHAIN = 0xFFFFFFFFu;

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
// inside the file. Both take the failure path for a file closed under the
// walk, as a read of it does.
BOOLEAN ch2_bFits(SINT nChartId, UINT32 u32Address, UINT32 u32Count);
// The most records a walk of this file can meet (each takes 3 bytes or
// more).
UINT32 ch2_u32MaxRecords(SINT nChartId);
// A walk met ch2_u32MaxRecords records: the chain loops. Logs one line per
// chart file (known by its name and size) in each chart id, not one per
// walk or redraw.
void ch2_vChainLoops(SINT nChartId);

// The same operations of the photo chart reader.
void ap_SetRecordContext(RECORDCONTEXT2* pRec, SINT nChartId, UINT32 u32Address);
void ap_SetRecordPointer(RECORDCONTEXT2* pRec, UINT32 u32Address);
void ap_SetRecordReadingType(RECORDCONTEXT2* pRec, SINT nType);
void ap_MoveRecordPointer(RECORDCONTEXT2* pRec, SINT nDelta);
void ap_NextRecord(RECORDCONTEXT2* pRec);
SINT ap_GetRecordTypeAndLength(RECORDCONTEXT2* pRec);
SINT ap_GetNextRecordTypeAndLength(RECORDCONTEXT2* pRec);
SINT ap_FindRecord(RECORDCONTEXT2* pRec, SINT nType);
BOOLEAN ap_IsEndOfRecord(const RECORDCONTEXT2* pRec);
BOOLEAN ap_IsRecordDeleted(const RECORDCONTEXT2* pRec);
// 0x80000000 when the long at address 4 is the photo chart magic, else
// 0x10040001.
ERRORCODE ap_ChartPresence(SINT nChartId);
