// The data dictionary: item ids, kinds of value, units, writer priorities and
// the records of the settings database.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "kernel/l_types.h"

// ---------------------------------------------------------------------------
// Item ids
// ---------------------------------------------------------------------------

// A four-character item id: its four bytes in memory order spell the code,
// so "SSS2" is the bytes 'S','S','S','2' (the first letter is the low byte).
typedef U32 FOURCHARID;

// FCID("SSS2"): the id of a four-character code, usable in constant
// expressions and switch labels.
constexpr FOURCHARID FCID(const char (&s)[5]) {
  return (U32)(U8)s[0] | ((U32)(U8)s[1] << 8) | ((U32)(U8)s[2] << 16) | ((U32)(U8)s[3] << 24);
}
// The first letter of an id (its kind: 'S' setting, 'C' state, 'T' task...).
constexpr char FCID_cFirst(FOURCHARID id) { return (char)(id & 0xFF); }
// The printable text of an id into buf (5 bytes); non-printable bytes become
// '?'. Returns buf.
inline char* FCID_pcText(FOURCHARID id, char* buf) {
  for (int i = 0; i < 4; i++) {
    char c = (char)((id >> (8 * i)) & 0xFF);
    buf[i] = (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  buf[4] = 0;
  return buf;
}

// ---------------------------------------------------------------------------
// Languages and text tables
// ---------------------------------------------------------------------------

// Every user-visible text is a table of 22 string pointers, one per language;
// code passes such a table as a pointer to its first entry.
constexpr int NUM_LANGUAGES = 22;
typedef const char* const* LANG_TEXT;

// The language slots of the text tables (the value of "SLNG").
typedef enum : S32 {
  LANGUAGE_ENGLISH = 0,
  LANGUAGE_DANISH = 1,
  LANGUAGE_DUTCH = 2,
  LANGUAGE_FINNISH = 3,
  LANGUAGE_FRENCH = 4,
  LANGUAGE_GERMAN = 5,
  LANGUAGE_GREEK = 6,
  LANGUAGE_HUNGARIAN = 7,
  LANGUAGE_ITALIAN = 8,
  LANGUAGE_NORWEGIAN = 9,
  LANGUAGE_POLISH = 10,
  LANGUAGE_PORTUGUESE = 11,
  LANGUAGE_SPANISH = 12,
  LANGUAGE_SWEDISH = 13,
  LANGUAGE_CZECH = 14,
  LANGUAGE_CROATIAN = 15,
  LANGUAGE_RUSSIAN = 16,
  LANGUAGE_BULGARIAN = 17,
  LANGUAGE_ESTONIAN = 18,
  LANGUAGE_LATVIAN = 19,
  LANGUAGE_LITHUANIAN = 20,
  LANGUAGE_TURKISH = 21
} LANGUAGE;

// ---------------------------------------------------------------------------
// Kinds of value, storage formats, units, writer priorities
// ---------------------------------------------------------------------------

enum DATA_TYPE : S32 {
  D_UNKNOWN = 0,
  D_UNITS = 1,
  D_POINTER = 2,
  D_TEMPERATURE = 3,
  D_SPEED = 4,
  D_DISTANCE = 5,
  D_HEADING = 6,
  D_DEPTH = 7,
  D_DATETIME = 8,
  D_TIME = 9,
  D_LONG_TIME = 10,
  D_PRESSURE = 11,
  D_VOLUME = 12,
  D_PH = 13,
  D_CONCENTRATION = 14,
  D_VOLTAGE = 15,
  D_CURRENT = 16,
  D_MAILBOX = 17,
  D_POSITION = 18,
  D_POSITION_LAT = 19,
  D_POSITION_LON = 20,
  D_POSITION_LAT_MM = 21,
  D_POSITION_LON_MM = 22,
  D_FCID = 23,
  D_PERCENT = 24,
  D_SAT_DATA = 25,
  D_WAYPOINT = 26,
  D_ALTITUDE = 27,
  D_FLOAT = 28,
  D_SIGNED32 = 29,
  D_UNSIGNED32 = 30,
  D_FIXED_POINT = 31,
  D_ELEVATION_ANGLE = 32,
  D_TEMPERATURE_OFFSET = 33,
  NUMBER_OF_DATA_TYPES = 34
};

// How a kind of value is stored in its 4 bytes (H_DATABASE_DataType).
enum DATA_FORMAT : S32 {
  DF_ERROR = 0,
  DF_FLOAT = 1,
  DF_UNSIGNED32 = 2,
  DF_SIGNED32 = 3,
  DF_VOID_POINTER = 4,
  DF_ENUMERATED = 5
};

enum UNIT_TYPE : S32 {
  U_NONE = 0,
  U_MPS = 1,
  U_STAT_MILES = 2,
  U_NAUT_MILES = 3,
  U_KM = 4,
  U_KNOTS = 5,
  U_MPH = 6,
  U_KPH = 7,
  U_LATLON = 8,
  U_INCH = 9,
  U_METRES = 10,
  U_FEET = 11,
  U_FATHOMS = 12,
  U_SECONDS = 13,
  U_MINUTES = 14,
  U_INCHESHG = 15,
  U_MMHG = 16,
  U_MILLIBAR = 17,
  U_HECTOPASCALS = 18,
  U_USGALLONS = 19,
  U_UKGALLONS = 20,
  U_LITRES = 21,
  U_M3 = 22,
  U_PPMO2 = 23,
  U_MOLPERM3 = 24,
  U_VOLTS = 25,
  U_AMPERES = 26,
  U_MILLIAMPERES = 27,
  U_CELSIUS = 28,
  U_FAHRENHEIT = 29,
  U_DEG_TRUE = 30,
  U_DEG_MAGNETIC = 31,
  U_NAUT_MILES_FT = 32,
  U_NAUT_MILES_M = 33,
  U_DEG_GEOMETRIC = 34,
  U_PSI = 35,
  U_KPA = 36,
  NUMBER_OF_UNIT_TYPES = 37
};

// Writer ranks, best first. A writer of a higher number cannot replace a
// fresh value written by a lower number.
enum ITEM_PRIORITY : U32 {
  P_HIGHEST = 0,
  P_TESTMODE = 1,
  P_NORMAL = 2,
  P_SELECTED_GPS_OVERRIDE = 3,
  P_NETWORK_GPS = 4,
  P_GATEWAY_ATTACHED_GPS = 5,
  P_EXTERNAL_GPS = 6,
  P_INTERNAL_GPS = 7,
  P_REMOTE_EXTERNAL_GPS = 8,
  P_REMOTE_INTERNAL_GPS = 9,
  P_NMEA2K_GPS = 10,
  P_EXTERNAL_AIS = 11,
  P_EXTERNAL_AIS2 = 12,
  P_NVR = 13,
  P_DEFAULT_SETTING = 14,
  P_UNOWNED = 15
};

// The unit's operating state, kept in "CCST".
enum SYSTEM_STATE : S32 {
  STATE_STARTUP = 1,
  STATE_BURN_IN = 2,
  STATE_NORMAL_RUN = 3,
  STATE_SIMULATION = 4,
  STATE_PRE_POINT_OF_SALE = 5,
  STATE_POINT_OF_SALE = 6,
  STATE_DIAGNOSTIC = 7,
  STATE_PC_CONNECT = 8,
  STATE_INLINE_TEST = 9,
  STATE_SPECIAL_IN_HOUSE = 10,
  STATE_PLAYBACK = 11,
  STATE_UPDATING_CODE = 12
};

// The state of a recording's playback, kept in "CPSP".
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

// ---------------------------------------------------------------------------
// Database records
// ---------------------------------------------------------------------------

// The time-out of an item that never times out.
constexpr U32 DB_TIMEOUT_NEVER = 0xFFFFFFFFu;

// The value of an item. On a 64-bit host the union is 8 bytes (it can hold a
// pointer); the database compares values bit for bit over the whole union
// to tell a change, so build a value zeroed before filling a 32-bit member:
// DB_DATA_TYPE v{}; (value-initialisation zeroes all 8 bytes) or one of the
// DB_VALUE_ makers below. Stray upper bytes would only cause extra "changed"
// notices; an accepted write always stores exactly the value given.
typedef union {
  U32 RawData;
  U32 u32Val;
  S32 s32Val;
  float fVal;
  void* vpPointer;
} DB_DATA_TYPE;
static_assert(sizeof(void*) == 8 ? sizeof(DB_DATA_TYPE) == 8 : sizeof(DB_DATA_TYPE) == 4);

// A 32-bit member's bits with the rest of the union zero, made as one
// pointer-sized word: the value stays in a register. (A zeroed union filled
// member by member is built in memory and read back whole, which the
// processor cannot forward from its two smaller stores.)
inline DB_DATA_TYPE DB_VALUE_BITS32(U32 bits) {
  static_assert(sizeof(DB_DATA_TYPE) == sizeof(std::uintptr_t));
  std::uintptr_t w = bits;
  // The 32-bit members sit at the union's first byte: on a big-endian
  // machine that is the word's high end.
  if constexpr (std::endian::native == std::endian::big) w <<= 8 * (sizeof w - sizeof bits);
  return std::bit_cast<DB_DATA_TYPE>(w);
}
inline DB_DATA_TYPE DB_VALUE_U32(U32 v) { return DB_VALUE_BITS32(v); }
inline DB_DATA_TYPE DB_VALUE_S32(S32 v) { return DB_VALUE_BITS32(std::bit_cast<U32>(v)); }
inline DB_DATA_TYPE DB_VALUE_FLOAT(float v) { return DB_VALUE_BITS32(std::bit_cast<U32>(v)); }
inline DB_DATA_TYPE DB_VALUE_POINTER(void* v) {
  DB_DATA_TYPE d;
  std::memset(&d, 0, sizeof d);
  d.vpPointer = v;
  return d;
}

// Attributes of an item.
typedef struct {
  DATA_TYPE DataType;  // kind of value
  LANG_TEXT ppcText;   // display name (22-language text table), null for none
  U32 u32TimeOut;      // seconds; DB_TIMEOUT_NEVER never times out
} DB_ATTRIBUTES;

typedef struct {
  BOOLEAN bChanged;
  BOOLEAN bUpdated;
  BOOLEAN bInvalid;
} DB_CONDITION_FLAGS;

// One subscription: the events the mailbox wants to hear about.
typedef struct {
  DB_CONDITION_FLAGS Condition;
  MBOX Mailbox;
} REGISTERED_MBOX;

typedef struct tagLlistMbox {
  REGISTERED_MBOX RegisteredMbox;
  struct tagLlistMbox* pNext;
} MAILBOX_LIST_NODE;

// One item of the settings database.
typedef struct {
  FOURCHARID Id;
  DB_DATA_TYPE dbValue;
  DB_ATTRIBUTES ExtraData;
  U64 TimeStamp;  // monotonic kernel clock, milliseconds, of the last accepted write
  U32 u32Priority;  // ITEM_PRIORITY of the last accepted writer
  MBOX mboxOwner;
  MAILBOX_LIST_NODE* pMboxList;  // subscribers, newest first
  DB_CONDITION_FLAGS Condition;  // the item's own event flags
  BOOLEAN bCreated;              // written and not deleted
} DATABASE_ELEMENT;

typedef struct LlistDatabase {
  DATABASE_ELEMENT Element;
  struct LlistDatabase* pNext;
} DATABASE_LIST_NODE;

// The cursor of a walk over the items beginning with one letter. Zero the
// whole structure and set cMatch before the first step.
typedef struct {
  FOURCHARID id;         // results of the last step
  DB_DATA_TYPE data;
  DB_ATTRIBUTES extras;
  BOOLEAN bValid;
  BYTE cMatch;           // the first letter asked for
  BOOLEAN __bNotFirst;   // private state of the walk
  U32 __index;
  DATABASE_LIST_NODE* __pItem;
  BYTE __cMatch;
} MULTI_FETCH_CONTROL_STRUCTURE;
