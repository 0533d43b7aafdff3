// The sonar coprocessor link: one write of a command block, one read of each
// answer into the shared data block, and the analogue inputs sampled along
// with the answers (battery, external and transducer temperature into the
// items "AD05", "AD00" and "AD02").
#pragma once

#include "kernel/l_types.h"

enum COPROC_DATA_DIRECTION { COPROC_INVALID = 0, SEND_TO_COPROC = 1, RECEIVE_FROM_COPROC = 2 };

// Size of the shared sonar data block (the largest answer).
constexpr U32 H_COPROC_DATA_BLOCK_BYTES = 165251;

// The transfer buffer of the ping task, taken once by H_COPROC_vInitialize.
extern U8* gpu8NonCachedDataBlock;

// Takes the data block, opens "/dev/sonar0" and the three analogue inputs,
// whatever of it is not done yet. An analogue input that cannot be opened
// switches the analogue sampling off for the rest of the run (opt_noadc).
void H_COPROC_vInitialize(void);
// SEND_TO_COPROC: one write of the whole buffer; RECEIVE_FROM_COPROC: one
// read of up to the size. The result is that of the write or read;
// 0xFFFFFFFF when the device is not open or the direction is bad. A device
// that takes no command or gives no answer within the time limit
// (DD_COPROC_ANSWER_LIMIT_MS) is logged as not connected and closed. A receive
// whose result, taken as unsigned, is above 8 samples the analogue inputs.
U32 H_COPROC_u32Transfer(U8* pau8Data, U32 u32TransferSize, COPROC_DATA_DIRECTION eDirection);
// Samples the analogue inputs unless they are off or were sampled less than
// 500 ms ago.
void H_COPROC_vReadAdcInputs(void);
// TRUE while the coprocessor device is open.
BOOLEAN H_COPROC_bCoprocessorReady(void);
void H_COPROC_vSimulate(BOOLEAN bSimulate);
