// The settings database: 4-byte values keyed by four-character ids, with
// writer priorities, time-outs and subscriptions. Resource RES_DATABASE
// guards it; every call may be made from any task.
#pragma once

#include "common/datadict.h"
#include "common/db_msg.h"

// ---- Writes -----------------------------------------------------------------
// Each creates the item when missing, applies the write rule (a fresh value
// of a better writer, a lower number, refuses the write), notifies the
// subscribers and returns TRUE when the stored value differs bit for bit from
// the value given, that is when the write did not stick.
BOOLEAN H_DATABASE_bUpdateValue(FOURCHARID FourCharId, DB_DATA_TYPE dbValue, U32 u32Priority);
BOOLEAN H_DATABASE_bUpdateValueU32(FOURCHARID FourCharId, U32 Value, U32 u32Priority);
BOOLEAN H_DATABASE_bUpdateValueS32(FOURCHARID FourCharId, S32 Value, U32 u32Priority);
BOOLEAN H_DATABASE_bUpdateValueFloat(FOURCHARID FourCharId, float Value, U32 u32Priority);
BOOLEAN H_DATABASE_bUpdateValueVoidPointer(FOURCHARID FourCharId, void* Value, U32 u32Priority);
BOOLEAN H_DATABASE_bUpdateValueBoolean(FOURCHARID FourCharId, BOOLEAN Value, U32 u32Priority);
// As H_DATABASE_bUpdateValueU32, but the mailbox exceptThisOne is not notified.
BOOLEAN H_DATABASE_bUpdateValueU32Except(FOURCHARID FourCharId, U32 Value, U32 u32Priority, MBOX exceptThisOne);

// The same with the item's attributes: kind, name table (or null) and
// time-out in seconds (DB_TIMEOUT_NEVER, i.e. -1, for never; 0 keeps the
// item's time-out).
BOOLEAN H_DATABASE_bUpdateEverything(FOURCHARID FourCharId, DB_DATA_TYPE dbValue, U32 u32Priority,
                                     DATA_TYPE DataType, LANG_TEXT pString, U32 u32TimeOut);
BOOLEAN H_DATABASE_bUpdateEverythingU32(FOURCHARID FourCharId, U32 Value, U32 u32Priority, DATA_TYPE DataType,
                                        LANG_TEXT pString, U32 u32TimeOut);
BOOLEAN H_DATABASE_bUpdateEverythingS32(FOURCHARID FourCharId, S32 Value, U32 u32Priority, DATA_TYPE DataType,
                                        LANG_TEXT pString, U32 u32TimeOut);
BOOLEAN H_DATABASE_bUpdateEverythingFloat(FOURCHARID FourCharId, float Value, U32 u32Priority,
                                          DATA_TYPE DataType, LANG_TEXT pString, U32 u32TimeOut);
BOOLEAN H_DATABASE_bUpdateEverythingVoidPointer(FOURCHARID FourCharId, void* Value, U32 u32Priority,
                                                DATA_TYPE DataType, LANG_TEXT pString, U32 u32TimeOut);
BOOLEAN H_DATABASE_bUpdateEverythingBoolean(FOURCHARID FourCharId, BOOLEAN Value, U32 u32Priority,
                                            DATA_TYPE DataType, LANG_TEXT pString, U32 u32TimeOut);

// ---- Reads ------------------------------------------------------------------
// FALSE (and *pbValid FALSE) when the item does not exist or has never been
// written; otherwise TRUE with value, attributes and validity (each only when
// its pointer is not null). Valid: the time-out is never or the item's age is
// below it.
BOOLEAN H_DATABASE_bFetch(FOURCHARID FourChardId, DB_DATA_TYPE* pdbDestination, BOOLEAN* pbValid,
                          DB_ATTRIBUTES* pExtra);
BOOLEAN H_DATABASE_bFetchU32(FOURCHARID FourCharId, U32* pValue, BOOLEAN* pbValid, DB_ATTRIBUTES* pExtra);
BOOLEAN H_DATABASE_bFetchS32(FOURCHARID FourCharId, S32* pValue, BOOLEAN* pbValid, DB_ATTRIBUTES* pExtra);
BOOLEAN H_DATABASE_bFetchFloat(FOURCHARID FourCharId, float* pValue, BOOLEAN* pbValid, DB_ATTRIBUTES* pExtra);
BOOLEAN H_DATABASE_bFetchVoidPointer(FOURCHARID FourCharId, void** pValue, BOOLEAN* pbValid,
                                     DB_ATTRIBUTES* pExtra);
// The low byte of the value; *pValue is untouched when the result is FALSE.
BOOLEAN H_DATABASE_bFetchBoolean(FOURCHARID FourCharId, BOOLEAN* pValue, BOOLEAN* pbValid,
                                 DB_ATTRIBUTES* pExtra);

// One step of a walk over every written item whose first letter is
// pControl->cMatch (an upper-case letter). Zero the structure before the
// first step. FALSE when no item is left.
BOOLEAN H_DATABASE_bFetchNextBeginningWith(MULTI_FETCH_CONTROL_STRUCTURE* pControl);

