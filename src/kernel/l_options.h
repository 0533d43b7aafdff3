// Process-wide options from the command line, and the start-up hand-shake.
#pragma once

#include "kernel/l_types.h"

extern U8 task_disabled[NUM_TASKS];  // index id - 1; non-zero = do not start
extern S64 quit_seconds;             // milliseconds; 0 = off
extern S32 debug_seconds;            // seconds; 0 = off
extern S32 opt_fakekey;              // key index; -1 = off
extern S64 opt_sleeper;              // microseconds
extern BOOLEAN opt_fake_transducer;
extern BOOLEAN opt_nolog;
extern BOOLEAN opt_noadc;
extern BOOLEAN opt_fsync;
extern BOOLEAN opt_nodisclaimer;
extern BOOLEAN opt_notone;
extern S32 opt_splash_ms;            // how long the splash waits for MENU; a test shortens it

// Set by the start-up task once it has brought up the tasks it owns.
extern volatile BOOLEAN bStartupTaskInitialized;
// The start-up task reports itself initialised: sets the flag above and
// wakes whoever waits for it.
void L_OPTIONS_vStartupTaskInitialized(void);
// Waits, without using the processor, until the flag above is set.
void L_OPTIONS_vWaitStartupTaskInitialized(void);

// A service port from the environment (a test gives units side by side
// ports of their own): the named variable when it holds a port 1 to 65535
// (or 0, one the system chooses, where bZeroAllowed), else the default.
U16 L_OPTIONS_u16PortFromEnv(const char* pcName, U16 u16Default, BOOLEAN bZeroAllowed = FALSE);

// Reads the command line into the option variables. A bad command line is
// logged and ends the process with status 1.
void L_OPTIONS_vParse(int argc, char** argv);
