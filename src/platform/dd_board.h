// The board on a PC: every absolute board path (/dev, /sys, /mnt, /etc, /tmp)
// is mapped under the board root, $PELVAR_BOARD, by default
// $PELVAR_CWD/board. The machine's own devices and files are never touched.
#pragma once

#include <string>

// The board root folder.
const std::string& DD_BOARD_sRoot(void);
// The host path of a board path ("/dev/ttyO1" -> "<root>/dev/ttyO1"). A path
// that is not absolute is returned as it is; ".." components are refused
// (an empty result).
std::string DD_BOARD_sPath(const char* pcBoardPath);
// Creates the folders of the board root that the stand-ins use.
void DD_BOARD_vPrepare(void);
