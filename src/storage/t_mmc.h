// The card task (MMCTASK, mailbox M_MMC, directory item "TMMC"). It keeps
// "CSD0" / "CSD1" (a card folder is mounted in slot 0 / 1), writes screen
// captures (a PNG and a ".DAT" thumbnail in the card folder "SNAPSHOT"),
// loads thumbnails and pictures for the review view, deletes them and keeps
// the list of pictures and recordings on the cards.
#pragma once

#include <stddef.h>
#include <stdio.h>

#include <string>

#include "common/datadict.h"
#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"
#include "kernel/l_mbox.h"
#include "kernel/l_types.h"
#include "sonar/u_sonar_card.h"
#include "storage/dd_sd.h"
#include "storage/u_mmc.h"
#include "ui/u_keyboard.h"
#include "ui/u_waypoint_record.h"

void T_MMC_vMain(void);

typedef enum : S32 { THUMBNAIL_NONE = 0, THUMBNAIL_IMAGE_TYPE = 1, THUMBNAIL_RECORDING_TYPE = 2 } THUMBNAIL_TYPE;

// ---- The thumbnail file (".DAT"), 60,032 bytes, multi-byte fields big-endian ----

constexpr U32 THUMBNAIL_WIDTH = 200;
constexpr U32 THUMBNAIL_HEIGHT = 150;
constexpr U32 THUMBNAIL_PIXELS = THUMBNAIL_WIDTH * THUMBNAIL_HEIGHT;
constexpr U32 THUMBNAIL_FILE_SIZE = 60032;
constexpr U32 THUMBNAIL_NAME_SIZE = 50;

// The snapshot's position travels as a waypoint record (28 bytes on the
// card, big-endian; the name of 12 characters, not always terminated).

typedef struct {
  U8 Version;
  BOOLEAN WaypointValid;
  U8 Priority;
  WAYPOINT_V1 Image_Waypoint;
} THUMBNAIL_FILE_HEADER;

// A thumbnail as held in memory; ImageData is the 200 x 150 picture, top row first.
typedef struct {
  THUMBNAIL_FILE_HEADER Header;
  U16 ImageData[THUMBNAIL_PIXELS];
} THUMBNAIL_DATA_FILE;

// The first 64 bytes of a recording's header file, big-endian on the card.
typedef struct {
  U8 u8Version;
  U8 u8WaterType;
  U8 u8BatteryVoltage;
  BOOLEAN bWaypointValid;
  U32 u32ModelNumber;
  U32 u32Temperature;
  U32 u32Pressure;
  WAYPOINT_V1 RecordingStartWaypoint;
  U32 u32NumberOfPings;
  U32 u32TotalTimeMs;
  U32 u32PingSizeBytes;
  U32 u32FirstPingPeriodMs;
  U32 u32BeamMask;
} SONAR_RECORD_THUMB_HEADER;
constexpr U32 SONAR_RECORD_THUMB_HEADER_SIZE = 64;

// One slot of the review view's thumbnail list.
typedef struct {
  BOOLEAN bWrongSizeThumbnail;
  U32 u32CardSizeKB;
  U32 u32CardAvailableKB;
  THUMBNAIL_TYPE eType;
  char sName[THUMBNAIL_NAME_SIZE];
  THUMBNAIL_DATA_FILE* snapshot;
  SONAR_RECORD_THUMB_HEADER* recording;
} THUMBNAIL_HEADER_TYPE;

// Encodes / decodes a thumbnail file image of exactly THUMBNAIL_FILE_SIZE bytes.
void T_MMC_vEncodeThumbnail(const THUMBNAIL_DATA_FILE* pThumb, U8* pu8File);
void T_MMC_vDecodeThumbnail(const U8* pu8File, THUMBNAIL_DATA_FILE* pThumb);
// The same for the first nBytes of a file that may be short: the header
// only when all its 32 bytes are there, then as many whole colours as the
// bytes hold (the rest of the buffer is left as it was).
void T_MMC_vDecodeThumbnailPart(const U8* pu8File, size_t nBytes, THUMBNAIL_DATA_FILE* pThumb);
// Decodes the first SONAR_RECORD_THUMB_HEADER_SIZE bytes of a recording header file.
void T_MMC_vDecodeRecordHeader(const U8* pu8File, SONAR_RECORD_THUMB_HEADER* pHeader);
// The 200 x 150 thumbnail of an 800 x 600 picture: every fourth pixel of
// every fourth row, from the bottom row of the screen (buffer row 599) up to
// buffer row 3, each row from column 0 (thumbnail row r, column k is buffer
// row 599 - 4r, column 4k). The review view draws row 0 at the bottom.
void T_MMC_vMakeThumbnail(const BITMAP* pBitmap, U16* pu16Pixels);

