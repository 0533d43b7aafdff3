// File-name helpers of the card files, and the opening of a card file.
#pragma once

#include <stdio.h>

#include "kernel/l_types.h"

// Appends "." and the extension to the name in place; the name's buffer must
// hold them.
void U_FILE_vAddExtension(char* pcName, const char* pcExtension);

// Opens a card file for reading without ever waiting: a name that is no
// regular file (a FIFO, a device, a directory) is refused with a log line.
// -1 / null when it cannot be read.
int U_FILE_nOpenCardFile(const char* pcPath);
FILE* U_FILE_pOpenCardFile(const char* pcPath);

// Names of device folders and files, as heap strings of FILE_NAME_BYTES
// bytes the caller frees with H_MEMORY_vFree; a text that would not fit is
// cut short (and still terminated). Null for a null argument.
constexpr unsigned FILE_NAME_BYTES = 127;
// The folder of a device and unit number (one digit): "mmc" n is card slot
// n ("/mnt/mmc" n "/" on the board); "mvn" 0 is the base directory, "mvn" n
// its folder "data" n; any other device its folder device n in the base
// directory. Every name ends in "/".
char* U_FILE_psCreateDeviceName(const char* psDevice, int numUnit);
// The two texts joined without a separator.
char* U_FILE_psComposeFileName(const char* psDevice, const char* psFileName);
// TRUE when the name is longer than the extension and ends in "." and the
// extension, letters compared without regard to case; FALSE for an empty
// extension.
BOOLEAN U_FILE_bCheckExtension(const char* pcFileName, const char* pcExtension);
