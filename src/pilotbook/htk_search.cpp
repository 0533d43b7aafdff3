// Operations on a laid-out page: paths between local names and the
// "FILE:///" form the parser takes, stepping through the page's hyperlinks,
// finding a comment by the start of its text, searching the text with
// highlight details, and the hyperlink under a point.
//
// Every index read from the page's tables (a link's or a comment's first
// display element, the search cursor) is checked against the number of
// display elements laid out: the tables of a page whose comment or link
// stands after its last element point one past it.
#include <ctype.h>
#include <string.h>

#include <vector>

#include "pilotbook/htk_page.h"

namespace {

// The combined length is tested before anything is written, so on HTK_OUT_OF_RANGE out keeps its
// old content. out must hold HTK_PATH_SIZE bytes and, as memcpy is used, must not overlap a or b.
ERRORCODE rcCopy(char* out, const char* a, const char* b) {
  const size_t na = strlen(a), nb = strlen(b);
  if (na + nb >= HTK_PATH_SIZE) return HTK_OUT_OF_RANGE;
  memcpy(out, a, na);
  memcpy(out + na, b, nb + 1);
  return HTK_OK;
}

void vReplace(char* s, char from, char to) {
  for (; *s != '\0'; s++)
    if (*s == from) *s = to;
}

// Checks the index against both the laid-out count and the table's capacity, so a count larger
// than the table still gives null rather than an element outside it.
const DISPLAY_ELEMENT* pElement(const HTML_PAGE_INFO* page, SINT i) {
  const HTML_DISPLAY_INFO& di = page->displayinfo;
  if (i < 0 || i >= di.num_display_elements || i >= HTK_MAX_DISPLAY) return nullptr;
  return &di.display_elements[i];
}

// The element a link or comment begins at; past the last element (a link
// or comment at the end of the page) the last element stands for it.
const DISPLAY_ELEMENT* pElementOrLast(const HTML_PAGE_INFO* page, UINT32 i) {
  const SINT n = page->displayinfo.num_display_elements;
  if (n <= 0) return nullptr;
  // The comparison is unsigned, so an index too large for SINT also ends at the last element
  // instead of turning negative. With n = 5, index 5 gives element 4.
  return pElement(page, i < (UINT32)n ? (SINT)i : n - 1);
}

// Characters of a text element; -1 for an image.
SINT nTextLen(const HTML_PAGE_INFO* page, SINT i) {
  const DISPLAY_ELEMENT* e = pElement(page, i);
  // An index outside the page gives -1 as well, so callers that test for a length <= 0 skip
  // images, empty texts and bad indices alike.
  if (e == nullptr || ht_isImageElement(e->dformat)) return -1;
  return e->limits.text != nullptr ? e->limits.len : 0;
}

// Checks nothing: the caller must have found k below nTextLen(page, i), which also proves that the
// element exists and its text is not null.
char cAt(const HTML_PAGE_INFO* page, SINT i, SINT k) {
  return static_cast<const char*>(pElement(page, i)->limits.text)[k];
}

struct Hit {
  std::vector<HIGHLIGHT_DETAIL> parts;  // first part first
};

// The text matching forward from character j of element i, running on at
// the start of the following text elements.
bool bMatchForward(const HTML_PAGE_INFO* page, SINT i, SINT j, const char* text, SINT tlen, Hit* hit) {
  // The search reuses one Hit for all its attempts, so parts left by a failed attempt must go
  // first.
  hit->parts.clear();
  SINT ei = i, ej = j, k = 0;
  HIGHLIGHT_DETAIL part{ei, ej, 0};
  const SINT n = page->displayinfo.num_display_elements;
  while (k < tlen) {
    // The current element is used up: its part is closed and the match goes on in the next element
    // with text. Searching "ot bo" from character 3 of "pilot " followed by "book" gives the parts
    // {i, 3, 3} and {i+1, 0, 2}.
    if (ej >= nTextLen(page, ei)) {
      if (part.num_chars > 0) hit->parts.push_back(part);
      // Images and empty texts are stepped over, so a phrase still matches when an image stands
      // between its words.
      do ei++;
      while (ei < n && nTextLen(page, ei) <= 0);
      if (ei >= n) return false;
      ej = 0;
      part = {ei, 0, 0};
    }
    // The comparison is exact, case included, unlike that of bCommentMatches.
    if (cAt(page, ei, ej) != text[k]) return false;
    part.num_chars++;
    ej++;
    k++;
  }
  hit->parts.push_back(part);
  return true;
}

// The text matching backward so that it ends at character e of element i.
bool bMatchBackward(const HTML_PAGE_INFO* page, SINT i, SINT e, const char* text, SINT tlen, Hit* hit) {
  hit->parts.clear();
  SINT ei = i, ej = e, k = tlen - 1;
  // The part starts out empty just behind the end character; start_pos then moves down with each
  // character matched, so it ends at the part's first character.
  HIGHLIGHT_DETAIL part{ei, ej + 1, 0};
  while (k >= 0) {
    if (ej < 0) {
      if (part.num_chars > 0) hit->parts.push_back(part);
      do ei--;
      while (ei >= 0 && nTextLen(page, ei) <= 0);
      if (ei < 0) return false;
      ej = nTextLen(page, ei) - 1;
      part = {ei, ej + 1, 0};
    }
    if (cAt(page, ei, ej) != text[k]) return false;
    part.num_chars++;
    part.start_pos = ej;
    ej--;
    k--;
  }
  hit->parts.push_back(part);
  // Parts were collected from the end of the phrase to its start. They are turned round so that
  // front() is where the hit begins, as after bMatchForward; htk_searchString relies on that
  // order.
  std::vector<HIGHLIGHT_DETAIL> forward(hit->parts.rbegin(), hit->parts.rend());
  hit->parts.swap(forward);
  return true;
}

// Tests whether the comment begins with text, ignoring case and the comment's leading spaces. The
// comment is bounded by its len, not by a terminator. An empty text matches the start of any
// comment that has text.
bool bCommentMatches(const HTK_COMMENT& c, const char* text) {
  if (c.comment == nullptr) return false;
  SINT i = 0;
  while (i < c.len && c.comment[i] == ' ') i++;
  const size_t tlen = strlen(text);
  if ((size_t)(c.len - i) < tlen) return false;
  for (size_t k = 0; k < tlen; k++)
    if (tolower((unsigned char)c.comment[i + (SINT)k]) != tolower((unsigned char)text[k])) return false;
  return true;
}

}  // namespace

