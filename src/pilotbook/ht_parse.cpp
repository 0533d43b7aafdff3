// The HTML parser behind the element stream: libxml2's HTML parser in its
// SAX form, fed block by block from the page file reader (a push parser; it
// never opens a file or a URL itself), its events handed to the stream's
// callbacks.
//
// What libxml2 does differently from the callbacks' contract, and how it is
// bridged:
//  - It delivers text in UTF-8. Pages are read as ISO-8859-1, so every byte
//    of the file comes back as the same code point; the callbacks get the
//    bytes again (characters beyond 255, from character references, become
//    '?'), which is what the chart kit's fonts draw.
//  - An entity it does not know arrives as "&", its name, and the text after
//    it beginning with the ";" that closed it. The "&" is held until the
//    next event: a name that follows makes the unparsed-entity entry (and
//    its ";" is dropped, as the entity's own), anything else the plain
//    text "&".
//  - It reports the end of every element, empty ones too; a line break (BR)
//    has no end of its own.
//  - A comment arrives as its text; the callbacks take the "!--" text "-->"
//    form of the element.
//  - Attributes arrive as name-value pairs; the callbacks take them by the
//    element's DTD numbers (ht_pcAttributeName).
// The parse stops once the entry list is full, or when the open elements
// nest deeper than HT_MAX_NESTING (the parser then only grows its own stack
// and spends its time closing them).
#include <ctype.h>
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <string.h>
#include <strings.h>

#include <mutex>
#include <string>

#include "kernel/l_log.h"
#include "pilotbook/ht_stream.h"
#include "pilotbook/pb_file.h"

namespace {

constexpr int HT_MAX_NESTING = 256;
constexpr long HT_BLOCK = 512;

struct ParseState {
  HT_CONTEXT* ctx;
  htmlParserCtxtPtr parser;
  int depth;
  bool bStopped;
  bool bAfterEntity;  // an unparsed entity was the last text: a ";" next is its own
};

// The UTF-8 text back to its bytes.
std::string sLatin1(const xmlChar* p, int len) {
  std::string out;
  out.reserve((size_t)len);
  for (int i = 0; i < len;) {
    const unsigned c = p[i];
    if (c < 0x80) {
      out.push_back((char)c);
      i++;
      continue;
    }
    int n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (i + n > len) n = len - i;
    if (n == 2 && (c == 0xC2 || c == 0xC3)) out.push_back((char)(((c & 0x03u) << 6) | (p[i + 1] & 0x3Fu)));
    else out.push_back('?');
    i += n;
  }
  return out;
}

bool bNameStart(char c) { return isalpha((unsigned char)c) || c == '_' || c == ':'; }

void vStop(ParseState* s, const char* pcWhy) {
  if (s->bStopped) return;
  s->bStopped = true;
  log_me("pilot book: %s on %.80s, the rest of the page is left out", pcWhy, (const char*)s->ctx->url);
  xmlStopParser(s->parser);
}

bool bFull(ParseState* s) {
  if (s->ctx->tag_list.current_tag < HT_MAX_ENTRIES) return false;
  if (!s->bStopped) {
    s->ctx->bEntriesFullLogged = TRUE;
    vStop(s, "more than 2000 entries");
  }
  return true;
}

// A held "&" with nothing that names an entity after it is text.
void vFlushAmpersand(ParseState* s) {
  s->bAfterEntity = false;
  if (!s->ctx->bPendingAmpersand) return;
  s->ctx->bPendingAmpersand = FALSE;
  ht_addText(s->ctx, "&", 1);
}

void vText(void* user, const xmlChar* ch, int len) {
  ParseState* s = static_cast<ParseState*>(user);
  if (s->bStopped || bFull(s) || len <= 0) return;
  const std::string t = sLatin1(ch, len);
  HT_CONTEXT* ctx = s->ctx;
  if (t == "&") {
    vFlushAmpersand(s);
    ctx->bPendingAmpersand = TRUE;
    return;
  }
  if (s->bAfterEntity) {
    s->bAfterEntity = false;
    if (t[0] == ';') {
      if (t.size() > 1) ht_addText(ctx, t.data() + 1, (long)t.size() - 1);
      return;
    }
  }
  if (ctx->bPendingAmpersand && bNameStart(t[0]) && !(ctx->current_info.tag_bits & (HT_IN_TITLE | HT_IN_PRE))) {
    ctx->bPendingAmpersand = FALSE;
    // the name as the entity callback takes it: with its closing byte
    std::string name = t + ";";
    ht_unparsedEntity(ctx, name.data(), (long)name.size());
    s->bAfterEntity = true;
    return;
  }
  if (ctx->bPendingAmpersand) {
    ctx->bPendingAmpersand = FALSE;
    const std::string joined = "&" + t;
    ht_addText(ctx, joined.data(), (long)joined.size());
    return;
  }
  ht_addText(ctx, t.data(), (long)t.size());
}

void vStartElement(void* user, const xmlChar* name, const xmlChar** atts) {
  ParseState* s = static_cast<ParseState*>(user);
  if (s->bStopped) return;
  vFlushAmpersand(s);
  if (++s->depth > HT_MAX_NESTING || (s->parser != nullptr && s->parser->nameNr > HT_MAX_NESTING)) {
    vStop(s, "elements nested too deep");
    return;
  }
  if (bFull(s)) return;
  const HT_ELEMENT element = ht_eElementOf((const char*)name);
  if (element == HT_EL_OTHER) return;
  BOOLEAN present[32] = {};
  const char* values[32] = {};
  const int n = ht_nAttributeCount(element);
  for (int i = 0; atts != nullptr && atts[i] != nullptr; i += 2) {
    for (int k = 0; k < n; k++) {
      if (strcasecmp(ht_pcAttributeName(element, k), (const char*)atts[i]) != 0) continue;
      present[k] = TRUE;
      values[k] = (const char*)atts[i + 1];
    }
  }
  // Attribute values to bytes as the text is (held until the call returns).
  std::string latin[32];
  for (int k = 0; k < n; k++) {
    if (values[k] == nullptr) continue;
    latin[k] = sLatin1((const xmlChar*)values[k], (int)strlen(values[k]));
    values[k] = latin[k].c_str();
  }
  ht_beginElement(s->ctx, element, present, values);
}

void vEndElement(void* user, const xmlChar* name) {
  ParseState* s = static_cast<ParseState*>(user);
  if (s->depth > 0) s->depth--;
  if (s->bStopped) return;
  vFlushAmpersand(s);
  if (bFull(s)) return;
  const HT_ELEMENT element = ht_eElementOf((const char*)name);
  if (element != HT_EL_BR) ht_endElement(s->ctx, element);
}

void vComment(void* user, const xmlChar* value) {
  ParseState* s = static_cast<ParseState*>(user);
  if (s->bStopped) return;
  vFlushAmpersand(s);
  if (bFull(s)) return;
  // Only the first 256 bytes are kept: the rest need not be converted.
  const size_t len = value != nullptr ? strnlen((const char*)value, 4 * HT_MAX_ATTRIB_LEN) : 0;
  const std::string element = "!--" + sLatin1(value, (int)len) + "-->";
  ht_unparsedBeginElement(s->ctx, element.data(), (long)element.size());
}

void vQuiet(void*, xmlErrorPtr) {}

// The local file of a "file:" URL: what follows "file:" with its leading
// slashes made one ("FILE:////mnt/mmc0/p.pbp" is /mnt/mmc0/p.pbp).
bool bLocalPath(const char* pcURL, std::string* pPath) {
  if (strncasecmp(pcURL, "file:", 5) != 0) return false;
  const char* p = pcURL + 5;
  while (*p == '/') p++;
  if (*p == '\0') return false;
  *pPath = std::string("/") + p;
  return true;
}

}  // namespace

