// Random bytes as a pilot-book page from a card: parsed and laid out at the
// browser's widths at a 50 % split and at a narrow split, then every link
// direction, a comment search and a text search in every direction (for a
// word of the page itself, so that hits are found), and the link under a
// few points. Stores, tables and indexes must stay within their bounds (the
// sanitizers watch them) and every loop must end.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>

#include "fuzz_base.h"
#include "kernel/l_options.h"
#include "pilotbook/htk_page.h"

namespace {

std::string s_page;
std::unique_ptr<HTML_PAGE_INFO> s_info;

void vSetUp(void) {
  if (!s_page.empty()) return;
  s_page = FUZZ_sBaseFolder("pilotbook") + "/page.pbp";
  s_info.reset(new HTML_PAGE_INFO{});
  htk_initToolKit(STANDARD_WRAP);
}

// A word of the laid-out page (up to 6 characters of its longest element).
std::string sWordOf(const HTML_PAGE_INFO* p) {
  const HTML_DISPLAY_INFO& di = p->displayinfo;
  std::string best;
  for (SINT i = 0; i < di.num_display_elements; i++) {
    const DISPLAY_ELEMENT& e = di.display_elements[i];
    if (ht_isImageElement(e.dformat) || e.limits.text == nullptr || e.limits.len <= (SINT)best.size()) continue;
    best.assign(static_cast<const char*>(e.limits.text), (size_t)e.limits.len);
  }
  if (best.size() > 6) best.resize(6);
  return best;
}

void vExercise(HTML_PAGE_INFO* p) {
  HYPER_LINK_INFO link;
  for (SINT d : {HTML_START, HTML_DOWN, HTML_DOWN, HTML_END, HTML_UP, HTML_UP}) htk_activateHyperLink(p, d, &link);
  PIXELPOS pos;
  for (SINT d : {HTML_START, HTML_DOWN, HTML_DOWN, HTML_UP}) htk_getCommentPos(p, d, " ", &pos);
  const std::string word = sWordOf(p);
  if (!word.empty()) {
    for (SINT d : {HTML_START, HTML_DOWN, HTML_DOWN, HTML_UP, HTML_UP, HTML_UP, HTML_DOWN})
      htk_searchString(p, d, word.c_str(), &pos);
  }
  char out[HTK_PATH_SIZE];
  const PIXELDIM w = p->displayinfo.page_details.winDim;
  for (SINT k = 0; k < 4; k++) htk_getHyperLinkAtPos(p, {w.pw * k / 4, w.ph * k / 4}, out);
  char* title = htk_getTitle(&p->htcontext);
  free(title);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  opt_nolog = TRUE;
  vSetUp();
  FUZZ_vWriteFile(s_page, data, size);
  HTML_PAGE_INFO* p = s_info.get();
  // Window widths of the browser at a 50 % split and at its narrowest.
  const PIXELDIM dims[] = {{398, 437}, {61, 437}};
  for (const PIXELDIM& dim : dims) {
    htk_initHtml_Page_Info(p);
    htk_setLMargin(&p->displayinfo.page_details, 14);
    htk_setRMargin(&p->displayinfo.page_details, 34);
    htk_setTMargin(&p->displayinfo.page_details, 0);
    htk_setBMargin(&p->displayinfo.page_details, 0);
    htk_loadPage(&dim, s_page.c_str(), p);
    vExercise(p);
  }
  // The page's value arrays go back to the heap before the next input.
  ht_resetHTContext(&p->htcontext);
  return 0;
}
