// Presentation patterns and bitmaps: no tables are built in yet, so there is
// nothing to install.
#include "chartkit/plt_install.h"

ERRORCODE plt_InstallPatternsAndBitmaps(void) { return ERR_SUCCESS; }
