// RADARDATATASK, the radar image data task: turns sweep packets (from the
// radar master or the radar client) into the 1024 x 1024 radar picture,
// rebuilt every 500 ms while sweeps arrive and a radar view is shown, and
// records the packets to "RadarRecording<n>" files while radar recording
// ("CRRD") is on.
#pragma once

#include <cstdio>

#include "common/db_msg.h"
#include "radar/u_radar.h"

constexpr U32 RADAR_LINES = 1024;         // bearing lines, 1/1024 turn each, clockwise from ahead
constexpr U32 RADAR_SAMPLES = 512;        // range steps of a line
constexpr U32 RADAR_IMAGE_SIZE = 1024;    // the picture's width and height
constexpr U32 RADAR_PACKET_HEADER = 44;   // an image packet's header before its sweeps
constexpr U32 RADAR_BLANK_SAMPLE = 8;     // every sample of a blanked bearing
// A record of a recording file: "CRDR" and the sweep mail, field by field.
constexpr U32 RADAR_RECORD_BYTES = 4324;

// A sweep received and not yet placed: its packed samples (two a byte, the
// high nibble first).
typedef struct {
  S32 s32BytesInLine;   // 0..512
  U32 u32StepSize;      // the packet's u32Step; kept, not used for placement
  U32 u32SweepPosition; // the bearing line it goes to
  U32 u32RangeIdx;      // kept, not used for placement
  U8 u8Data[RADAR_SAMPLES];
} CONTROL_BUF_LINE;

typedef struct {
  S32 s32Line;  // pending entries of BufLine
  U8 u8Data[RADAR_LINES][RADAR_SAMPLES];  // the latest sweep of each bearing, one sample a byte
  CONTROL_BUF_LINE BufLine[RADAR_LINES];
} RADAR_RAW_DATA_STRUCT;

// One sample value a pixel: [column from the left][row from the bottom];
// the antenna at [511][511], bearing line 0 straight up.
typedef struct {
  U8 u8ImageLayout[RADAR_IMAGE_SIZE][RADAR_IMAGE_SIZE];
} RADAR_IMAGE_DATA_STRUCT;

// 65536 x cot(k x 360/4096 degrees) for k = 1..511, entry 0 standing for
// infinity (2^31): the boundaries of the 1/1024-turn sectors within an
// eighth of a turn are entries 4, 8, ..., 508. Shared with the radar view.
extern const float fpTangentTable4096[512];

// The task's stores; only the data task writes them, under resource 90.
extern RADAR_RAW_DATA_STRUCT s_RadarRawData;
extern RADAR_IMAGE_DATA_STRUCT s_RadarImage;

void T_RADAR_DATA_vMain(void);
// The task's start: "TRDD" (a clash is fatal), the subscriptions, the
// cleared stores and the items "CRDR" and "CRRD".
void T_RADAR_DATA_vInit(void);
// One wake-up: semaphore 222 drains the mailbox, 247 rebuilds the picture.
void T_RADAR_DATA_vHandleEvent(SEMA Sema);
// One mail (not freed here). Sweep mails whose used length is below the
// packet header or beyond the mail's data, or that claim more than 1024
// sweeps, are dropped with a log line.
void T_RADAR_DATA_vHandleMail(GENERIC_MESSAGE* pMsg);
// Fills the N lines from line start up (N = end - start - 1, or end + 1023 -
// start when start > end; none when equal) with 8; 1024 stands for line 0.
void T_RADAR_DATA_vSectorFill(U32 u32Start, U32 u32End);
// Places the pending sweeps on their bearing lines (resource 90 held).
void T_RADAR_DATA_vGenerateRadarImageData(void);
// The rebuild of the display timer: the pending sweeps placed, the blanked
// sector filled again while active, every pixel of the disc from its
// bearing's line, "CRDR" inverted.
void T_RADAR_DATA_vRebuildPicture(void);
// Copies the whole picture under resource 90; TRUE.
BOOLEAN T_RADAR_DATA_bCopyRadarData(RADAR_IMAGE_DATA_STRUCT* pDataDestination);
// A sweep mail as a record of a recording file (4,324 bytes, little-endian):
// "CRDR", 16 zero bytes for the mail's link header, the command, the seven
// numbers and the 4,272 data bytes.
void T_RADAR_DATA_vEncodeRecord(const MSG_RADAR_DATA* pMsg, U8 au8Record[RADAR_RECORD_BYTES]);
// Whether the display timer exists.
BOOLEAN T_RADAR_DATA_bTimerExists(void);
// Tests and fuzz targets: the task's state as at program start (stores
// cleared, no timer, no file, recording numbers from 1).
void T_RADAR_DATA_vResetForTest(void);
