// File-system helpers and the background sync thread.
#pragma once

#include <dirent.h>
#include <stdio.h>

#include "kernel/l_types.h"

struct PELVAR_DIRENT {
  char full_name[256];     // directory + '/' + entry name
  struct dirent* pDirent;  // the system's entry
  U32 size;                // bytes
  U8 attr;                 // 16 directory, 0 anything else
};

struct PELVAR_DIR {
  char name[256];
  DIR* pDir;
  PELVAR_DIRENT mdirent;  // the entry last returned
};

constexpr U8 FS_ATTR_DIRECTORY = 16;
constexpr U8 FS_ATTR_MISSING = 255;

PELVAR_DIR* FS_OpenDir(const char* ps8Dirname);
PELVAR_DIRENT* FS_ReadDir(PELVAR_DIR* pMDir);
void FS_RewindDir(PELVAR_DIR* pMDir);
void FS_CloseDir(PELVAR_DIR* pMDir);
void FS_DirEnt2Name(const PELVAR_DIRENT* pMDirent, char* ps8Buffer);
void FS_DirEnt2Attr(const PELVAR_DIRENT* pMDirent, U8* pu8Attribute);
U32 FS_DirEnt2Size(const PELVAR_DIRENT* pMDirent);
U8 FS_GetFileAttributes(const char* pFilename);
U32 FS_GetFileSize(FILE* pFile);
int LS_feof(FILE* fptr);
int LS_fclose(FILE* fptr);
void LS_sync(void);
int FS_Remove(const char* filename);  // 0, or -1 when the file could not be removed
void LS_sync_vInit(void);
int FS__MMC_Init(int device);
int FS__MMC_CheckStatus(int device);
void FS_X_OS_Lock(int LockIndex);
void FS_X_OS_Unlock(int LockIndex);
int FS_X_OS_GetDate(void);
int FS_X_OS_GetTime(void);
int FS_X_OS_Init(void);
int FS_X_OS_Exit(void);

// Number of file-system flushes the sync thread has made (for tests).
U32 LS_u32SyncCount(void);
