// Fatal errors: FATAL.LOG in the base directory and the log.
#include "platform/error.h"

#include "kernel/l_log.h"
#include "platform/u_reset.h"

void ERROR_error(const char* pFilename, U32 u32LineNumber, const char* pDescription) {
  L_LOG_vRecordFatal(pFilename, u32LineNumber, pDescription);
}

extern "C" void __rt_raise(int signal, const char* pcText) {
  ERROR_error(__FILE__, __LINE__, "rt_raise");
  U_RESET_vReset(FALSE, FALSE);
}
