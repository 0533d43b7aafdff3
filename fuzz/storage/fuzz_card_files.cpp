// Random bytes as the files of a card that the review view asks the card
// task for: the same bytes as a snapshot thumbnail (".DAT"), as a
// recording's header and as a snapshot picture (".PNG"), each loaded into
// its destination; the first byte also picks a file name, some of which
// lead outside the card and must not be read. The same bytes are also a
// read of hot-plug (inotify) records, a card's CID and type texts and a
// "/dev" name, a PNG and an older picture's BMP decoded from memory (the BMP
// also repeated to the one size that is read), and the headers the review
// list reads from its folders (a short recording header is one a power cut
// left: the list finishes or removes that recording).
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_base.h"
#include "graphics/g_buffers.h"
#include "kernel/l_options.h"
#include "storage/dd_sd.h"
#include "storage/t_mmc.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"

namespace {

std::string s_card;

void vSetUp(void) {
  if (!s_card.empty()) return;
  s_card = FUZZ_sBaseFolder("card", true) + "/mnt/mmc0";
  FUZZ_vFreshFolder(s_card + "/SNAPSHOT");
  FUZZ_vFreshFolder(s_card + "/RECORD");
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
  // One screen's bitmap for the process: made for each input, its pages
  // cost the kernel more than the pictures cost the decoders.
  static BITMAP* const pBitmap = G_BUFFERS_pCreateFullScreenBitmap();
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

  // An older picture, from memory: only a BMP of exactly the screen's size
  // is read; one input in sixteen is repeated to that size.
  T_MMC_bDecodeBmpBytes(data, size, pBitmap);
  if (size > 0 && data[0] % 16 == 0) {
    static std::vector<uint8_t> s_bmp(54 + 600 * 2400);
    for (size_t at = 0; at < s_bmp.size(); at += size) memcpy(s_bmp.data() + at, data, std::min(size, s_bmp.size() - at));
    T_MMC_bDecodeBmpBytes(s_bmp.data(), s_bmp.size(), pBitmap);
  }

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
