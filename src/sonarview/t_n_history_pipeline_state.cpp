// State the column pipeline keeps for the drawing side: the end fill of a
// played-back recording, the water temperature of every screen column and
// the combination of the two Plumbscan element columns. Here until the
// pipeline itself lands in this folder, with the values of a unit that has
// added no column yet.
#include <string.h>

#include "sonarview/t_n_history_redraw.h"
#include "sonarview/t_n_history_views.h"

BOOLEAN s_bEndFill = FALSE;
BOOLEAN s_bWaitEndFillDone = FALSE;
float fTemperatureReading[HISTORY_COLUMN_PIXELS] = {NO_TEMPERATURE};
float fMinTemperatureReading = 0.0f, fMaxTemperatureReading = 0.0f;

void vCombinePlumbscanBeams(const U8* u8LeftColumn, const U8* u8RightColumn, U8* u8OutputColumn) {
  for (U32 i = 0; i < HISTORY_COLUMN_PIXELS; i++)
    u8OutputColumn[i] = u8LeftColumn[i] > u8RightColumn[i] ? u8LeftColumn[i] : u8RightColumn[i];
}
