// Service Location Protocol version 2 (RFC 2608) on the wire: the messages a
// small service agent and user agent exchange (SrvRqst/SrvRply,
// AttrRqst/AttrRply, SrvTypeRqst/SrvTypeRply), attribute lists, LDAPv3
// search filters and the escaping of reserved characters.
//
// Everything read here may come from another unit: every length, count and
// URL entry is checked against the datagram, and a message that does not
// fit is refused whole.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "kernel/l_types.h"

constexpr U16 SLP_DEFAULT_PORT = 427;
constexpr const char* SLP_MULTICAST_GROUP = "239.255.255.253";
// The largest datagram sent or read.
constexpr size_t SLP_MAX_DATAGRAM = 1400;

enum SLP_FUNCTION : U8 {
  SLP_SRVRQST = 1,
  SLP_SRVRPLY = 2,
  SLP_ATTRRQST = 6,
  SLP_ATTRRPLY = 7,
  SLP_SRVTYPERQST = 9,
  SLP_SRVTYPERPLY = 10,
};

constexpr U16 SLP_FLAG_OVERFLOW = 0x8000;
constexpr U16 SLP_FLAG_FRESH = 0x4000;
constexpr U16 SLP_FLAG_MCAST = 0x2000;

enum SLP_ERROR : U16 {
  SLP_OK = 0,
  SLP_LANGUAGE_NOT_SUPPORTED = 1,
  SLP_PARSE_ERROR = 2,
  SLP_SCOPE_NOT_SUPPORTED = 4,
  SLP_MSG_NOT_SUPPORTED = 14,
};

typedef struct SLP_URL_ENTRY {
  U16 u16Lifetime;
  std::string url;
} SLP_URL_ENTRY;

// One message; the fields its function does not carry stay empty.
typedef struct SLP_MESSAGE {
  U8 u8Function = 0;
  U16 u16Flags = 0;
  U16 u16Xid = 0;
  std::string lang;
  // requests
  std::string prList;       // previous responders (dotted addresses, commas)
  std::string serviceType;  // SrvRqst
  std::string url;          // AttrRqst: a URL or a service type
  std::string scopes;
  std::string predicate;    // SrvRqst filter
  std::string tags;         // AttrRqst tag list
  std::string spi;
  bool bAllAuthorities = false;  // SrvTypeRqst: every naming authority
  std::string namingAuthority;   // SrvTypeRqst otherwise ("" = IANA)
  // replies
  U16 u16Error = SLP_OK;
  std::vector<SLP_URL_ENTRY> urls;  // SrvRply
  std::string attrList;             // AttrRply
  std::string typeList;             // SrvTypeRply
} SLP_MESSAGE;

// Reads one datagram; FALSE (and *pMsg unspecified) when it is not a whole,
// well-formed SLPv2 message of the functions above.
BOOLEAN SLP_bParse(const U8* pData, size_t nLen, SLP_MESSAGE* pMsg);
// The datagram of a message; empty when a field is too long for its length.
std::vector<U8> SLP_Encode(const SLP_MESSAGE& msg);

// A value with every reserved character ( ) , \ ! < = > ~ and control
// character, and with bFilter also '*', written as \XX.
std::string SLP_Escape(const char* pcValue, BOOLEAN bFilter);
// The value with its \XX escapes resolved; FALSE for a broken escape.
BOOLEAN SLP_bUnescape(const std::string& escaped, std::string* pOut);

// An attribute list "(tag=v1,v2),keyword,..." as tags with their raw
// (still escaped) value texts; a keyword has an empty value list. FALSE
// when the list is malformed.
typedef std::vector<std::pair<std::string, std::vector<std::string>>> SLP_ATTRIBUTES;
BOOLEAN SLP_bParseAttributes(const std::string& list, SLP_ATTRIBUTES* pOut);
// The attributes of the list whose tags the tag list names (with '*'
// wildcards), as an attribute list; the whole list for an empty tag list.
std::string SLP_SelectAttributes(const std::string& list, const std::string& tags);

// Whether the attribute list satisfies the LDAPv3 filter (RFC 2254 as RFC
// 2608 uses it: &, |, !, =, =*, substrings, <=, >=, ~=; case-insensitive).
// The empty filter matches everything. *pbValid (may be null) is FALSE for
// a filter that does not parse, which matches nothing.
BOOLEAN SLP_bFilterMatches(const std::string& filter, const std::string& attrList, BOOLEAN* pbValid);

// Case-insensitive comparison of two ASCII texts.
BOOLEAN SLP_bEqualNoCase(const std::string& a, const std::string& b);
// Whether a comma-separated list holds the item (case-insensitive, spaces
// around items ignored).
BOOLEAN SLP_bListContains(const std::string& list, const std::string& item);
