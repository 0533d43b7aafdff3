// The client side of the trolling-motor link: the motor's deploy states and
// models as the link publishes them, the command message the link task takes
// from its mailbox and the motor actions other tasks ask for.
#pragma once

#include "kernel/l_mbox.h"

// "GLMS": the motor's stow/deploy state as last reported (no 6).
typedef enum : S32 {
  NG_UNKNOWN = 0,
  NG_STOWED = 1,
  NG_DEPLOYING = 2,
  NG_DEPLOYED = 3,
  NG_STOWING = 4,
  NG_PAUSED = 5,
  NG_ERROR = 7
} GLIDRA_NG_STATE;

// "GLMT": the motor model the link learnt from the motor's start-up report.
typedef enum : S32 {
  GL_MT_UNKNOWN = 0,
  GL_MT_V2 = 1,
  GL_MT_KOBRIND = 2,
  GL_MT_VESTREL = 3,
  GL_MT_FANDRO = 4,
  GL_MT_V3 = 5,
  GL_MT_KOBRIND2 = 6,
  GL_MT_LAST_MOTORTYPE = 7
} GLIDRA_MOTOR_TYPE;

// The commands of the link task's mailbox (those posted so far).
typedef enum : S32 {
  GL_CMD_NO_CMD_ID = 0,
  GL_CMD_STOW_MOTOR = 56,
  GL_CMD_DEPLOY_MOTOR = 57,
  GL_CMD_PAUSE_MOTOR = 58
} GLIDRA_CMD;

// CMD_ID_GLIDRA: one command for the link task.
typedef struct tag_GLIDRA_DATA_MSG {
  GENERIC_MESSAGE msg;
  GLIDRA_CMD eGlidraCmd;
  U32 u32flags;      // command flags or a small parameter
  U32 u32ItemIndex;  // the waypoint, path or route concerned, or a parameter
  U32 u32SubIndex;   // a second index (route point)
  void* pMsgData;    // a heap block that belongs to the message, or null
} GLIDRA_DATA_MSG;

// Each posts its command to the link task's mailbox (priority 3, no
// acknowledge); nothing is sent when no memory is free.
void U_GLIDRA_vStowMotor(void);
void U_GLIDRA_vDeployMotor(void);
// Halts a stow or deploy in progress.
void U_GLIDRA_vPauseMotor(void);
