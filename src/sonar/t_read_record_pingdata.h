// Task body of PINGRECORDREADTASK.
#pragma once

void T_READ_RECORD_PINGDATA_vMain(void);
