// Column store slots: reset and copy.
#include "sonar/s_tsu.h"

#include <string.h>

void S_TSU_vResetColumn(TSU_STORE_COLUMN* pColumn) {
  if (!pColumn) return;
  pColumn->u8SampleFactor = 1;
  pColumn->u32SamplesInStore = 0;
  pColumn->fDepthMetres = 0.0f;
  pColumn->bNoiseTooHighForBlend = FALSE;
  pColumn->Location.bPositionValid = FALSE;
  pColumn->u32TimeStamp = 0;
  pColumn->HeadingSource = HEADING_SOURCE_NO_DATA;
  pColumn->fHeadingTrueDegrees = 0.0f;
  pColumn->u32PingIndex = 0;
  // Clears the full buffer length, not just the samples that were in use.
  if (pColumn->au8Data) memset(pColumn->au8Data, 0, pColumn->u32TSUDataLength);
}

void S_TSU_vCopyTsuColumn(TSU_STORE_COLUMN* pDestination, const TSU_STORE_COLUMN* pSource) {
  // Copying a slot onto itself stops here, as memcpy must not be given overlapping buffers.
  if (!pDestination || !pSource || pDestination == pSource) return;
  // Saved because the struct assignment overwrites both pointer and length; otherwise two slots
  // would share the source's buffer.
  U8* const pOwnData = pDestination->au8Data;
  const U32 u32OwnLength = pDestination->u32TSUDataLength;
  *pDestination = *pSource;
  pDestination->au8Data = pOwnData;
  // Slots of one store share a length; a shorter buffer is never overrun.
  U32 n = pSource->u32TSUDataLength;
  // A 2048 byte source into a 1024 byte buffer copies 1024.
  if (n > u32OwnLength) n = u32OwnLength;
  if (pOwnData && pSource->au8Data && n) memcpy(pOwnData, pSource->au8Data, n);
  pDestination->u32TSUDataLength = u32OwnLength;
}