// A path that already starts with "FILE:", in either case, is copied unchanged, so applying this
// twice adds only one prefix.
ERRORCODE htk_addProtocol(const char* path, char* out) {
  if (path == nullptr || out == nullptr) return HTK_NULL_ARGUMENT;
  if (strncasecmp(path, "FILE:", 5) == 0) return rcCopy(out, "", path);
  return rcCopy(out, "FILE:///", path);
}

ERRORCODE htk_convertToLibWWW(const char* path, char* out) {
  const ERRORCODE rc = htk_addProtocol(path, out);
  // Replaced only on success: after a failure out has not been written and may hold no terminated
  // string.
  if (rc == HTK_OK) vReplace(out, '\\', '/');
  return rc;
}

ERRORCODE htk_removeProtocol(const char* url, char* out) {
  if (url == nullptr || out == nullptr) return HTK_NULL_ARGUMENT;
  if (strnlen(url, 5) < 5) return HTK_OUT_OF_RANGE;
  const char* p = url + 5;
  while (*p == '/') p++;
  return rcCopy(out, "", p);
}

ERRORCODE htk_convertToWindows(const char* url, char* out) {
  const ERRORCODE rc = htk_removeProtocol(url, out);
  if (rc == HTK_OK) vReplace(out, '/', '\\');
  return rc;
}

