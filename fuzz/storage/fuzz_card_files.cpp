// Random bytes as the files of a card that the review view asks the card
// task for: the same bytes as a snapshot thumbnail (".DAT"), as a
// recording's header and as a snapshot picture (".PNG"), each loaded into
// its destination; the first byte also picks a file name, some of which
// lead outside the card and must not be read. The same bytes are also a
// read of hot-plug (inotify) records, a card's CID and type texts and a
// "/dev" name, a PNG decoded from memory, an older picture's BMP file
// (stretched or cut to the one size that is read), and the headers the
// review list reads from its folders.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "graphics/g_buffers.h"
#include "kernel/l_options.h"
#include "storage/dd_sd.h"
#include "storage/t_mmc.h"
#include "system/h_database.h"
#include "system/h_memory.h"

namespace {

std::string s_card;
std::string s_root;

void vRemoveRoot(void) {
  const std::string cmd = "rm -rf '" + s_root + "'";
  if (system(cmd.c_str()) != 0) fprintf(stderr, "could not remove %s\n", s_root.c_str());
}

void vSetUp(void) {
  if (!s_card.empty()) return;
  char dir[] = "/tmp/pelvar_fuzz_card_XXXXXX";
  if (mkdtemp(dir) == nullptr) abort();
  setenv("PELVAR_BOARD", dir, 1);
  s_root = dir;
  atexit(vRemoveRoot);
  s_card = std::string(dir) + "/mnt/mmc0";
  std::string cmd = "mkdir -p '" + s_card + "/SNAPSHOT' '" + s_card + "/RECORD'";
  if (system(cmd.c_str()) != 0) abort();
  H_DATABASE_vInit();
}

char* pcCopy(const char* pc) {
  char* p = static_cast<char*>(H_MEMORY_pvMalloc(strlen(pc) + 1));
  strcpy(p, pc);
  return p;
}

void vWrite(const std::string& name, const uint8_t* data, size_t size) {
  FILE* f = fopen((s_card + "/" + name).c_str(), "wb");
  if (f == nullptr) return;
  fwrite(data, 1, size, f);
  fclose(f);
}

const char* const s_names[] = {"/mnt/mmc0/S00001", "/mnt/mmc0/../mmc0/S00001", "/mnt/mmc0/", "/mnt/mmc1/S00001",
                               "../../S00001"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  opt_nolog = TRUE;
  if (size > 2000000) return 0;
  vSetUp();
  U32 au32Masks[DD_SD_NUM_SLOTS] = {0, 0};
  DD_SD_u32WalkEvents(data, size, au32Masks);
  U8 au8Cid[16];
  DD_SD_bParseCID(reinterpret_cast<const char*>(data), size, au8Cid);
  DD_SD_eParseType(reinterpret_cast<const char*>(data), size < 5 ? size : 5);
  DD_SD_nSlotOfDeviceName(reinterpret_cast<const char*>(data), size);
  const std::string base = size > 0 ? s_names[data[0] % 5] : s_names[0];
  vWrite("S00001.DAT", data, size);
  vWrite("R00001.DAT", data, size);
  vWrite("S00001.PNG", data, size);

  static THUMBNAIL_DATA_FILE snapshot;
  static SONAR_RECORD_THUMB_HEADER recording;
  THUMBNAIL_HEADER_TYPE slot = {};
  slot.snapshot = &snapshot;
  slot.recording = &recording;
  for (CMD_ID cmd : {CMD_ID_LOAD_THUMBNAIL, CMD_ID_LOAD_RECORDING}) {
    MSG_LOAD_THUMBNAIL m;
    memset(&m, 0, sizeof m);
    m.header.Cmd = cmd;
    std::string name = base + ".DAT";
    if (cmd == CMD_ID_LOAD_RECORDING && name.size() > 15) name[name.size() - 10] = 'R';
    m.pFilename = pcCopy(name.c_str());
    m.pThumbnailDestination = &slot;
    T_MMC_vHandleMessage(&m.header);
  }
  BITMAP* pBitmap = G_BUFFERS_pCreateFullScreenBitmap();
  U32 u32Latest = 1;
  MSG_LOAD_BITMAP m;
  memset(&m, 0, sizeof m);
  m.header.Cmd = CMD_ID_LOAD_BMP;
  m.pBitmap = pBitmap;
  m.pFileName = pcCopy((base + ".PNG").c_str());
  m.u32RequestID = 1;
  m.pu32LatestRequestID = &u32Latest;
  T_MMC_vHandleMessage(&m.header);

  // The same bytes straight from memory, drawn at an offset.
  T_MMC_bDecodePngBytes(data, size, pBitmap, (S32)(size % 7) - 3, (S32)(size % 5) - 2);

  // An older picture: only a BMP of exactly the screen's size is read.
  if (size > 0) {
    const size_t bmpSize = 54 + 600 * 2400;
    std::string bmp;
    bmp.reserve(bmpSize);
    while (bmp.size() < bmpSize) bmp.append(reinterpret_cast<const char*>(data), std::min(size, bmpSize - bmp.size()));
    vWrite("SNAPSHOT/S00002.BMP", reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size());
    U32 u32Id = 2;
    char* pcName = pcCopy("/mnt/mmc0/SNAPSHOT/S00002.PNG");
    T_MMC_vReadBMP16(pcName, pBitmap, u32Id, &u32Id);
  }
  G_BUFFERS_vFreeFullScreenBitmap(pBitmap);

  // The review list reads the headers of its folders.
  T_MMC_vSetCardFlags(0, CARD_PRESENT_FLAG);
  vWrite("SNAPSHOT/S00003.DAT", data, size);
  vWrite("RECORD/R00003.DAT", data, size);
  T_MMC_vBuildThumbNailList();
  char acName[THUMBNAIL_NAME_SIZE];
  U32 u32Position = 0;
  for (THUMBNAIL_TYPE e = T_MMC_eFindFirstThumbNail(acName, &u32Position); e != THUMBNAIL_NONE;) {
    char acNext[THUMBNAIL_NAME_SIZE];
    e = T_MMC_eFindNextThumbNail(acName, acNext, &u32Position);
    memcpy(acName, acNext, sizeof acName);
  }
  return 0;
}