// The folder of the point-of-sale demonstration's pictures ("posphoto" in the
// base directory) as a picture request names it.
constexpr const char* MMC_POS_PHOTO_FOLDER = "/usr/pelvar/posphoto/";

// ---- Messages to the card task ("TMMC"), priority 3, no acknowledge -------------

// CMD_ID_SCREEN_DUMP: write the frozen bitmap (owned by the view task) as the
// next snapshot; then signal SEMA_VIEW_RELEASE_BITMAP and report completion.
typedef struct {
  GENERIC_MESSAGE header;
  BITMAP* pBitmap;
} MSG_GET_SCREEN_DUMP;

// CMD_ID_GLIDRA_SCREENSHOT: a ready-made picture from the trolling motor,
// stored unchanged as the next "S%05d.PNG" in the card folder "GLIDRA". The
// storage task frees pData (H_MEMORY_vFree).
typedef struct {
  GENERIC_MESSAGE header;
  U32 u32Length;
  U8* pData;
} MSG_GLIDRA_SCREENSHOT;

typedef enum : S32 { CAPTURE_SUCCESS = 1, CAPTURE_NO_MMC_ERROR = 2, CAPTURE_WRITE_ERROR = 3 } CAPTURE_STATUS;

// CMD_ID_LOAD_BMP: decode the PNG pFileName (a heap copy the receiver frees)
// into pBitmap when u32RequestID is still *pu32LatestRequestID.
typedef struct {
  GENERIC_MESSAGE header;
  BITMAP* pBitmap;
  char* pFileName;
  U32 u32RequestID;
  U32* pu32LatestRequestID;
} MSG_LOAD_BITMAP;

// CMD_ID_DELETE_IMAGE: a thumbnail's full name, "all images" or "all recordings".
typedef struct {
  GENERIC_MESSAGE header;
  char FileName[THUMBNAIL_NAME_SIZE];
} MSG_DELETE_IMAGE;

// CMD_ID_LOAD_THUMBNAIL (an image) / CMD_ID_LOAD_RECORDING (a recording):
// pFilename is a heap copy the receiver frees.
typedef struct {
  GENERIC_MESSAGE header;
  char* pFilename;
  THUMBNAIL_HEADER_TYPE* pThumbnailDestination;
} MSG_LOAD_THUMBNAIL;

// CMD_ID_PING_START, to the view task when a new sonar recording opens.
typedef struct {
  GENERIC_MESSAGE header;
  U32 u32StartDateTime;
  U32 u32CardAvailableKB;
  U32 u32CardSizeKB;
  U8 u8DeviceNumber;
  char sFileName[8];
} MSG_PING_VIEW_START;

// ---- The thumbnail list (snapshots and recordings on both cards) ---------------
// A full name is the folder ("/mnt/mmc0/SNAPSHOT/") + the file name. Every
// search rebuilds the list from the cards first when it was invalidated; the
// list is locked while it is built or searched.

