// HTMLTASK: nothing to do yet; every message is taken and disposed of.
#include "pilotbook/t_html.h"

#include <stdio.h>
#include <string.h>

#include "kernel/l_clock.h"
#include "kernel/l_log.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "storage/u_file.h"
#include "system/h_memory.h"

void T_HTML_vMain(void) {
  L_MBOX_vDiscardForever(M_HTML);
}

void T_HTML_vDrawHtmlView(BITMAP*, WINDOW_SPECIFICATION_POINTER) {}

char* T_HTML_psMakeURL(const char* pcAccess, const char* pcHost, HTML_DEVICE eDevice, const char* pcPath) {
  if (pcAccess == nullptr || pcPath == nullptr) return nullptr;
  if (eDevice != HTML_DEVICE_MMC0 && eDevice != HTML_DEVICE_MMC1) return nullptr;
  char* root = U_FILE_psCreateDeviceName("mmc", eDevice == HTML_DEVICE_MMC1 ? 1u : 0u);
  if (root == nullptr) return nullptr;
  const size_t n = strlen(pcAccess) + 3 + (pcHost != nullptr ? strlen(pcHost) : 0) + strlen(root) + strlen(pcPath) + 1;
  char* url = static_cast<char*>(H_MEMORY_pvMalloc((U32)n));
  if (url != nullptr) snprintf(url, n, "%s://%s%s%s", pcAccess, pcHost != nullptr ? pcHost : "", root, pcPath);
  H_MEMORY_vFree(root);
  return url;
}

void T_HTML_vLoadURL(S32 nBrowser, const char* pcURL, HTML_DEVICE eDevice, const char* pcComment, BOOLEAN bRelative) {
  if (pcURL == nullptr) return;
  log_me("pilot book: load %s (browser %d, device %d, relative %d, search \"%s\")", pcURL, (int)nBrowser, (int)eDevice,
         (int)bRelative, pcComment != nullptr ? pcComment : "");
}
