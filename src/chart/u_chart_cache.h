// The chart file table and block cache that feed the card chart engine.
#pragma once

#include "kernel/l_types.h"

// Sets up the file table and the block cache; once at start, before any task.
void U_CHART_CACHE_vInit(void);
// TRUE once U_CHART_CACHE_vInit has run.
BOOLEAN U_CHART_CACHE_bInitialised(void);