U32 T_MMC_u32ThumbNailsInList(void);
THUMBNAIL_TYPE T_MMC_eFindFirstThumbNail(char* pcName, U32* pu32Position);
THUMBNAIL_TYPE T_MMC_eFindLastThumbNail(char* pcName, U32* pu32Position);
// The entry after / before the one named pcCurrent; none: pcName gets "None"
// in the current language and the result is THUMBNAIL_NONE.
THUMBNAIL_TYPE T_MMC_eFindNextThumbNail(const char* pcCurrent, char* pcName, U32* pu32Position);
THUMBNAIL_TYPE T_MMC_eFindPreviousThumbNail(const char* pcCurrent, char* pcName, U32* pu32Position);
THUMBNAIL_TYPE T_MMC_eFindFirstThumbNailImage(char* pcName, U32* pu32Position);
THUMBNAIL_TYPE T_MMC_eFindLastThumbNailImage(char* pcName, U32* pu32Position);
THUMBNAIL_TYPE T_MMC_eFindNextThumbNailImage(const char* pcCurrent, char* pcName, U32* pu32Position);
THUMBNAIL_TYPE T_MMC_eFindPreviousThumbNailImage(const char* pcCurrent, char* pcName, U32* pu32Position);
// "S" + "SFID" / "R" + "SFSR" (five digits) + ".DAT".
THUMBNAIL_TYPE T_MMC_eFindLatestThumbnail(char* pcName, THUMBNAIL_TYPE eKind, U32* pu32Position);
// The full name of the first picture entry whose waypoint lies exactly at
// pt (into pcName, THUMBNAIL_NAME_SIZE bytes); FALSE when none does.
BOOLEAN T_MMC_bFindImageAtPosition(POINT pt, char* pcName);
// Makes the next search read the cards again.
void T_MMC_vInvalidateThumbnailList(void);
// Reads the list from the cards now: slot 0 then 1 (cards present), folders
// "IMAGES", "SNAPSHOT" and "RECORD", every file whose name ends in "DAT".
// Newest first by the date of its waypoint (the thumbnail's or the
// recording header's); equal dates newest-listed first; entries without a
// valid waypoint after all dated ones in byte order of their file names.
void T_MMC_vBuildThumbNailList(void);

// The host path of a full name that names a plain file in a card folder
// ("/mnt/mmcN/NAME", or one folder down in "IMAGES", "SNAPSHOT", "RECORD"
// or "GLIDRA"); with bPictures also a plain name in the demonstration's
// picture folder. "" (with a log line) for anything else: another folder,
// "..", an empty name, a name too long for a list entry.
std::string T_MMC_sHostPathOfName(const char* pcFullName, int* pnSlot, bool bPictures);

// ---- Screen capture and pictures (also run by tests on their thread) -------------

// CMD_ID_SCREEN_DUMP: the frozen screen as the next "S%05d.PNG" with its
// thumbnail "S%05d.DAT" in the card folder "SNAPSHOT" (or an existing
// "IMAGES"), a waypoint "S%05d" with icon 29, status and message layer;
// always ends with SEMA_VIEW_RELEASE_BITMAP and T_VIEW_vSnapshotSaveComplete.
void T_MMC_vScreenDump(const MSG_GET_SCREEN_DUMP* pMsg);
// A screen dump that cannot be served now (the task waits for the user's
// answer to another question): refused with a bad click, and the frozen
// picture released all the same.
void T_MMC_vRefuseScreenDump(void);
// CMD_ID_GLIDRA_SCREENSHOT: the picture's bytes as the next "S%05d.PNG" in
// "GLIDRA"; frees pData.
CAPTURE_STATUS T_MMC_eGlidraScreenshot(MSG_GLIDRA_SCREENSHOT* pMsg);
// Writes an 800 x 600 bitmap as the PNG file pcPngPath and its thumbnail
// file pcDatPath (board paths; either may be null to skip it) with the
// thumbnail header given (its pixels come from the bitmap). FALSE with a
// log line on any fault; files are left for the caller to remove.
BOOLEAN T_MMC_bWriteSnapshotFiles(const BITMAP* pBitmap, const char* pcPngPath, const char* pcDatPath,
                                  const THUMBNAIL_FILE_HEADER* pHeader);

// One IDAT chunk (length, "IDAT", data, CRC-32 of type and data) through a
// buffered writer; FALSE when any of it could not be written.
BOOLEAN T_MMC_bWritePngIDATSection(BUFFERED_IO_CONTROL* pStream, const U8* pu8Data, U32 u32Length);
// The deflate stream's allocator: a fixed pool, taken from the top down and
// reset before every picture; a request that does not fit is refused (the
// capture then fails) with the log line "Out of PNG compression memory".
void* T_MMC_pvCompressMalloc(void* pvOpaque, unsigned int u32Items, unsigned int u32Size);
void T_MMC_vCompressFree(void* pvOpaque, void* pvAddress);
// The pool's size in bytes and the most of it any picture has used since start.
U32 T_MMC_u32CompressPoolSize(void);
U32 T_MMC_u32CompressPoolPeak(void);
// Tests: lets only this many bytes of the pool be used (0: the whole pool).
void T_MMC_vSetCompressPoolLimit(U32 u32Bytes);

