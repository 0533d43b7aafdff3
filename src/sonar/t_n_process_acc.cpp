// The per-beam accumulators and the display column.
#include "sonar/t_n_process_acc.h"

void vInitializeAccumulators(void) {}
void vPlaceInAccumulator(BEAM Beam, const PING_DESCRIPTOR* pReturn, const FISH_TARGET_LIST* pFishTargetList) {}
void vOverwriteAccumulator(BEAM Beam, const PING_DESCRIPTOR* pReturn) {}
void vClearAccumulator(BEAM Beam, BOOLEAN bClearAll) {}
RESOURCE T_N_PROCESS_resAccumulator(BEAM Beam) { return 0; }
void T_N_PROCESS_vSetNoiseTooHighFlag(BEAM Beam, BOOLEAN bNoiseTooHigh) {}
BOOLEAN T_N_PROCESS_bNoiseTooHighFlag(BEAM Beam) { return FALSE; }
void T_N_PROCESS_vSetTerrainMode(BOOLEAN bTerrainMode) {}
void T_N_PROCESS_vSetMSSState(U32 u32MSSState) {}
void T_N_PROCESS_vSetSideScanFilter(U32 u32SideScanFilter) {}
ACCUMULATOR_STATUS T_N_PROCESS_eGetDataForDisplay(
    BEAM Beam, TSU_STORE_COLUMN* pTsuStore, U8* pu8DisplayDestination, U32 u32InputOffset, U32 u32InputSamplesToUse,
    U8* pu8ZoomDestination, U32 u32ZoomInputOffset, U32 u32ZoomInputSamplesToUse, U8* pu8PlumbscanDestination,
    U32 u32PlumbscanInputOffset, U32 u32PlumbscanInputSamplesToUse, FISH_TARGET_LIST* pFishTargetList,
    U32 u32SizeOfDisplayDestination, U32 u32SizeOfZoomDestination, U32 u32SizeOfPlumbscanDestination,
    BOOLEAN bForceResample, BOOLEAN* pbNoiseTooHigh) {
  if (pbNoiseTooHigh) *pbNoiseTooHigh = FALSE;
  return ACCUMULATOR_HAD_NO_DATA;
}
U32 T_N_PROCESS_u32GetSmoothedDepthInSamples(BEAM Beam) { return 0; }
void T_N_PROCESS_vClearAllAccumulators(void) {}
void T_N_PROCESS_vGetRtsDataForDisplay(BEAM Beam, U8* pu8DisplayDestination, U32 u32InputOffset,
                                       U32 u32InputSamplesToUse, U32 u32SizeOfDestination) {}
void T_N_PROCESS_vRefreshMssRtsDataForDisplay(BEAM Beam, U8* pu8DisplayDestination, U32 u32InputOffset,
                                              U32 u32InputSamplesToUse, U32 u32SizeOfDestination, U32 u32column) {}
void T_N_PROCESS_vFetchMssRtsDataForDisplay(U8* pu8DisplayDestination, U32 u32InputOffset, U32 u32InputSamplesToUse,
                                            U32 u32SizeOfDestination, U32 u32column) {}
void T_N_PROCESS_vClearMssBuffer(void) {}
