// File-name helpers of the card files, and the opening of a card file.
#pragma once

#include <stddef.h>
#include <stdio.h>

#include "kernel/l_types.h"

// Size of the path texts that the two compose functions hand out.
constexpr U32 U_FILE_PATH_SIZE = 127;

// Appends "." and the extension to the name in place; the name's buffer must
// hold them.
void U_FILE_vAddExtension(char* pcName, const char* pcExtension);
// TRUE when the name ends in "." and the extension (without its dot),
// compared without regard to case; FALSE for an empty extension or a name
// too short to hold both.
BOOLEAN U_FILE_bCheckExtension(const char* pcName, const char* pcExtension);
// Root followed by name as a new U_FILE_PATH_SIZE-byte heap text that the
// caller frees with H_MEMORY_vFree; null (with a log line) when the two do
// not fit.
char* U_FILE_psComposeFileName(const char* pcRoot, const char* pcName);
// The root folder of a device unit as a new heap text (freed as above):
// "mmc" gives the card folder "/mnt/mmcN/" (a board path); "mvn" gives the
// base directory ($PELVAR_CWD) and "/" for unit 0, its folder "dataN/"
// otherwise; any other device its folder "<device>N/" in the base
// directory. Null for a unit above 9 or a root that does not fit.
char* U_FILE_psCreateDeviceName(const char* pcDevice, U32 u32Unit);
// Copies the part of the full name after its last "/" (the whole name when
// it has none) into pcOut, which holds at least as much as the full name.
void U_FILE_vIsolateFileName(const char* pcFullName, char* pcOut);
// The same into a buffer of nOutSize bytes, cut to fit.
void U_FILE_vIsolateFileName(const char* pcFullName, char* pcOut, size_t nOutSize);

// Cuts a path to its mount point in place: "/mnt/mmc1/RECORD/R00001.DAT"
// becomes "/mnt/mmc1" (cut after the first digit); an absolute path not
// under "/mnt" becomes "/"; a relative path, or one without a digit, stays.
void U_FILE_vMarkDeviceName(char* pcPath);

// Opens a card file for reading without ever waiting: a name that is no
// regular file (a FIFO, a device, a directory) is refused with a log line.
// -1 / null when it cannot be read.
int U_FILE_nOpenCardFile(const char* pcPath);
FILE* U_FILE_pOpenCardFile(const char* pcPath);
