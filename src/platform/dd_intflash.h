// The internal flash (IntFlash) as the card service orders reach it: its
// file system root and its whole image. On the PC the root is the base
// directory ($PELVAR_CWD) and the image the file "intflash.img" in it.
#pragma once

#include <string>

// The root folder of the flash's file system (no "/" at the end).
std::string DD_INTFLASH_sRoot(void);
// The file that stands for the flash's whole image.
std::string DD_INTFLASH_sImage(void);
