// File-name helpers of the card files.
#pragma once

// Appends "." and the extension to the name in place; the name's buffer must
// hold them.
void U_FILE_vAddExtension(char* pcName, const char* pcExtension);