ERRORCODE htk_getFileName(const char* path, char* out) {
  if (path == nullptr || out == nullptr) return HTK_NULL_ARGUMENT;
  const char* name = path;
  // Both separators count, and the last one wins; a path that ends in a separator gives an empty
  // name.
  for (const char* p = path; *p != '\0'; p++)
    if (*p == '/' || *p == '\\') name = p + 1;
  return rcCopy(out, "", name);
}

ERRORCODE htk_activateHyperLink(HTML_PAGE_INFO* page, SINT direction, HYPER_LINK_INFO* info) {
  if (page == nullptr || info == nullptr) return HTK_NULL_ARGUMENT;
  if (direction < HTML_START || direction > HTML_END) return HTK_OUT_OF_RANGE;
  const HTML_DISPLAY_INFO& di = page->displayinfo;
  SINT& active = page->current_info.active_hlink_index;
  const SINT links = di.num_hyper_links < HTK_MAX_LINKS ? di.num_hyper_links : HTK_MAX_LINKS;
  // A page without links is no error: the result is HTK_OK with the index at -1 and info
  // unwritten. Callers must test active_hlink_index before they use info, as vSeekLink does.
  if (links <= 0) {
    active = -1;
    return HTK_OK;
  }
  switch (direction) {
    case HTML_START: active = 0; break;
    case HTML_END: active = links - 1; break;
    case HTML_DOWN:
      // At the last link the index stays where it is, so the caller decides whether to wrap or to
      // deactivate. An index of -1 counts as standing before the first link, so a step down from
      // it activates link 0.
      if (active >= links - 1) return HTK_NO_NEXT_LINK;
      active = active < 0 ? 0 : active + 1;
      break;
    default:
      if (active <= 0) return HTK_NO_PREVIOUS_LINK;
      // An index beyond the table is brought back to the last link instead of being lowered by
      // one.
      active = active > links ? links - 1 : active - 1;
      break;
  }
  const HYPER_LINK& h = di.hyper_links[active];
  // The link text comes with a length, so it is cut to the room in info->hyper_link and terminated
  // here. A null link gives an empty string.
  SINT len = h.link != nullptr ? h.len : 0;
  if (len < 0) len = 0;
  if (len > (SINT)sizeof info->hyper_link - 1) len = (SINT)sizeof info->hyper_link - 1;
  if (len > 0) memcpy(info->hyper_link, h.link, (size_t)len);
  info->hyper_link[len] = '\0';
  const DISPLAY_ELEMENT* e = pElementOrLast(page, h.display_element_index);
  // An element's origin lies on its bottom edge, so subtracting the height gives the top. An
  // origin of (40, 200) with height 16 gives (37, 184).
  info->pos = e != nullptr ? PIXELPOS{e->origin.px - 3, e->origin.py - e->dimension.ph} : PIXELPOS{0, 0};
  return HTK_OK;
}

ERRORCODE htk_deactivateHyperLink(HTML_PAGE_INFO* page) {
  if (page == nullptr) return HTK_NULL_ARGUMENT;
  page->current_info.active_hlink_index = -1;
  return HTK_OK;
}