// CMD_ID_LOAD_BMP: decodes the picture pcFileName (heap text, freed here)
// into the bitmap when u32RequestID is still *pu32Latest (an older request
// only sets SUCCESS). The bitmap is filled with colour 34 first. The PNG must
// be 800 x 600, 8-bit RGB, not interlaced (all five row filters are undone);
// a name that cannot be opened is tried with the extension "BMP" as an
// uncompressed 24-bit BMP of exactly 54 + height x stride bytes. Status
// SUCCESS or FAILURE (T_MMC_eStatus).
void T_MMC_vReadBMP16(char* pcFileName, BITMAP* pBitmap, U32 u32RequestID, const U32* pu32Latest);
// The same BMP decode from memory (the whole file's bytes).
BOOLEAN T_MMC_bDecodeBmpBytes(const U8* pu8Data, size_t nSize, BITMAP* pBitmap);
// CMD_ID_LOAD_TARNWRIGHT_IMAGE: the lake-chart brand picture held in the
// program, drawn at the bitmap's right (x offset width - 800 below 912
// pixels, else 112) and 30 pixels up in a bitmap over 629 pixels high
// (else height - 600), on colour 34.
void T_MMC_vReadTarnwrightBMP(BITMAP* pBitmap);
// Decodes PNG bytes as the two above do into the bitmap at the offsets:
// TRUE when all 600 rows were drawn. For the fuzz target and tests.
BOOLEAN T_MMC_bDecodePngBytes(const U8* pu8Data, size_t nSize, BITMAP* pBitmap, S32 s32X, S32 s32Y);
// CMD_ID_LOAD_THUMBNAIL: the thumbnail file pcFileName (heap text, freed
// here) into the request's snapshot buffer; bWrongSizeThumbnail unless the
// file is exactly 60,032 bytes (a short file is decoded as far as it goes);
// then the card's size and free KB. Nothing without a name, request or buffer.
void T_MMC_vLoad_Snapshot_Thumbnail(char* pcFileName, THUMBNAIL_HEADER_TYPE* pRequest);
// CMD_ID_LOAD_RECORDING: the 64-byte header of the recording pcFileName
// (freed here) into the request's recording buffer (a short file is flagged
// with bWrongSizeThumbnail and not decoded), then the card's size and free KB.
void T_MMC_vLoad_Recording_Header(char* pcFileName, THUMBNAIL_HEADER_TYPE* pRequest);


// ---- The task's own steps (also run by tests on their thread) ------------------

// Publishes "TMMC", "CSD0"/"CSD1", "CCHA"/"CCH1", "CTCU" and sets the card
// flags to their start values (no card).
void T_MMC_vInit(void);
// The card scan of a hot-plug wake-up: a card gone is forgotten and
// unmounted, a new one mounted and checked ("CSD0"/"CSD1" TRUE).
void T_MMC_vScanCards(void);
// Offers a card's navigation data for import once the unit runs for the
// user (called by the task's loop about once a second).
void T_MMC_vCheckCards(void);
// TRUE while a navigation is under way ("INIP" not 0): a card's navigation
// files then get the import notice instead of the import question. A unit
// that has never navigated has no "INIP" at all; that is no navigation.
BOOLEAN T_MMC_bNavigationHoldsImport(void);
// The pause between a card's removal and its unmount (1,000 ms; tests shorten it).
void T_MMC_vSetRemovalPause(U32 u32Ms);
// Handles one message (the caller disposes of it).
void T_MMC_vHandleMessage(GENERIC_MESSAGE* pMsg);

// ---- Card flags, save status and the message layer ---------------------------------

