// Messages of the settings database.
#pragma once

#include "common/datadict.h"
#include "kernel/l_mbox.h"

// The notice a subscriber receives (CMD_ID_NEW_DATA): a heap block sent with
// priority 3 and no acknowledge semaphore; the subscriber frees it
// (H_MEMORY_vDumpMail).
typedef struct {
  GENERIC_MESSAGE Header;
  FOURCHARID FourCharId;
  DB_DATA_TYPE dbValue;
  BOOLEAN bValid;  // the item is not invalid (timed out or relinquished)
} MESSAGE_NEW_DATA;
