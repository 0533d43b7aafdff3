/*
 * Turns SLPv2 datagrams into SLP_MESSAGE records and back, and judges attribute lists against
 * search filters. SLP_bParse walks the bytes with a bounds-checked Reader and fills the caller's
 * message only when everything fits; SLP_Encode writes through a Writer and patches the total
 * length in at the end. For a search, SLP_bFilterMatches splits the list into tags and raw values,
 * and a Filter parses and evaluates the filter text in one pass. Values stay escaped until they
 * are compared, so reserved characters inside them are not mistaken for separators. No state is
 * kept between calls.
 */
#include "common/slp.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// Version 1, function 1, length 3, flags 2, next extension 3, XID 2 and language length 2 bytes.
constexpr size_t kHeaderFixed = 14;  // header without the language tag
// Parse calls itself for nested terms, so this bounds the stack a filter text can use. The
// outermost term is depth 0, so 33 levels are accepted.
constexpr int kMaxFilterDepth = 32;

// ---- reading ----------------------------------------------------------------

class Reader {
 public:
  // Keeps a pointer into the caller's buffer, which must outlive the reader. m_at never passes
  // m_n, so the unsigned m_n - m_at in the reads below cannot wrap.
  Reader(const U8* p, size_t n) : m_p(p), m_n(n) {}
  bool U8v(U8* v) {
    if (m_n - m_at < 1) return false;
    *v = m_p[m_at++];
    return true;
  }
  bool U16v(U16* v) {
    if (m_n - m_at < 2) return false;
    *v = static_cast<U16>(m_p[m_at] << 8 | m_p[m_at + 1]);
    m_at += 2;
    return true;
  }
  bool U24v(U32* v) {
    if (m_n - m_at < 3) return false;
    *v = static_cast<U32>(m_p[m_at]) << 16 | static_cast<U32>(m_p[m_at + 1]) << 8 | m_p[m_at + 2];
    m_at += 3;
    return true;
  }
  bool Bytes(size_t len, std::string* s) {
    if (m_n - m_at < len) return false;
    if (s) s->assign(reinterpret_cast<const char*>(m_p + m_at), len);
    m_at += len;
    return true;
  }
  // A string with its 16-bit length in front.
  bool Str(std::string* s) {
    U16 len = 0;
    return U16v(&len) && Bytes(len, s);
  }
  // Authentication blocks: a count, then blocks of {descriptor, length, ...}.
  bool SkipAuths() {
    U8 count = 0;
    if (!U8v(&count)) return false;
    for (U8 i = 0; i < count; ++i) {
      U16 bsd = 0, len = 0;
      // The block length counts its own 4 bytes of descriptor and length: a block of 10 has 6 left
      // to skip. Below 4 the subtraction would wrap.
      if (!U16v(&bsd) || !U16v(&len) || len < 4 || !Bytes(len - 4u, nullptr)) return false;
    }
    return true;
  }
  size_t Left() const { return m_n - m_at; }

 private:
  const U8* m_p;
  size_t m_n;
  size_t m_at = 0;
};

// ---- writing ----------------------------------------------------------------