// One byte of flags per slot (bit 0 lowest).
constexpr U8 CARD_WRITE_ENABLED = 1 << 0;    // the card may be written
constexpr U8 CARD_HARDWARE_WP = 1 << 1;      // protected by its switch (mounted read-only)
constexpr U8 CARD_MAROVIA_WP = 1 << 2;       // protected because it is a Marovia chart card
constexpr U8 CARD_QUESTION_ASKED = 1 << 3;   // the user was told that a Marovia card is not written
constexpr U8 CARD_PRESENT_FLAG = 1 << 4;     // a card is mounted in the slot
constexpr U8 CARD_MAROVIA = 1 << 5;          // the card holds a "MAROVIA" folder
constexpr U8 CARD_WRITE_CANDIDATE = 1 << 6;  // working mark of the folder chooser
U8 T_MMC_u8CardFlags(U32 u32Slot);
void T_MMC_vSetCardFlags(U32 u32Slot, U8 u8Flags);
// bWriteEnabled of the slot; FALSE for a bad slot.
BOOLEAN T_MMC_bIsCardWriteable(S32 s32Slot);

// What the message layer shows.
enum SAVE_STATUS : S32 {
  SUCCESS = 1,
  FAILURE = 2,
  BUSY = 3,
  NO_MMC = 4,
  DELETING = 5,
  DELETED = 6,
  MAROVIA_WRITE_DISABLE = 7,
  BUSY_ENDFILL = 8,
  BUSY_ENDFILL_DONE = 9,
  MMC_FULL = 10,
  MMC_CREATE_ERROR = 11,
  MMC_WRITE_ERROR = 12,
  MMC_FILE_TOO_BIG = 13
};
// The file name shown in messages keeps this many characters at most.
constexpr U32 MMC_SHOWN_NAME_SIZE = 24;
// Sets the status (and the shown name, when given) and shows the message
// layer; MMC_FILE_TOO_BIG also takes the EXIT key until it is pressed.
void T_MMC_vSetStatus(SAVE_STATUS eStatus, const char* pcName);
// The status alone, nothing shown.
void T_MMC_vSetStatusOnly(SAVE_STATUS eStatus);
SAVE_STATUS T_MMC_eStatus(void);
BOOLEAN T_MMC_bMessageShowing(void);
void T_MMC_vRemoveMessage(void);
// Lines of a picture written so far (the BUSY percentage is lines / 6).
void T_MMC_vSetLinesWritten(U32 u32Lines);
// The text of the current status in the current language; *pbSmall TRUE for
// the texts drawn in the small font.
void T_MMC_vStatusText(char* pcOut, size_t nSize, BOOLEAN* pbSmall);
// Draw function of MMC_MESSAGE_LAYER: timed statuses go 3,000 ms after
// their first draw, busy ones stay, MMC_FILE_TOO_BIG stays until EXIT.
void T_MMC_vDrawMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
// A recording could not be written: shown when no message is showing.
void T_MMC_vDrawErrorMessage(void);
// Navigation data cannot be imported while navigating: shown 10,000 ms.
void T_MMC_vShowImportMessage(void);
void T_MMC_vDrawImportMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
// EXIT while the long-recording notice is up: the key is taken, the notice goes.
void T_MMC_vHandleExitKey(const MSG_KEY_CHANGE* pKey);

// ---- Volume information and the folder chooser ----------------------------------------

// Volume facts of a card: the KB variants hold kilobytes, the raw ones
// block counts.
typedef struct {
  U32 u32BytesPerBlock;
  U32 u32TotalKB;
  U32 u32FreeKB;
} VOL_INFO;

// The card slot of a device index (devices and slots coincide).
U32 T_MMC_vFindMMCSlot(U32 u32DeviceIndex);
// The card type of a slot (DD_SD_eReadCardType).
CARD_PRESENT T_MMC_eReadMMCCardType(U32 u32DeviceIndex);
// Of the file system holding a board path; FALSE (zeros) when it cannot be
// asked or its block size is 0.
BOOLEAN T_MMC_bGetVolumeInfoFromDeviceName(const char* pcPath, VOL_INFO* pInfo);
BOOLEAN T_MMC_bGetRawVolumeInfoFromDeviceName(const char* pcPath, VOL_INFO* pInfo);
// Of the card mounted in a slot ("/mnt/mmcN/"); FALSE (zeros) for a bad or
// empty slot.
BOOLEAN T_MMC_bGetVolumeInfoFromDeviceIndex(U32 u32Slot, VOL_INFO* pInfo);
BOOLEAN T_MMC_bGetRawVolumeInfoFromDeviceIndex(U32 u32Slot, VOL_INFO* pInfo);
// The sums of the above from statvfs's numbers: kilobytes counted in 64
// bits and saturated at 0xFFFFFFFF.
void T_MMC_vVolumeFromBlocks(unsigned long long u64Block, unsigned long long u64Total, unsigned long long u64Free,
                             BOOLEAN bRaw, VOL_INFO* pInfo);
