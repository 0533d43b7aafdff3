// SLPTESTTASK, and the service-location test the SLP client task runs.
//
// The test does nothing unless PELVAR_SLP_TEST names this unit (a short
// text). Then, once the unit's address is ready and the alarm task's network
// mailbox is open, it registers the service "alarm" (instance: that name) at
// the alarm mailbox's address, raises the alarm kind PELVAR_SLP_TEST_ALARM
// when that is set (and clears it again once the file "slp-test-clear"
// appears in the base directory), and searches the network for "alarm" services every
// second, adding each other unit it finds as an alarm peer. This is how two
// units on a test network come to share their alarm clears; what it finds
// goes to the log ("slp test: ...").
#pragma once

// SLPTESTTASK: every message is taken and disposed of.
void T_SLPTEST_vMain(void);
// One step of the test, called once a second by the SLP client task.
void T_SLPTEST_vPoll(void);
