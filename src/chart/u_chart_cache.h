// The chart file table and block cache that feed the card chart engine.
//
// Every chart file is opened once into a table of 472 entries (the index is
// the chart id) and read only through a cache of 512-byte blocks. A read of
// a file that was closed meanwhile, or that the card cannot give, never
// returns: it releases resource 20 and long-jumps (value 1) to the jump
// buffer of the calling task, which that task armed with setjmp on
// U_CHART_CACHE_pJumpBuffer() before its first read. Nothing with a
// destructor may lie on the stack between that setjmp and the reads.
#pragma once

#include <setjmp.h>

#include "kernel/l_types.h"

typedef unsigned char UCHAR;
typedef S32 SINT;
typedef U32 UINT32;

constexpr U32 CHART_CACHE_FILES = 472;
constexpr U32 CHART_CACHE_BLOCK_SIZE = 512;
// 16 MiB of chart data: the oldest block is read over once all are in use,
// and a block's page is the system's until a read first fills it.
constexpr U32 CHART_CACHE_BLOCKS = 32768;
constexpr U32 CHART_CACHE_HASH_BUCKETS = 2048;
constexpr U32 CHART_CACHE_NO_CHART = 0xFFFFFFFFu;
// A file name of this many characters or more is refused (cFileName is
// char[255] with its terminator).
constexpr U32 CHART_CACHE_NAME_SIZE = 255;

typedef enum : S32 { DEVICE_NONE = 0, DEVICE_NAND0 = 1, DEVICE_MMC = 2, DEVICE_INTFLASH = 3 } CHART_DEVICE;

typedef enum : S32 {
  CHART_FILETYPE_UNKNOWN = 0,
  CHART_FILETYPE_NV2 = 1,  // vector chart
  CHART_FILETYPE_BP2 = 2,  // blue pages
  CHART_FILETYPE_PSG = 3,  // port services
  CHART_FILETYPE_PP = 4,   // panoramic photos
  CHART_FILETYPE_AP = 5    // aerial photos
} CHART_FILETYPE;

// The chart engine's read cursor: every read starts at Address and advances
// it by the bytes read; ReadingType is the engine's and left alone here.
typedef struct {
  SINT ChartId;
  UINT32 Address;
  SINT ReadingType;
} CHARTCONTEXT2;

// Start-up, before any task: every block free, every entry closed.
void U_CHART_CACHE_vInit(void);
// TRUE once U_CHART_CACHE_vInit has run.
BOOLEAN U_CHART_CACHE_bInitialised(void);

// Opens a file into the first free entry: its chart id, or
// CHART_CACHE_NO_CHART when the table is full, the device is not a card or
// the internal flash, the name is too long or the file cannot be opened. A
// card path is a board path ("/mnt/mmc1/MAROVIA/CHARTS/T.NV2"): its slot
// comes from the leading "/mnt/mmc%d/"; an internal-flash path is a path of
// the base directory.
U32 U_CHART_CACHE_u32OpenChartFile(CHART_DEVICE eDevice, const char* pcPath, CHART_FILETYPE eType);
// Closes one file and gives its blocks back to the pool (a closed or bad
// id: nothing).
void U_CHART_CACHE_vCloseChartFile(U32 u32ChartId);
void U_CHART_CACHE_vCloseAllChartFiles(void);
// Pairs the files of each chart set on the cards by the name before the
// first "."; TRUE when any companion file (a type above NV2) is open.
BOOLEAN U_CHART_CACHE_bSetupSummitCharts(void);

// Questions about a chart id (a free or bad id: UNKNOWN, 0, -1).
CHART_FILETYPE U_CHART_CACHE_eGetChartFileType(S32 s32ChartId);
// The card slot of the entry (its unit, not its device).
S32 U_CHART_CACHE_s32GetChartDevice(S32 s32ChartId);
S32 U_CHART_CACHE_s32GetBP2ChartId(S32 s32ChartId);
S32 U_CHART_CACHE_s32GetPSGChartId(S32 s32ChartId);
S32 U_CHART_CACHE_s32GetPPChartId(S32 s32ChartId);
S32 U_CHART_CACHE_s32GetAPChartId(S32 s32ChartId);
// The size in bytes of an open entry's file when it was opened (0 when
// closed), against which the chart engine checks every count, offset and
// length it reads from the file.
U32 U_CHART_CACHE_u32GetFileSize(S32 s32ChartId);
// The same for the chart engine's readers, which ask it in the middle of a
// walk: a file closed under the walk (the card taken out) takes the failure
// path, as a read of it would, rather than reading as an empty file whose
// chains all end at once (a render would then stop short and pass for
// whole). Called only behind the recovery point.
U32 U_CHART_CACHE_u32GetReadSize(S32 s32ChartId);
// The file name of an open entry without its folder ("" when closed).
const char* U_CHART_CACHE_pcGetFileName(S32 s32ChartId);

// "/mnt/mmcN/MAROVIA/CHARTS/TOPDOWN/" + the photo name, a heap text the
// caller frees with H_MEMORY_vFree; null for a closed entry, a name that
// would leave that folder ("/" at its head or a ".." part) or one that does
// not fit the 127-byte path.
char* U_CHART_CACHE_pComposeAerialPhotoName(S32 s32ChartId, const char* pcPhotoName);
// TRUE when the aerial photo of the relative path opens for reading.
BOOLEAN ap_CheckFile(SINT nChartId, const char* pcRelativePath);

// The calling task's jump buffer (chart, chart-info, navigation, view,
// pilot-book, 3D chart and menu tasks); any other caller is a fatal error.
jmp_buf* U_CHART_CACHE_pJumpBuffer(void);

SINT ch2_ReadByte(CHARTCONTEXT2* pContext);
SINT ch2_ReadWord(CHARTCONTEXT2* pContext);
UINT32 ch2_ReadLong(CHARTCONTEXT2* pContext);
void ch2_ReadBlock(UCHAR* pBuffer, SINT nCount, CHARTCONTEXT2* pContext);

// ---- For tests and benchmarks --------------------------------------------------
// Starts again as U_CHART_CACHE_vInit with only the first u32Blocks blocks
// in the pool (at least 1, at most CHART_CACHE_BLOCKS), so that eviction can
// be seen without 16 MiB of files.
void U_CHART_CACHE_vInitWithPool(U32 u32Blocks);
// Blocks in the free pool; blocks of the file in the age queue.
U32 U_CHART_CACHE_u32FreeBlocks(void);
U32 U_CHART_CACHE_u32CachedBlocks(U32 u32ChartId);
// TRUE when the file's block at that address is in the cache.
BOOLEAN U_CHART_CACHE_bIsCached(U32 u32ChartId, U32 u32Address);
// Misses (block reads from the file) since the start.
U32 U_CHART_CACHE_u32Misses(void);
// The memory of the blocks' data (CHART_CACHE_BLOCKS x CHART_CACHE_BLOCK_SIZE
// bytes, on a page boundary), whose pages a test counts.
const U8* U_CHART_CACHE_pcu8BlockMemory(void);
