// The build's version record and the once-per-start version change check.
#pragma once

#include "kernel/l_types.h"

typedef struct {
  BYTE version[20];
  BYTE date[20];
  BYTE speed[10];
  BYTE rev[10];
} VERSION_INFO;
static_assert(sizeof(VERSION_INFO) == 60);

constexpr U32 VERSION_NUMBER = 7790;  // "SFVR" of this software

const VERSION_INFO* VERSION_pversion_infoGetCurrentVersion(void);
BOOLEAN VERSION_bDetectVersionChange(void);
BOOLEAN VERSION_bIsVersionChanged(void);
BOOLEAN VERSION_bIsUpgradingToGroupedWaypointManagement(void);