ERRORCODE htk_getCommentPos(HTML_PAGE_INFO* page, SINT direction, const char* text, PIXELPOS* pos) {
  if (page == nullptr || text == nullptr || pos == nullptr) return HTK_NULL_ARGUMENT;
  if (direction < HTML_START || direction > HTML_DOWN) return HTK_OUT_OF_RANGE;
  *pos = {0, 0};
  const HTML_DISPLAY_INFO& di = page->displayinfo;
  const SINT n = di.num_comments < HTK_MAX_COMMENTS ? di.num_comments : HTK_MAX_COMMENTS;
  if (n <= 0) return HTK_NO_COMMENT;
  SINT& active = page->current_info.active_comment_index;
  SINT from = 0, step = 1;
  if (direction == HTML_START) {
    active = 0;
  } else if (direction == HTML_DOWN) {
    if (active >= n - 1) return HTK_NO_NEXT_COMMENT;
    from = active + 1;
  } else {
    if (active <= 0) return HTK_NO_PREVIOUS_COMMENT;
    // Starts one before the active comment; an index past the table starts at the last comment, n
    // - 1.
    from = (active > n ? n : active) - 1;
    step = -1;
  }
  for (SINT i = from; i >= 0 && i < n; i += step) {
    if (!bCommentMatches(di.comments[i], text)) continue;
    // The active index moves only to a comment that matched, so after a failed step up or down the
    // next one starts from the same place.
    active = i;
    const DISPLAY_ELEMENT* e = pElementOrLast(page, di.comments[i].display_element_index);
    // Going down or from the start, the position is the top of the element; going up, it is its
    // bottom edge.
    if (e != nullptr) *pos = {e->origin.px, step > 0 ? e->origin.py - e->dimension.ph : e->origin.py};
    return HTK_OK;
  }
  return HTK_NO_COMMENT;
}

ERRORCODE htk_initHighlightSearchDetails(HTML_PAGE_INFO* page) {
  if (page == nullptr) return HTK_NULL_ARGUMENT;
  memset(page->current_info.hdetail, 0, sizeof page->current_info.hdetail);
  page->current_info.num_fill = 0;
  return HTK_OK;
}

ERRORCODE htk_initCurrentSearchPosDetail(HTML_PAGE_INFO* page) {
  if (page == nullptr) return HTK_NULL_ARGUMENT;
  // htk_searchString calls this for HTML_START, which makes that direction begin afresh while the
  // other two go on from the last hit.
  page->current_info.cur_pos = {0, -1, 0, 0};
  return HTK_OK;
}

ERRORCODE htk_searchString(HTML_PAGE_INFO* page, SINT direction, const char* text, PIXELPOS* pos) {
  if (page == nullptr || text == nullptr || pos == nullptr) return HTK_NULL_ARGUMENT;
  if (direction < HTML_START || direction > HTML_DOWN) return HTK_OUT_OF_RANGE;
  CURRENT_WORKING_INFO& cw = page->current_info;
  if (direction == HTML_START) htk_initCurrentSearchPosDetail(page);
  // Old highlights go before the search, so a search that finds nothing leaves none behind. The
  // cursor, in contrast, changes only on a hit.
  htk_initHighlightSearchDetails(page);
  const SINT tlen = (SINT)strnlen(text, HTK_PATH_SIZE);
  const SINT n = page->displayinfo.num_display_elements;
  // The matchers need at least one character: with an empty text they would report a hit with an
  // empty part.
  if (tlen == 0 || n <= 0) return HTK_NOT_FOUND;
  Hit hit;
  bool found = false;
  const bool forward = direction != HTML_UP;
  if (forward) {
    const SINT first = cw.cur_pos.down_index < 0 ? 0 : cw.cur_pos.down_index;
    for (SINT i = first; i < n && !found; i++) {
      const SINT len = nTextLen(page, i);
      // Only the element the cursor stands in is entered part way; later ones are tried from
      // character 0. An image has length -1, so its loop does not run.
      for (SINT j = (i == first ? (cw.cur_pos.down_pos < 0 ? 0 : cw.cur_pos.down_pos) : 0); j < len; j++) {
        if (bMatchForward(page, i, j, text, tlen, &hit)) {
          found = true;
          break;
        }
      }
    }
  } else {
    // A backward search goes on before the end of the hit it stands on.
    const SINT first = cw.cur_pos.up_index >= n ? n - 1 : cw.cur_pos.up_index;
    for (SINT i = first; i >= 0 && !found; i--) {
      const SINT len = nTextLen(page, i);
      SINT e = len - 1;
      // When the last hit ended at character 9 of this element, the first end tried is 8, so the
      // same hit is not found again.
      if (i == first && cw.cur_pos.up_index < n && cw.cur_pos.up_pos - 1 < e) e = cw.cur_pos.up_pos - 1;
      for (; e >= 0; e--) {
        if (bMatchBackward(page, i, e, text, tlen, &hit)) {
          found = true;
          break;
        }
      }
    }
  }
  if (!found) return HTK_NOT_FOUND;
  // A hit spread over more elements than the table holds is highlighted in part, but the cursor
  // below still uses its true first and last parts.
  const SINT parts = (SINT)hit.parts.size() < HTK_MAX_HIGHLIGHTS ? (SINT)hit.parts.size() : HTK_MAX_HIGHLIGHTS;
  for (SINT k = 0; k < parts; k++) cw.hdetail[k] = hit.parts[(size_t)k];
  cw.num_fill = parts;
  const HIGHLIGHT_DETAIL& first = hit.parts.front();
  const HIGHLIGHT_DETAIL& last = hit.parts.back();
  const SINT end = last.start_pos + last.num_chars - 1;
  cw.cur_pos.up_index = last.index;
  cw.cur_pos.up_pos = end;
  cw.cur_pos.down_index = forward ? first.index : last.index;
  // After a forward hit the next search starts one character after its beginning, so overlapping
  // hits are found: "ana" in "anana" hits at 0 and then at 2. After a backward hit it starts
  // behind the end, so a change of direction does not return the same hit.
  cw.cur_pos.down_pos = forward ? first.start_pos + 1 : end + 1;
  const DISPLAY_ELEMENT* e = pElement(page, first.index);
  SINT cw9 = 0, ch = 0;
  htk_getFontWidth(e->dformat, &cw9, &ch);
  *pos = {e->origin.px, e->origin.py - ch};
  return HTK_OK;
}

