// The card task (MMCTASK, mailbox M_MMC, directory item "TMMC"): for now the
// least of it that the screen capture and the review view need. It keeps
// "CSD0" / "CSD1" (a card folder is mounted in slot 0 / 1), writes snapshots
// (a PNG and a ".DAT" thumbnail) to the first writable card, loads thumbnails
// and images for the review view, deletes them and keeps the list of
// thumbnails on the cards.
#pragma once

#include "graphics/g_bitmap.h"
#include "kernel/l_mbox.h"
#include "kernel/l_types.h"
#include "navdata/t_nav_data.h"
#include "storage/dd_sd.h"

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
// Decodes the first SONAR_RECORD_THUMB_HEADER_SIZE bytes of a recording header file.
void T_MMC_vDecodeRecordHeader(const U8* pu8File, SONAR_RECORD_THUMB_HEADER* pHeader);
// The 200 x 150 thumbnail of an 800 x 600 picture: each pixel the mean of a
// 4 x 4 block, by colour channel.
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
// A full name is the card folder ("/mnt/mmc0") + "/" + the file name. Every
// search rebuilds the list from the cards first when it was invalidated.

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
// Makes the next search read the cards again.
void T_MMC_vInvalidateThumbnailList(void);


// ---- The task's own steps (also run by tests on their thread) ------------------

// Publishes "TMMC" and the card slots.
void T_MMC_vInit(void);
// Looks at both card folders and updates "CSD0" / "CSD1" when they changed.
void T_MMC_vCheckCards(void);
// Writes the snapshot of an 800 x 600 bitmap to the first writable card;
// FALSE (with a log line, no file left behind) when no card could take it.
// The file's full name goes to pcName (THUMBNAIL_NAME_SIZE bytes) when given.
BOOLEAN T_MMC_bSaveSnapshot(const BITMAP* pBitmap, char* pcName);
// Handles one message (the caller disposes of it).
void T_MMC_vHandleMessage(GENERIC_MESSAGE* pMsg);

// ---- Card questions of the chart application -------------------------------------

// Volume facts of a card (kilobytes).
typedef struct {
  U32 u32BytesPerBlock;
  U32 u32TotalKB;
  U32 u32FreeKB;
} VOL_INFO;

// The card slot of a device index (devices and slots coincide).
U32 T_MMC_vFindMMCSlot(U32 u32DeviceIndex);
// The card type of a slot (DD_SD_eReadCardType).
CARD_PRESENT T_MMC_eReadMMCCardType(U32 u32DeviceIndex);
// The size and free room of the card in a slot; FALSE (zeros) for a bad
// slot or a card folder that cannot be asked.
BOOLEAN T_MMC_bGetVolumeInfoFromDeviceIndex(U32 u32Slot, VOL_INFO* pInfo);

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
// forwards; the other modes wait.

// The playback state, item "CPSP".
enum PLAYBACK_MODE_TYPE : U32 {
  PLAYBACK_MODE_NONE = 0,  // before any mode was set
  PLAYBACK_MODE_BEGIN = 1,
  PLAYBACK_MODE_4XREVERSE = 2,
  PLAYBACK_MODE_2XREVERSE = 3,
  PLAYBACK_MODE_REVERSE = 4,
  PLAYBACK_MODE_REVERSE_SLOW = 5,
  PLAYBACK_MODE_PAUSED = 6,
  PLAYBACK_MODE_FORWARD_SLOW = 7,
  PLAYBACK_MODE_FORWARD = 8,
  PLAYBACK_MODE_2XFORWARD = 9,
  PLAYBACK_MODE_4XFORWARD = 10,
  PLAYBACK_MODE_END = 11,
  PLAYBACK_MODE_END_FILL = 12,
  PLAYBACK_MODE_STOP = 13,
  PLAYBACK_MODE_RECORD = 14,
  PLAYBACK_MODE_PAUSED_BEGIN = 15,
  PLAYBACK_MODE_PAUSED_END = 16
};

// Results of T_MMC_u32ReadPingFromMMC.
constexpr U32 MMC_PLAYBACK_NOTHING = 0;      // no ping this time: wait the delay
constexpr U32 MMC_PLAYBACK_PING = 1;         // a ping was read into the descriptor
constexpr U32 MMC_PLAYBACK_END_OF_BEAM = 2;  // the descriptor's beam has no more pings
constexpr U32 MMC_PLAYBACK_BLANK = 238;      // a blank step for the descriptor's beam

// With TRUE opens the recording of the header file (a board path such as
// "/mnt/mmc0/RECORD/R00001.DAT"): TRUE when at least one beam opened. With
// FALSE closes whatever is open: TRUE.
BOOLEAN T_MMC_bOpenPlaybackFile(BOOLEAN bOpenFile, const char* pcHeaderFileName);
// Reads the next recorded ping for the mode into the descriptor (beam,
// position, transmit facts, samples: at most 55,000, more are cut) and sets
// the delay in ms before the next call. A damaged record is skipped (up to
// ten in one call). The end of the data writes "CPSP" PLAYBACK_MODE_PAUSED.
U32 T_MMC_u32ReadPingFromMMC(struct tagPING_DESCRIPTOR* pPing, S32* ps32DelayMs, PLAYBACK_MODE_TYPE eMode,
                             BOOLEAN* pbSeekNeeded);
// Asks the reader to go on from the pings with these time stamps (ms, one
// per beam 0 to 3; a negative stamp leaves the beam where it is).
void T_MMC_vSeekPingsInPlaybackFile(const U32* pu32TimeStamps);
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

// ---- Sonar recording ------------------------------------------------------------------
//
// This unit has no sonar recorder yet: a recording cannot be opened, and the
// processing task then gives its error click and turns "CSRE" back off.

// Opens a new sonar recording on a card: FALSE (with a log line), none can
// be opened.
BOOLEAN T_MMC_bOpenSonarMMCFiles(void);
// Appends one ping, as received, to the open recording (none: nothing).
void T_MMC_vSaveRawDataToMMC(const struct tagPING_DESCRIPTOR* pPing);
// Finishes and closes the recording (none: nothing).
void T_MMC_vCloseSonarMMCFiles(U32 u32Reason);
// Tells the user that the card could not take the recording (a log line).
void T_MMC_vDrawErrorMessage(void);
