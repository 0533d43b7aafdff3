// The internal flash on the PC: the base directory and an image file in it.
#include "platform/dd_intflash.h"

#include "kernel/l_log.h"

std::string DD_INTFLASH_sRoot(void) { return L_UTILS_cpGetPathnamePtr(); }

std::string DD_INTFLASH_sImage(void) { return DD_INTFLASH_sRoot() + "/intflash.img"; }