BOOLEAN ht_initHTML(void) {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
  return TRUE;
}

void ht_shutdownHTML(void) {
  // libxml2's global state stays for the process: other threads may still
  // parse, and xmlCleanupParser would pull it from under them.
}

void ht_garbageCollect(void) {}

int ht_parseFile(const char* pcURL, HT_CONTEXT* ctx) {
  if (ctx == nullptr) return 0;
  ht_startParse(ctx);
  if (pcURL == nullptr) return 0;
  const size_t urlLen = strnlen(pcURL, HT_URL_SIZE);
  std::string path;
  if (urlLen >= (size_t)HT_URL_SIZE) {
    log_me("pilot book: page name longer than %d characters refused", HT_URL_SIZE - 1);
    return 0;
  }
  if (!bLocalPath(pcURL, &path)) {
    log_me("pilot book: %.80s is not a local page, refused", pcURL);
    return 0;
  }
  memcpy(ctx->url, pcURL, urlLen);
  ctx->url[urlLen] = '\0';
  ht_initHTML();

  HT_FILE file;
  if (pb_fileopen(path.c_str(), &file) != 0) {
    log_me("pilot book: cannot open %.120s", path.c_str());
    ht_endParse(ctx);
    return 0;
  }
  if (fseek(file.fileid, 0, SEEK_END) == 0 && ftell(file.fileid) > HT_MAX_PAGE_BYTES) {
    log_me("pilot book: %.120s is larger than %ld bytes, refused", path.c_str(), HT_MAX_PAGE_BYTES);
    pb_fileclose(&file);
    ht_endParse(ctx);
    return 0;
  }

  htmlSAXHandler sax;
  memset(&sax, 0, sizeof sax);
  sax.startElement = vStartElement;
  sax.endElement = vEndElement;
  sax.characters = vText;
  sax.ignorableWhitespace = vText;
  sax.cdataBlock = vText;
  sax.comment = vComment;
  sax.serror = vQuiet;
  sax.initialized = XML_SAX2_MAGIC;
  ParseState state{ctx, nullptr, 0, false, false};
  htmlParserCtxtPtr parser =
      htmlCreatePushParserCtxt(&sax, &state, nullptr, 0, (const char*)ctx->url, XML_CHAR_ENCODING_8859_1);
  if (parser == nullptr) {
    pb_fileclose(&file);
    ht_endParse(ctx);
    return 0;
  }
  htmlCtxtUseOptions(parser, HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
  state.parser = parser;
  char block[HT_BLOCK];
  for (;;) {
    long size = HT_BLOCK;
    pb_readblock(block, &size, &file);
    if (size <= 0 || state.bStopped) break;
    htmlParseChunk(parser, block, (int)size, 0);
  }
  if (!state.bStopped) htmlParseChunk(parser, nullptr, 0, 1);
  if (!state.bStopped) vFlushAmpersand(&state);
  htmlFreeParserCtxt(parser);
  pb_fileclose(&file);
  ht_endParse(ctx);
  return 1;
}