// One item of a batch walk: what a walk step leaves in the cursor.
typedef struct {
  FOURCHARID id;
  DB_DATA_TYPE data;
  DB_ATTRIBUTES extras;
  BOOLEAN bValid;
} DB_WALK_ITEM;
// Up to u32Max steps of the same walk under one hold of the lock: the items
// go to pItems (null: only the cursor moves) and the cursor ends as after
// the last of them. Returns how many were taken; 0 when no item is left.
U32 H_DATABASE_u32FetchNextBatchBeginningWith(MULTI_FETCH_CONTROL_STRUCTURE* pControl, DB_WALK_ITEM* pItems,
                                              U32 u32Max);

// ---- Subscriptions ----------------------------------------------------------
// Subscribes the mailbox (creating the item if needed); an existing
// subscription only gets its conditions replaced. The current value is not sent.
BOOLEAN H_DATABASE_bRegisterForDataWithConditions(FOURCHARID FourCharId, MBOX Mailbox, BOOLEAN bChanged,
                                                  BOOLEAN bInvalid, BOOLEAN bUpdated);
void H_DATABASE_vUnregisterMailbox(FOURCHARID FourCharId, MBOX Mailbox);
// Sends the mailbox a MESSAGE_NEW_DATA of every written item it subscribes to.
void H_DATABASE_vSendMailboxAllRegisteredItems(MBOX cmMailbox);
// The same for every written item whose first letter is cMatch (0: every item).
void H_DATABASE_vSendMailboxAllItemsBeginningWith(char cMatch, MBOX cmMailbox);

// ---- Maintenance ------------------------------------------------------------
void H_DATABASE_vInit(void);
// PELVAR_SEED, a test aid: comma-separated "ITEM=number" pairs written at
// start, before any task runs, with the normal writer rank (what a part not
// built yet would write: "GLNE=1", the trolling motor may navigate). An
// entry that does not parse is logged and skipped.
void H_DATABASE_vSeedFromEnvironment(void);
// The time-out sweep: items whose age reached their time-out become invalid
// and their invalid-subscribers hear of it once.
void H_DATABASE_vSendAllInvalidData(void);
// Marks the item invalid and unowned (priority 15); fatal for an item never written.
void H_DATABASE_vRelinquishOwnership(FOURCHARID FourCharId);
// Written item: its attributes become *pExtraData and *dbValue receives its
// value. Otherwise the item is created with those attributes and *dbValue is
// written at u32Priority, without notices.
void H_DATABASE_vReadOrSetDefault(FOURCHARID FourCharId, DB_DATA_TYPE* dbValue, U32 u32Priority,
                                  const DB_ATTRIBUTES* pExtraData);
// Marks the item never written; value, attributes and subscribers stay.
void H_DATABASE_vDeleteEntry(FOURCHARID FourCharId);
// How a kind is stored; a kind without a storage form (a waypoint id, a
// position, a fixed-point number) is a fatal error: callers that may meet
// one test for it first.
DATA_FORMAT H_DATABASE_DataType(DATA_TYPE DataType);
UNIT_TYPE H_DATABASE_CurrentUnits(DATA_TYPE DataType);
const char* H_DATABASE_pcUnitsString(UNIT_TYPE UnitType, U32 u32Lang);
// Only on domestic models: a value not among the listed units is replaced by
// defaultUnits (priority 2, notified).
void H_DATABASE_vCheckForValidUnits(FOURCHARID FourCharId, const UNIT_TYPE* pValidUnits, U8 u8NumValidUnitTypes,
                                    UNIT_TYPE defaultUnits);

// The language slot (0..21) of the text tables: "SLNG" when valid and below
// 22, else 0.
int nCurrentLanguage(void);


// A copy of the whole item (diagnostics and tests); FALSE when it does not exist.
BOOLEAN H_DATABASE_bFetchElement(FOURCHARID FourCharId, DATABASE_ELEMENT* pElement);

// A batch: the operations one thread makes between Begin and End run as one
// hold of the database, on one reading of the clock (the values one message
// brings are stamped alike). Operations inside it keep their rules and
// notices. Batches nest; keep them short and free of waits, since every
// other task's database access waits for the batch's end.
void H_DATABASE_vBeginBatch(void);
void H_DATABASE_vEndBatch(void);

// One reading of the clock for several batches: a caller that writes what
// one wake-up brings in several batches (letting the database go between
// them) stamps all of them alike. The first batch that needs the time reads
// the clock into it; later batches begun on it take that reading. Only its
// thread touches it. A batch begun inside another keeps the outer one's.
typedef struct {
  U64 u64Millis;
  BOOLEAN bRead;
} H_DATABASE_CLOCK;
void H_DATABASE_vBeginBatchOn(H_DATABASE_CLOCK* pClock);

class H_DATABASE_Batch {
 public:
  H_DATABASE_Batch() { H_DATABASE_vBeginBatch(); }
  ~H_DATABASE_Batch() { H_DATABASE_vEndBatch(); }
  H_DATABASE_Batch(const H_DATABASE_Batch&) = delete;
  H_DATABASE_Batch& operator=(const H_DATABASE_Batch&) = delete;
};
