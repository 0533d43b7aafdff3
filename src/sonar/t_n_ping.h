// The ping task (PINGTASK, mailbox M_PING, directory item "TPNG"): owns the
// descriptor pool, keeps the settings that decide how to ping, follows the
// operating state and, each time a descriptor is free, pings the unit's own
// transducer (or runs a null cycle that only samples the analogue inputs).
// Every filled descriptor goes through the ping router to the processing
// task. Recorded pings enter through T_N_PING_vRecordPlayback, which the
// recorded-ping reader task calls for ever.
#pragma once

#include "common/datadict.h"
#include "kernel/l_mbox.h"
#include "kernel/l_types.h"
#include "sonar/u_ping.h"

void T_N_PING_vMain(void);

// The task's start: settings registered (argument: factory values), the
// descriptor pool built, the priority raised, and the wait for the sonar
// history task's "TSMG".
void T_N_PING_vStartUp(void);
// One mailbox message; FALSE once CMD_ID_SHUTDOWN has been handled.
BOOLEAN T_N_PING_bHandleMessage(GENERIC_MESSAGE* pMsg);
// Writes the task's settings items and subscribes to what it mirrors.
void T_N_PING_vRegisterDatabaseItems(BOOLEAN bForceFactoryDefaults);

// Network ping mask OR local ping mask.
U32 T_N_PING_u32GetSourcesSelectedByLocal(void);
// TRUE while a networked unit takes that sonar source from this unit.
BOOLEAN T_N_PING_bCheckActiveClientList(U32 u32SonarSource);
// Client ping mask OR local ping mask.
U32 T_N_PING_u32GetSourcesToPingOnLocalTx(void);
// Sets or clears bits 0-3 of the local ping mask and writes "ELPM".
void T_N_PING_vSetPingBitMask(U32 u32Element2D, U32 u32ElementPB, U32 u32ElementFK, U32 u32Element360);

// The should-ping rule, from the operating state, the playback mode, an
// Ethernet link found ("SFEF" valid and true) and a detected transducer.
BOOLEAN T_N_PING_bShouldPing(S32 s32SystemState, U32 u32PlaybackMode, BOOLEAN bEthernetLink,
                             BOOLEAN bTransducerDetected);
// Recomputes "ISEN" (sonar views enabled).
void T_N_PING_vSetSonarViewEnable(void);

// The beam selection ("SSSV") and imaging frequency choice ("SSSF") a
// transducer allows; TRUE when either was changed.
BOOLEAN T_N_PING_bCorrectForTransducer(U32 u32Transducer, U32* pu32BeamSelect, FOURCHARID* pFrequencyItem);

// Local sonar for a source, when the local transducer ("SSTS") offers it;
// FALSE (and a log line) otherwise.
BOOLEAN T_N_PING_vSwitchToLocalSonar(U16 u16LocalIndex);
// The source taken from the unit with that hardware address (low 24 bits):
// no longer pinged here (an imaging source takes both imaging sources from
// that unit), DISCONNECTED until registered, its "YST" item the unit's
// transducer.
void T_N_PING_vSwitchToNetworkSonar(U16 u16LocalIndex, U32 u32Transducer, U32 u32Mac);
// Re-evaluates a source after its unit selection (low 24 bits of the unit's
// hardware address, all ones for none).
void T_N_PING_vUpdateSonarSource(U32 u32SonarSource, U16 u16SourceType);
// Copies the source's settings into their control items.
void T_N_PING_vUpdateLocalDatabaseItems(U32 u32Source);
// TRUE when the lower depth range setting (metres), converted to the depth
// unit, counts as automatic: below 2 feet, below 1 metre or fathom.
BOOLEAN T_N_PING_bAutoDepthRange(float fLowerDepthSetting, U32 u32DepthUnits);
// The receive bandwidth code (1 to 3, or an override's low byte) of a beam.
U8 T_N_PING_u8FetchBandwidth(BEAM beam);
// The depth to ping in metres from "IDEP", "CSLD" and the depth search;
// stores the depth to listen to. Runs on the ping task only (it keeps the
// depth search and the jitter index between calls).
float T_N_PING_fLocalFindDepthToPing(float* pfDepthToListen, S32 s32View);

// ---- The ping router ----------------------------------------------------------------

enum NETWORK_SONAR_PROCESS_TYPE : U32 {
  NETWORK_SONAR_PROCESS = 0,        // a normal ping
  NETWORK_SONAR_PROCESS_BLANK = 1,  // a blank scroll step in playback
  NETWORK_SONAR_PROCESS_3D = 2,     // declared, never passed
};

// Routes one filled descriptor: to the processing task, or back to the free
// queue when the ping is not wanted here.
void X_pingDataDirector(U32 eNetSourceType, BOOLEAN isRecordPlayback, NETWORK_SONAR_PROCESS_TYPE processType,
                        PING_DESCRIPTOR* pReturn1);

// ---- Recorded pings ---------------------------------------------------------------------

// CMD_ID_NEW_PLAYBACK_STATE to the processing task.
typedef struct {
  GENERIC_MESSAGE Header;
  U32 u32PlaybackMode;
} MSG_NEW_PLAYBACK_STATE;

// One step of recorded-ping input.
void T_N_PING_vRecordPlayback(void);
// TRUE when a ping read from a recording can be processed: beam 0 to 3, at
// most 55,000 samples, a sample period. Otherwise one log line.
BOOLEAN T_N_PING_bRecordedPingUsable(const PING_DESCRIPTOR* p);

// ---- For the network sonar ------------------------------------------------------------------

// Row u32Row (0..41) of the control translation table: a control item, the
// setting it stands for, the sources (bit mask); FALSE past the last row.
BOOLEAN T_N_PING_bTranslateRow(U32 u32Row, FOURCHARID* pControl, FOURCHARID* pSetting, U32* pu32Sources);
// The ping task's reaction to a new value of an item, as if it had come by
// CMD_ID_NEW_DATA (for changes written without notifying the ping task).
void T_N_PING_vReactToNewData(FOURCHARID id, U32 u32Value);
U32 T_N_PING_u32LocalPingMask(void);
U32 T_N_PING_u32NetworkPingMask(void);
// Sets (clearing the local bit) or clears a source's network ping mask bit.
void T_N_PING_vSetNetworkSource(U32 u32Source, BOOLEAN bNetwork);