// TRUE when the slot's free blocks are at least 1 + the sum of the sizes
// (a zero-ended list, may be null) in blocks rounded up.
BOOLEAN T_MMC_bDeviceSpaceCheck(U32 u32Slot, const U32* pu32Sizes);
// The same sum for a free-block count and block size.
BOOLEAN T_MMC_bBlocksFit(unsigned long long u64Free, unsigned long long u64Block, const U32* pu32Sizes);
// Marks the slots a file of these sizes may go to and answers the first
// that is no Marovia card (slot 0 first): -1 none, -2 only a Marovia card
// (the user is then told, once per insertion, that it is not written).
S32 T_MMC_s32ChooseCard(const U32* pu32Sizes);
// The folder a writer uses: the first folder of the null-ended list that is
// already on a writable card (slot 0 first), else the first name made on
// the first writable card; a heap text ("/mnt/mmcN/NAME", freed with
// H_MEMORY_vFree) or null.
char* T_MMC_pcDeviceMakeDirectory(const char* const* ppcFolders, const U32* pu32Sizes);

// CMD_ID_EXPORT_NAV_DATA, CMD_ID_EXPORT_SELECTED_NAV_DATA (a plain
// GENERIC_MESSAGE): write all navigation data, or the data manager's
// selection, to the card folder "PELVAR"; the outcome is a note. A card that
// appears (at start or later) whose "PELVAR" folder holds navigation files
// is offered for import.

// CMD_ID_LOAD_TARNWRIGHT_IMAGE: fill the bitmap with colour 34 and draw the
// point-of-sale lake chart picture into it. The sender allocates the
// message, the card task frees it.
typedef struct {
  GENERIC_MESSAGE header;
  BITMAP* pBitmap;
} MSG_LOAD_TARNWRIGHT_IMAGE;

struct tagPING_DESCRIPTOR;

// ---- Sonar playback -------------------------------------------------------------------
//
// A recording is a header file "R%05d.DAT" beside a folder "R%05d" holding,
// for each recorded beam b (0 to 4), a ping file "B%03d.SON" (tagged ping
// records back to back) and an index file "B%03d.IDX" (8 bytes a ping: time
// stamp and record offset). Every number is big-endian. The reader plays
// forwards and backwards at the speeds of the modes below, fills the
// history from the end (the end fill) and jumps to given time stamps.

// The playback modes (PLAYBACK_MODE_TYPE, item "CPSP") are the data
// dictionary's; the reader's answers (MMC_PLAYBACK_*) and the sonar's way to
// the calls below are in sonar/u_sonar_card.h.

// With TRUE opens the recording of the header file (a board path such as
// "/mnt/mmc0/RECORD/R00001.DAT"): TRUE when at least one beam opened. With
// FALSE closes whatever is open: TRUE.
BOOLEAN T_MMC_bOpenPlaybackFile(BOOLEAN bOpenFile, const char* pcHeaderFileName);
// Reads the next recorded ping for the mode into the descriptor (beam,
// position, transmit facts, samples: at most 55,000, more are cut) and sets
// the delay in ms before the next call; outside the end fill it restores
// position, heading, speed and time into the database. The last ping of a
// beam is delivered, and the next call for that beam answers
// MMC_PLAYBACK_END_OF_BEAM. Backwards, a beam at its first ping turns to
// blank pings at its average interval. A damaged record is skipped (up to
// ten in one call), a record naming a beam above 4 too. When no beam has a
// ping left "CPSP" becomes PLAYBACK_MODE_PAUSED. PLAYBACK_MODE_BEGIN
// positions at the start ("CPSP" 15), PLAYBACK_MODE_END at the end ("CPSP"
// 12, the end fill, with the "Acquiring" message).
U32 T_MMC_u32ReadPingFromMMC(struct tagPING_DESCRIPTOR* pPing, S32* ps32DelayMs, PLAYBACK_MODE_TYPE eMode,
                             BOOLEAN* pbSeekNeeded);
