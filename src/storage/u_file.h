// File-name helpers of the card files, and the opening of a card file.
#pragma once

#include <stdio.h>

// Appends "." and the extension to the name in place; the name's buffer must
// hold them.
void U_FILE_vAddExtension(char* pcName, const char* pcExtension);

// Opens a card file for reading without ever waiting: a name that is no
// regular file (a FIFO, a device, a directory) is refused with a log line.
// -1 / null when it cannot be read.
int U_FILE_nOpenCardFile(const char* pcPath);
FILE* U_FILE_pOpenCardFile(const char* pcPath);
