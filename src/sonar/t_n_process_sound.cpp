// The speed of sound the processing task and the bottom finder work with,
// apart from the task so that the finder can be used without it.
#include "sonar/t_n_process.h"

U32 g_u32SpeedOfSoundInWater = 1463;
