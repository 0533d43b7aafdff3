// The lake chart library's file layer: opens, seeks and reads with their
// statistics, up to 32 file slots and the read cache that serves repeated
// reads of a slot (the tile index blocks every tile of a render revisits)
// from one buffer of "READBUF=" bytes.
//
// A slot is keyed on the file's whole path, so two files never share one.
// One slot is current: the file last opened through a slot. Reads of it go
// through the cache; a request larger than the cache buffer is read from
// the file directly. The cache and its index come from the library heap at
// the first slot opening after a set is opened; when they cannot be had the
// cache is off and every read is plain.
#pragma once

#include <stdio.h>

#include "kernel/l_types.h"

constexpr int CL_FILE_SLOTS = 32;
constexpr int CL_CACHE_ENTRIES = 1024;

FILE* db_fopen(const char* pcPath, const char* pcMode);
FILE* db_fopen2(const char* pcPath, const char* pcMode);
int db_fseek(FILE* f, long lOffset, int nWhence);
long db_ftell(FILE* f);
// Bytes read; nSite names the caller for the statistics.
size_t db_fread(void* pBuffer, int nSite, size_t uLength, FILE* f);
int db_fread2(void* pBuffer, int nSite, size_t uLength, FILE* f, int bUseSlot);
void db_fclose(FILE* f);
// bFree: give the cache back (it is made again at the next slot opening).
void InitReadBuffer(int bFree);
// Empties the cache (bFree: frees it too); only slot nKeepSlot stays, as
// slot 0, or none when negative.
void ClearReadBuffer(int bFree, int nKeepSlot);
S16 cl_freadS16(FILE* f);
S32 cl_freadS32(FILE* f);
double cl_freadF64(FILE* f);
// The current slot (-1 none) and the slots in use; for tests.
int ClCurrentSlot(void);
int ClSlotsInUse(void);
int ClCacheEntries(void);
// Diagnostics: the eight slots with the most read time, and whether a slot
// is not among them.
void SortFileTimes(void);
int FileNotInOrd(int nSlot);
U32 GetClockTicks(void);
struct ClIoStats {
  int nOpens, nMaxOpenTime, nSeeks, nMaxSeekTime, nReads;
  U32 u32TotalBytes, u32ReadTime, u32NotNeeded;
};
extern ClIoStats g_IoStats;
extern int g_bRenderDebug;  // the render's debug switch
