// Helpers of the pilot-book tests: pages written to the test's base
// directory, a laid-out page record, and the element stream in the
// reference script's text form.
#pragma once

#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

#include "pelvar_test.h"
#include "pilotbook/htk_page.h"

// A page file in the base directory; its path.
inline std::string PilotWrite(const std::string& name, const std::string& html) {
  static const std::string base = pelvar_test_base();
  const std::string path = base + "/" + name;
  FILE* f = fopen(path.c_str(), "wb");
  if (f != nullptr) {
    fwrite(html.data(), 1, html.size(), f);
    fclose(f);
  }
  return path;
}

inline std::string PilotBody(const std::string& s) { return "<html><body>" + s + "</body></html>"; }

// A page record on the heap (half a megabyte), prepared.
struct PilotPageRecord {
  std::unique_ptr<HTML_PAGE_INFO> p{new HTML_PAGE_INFO{}};
  PilotPageRecord() {
    htk_initToolKit(STANDARD_WRAP);
    htk_initHtml_Page_Info(p.get());
  }
  // The page's value arrays go back to the heap.
  ~PilotPageRecord() { ht_resetHTContext(&p->htcontext); }
  HTML_PAGE_INFO* operator->() { return p.get(); }
  HTML_PAGE_INFO* get() { return p.get(); }
  HTML_DISPLAY_INFO& di() { return p->displayinfo; }
  PAGE_DETAILS& pd() { return p->displayinfo.page_details; }
  const DISPLAY_ELEMENT& el(int i) { return p->displayinfo.display_elements[i]; }
  std::string text(int i) {
    const DISPLAY_ELEMENT& e = el(i);
    return e.limits.text != nullptr ? std::string((const char*)e.limits.text, (size_t)e.limits.len) : std::string();
  }
  // Lays out the html in a window w x h with the given left and right margins.
  ERRORCODE Load(const std::string& html, SINT w = 398, SINT h = 400, SINT left = 20, SINT right = 5,
                 const std::string& name = "page.pbp") {
    htk_initHtml_Page_Info(p.get());
    htk_setLMargin(&pd(), left);
    htk_setRMargin(&pd(), right);
    const PIXELDIM dim{w, h};
    return htk_loadPage(&dim, PilotWrite(name, html).c_str(), p.get());
  }
};

inline std::string PilotEscape(const char* p, long n) {
  std::string out;
  char hex[8];
  for (long i = 0; p != nullptr && i < n; i++) {
    const unsigned char b = (unsigned char)p[i];
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out.push_back((char)b);
    } else {
      snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

// The stream as "KIND\tTEXT" lines, adjacent texts and adjacent
// preformatted lines joined (see pilot_stream_reference.py).
inline std::vector<std::string> PilotStreamLines(HT_CONTEXT* ctx) {
  std::vector<std::pair<std::string, std::string>> rows;
  if (ctx->tag_list.last_tag > 0) {
    ht_gotoFirstElement(ctx);
    do {
      const DISPLAY_FORMAT f = ht_getCurrentElement(ctx);
      std::string kind, text;
      if (ht_isLineBreak(f)) {
        kind = "BR";
      } else if (f == HT_ENTRY_TITLE) {
        kind = "TITLE";
        const HT_VALUE* v = ctx->tag_list.tag_data[ctx->tag_list.current_tag].tag_value.attrib_data.attrib_values;
        if (v != nullptr) text = PilotEscape(v->value, v->len);
      } else if (f == HT_ENTRY_COMMENT) {
        kind = "C";
        text = PilotEscape(ht_getCurrentElementText(ctx), ht_getCurrentElementTextLen(ctx));
      } else if (ht_isImageElement(f)) {
        kind = "I";
      } else if (!ht_isDisplayableElement(f) && ht_isHyperLink(f)) {
        kind = "H";
        text = PilotEscape(ht_getCurrentElementHLink(ctx), ht_getCurrentElementHLinkLen(ctx));
      } else if (!ht_isDisplayableElement(f)) {
        kind = "N";
        text = PilotEscape(ht_getCurrentElementBMark(ctx), ht_getCurrentElementBmarkLen(ctx));
      } else {
        kind = f == HT_ENTRY_PRE_LINE ? "P" : "T";
        text = PilotEscape(ht_getCurrentElementText(ctx), ht_getCurrentElementTextLen(ctx));
      }
      if (!rows.empty() && (kind == "T" || kind == "P") && rows.back().first == kind) rows.back().second += text;
      else rows.emplace_back(kind, text);
    } while (ht_gotoNextElement(ctx));
  }
  std::vector<std::string> lines;
  for (const auto& r : rows) lines.push_back(r.first + "\t" + r.second);
  return lines;
}
