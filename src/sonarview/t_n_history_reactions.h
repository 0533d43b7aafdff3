// The sonar display's reactions to settings that need more than a copy.
#pragma once

#include "common/db_msg.h"
#include "kernel/l_types.h"

// Called by the history task with RES_S_INFO held, before its copy of the
// item: TRUE when the message is dealt with (nothing further is done), FALSE
// when the task goes on with its copy, tables and layout.
BOOLEAN T_N_HISTORY_bReactToSetting(const MESSAGE_NEW_DATA* p);