struct Writer {
  std::vector<U8> b;
  // Cleared when a string is too long for its 16-bit length. That string is left out, and
  // SLP_Encode then returns an empty vector instead of a body with a field missing.
  bool ok = true;
  void U8v(U8 v) { b.push_back(v); }
  void U16v(U16 v) {
    b.push_back(static_cast<U8>(v >> 8));
    b.push_back(static_cast<U8>(v));
  }
  void Str(const std::string& s) {
    if (s.size() > 0xFFFF) {
      ok = false;
      return;
    }
    U16v(static_cast<U16>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
  }
};

// ---- texts ------------------------------------------------------------------

std::string Trim(const std::string& s) {
  size_t a = 0, e = s.size();
  while (a < e && isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (e > a && isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(a, e - a);
}

// Lower case with runs of white space folded to one blank, trimmed.
std::string Fold(const std::string& s) {
  std::string out;
  bool space = false;
  for (char c : Trim(s)) {
    if (isspace(static_cast<unsigned char>(c))) {
      space = true;
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += static_cast<char>(tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

bool IsInteger(const std::string& s, long long* v) {
  const std::string t = Trim(s);
  // 18 characters, sign included, stay below 10^18, so strtoll cannot overflow. Longer digit
  // strings are compared as text.
  if (t.empty() || t.size() > 18) return false;
  size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  if (i == t.size()) return false;
  for (size_t k = i; k < t.size(); ++k)
    if (!isdigit(static_cast<unsigned char>(t[k]))) return false;
  *v = strtoll(t.c_str(), nullptr, 10);
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits at commas outside parentheses.
std::vector<std::string> SplitTop(const std::string& s, bool* ok) {
  // *ok is only ever cleared here, so the caller sets it to true first. An empty text gives one
  // empty part; "(a=1,2),b" gives "(a=1,2)" and "b".
  std::vector<std::string> parts;
  int depth = 0;
  std::string cur;
  for (char c : s) {
    if (c == '(') depth++;
    if (c == ')') depth--;
    if (depth < 0 || depth > 1) *ok = false;
    if (c == ',' && depth == 0) {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (depth != 0) *ok = false;
  parts.push_back(cur);
  return parts;
}

// A glob with '*' (the pieces already unescaped), case-insensitive.
bool Glob(const std::vector<std::string>& pieces, const std::string& value) {
  // The first piece must begin the value and the last must end it. Those between are taken at
  // their earliest place, which leaves the most room for the rest.
  const std::string v = Fold(value);
  size_t at = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const std::string p = Fold(pieces[i]);
    if (i == 0) {
      if (v.compare(0, p.size(), p) != 0) return false;
      at = p.size();
    } else if (i + 1 == pieces.size()) {
      // The last piece may not overlap text already matched: "ab*ba" refuses "aba", because after
      // "ab" one character is left for two.
      if (p.size() > v.size() - at || v.compare(v.size() - p.size(), p.size(), p) != 0) return false;
    } else {
      const size_t found = v.find(p, at);
      if (found == std::string::npos) return false;
      at = found + p.size();
    }
  }
  return true;
}

// ---- filters -----------------------------------------------------------------

class Filter {
 public:
  // Both arguments are held by reference and must outlive the filter. m_at is not reset, so one
  // object serves one Run.
  Filter(const std::string& f, const SLP_ATTRIBUTES& attrs) : m_f(f), m_attrs(attrs) {}
  // Parses and evaluates the whole filter; FALSE in *valid when it does not parse.
  bool Run(bool* valid) {
    bool result = false;
    *valid = Parse(&result, 0) && m_at == m_f.size();
    return *valid && result;
  }

 private:
  bool Peek(char c) const { return m_at < m_f.size() && m_f[m_at] == c; }
  void Spaces() {
    while (m_at < m_f.size() && isspace(static_cast<unsigned char>(m_f[m_at]))) ++m_at;
  }

  // Reads one parenthesised term and leaves m_at just past its ')'. The return value speaks of
  // syntax only; whether the term holds goes to *result.
  bool Parse(bool* result, int depth) {
    if (depth > kMaxFilterDepth) return false;
    Spaces();
    if (!Peek('(')) return false;
    ++m_at;
    Spaces();
    if (Peek('&') || Peek('|')) {
      const bool isAnd = Peek('&');
      ++m_at;
      bool acc = isAnd;
      int n = 0;
      Spaces();
      while (Peek('(')) {
        bool r = false;
        // Operands are parsed even when the result is already settled, because m_at has to move
        // past them and their syntax still counts.
        if (!Parse(&r, depth + 1)) return false;
        acc = isAnd ? (acc && r) : (acc || r);
        ++n;
        Spaces();
      }
      if (n == 0) return false;
      *result = acc;
    } else if (Peek('!')) {
      ++m_at;
      bool r = false;
      if (!Parse(&r, depth + 1)) return false;
      *result = !r;
    } else if (!Item(result)) {
      return false;
    }
    Spaces();
    if (!Peek(')')) return false;
    ++m_at;
    return true;
  }

  // Evaluates one comparison such as "port>=1300" and stops at the closing parenthesis, which
  // Parse consumes. An absent attribute gives a false result, not a syntax error.
  bool Item(bool* result) {
    const size_t start = m_at;
    while (m_at < m_f.size() && !strchr("=~<>()", m_f[m_at])) ++m_at;
    const std::string tag = Trim(m_f.substr(start, m_at - start));
    if (tag.empty() || m_at >= m_f.size()) return false;
    char op = '=';
    if (m_f[m_at] == '~' || m_f[m_at] == '<' || m_f[m_at] == '>') {
      op = m_f[m_at++];
      if (!Peek('=')) return false;
    }
    if (!Peek('=')) return false;
    ++m_at;
    const size_t vstart = m_at;
    while (m_at < m_f.size() && m_f[m_at] != ')' && m_f[m_at] != '(') ++m_at;
    const std::string raw = m_f.substr(vstart, m_at - vstart);
    // The value split at its unescaped stars, each piece unescaped.
    std::vector<std::string> pieces(1);
    // Stars are found before escapes are decoded, so "a*b\2A" gives the pieces "a" and "b*", the
    // second star being literal.
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '*') {
        pieces.emplace_back();
      } else if (raw[i] == '\\') {
        if (i + 2 >= raw.size()) return false;
        const int hi = HexDigit(raw[i + 1]), lo = HexDigit(raw[i + 2]);
        if (hi < 0 || lo < 0) return false;
        pieces.back() += static_cast<char>(hi * 16 + lo);
        i += 2;
      } else {
        pieces.back() += raw[i];
      }
    }
    // "tag=*" splits into two empty pieces. It is kept apart from the globs so that a keyword,
    // which has no values to compare, can match.
    const bool presence = op == '=' && pieces.size() == 2 && pieces[0].empty() && pieces[1].empty();
    if (op != '=' && pieces.size() > 1) return false;
    *result = false;
    for (const auto& attr : m_attrs) {
      if (!SLP_bEqualNoCase(Trim(attr.first), tag)) continue;
      if (presence) {
        *result = true;
        break;
      }
      // One matching value is enough, and later attributes with the same tag are tried too. A
      // value with a broken escape is passed over without making the filter invalid.
      for (const std::string& escaped : attr.second) {
        std::string value;
        if (!SLP_bUnescape(escaped, &value)) continue;
        if (Compare(op, pieces, value)) {
          *result = true;
          break;
        }
      }
      if (*result) break;
    }
    return true;
  }

  static bool Compare(char op, const std::vector<std::string>& pieces, const std::string& value) {
    if (pieces.size() > 1) return Glob(pieces, value);
    const std::string& want = pieces[0];
    long long a = 0, b = 0;
    // Both sides must be integers to compare as numbers: 9 <= 10 holds, whereas the text "9" sorts
    // after "10". Otherwise folded text is compared, so case and runs of blanks do not matter.
    const bool numbers = IsInteger(value, &a) && IsInteger(want, &b);
    switch (op) {
      case '<':
        return numbers ? a <= b : Fold(value) <= Fold(want);
      case '>':
        return numbers ? a >= b : Fold(value) >= Fold(want);
      default:  // '=' and '~='
        return numbers ? a == b : Fold(value) == Fold(want);
    }
  }

  const std::string& m_f;
  const SLP_ATTRIBUTES& m_attrs;
  size_t m_at = 0;
};

}  // namespace

// ---- messages -------------------------------------------------------------------

BOOLEAN SLP_bParse(const U8* pData, size_t nLen, SLP_MESSAGE* pMsg) {
  if (!pData || !pMsg || nLen < kHeaderFixed) return FALSE;
  Reader h(pData, nLen);
  U8 version = 0;
  U32 length = 0, nextExt = 0;
  U16 langLen = 0;
  SLP_MESSAGE m;
  if (!h.U8v(&version) || version != 2 || !h.U8v(&m.u8Function) || !h.U24v(&length) || !h.U16v(&m.u16Flags) ||
      !h.U24v(&nextExt) || !h.U16v(&m.u16Xid) || !h.U16v(&langLen))
    return FALSE;
  if (length < kHeaderFixed || length > nLen) return FALSE;
  // This reader ends at the declared length, not at the end of the datagram: with length 40 in 60
  // bytes received, the last 20 are ignored.
  Reader r(pData, length);
  if (!r.Bytes(kHeaderFixed, nullptr) || !r.Bytes(langLen, &m.lang)) return FALSE;
  bool ok = false;
  switch (m.u8Function) {
    case SLP_SRVRQST:
      ok = r.Str(&m.prList) && r.Str(&m.serviceType) && r.Str(&m.scopes) && r.Str(&m.predicate) && r.Str(&m.spi);
      break;
    case SLP_ATTRRQST:
      ok = r.Str(&m.prList) && r.Str(&m.url) && r.Str(&m.scopes) && r.Str(&m.tags) && r.Str(&m.spi);
      break;
    case SLP_SRVTYPERQST: {
      U16 naLen = 0;
      ok = r.Str(&m.prList) && r.U16v(&naLen);
      // 0xFFFF is a marker with no text after it; taken as a length it would ask for 65535 bytes.
      if (ok && naLen == 0xFFFF) {
        m.bAllAuthorities = true;
      } else if (ok) {
        ok = r.Bytes(naLen, &m.namingAuthority);
      }
      ok = ok && r.Str(&m.scopes);
      break;
    }
    case SLP_SRVRPLY: {
      U16 count = 0;
      ok = r.U16v(&m.u16Error);
      if (ok && m.u16Error != SLP_OK && r.Left() == 0) break;  // an error reply may stop here
      // An entry takes at least 6 bytes: reserved 1, lifetime 2, URL length 2, authentication
      // count 1. A count of 100 with fewer than 600 bytes left is refused before an entry is read.
      ok = ok && r.U16v(&count) && static_cast<size_t>(count) * 6 <= r.Left();
      for (U16 i = 0; ok && i < count; ++i) {
        SLP_URL_ENTRY e;
        U8 reserved = 0;
        ok = r.U8v(&reserved) && r.U16v(&e.u16Lifetime) && r.Str(&e.url) && r.SkipAuths();
        if (ok) m.urls.push_back(std::move(e));
      }
      break;
    }
    case SLP_ATTRRPLY:
      ok = r.U16v(&m.u16Error);
      if (ok && m.u16Error != SLP_OK && r.Left() == 0) break;
      // The authentication count may be absent at the end, but bytes that do follow have to parse.
      ok = ok && r.Str(&m.attrList) && (r.Left() == 0 || r.SkipAuths());
      break;
    case SLP_SRVTYPERPLY:
      ok = r.U16v(&m.u16Error);
      if (ok && m.u16Error != SLP_OK && r.Left() == 0) break;
      ok = ok && r.Str(&m.typeList);
      break;
    default:
      return FALSE;
  }
  if (!ok) return FALSE;
  *pMsg = std::move(m);
  return TRUE;
}

std::vector<U8> SLP_Encode(const SLP_MESSAGE& m) {
  Writer w;
  w.U8v(2);
  w.U8v(m.u8Function);
  w.U8v(0);  // length, filled in below
  w.U16v(0);
  w.U16v(m.u16Flags);
  w.U8v(0);  // no extensions
  w.U16v(0);
  w.U16v(m.u16Xid);
  w.Str(m.lang);
  switch (m.u8Function) {
    case SLP_SRVRQST:
      for (const std::string* s : {&m.prList, &m.serviceType, &m.scopes, &m.predicate, &m.spi}) w.Str(*s);
      break;
    case SLP_ATTRRQST:
      for (const std::string* s : {&m.prList, &m.url, &m.scopes, &m.tags, &m.spi}) w.Str(*s);
      break;
    case SLP_SRVTYPERQST:
      w.Str(m.prList);
      if (m.bAllAuthorities) {
        w.U16v(0xFFFF);
      } else {
        w.Str(m.namingAuthority);
      }
      w.Str(m.scopes);
      break;
    case SLP_SRVRPLY:
      w.U16v(m.u16Error);
      // A larger count would be cut by the cast below and disagree with the entries written.
      if (m.urls.size() > 0xFFFF) return {};
      w.U16v(static_cast<U16>(m.urls.size()));
      for (const SLP_URL_ENTRY& e : m.urls) {
        w.U8v(0);
        w.U16v(e.u16Lifetime);
        w.Str(e.url);
        w.U8v(0);  // no authentication blocks
      }
      break;
    case SLP_ATTRRPLY:
      w.U16v(m.u16Error);
      w.Str(m.attrList);
      w.U8v(0);
      break;
    case SLP_SRVTYPERPLY:
      w.U16v(m.u16Error);
      w.Str(m.typeList);
      break;
    default:
      return {};
  }
  if (!w.ok || w.b.size() > 0xFFFFFF) return {};
  const size_t n = w.b.size();
  // The length covers the whole message, header included, high byte first: 1400 is 0x000578,
  // stored as 00 05 78.
  w.b[2] = static_cast<U8>(n >> 16);
  w.b[3] = static_cast<U8>(n >> 8);
  w.b[4] = static_cast<U8>(n);
  return w.b;
}

// ---- escaping and attribute lists ---------------------------------------------------

std::string SLP_Escape(const char* pcValue, BOOLEAN bFilter) {
  std::string out;
  if (!pcValue) return out;
  for (const char* p = pcValue; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    // A star is escaped only for filters, where a bare one is a wildcard: "a,b*" becomes "a\2Cb*"
    // for a list and "a\2Cb\2A" for a filter. Bytes from 0x80 up pass unchanged, so UTF-8 text
    // survives.
    if (c < 0x20 || c == 0x7F || strchr("(),\\!<=>~", c) || (bFilter && c == '*')) {
      char buf[4];
      snprintf(buf, sizeof buf, "\\%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Decodes once: a character produced by an escape is not looked at again, so "\5C41" gives "\41",
// not "A". On failure *pOut is left untouched.
BOOLEAN SLP_bUnescape(const std::string& escaped, std::string* pOut) {
  std::string out;
  for (size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] != '\\') {
      out += escaped[i];
      continue;
    }
    if (i + 2 >= escaped.size()) return FALSE;
    const int hi = HexDigit(escaped[i + 1]), lo = HexDigit(escaped[i + 2]);
    if (hi < 0 || lo < 0) return FALSE;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  if (pOut) *pOut = std::move(out);
  return TRUE;
}

BOOLEAN SLP_bParseAttributes(const std::string& list, SLP_ATTRIBUTES* pOut) {
  SLP_ATTRIBUTES attrs;
  bool ok = true;
  if (Trim(list).empty()) {
    if (pOut) pOut->clear();
    return TRUE;
  }
  for (const std::string& rawItem : SplitTop(list, &ok)) {
    // SplitTop has finished before the first pass and returns at least one part, so this test sees
    // its final verdict.
    if (!ok) return FALSE;
    const std::string item = Trim(rawItem);
    if (item.empty()) continue;  // a list may end in a comma
    if (item.front() != '(') {
      if (item.find_first_of("()=") != std::string::npos) return FALSE;
      attrs.push_back({item, {}});
      continue;
    }
    if (item.back() != ')') return FALSE;
    const std::string inner = item.substr(1, item.size() - 2);
    const size_t eq = inner.find('=');
    if (eq == std::string::npos) {
      attrs.push_back({Trim(inner), {}});
      continue;
    }
    std::vector<std::string> values;
    size_t start = eq + 1;
    for (;;) {
      // Values are still escaped here, so a comma belonging to a value reads \2C and a bare one
      // separates: "(a=1,2)" gives "1" and "2", "(a=)" one empty value.
      const size_t comma = inner.find(',', start);
      values.push_back(inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    attrs.push_back({Trim(inner.substr(0, eq)), values});
  }
  if (pOut) *pOut = std::move(attrs);
  return TRUE;
}

std::string SLP_SelectAttributes(const std::string& list, const std::string& tags) {
  if (Trim(tags).empty()) return list;
  bool ok = true;
  const std::vector<std::string> items = SplitTop(list, &ok);
  std::vector<std::string> wanted;
  for (const std::string& t : SplitTop(tags, &ok)) wanted.push_back(Trim(t));
  std::string out;
  for (const std::string& rawItem : items) {
    const std::string item = Trim(rawItem);
    if (item.empty()) continue;
    std::string tag = item;
    if (item.front() == '(') {
      const size_t end = item.find_first_of("=)");
      // The end index counts the opening parenthesis, hence end - 1: in "(port=5)" the '=' is at
      // 5, giving the 4 characters "port".
      tag = item.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    }
    tag = Trim(tag);
    for (const std::string& w : wanted) {
      std::vector<std::string> pieces(1);
      for (char c : w) {
        if (c == '*') {
          pieces.emplace_back();
        } else {
          pieces.back() += c;
        }
      }
      const bool match = pieces.size() > 1 ? Glob(pieces, tag) : SLP_bEqualNoCase(w, tag);
      if (match) {
        if (!out.empty()) out += ',';
        out += item;
        // Stopping at the first match copies an attribute once even when several wanted tags fit
        // it, as with "port,p*".
        break;
      }
    }
  }
  return out;
}

BOOLEAN SLP_bFilterMatches(const std::string& filter, const std::string& attrList, BOOLEAN* pbValid) {
  if (pbValid) *pbValid = TRUE;
  if (Trim(filter).empty()) return TRUE;
  SLP_ATTRIBUTES attrs;
  // An unreadable list counts as one without attributes, so "(!(a=1))" holds for it. The filter is
  // still parsed, and *pbValid speaks of the filter alone.
  if (!SLP_bParseAttributes(attrList, &attrs)) attrs.clear();
  bool valid = false;
  Filter f(filter, attrs);
  const bool result = f.Run(&valid);
  if (pbValid) *pbValid = valid ? TRUE : FALSE;
  return result ? TRUE : FALSE;
}

BOOLEAN SLP_bEqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return FALSE;
  for (size_t i = 0; i < a.size(); ++i)
    if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i]))) return FALSE;
  return TRUE;
}

BOOLEAN SLP_bListContains(const std::string& list, const std::string& item) {
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(',', start);
    // Whole items are compared, so "b" is not found in "ab,bc". An empty list counts as one empty
    // item.
    const std::string part = Trim(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (SLP_bEqualNoCase(part, Trim(item))) return TRUE;
    if (comma == std::string::npos) return FALSE;
    start = comma + 1;
  }
}