// The ping files' bytes of the recording open for playback, all beams (0
// with none open). The progress ("CRBS") counts the bytes before the place
// played out of these.
U32 T_MMC_u32PlaybackTotalBytes(void);
// Asks the reader to go on from the pings with these time stamps (ms, one
// per beam 0 to 3; a negative stamp leaves the beam where it is).
void T_MMC_vSeekPingsInPlaybackFile(const U32* pu32TimeStamps);
// The lowest of beams 0 to 3 whose bit is set in "CSBP"; 255 for none.
U32 T_MMC_u32LowBeamPinging(void);
// bReset arms the first-ping flag; otherwise a new transducer goes to
// "CPTS" and a beam's new frequency to "CPFL" (0), "CPF2" (1) or "CPFS" (2, 3).
void T_MMC_vSetPlaybackTransducer(const struct tagPING_DESCRIPTOR* pPing, BOOLEAN bReset);
// A recorded position as the instruments give one: "ILAT" and "ILON" in
// chart metres, "ILTD" and "ILND" in degrees of the chosen datum (the
// readouts show these). Forwards the reader writes the ping's, backwards
// the history, from the column it scrolls back to.
void T_MMC_vRestorePlaybackPosition(S32 s32LatitudeMM, S32 s32LongitudeMM);
// Removes the position, heading, time and speed items that playback wrote.
void T_MMC_vCleanupDatabaseAfterPlayback(void);
// The sonar display has filled its history backwards from the end of the
// recording (the end fill is complete).
void T_MMC_vSetEndFillDone(void);

// Fills the descriptor from one ping record (marker, tagged fields, samples)
// of u32Size bytes. FALSE for a bad marker, a field or sample run cut short,
// or a record without samples. Position and transmit fields not in the
// record keep what the descriptor held; bSimulated becomes FALSE.
BOOLEAN T_MMC_bParsePingRecord(const U8* pau8Record, U32 u32Size, struct tagPING_DESCRIPTOR* pPing);

// The card folder of the recordings ("/mnt/mmcN/RECORD/R%05d.DAT" in the
// thumbnail list).
#define MMC_RECORD_FOLDER "RECORD"

// ---- Sonar recording ------------------------------------------------------------------
//
// The processing task opens a recording on the first writable card (folder
// "RECORD", numbers from "SFSR"), hands over every processed ping and
// closes it. A ping record is a 72-byte tagged header (the fields the reader
// above knows, in that order, with the heading word 0x84, speed word 0x85
// and depth x 10 0x87) and the samples; the index entry is the time stamp
// since the first ping and the record's offset.

constexpr U8 SONAR_RECORD_VERSION = 193;
constexpr U32 SONAR_RECORD_PING_HEADER_BYTES = 72;
constexpr U32 SONAR_RECORD_INDEX_ENTRY_BYTES = 8;

// Opens a new sonar recording on a card: FALSE (with a log line) when no
// card takes it, 21 folder numbers are taken or 200 KB or less are free.
BOOLEAN T_MMC_bOpenSonarMMCFiles(void);
// Appends one ping, as received, to the open recording (none: nothing). A
// write fault closes the recording (files kept), shows its status and
// turns "CSRE" off.
void T_MMC_vSaveRawDataToMMC(const struct tagPING_DESCRIPTOR* pPing);
// Finishes and closes the recording (none: nothing): the header is written
// when a ping was; non-zero u32Reason removes the recording's files.
void T_MMC_vCloseSonarMMCFiles(U32 u32Reason);
// TRUE while a recording is open (read by any task).
BOOLEAN T_MMC_bRecordingOpen(void);
// The beam whose pings drive the progress items (the lowest of beams 0 to 3
// still counting down from its last ping), 255 for none.
U32 T_MMC_u32RecordingPacingBeam(void);
// The 64-byte big-endian header file image of a recording.
void T_MMC_vEncodeRecordHeader(const SONAR_RECORD_THUMB_HEADER* pHeader, U8* pu8File);
// One ping record into pu8Out (room for 72 + 55,000 bytes); its size. The
// heading and speed words and depth come from the caller; more than 55,000
// samples are cut.
U32 T_MMC_u32EncodePingRecord(const struct tagPING_DESCRIPTOR* pPing, U32 u32PingIndex, U32 u32TimeStampMs,
                              U32 u32HeadingWord, U32 u32SpeedWord, U32 u32DepthTenths, U8* pu8Out);

