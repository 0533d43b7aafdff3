// Update files of the accessory updater: a "*.BIN" file in the root folder
// of a card belongs to a kind by the marker "XYZZY" + LE32 code and carries
// its version after "@V@e@r@\0" (LE32), both within its first 512 bytes.
// A card's files are other people's: only plain names of the root are
// opened (no path is built from anything but the folder's own entries and
// a name without "/"), only the first 512 bytes are searched, and a file
// too large for the update-host announcement is passed over.
#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "common/u_crc16.h"
#include "kernel/l_log.h"
#include "network/t_eth_updater.h"
#include "platform/dd_board.h"
#include "ui/u_file.h"
#include "kernel/h_memory.h"

namespace {

constexpr U8 kModelMarker[] = {'X', 'Y', 'Z', 'Z', 'Y'};
constexpr U8 kVersionMarker[] = {'@', 'V', '@', 'e', '@', 'r', '@', 0};

U32 u32Le32(const U8* p) { return (U32)p[0] | ((U32)p[1] << 8) | ((U32)p[2] << 16) | ((U32)p[3] << 24); }

// Where a marker followed by 4 bytes starts first within the window; -1 none.
long lFindMarker(const U8* pu8Head, size_t nLen, const U8* pu8Marker, size_t nMarker) {
  const size_t window = nLen < ETH_UPDATE_MARKER_WINDOW ? nLen : ETH_UPDATE_MARKER_WINDOW;
  if (pu8Head == nullptr || window < nMarker + 4) return -1;
  for (size_t at = 0; at + nMarker + 4 <= window; ++at)
    if (memcmp(pu8Head + at, pu8Marker, nMarker) == 0) return (long)at;
  return -1;
}

}  // namespace

BOOLEAN T_ETH_UPDATER_bVerifyUpdateModel(const U8* pu8Head, size_t nLen, U32 u32Code) {
  const size_t window = nLen < ETH_UPDATE_MARKER_WINDOW ? nLen : ETH_UPDATE_MARKER_WINDOW;
  if (pu8Head == nullptr) return FALSE;
  // Every "XYZZY" counts, not only the first: a file may name itself twice.
  for (size_t at = 0; at + sizeof kModelMarker + 4 <= window; ++at)
    if (memcmp(pu8Head + at, kModelMarker, sizeof kModelMarker) == 0 &&
        u32Le32(pu8Head + at + sizeof kModelMarker) == u32Code)
      return TRUE;
  return FALSE;
}

U32 T_ETH_UPDATER_u32FindUpdateVersion(const U8* pu8Head, size_t nLen) {
  const long at = lFindMarker(pu8Head, nLen, kVersionMarker, sizeof kVersionMarker);
  return at < 0 ? ETH_UPDATE_NO_VERSION : u32Le32(pu8Head + at + sizeof kVersionMarker);
}

U16 T_ETH_UPDATER_u16CalcCrc(const U8* pu8Data, size_t nLen) {
  U16 crc = 0;
  for (size_t i = 0; i < nLen; ++i) crc = U_CRC16_u16CrcByte(pu8Data[i], crc);
  return crc;
}

BOOLEAN T_ETH_UPDATER_bCalcCrc(FILE* pFile, U16* pu16Crc) {
  if (pFile == nullptr || pu16Crc == nullptr || fseek(pFile, 0, SEEK_SET) != 0) return FALSE;
  U16 crc = 0;
  U8 buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pFile)) > 0)
    for (size_t i = 0; i < n; ++i) crc = U_CRC16_u16CrcByte(buf[i], crc);
  const bool ok = ferror(pFile) == 0;
  clearerr(pFile);
  if (fseek(pFile, 0, SEEK_SET) != 0 || !ok) return FALSE;
  *pu16Crc = crc;
  return TRUE;
}

// Implemented in t_eth_updater.cpp: the row a found file is given to.
ETH_UPDATE_INFO* T_ETH_UPDATER_pWritableRow(U32 u32Row);

BOOLEAN T_ETH_UPDATER_pfFindUpdateFile(U32 u32Slot, U32 u32Row) {
  ETH_UPDATE_INFO* row = T_ETH_UPDATER_pWritableRow(u32Row);
  if (row == nullptr) return FALSE;
  char* root = U_FILE_psCreateDeviceName("mmc", u32Slot);
  if (root == nullptr) return FALSE;
  const std::string folder = DD_BOARD_sPath(root);
  H_MEMORY_vFree(root);
  DIR* d = folder.empty() ? nullptr : opendir(folder.c_str());
  if (d == nullptr) return FALSE;
  BOOLEAN found = FALSE;
  while (!found) {
    const dirent* e = readdir(d);
    if (e == nullptr) break;
    // The folder's own entry names: never a path, never "." or "..".
    if (strchr(e->d_name, '/') != nullptr || !U_FILE_bCheckExtension(e->d_name, "BIN")) continue;
    const std::string path = folder + "/" + e->d_name;
    FILE* f = U_FILE_pOpenCardFile(path.c_str());
    if (f == nullptr) continue;
    struct stat st;
    U8 head[ETH_UPDATE_MARKER_WINDOW];
    const bool big = fstat(fileno(f), &st) == 0 && st.st_size >= (off_t)ETH_UPDATE_MARKER_WINDOW;
    if (!big || fread(head, 1, sizeof head, f) != sizeof head ||
        !T_ETH_UPDATER_bVerifyUpdateModel(head, sizeof head, row->magicNum)) {
      fclose(f);
      continue;
    }
    U16 crc = 0;
    if (st.st_size > (off_t)ETH_UPDATE_MAX_FILE) {
      log_me("T_ETH_UPDATER_pfFindUpdateFile: %s is too large (%lld bytes), passed over", e->d_name,
             (long long)st.st_size);
      fclose(f);
      continue;
    }
    if (!T_ETH_UPDATER_bCalcCrc(f, &crc)) {
      log_me("T_ETH_UPDATER_pfFindUpdateFile: %s cannot be read, passed over", e->d_name);
      fclose(f);
      continue;
    }
    row->pFile = f;
    row->fileSize = (U32)st.st_size;
    row->updateVersion = T_ETH_UPDATER_u32FindUpdateVersion(head, sizeof head);
    row->crcVal = crc;
    log_me("T_ETH_UPDATER_pfFindUpdateFile: %s of kind %u, version %u, %u bytes, CRC %04x", e->d_name,
           (unsigned)row->magicNum, (unsigned)row->updateVersion, (unsigned)row->fileSize, (unsigned)crc);
    found = TRUE;
  }
  closedir(d);
  return found;
}