ERRORCODE htk_getHyperLinkAtPos(const HTML_PAGE_INFO* page, PIXELPOS point, char* out) {
  if (page == nullptr || out == nullptr) return HTK_NULL_ARGUMENT;
  if (point.px < 0 || point.py < 0) return HTK_OUT_OF_RANGE;
  const PAGE_DETAILS& pd = page->displayinfo.page_details;
  const SINT px = point.px + pd.display_origin.px;
  // The point's y counts upward from the bottom of the window, while page rows count downward.
  // With the display origin at 100, a window height of 300 and y = 50, the page row is 350.
  const SINT py = pd.display_origin.py + pd.winDim.ph - point.py;
  const HTML_DISPLAY_INFO& di = page->displayinfo;
  const SINT links = di.num_hyper_links < HTK_MAX_LINKS ? di.num_hyper_links : HTK_MAX_LINKS;
  for (SINT l = 0; l < links; l++) {
    const HYPER_LINK& h = di.hyper_links[l];
    for (SINT k = 0; k < h.no_diselem; k++) {
      // A link may span several elements, each tested with its edges included; the first link in
      // the table that contains the point wins. Elements past the last one end the walk for that
      // link.
      const DISPLAY_ELEMENT* e = pElement(page, (SINT)h.display_element_index + k);
      if (e == nullptr) break;
      if (px < e->origin.px || px > e->origin.px + e->dimension.pw) continue;
      if (py < e->origin.py - e->dimension.ph || py > e->origin.py) continue;
      SINT len = h.link != nullptr ? h.len : 0;
      // out must hold HTK_PATH_SIZE bytes: a longer link is cut to fit, and a null link gives an
      // empty string. When no link is hit, out is left unwritten.
      if (len > (SINT)HTK_PATH_SIZE - 1) len = (SINT)HTK_PATH_SIZE - 1;
      if (len > 0) memcpy(out, h.link, (size_t)len);
      out[len < 0 ? 0 : len] = '\0';
      return HTK_OK;
    }
  }
  return HTK_NO_LINK_AT_POS;
}