// The bytes of the header file written when a recording opens: the start
// of its 64 (version to name); the counts follow at the close.
constexpr size_t T_MMC_RECORD_HEADER_START_BYTES = 44;
// TRUE while the header at this board path is the open recording's (or one
// is being opened or closed: the caller then waits for it).
BOOLEAN T_MMC_bIsOpenRecording(const char* pcBoardHeader);
// Removes a recording: the files of its folder, the folder, its header
// (board paths).
void T_MMC_vRemoveRecording(const char* pcBoardFolder, const char* pcBoardHeader);

// ---- Finishing a recording that was not closed (t_mmc_record_repair) ----------------
//
// A power cut, a crash or a kill while recording leaves a header of fewer
// than 64 bytes (the start alone, or nothing) beside ping files of whole
// records and a partial last one. The review list finishes such a
// recording when it reads the card: the index files are written afresh
// from the ping files' whole records and the header gets its counts; one
// without a whole ping is removed.

// A ping file read at any offset: nBytes into pu8Out, FALSE when they
// cannot all be read. u64Size is the file's length.
typedef struct {
  BOOLEAN (*pfRead)(void* pvContext, U64 u64Offset, U8* pu8Out, U32 nBytes);
  void* pvContext;
  U64 u64Size;
} T_MMC_PING_FILE;
// What a walk of one beam's ping file found.
typedef struct {
  U32 u32Records;         // whole records from the start on
  U32 u32HighestIndex;    // the highest ping index among them
  U32 u32SizeOfHighest;   // that record's size in bytes
  U32 u32LastStampMs;     // the last record's time stamp
  BOOLEAN bHaveIndexOne;  // a record of ping index 1 is among them
  U32 u32StampOfIndexOne;
  U64 u64WholeBytes;      // where the whole records end
} T_MMC_PING_WALK;
// Walks a beam's ping file from its start: every record in turn whose
// marker and tags are in place, whose beam is u32Beam, whose samples (at
// most PING_MAX_SAMPLES) are all there and whose time stamp is not earlier
// than the one before; the first that is not ends the walk. For each its
// index entry (time stamp, offset) goes to pfEntry when not null.
void T_MMC_vWalkPingFile(const T_MMC_PING_FILE* pFile, U32 u32Beam,
                         void (*pfEntry)(void* pvContext, U32 u32StampMs, U32 u32Offset), void* pvEntryContext,
                         T_MMC_PING_WALK* pWalk);
// Finishes the recording whose header (board path "/mnt/mmcN/RECORD/
// R%05d.DAT") is shorter than 64 bytes and is not the open one. TRUE when
// it is whole now (or was); FALSE when it is open, was removed (no whole
// ping), or cannot be written (a log line says which).
BOOLEAN T_MMC_bFinishUnclosedRecording(const char* pcBoardHeader);

// The writer's stream calls and volume question, replaceable so that tests
// can give a full card or a file at its size limit; null: the real ones.
typedef struct {
  size_t (*pfnWrite)(const void* pv, size_t nSize, size_t nCount, FILE* pFile);
  long (*pfnTell)(FILE* pFile);
  BOOLEAN (*pfnVolume)(const char* pcMountPoint, VOL_INFO* pInfo);
} T_MMC_RECORD_IO;
void T_MMC_vSetRecordIO(const T_MMC_RECORD_IO* pIO);

// Progress items of the review view ("CRCP", "CRAV", "CRTS", "CRPB",
// "CRBS", writer priority 2): the next update after the init creates them;
// a ping of the pacing beam updates the periods, others the bytes (and in
// playback the time stamp when it moves the mode's way).
void T_MMC_vInitViewParameters(void);
void T_MMC_vUpdateViewProgress(U32 u32Beam, U32 u32PacingBeam, U32 u32TimeStampMs, U32 u32Bytes,
                               PLAYBACK_MODE_TYPE eMode);
