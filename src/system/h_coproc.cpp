// Sonar coprocessor transfers and analogue-input sampling.
#include "system/h_coproc.h"

#include <errno.h>
#include <stdint.h>
#include <string.h>

#include "common/datadict.h"
#include "kernel/l_log.h"
#include "kernel/l_options.h"
#include "platform/dd_adc.h"
#include "platform/dd_coproc.h"
#include "system/h_database.h"
#include "system/h_memory.h"
#include "platform/h_tick.h"

U8* gpu8NonCachedDataBlock = nullptr;

namespace {

// Descriptors: -1 until opened.
int s_nCoprocFd = -1;

enum { ADC_BATTERY = 0, ADC_EXTERNAL_TEMP = 1, ADC_TRANSDUCER_TEMP = 2, ADC_INPUTS = 3 };
const char* const s_adcPath[ADC_INPUTS] = {"/dev/ainput0", "/dev/ainput1", "/dev/ainput2"};
int s_nAdcFd[ADC_INPUTS] = {-1, -1, -1};
BOOLEAN s_bAdcReadFailed[ADC_INPUTS] = {FALSE, FALSE, FALSE};

// The last sampling.
struct {
  U16 u16BatteryVoltage;
  U16 u16ExternalTemp;
  U16 u16TransducerTemp;
  U32 u32LastSampleMs;
  bool bSampled;  // u32LastSampleMs holds a sampling
} s_adc = {0, 0, 0, 0, false};

// Opens the analogue inputs not open yet; one that cannot be opened turns
// the sampling off for the rest of the run.
void vOpenAdcInputs(const char* pcFunction) {
  BOOLEAN bFailed = FALSE;
  for (int i = 0; i < ADC_INPUTS; i++) {
    if (s_nAdcFd[i] >= 0) continue;
    s_nAdcFd[i] = DD_ADC_nOpen(s_adcPath[i]);
    if (s_nAdcFd[i] < 0) bFailed = TRUE;
  }
  if (bFailed) {
    log_me("%s(): Could not open adc input dev files, disabling adc input\n", pcFunction);
    opt_noadc = TRUE;
  }
}

// One input: FALSE (and one log line until it reads again) when it gives no
// full reading.
BOOLEAN bReadInput(int nInput, U16* pu16Value) {
  if (DD_ADC_nReadInput(s_nAdcFd[nInput], pu16Value) == 2) {
    s_bAdcReadFailed[nInput] = FALSE;
    return TRUE;
  }
  if (!s_bAdcReadFailed[nInput])
    log_me("H_COPROC_vReadAdcInputs(): short read from %s, value kept", s_adcPath[nInput]);
  s_bAdcReadFailed[nInput] = TRUE;
  return FALSE;
}

// The result of a transfer. A coprocessor that let the time limit pass is
// not connected: its device is closed, and transfers fail at once until the
// next initialisation opens it again.
U32 u32Checked(ssize_t nResult) {
  if (nResult < 0 && errno == ETIMEDOUT) {
    log_me("sonar coprocessor: no answer within %d ms: not connected", DD_COPROC_ANSWER_LIMIT_MS);
    DD_COPROC_vClose(s_nCoprocFd);
    s_nCoprocFd = -1;
  }
  return static_cast<U32>(nResult);
}

}  // namespace

void H_COPROC_vInitialize(void) {
  if (!gpu8NonCachedDataBlock) {
    gpu8NonCachedDataBlock = reinterpret_cast<U8*>(H_MMU_pu32AllocateNonCachedArea(H_COPROC_DATA_BLOCK_BYTES));
    // A transfer that fails leaves the block as it was: never undefined.
    if (gpu8NonCachedDataBlock) memset(gpu8NonCachedDataBlock, 0, H_COPROC_DATA_BLOCK_BYTES);
  }
  if (s_nCoprocFd < 0) s_nCoprocFd = DD_COPROC_nOpen("/dev/sonar0");
  vOpenAdcInputs(__func__);
  log_me("data block ptr = %x and file handle = %x",
         static_cast<unsigned>(reinterpret_cast<uintptr_t>(gpu8NonCachedDataBlock)), static_cast<unsigned>(s_nCoprocFd));
}

U32 H_COPROC_u32Transfer(U8* pau8Data, U32 u32TransferSize, COPROC_DATA_DIRECTION eDirection) {
  if (s_nCoprocFd < 0) {
    if (eDirection == RECEIVE_FROM_COPROC) H_COPROC_vReadAdcInputs();
    return 0xFFFFFFFFu;
  }
  switch (eDirection) {
    case SEND_TO_COPROC:
      return u32Checked(DD_COPROC_nWrite(s_nCoprocFd, pau8Data, u32TransferSize));
    case RECEIVE_FROM_COPROC: {
      U32 u32Result = u32Checked(DD_COPROC_nRead(s_nCoprocFd, pau8Data, u32TransferSize));
      if (u32Result > 8) H_COPROC_vReadAdcInputs();
      return u32Result;
    }
    default:
      return 0xFFFFFFFFu;
  }
}

void H_COPROC_vReadAdcInputs(void) {
  if (opt_noadc) return;
  U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  if (s_adc.bSampled && H_TICK_u32ElapsedTime(s_adc.u32LastSampleMs, now) < 500) return;
  // Inputs are opened on first use, also before the coprocessor link.
  vOpenAdcInputs(__func__);
  if (opt_noadc) return;
  if (bReadInput(ADC_BATTERY, &s_adc.u16BatteryVoltage))
    H_DATABASE_bUpdateValueU32(FCID("AD05"), static_cast<U32>(s_adc.u16BatteryVoltage) * 16, P_NORMAL);
  if (bReadInput(ADC_TRANSDUCER_TEMP, &s_adc.u16TransducerTemp))
    H_DATABASE_bUpdateValueU32(FCID("AD02"), static_cast<U32>(s_adc.u16TransducerTemp) * 16, P_NORMAL);
  if (bReadInput(ADC_EXTERNAL_TEMP, &s_adc.u16ExternalTemp))
    H_DATABASE_bUpdateValueU32(FCID("AD00"), static_cast<U32>(s_adc.u16ExternalTemp) * 16, P_NORMAL);
  s_adc.u32LastSampleMs = now;
  s_adc.bSampled = true;
}

BOOLEAN H_COPROC_bCoprocessorReady(void) { return s_nCoprocFd >= 0; }

void H_COPROC_vSimulate(BOOLEAN bSimulate) {}
