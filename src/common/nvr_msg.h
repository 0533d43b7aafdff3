// Requests to the NVRAM task (mailbox M_NVRAM) and the data blocks it keeps.
#pragma once

#include "common/datadict.h"
#include "kernel/l_mbox.h"

// "sonar.dat": 254 U16 values (508 bytes).
typedef struct {
  U16 au16Data[254];
} SONAR_DATA_BLOCK;
static_assert(sizeof(SONAR_DATA_BLOCK) == 508);

// "personal.dat": 126 U16 values (252 bytes).
typedef struct {
  U16 au16Data[126];
} PERSONALIZATION_DATA_BLOCK;
static_assert(sizeof(PERSONALIZATION_DATA_BLOCK) == 252);

// CMD_ID_WRITE_TO_HEADER: subscribe the NVRAM task to a unit-header id.
typedef struct {
  GENERIC_MESSAGE Header;
  FOURCHARID id;
} MSG_NVRAM_WRITE_TO_HEADER;

// CMD_ID_WRITE_TO_NVR: store one 'F' or 'S' item now.
typedef struct {
  GENERIC_MESSAGE Header;
  FOURCHARID id;
} MSG_NVRAM_WRITE_TO_NVR;

// CMD_ID_READ_SONAR_DATA / CMD_ID_WRITE_SONAR_DATA: send with an acknowledge
// semaphore and read bSuccess after the wait.
typedef struct {
  GENERIC_MESSAGE Header;
  SONAR_DATA_BLOCK* pSonarData;
  BOOLEAN bSuccess;
} MSG_READ_SONAR_DATA, MSG_WRITE_SONAR_DATA;

// CMD_ID_READ_PERSONALIZED / CMD_ID_WRITE_PERSONALIZED.
typedef struct {
  GENERIC_MESSAGE Header;
  PERSONALIZATION_DATA_BLOCK* pPersonData;
  BOOLEAN bSuccess;
} MSG_READ_PERSONALIZED, MSG_WRITE_PERSONALIZED;
