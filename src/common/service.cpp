/*
 * Announces the unit's services and finds those of other units by SLP over UDP, acting as both
 * service agent and user agent. Registrations live in one mutex-guarded list in memory, and
 * nothing is sent when one is made. Incoming requests, handed in as raw datagrams, are parsed,
 * answered from that list and encoded into the caller's buffer. Searches build a request, send it
 * to one unit or to the multicast group, and usually put the same request to the local list as
 * well. Search results are heap copies that the caller returns through the matching free function.
 */
#include "common/service.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/gsocket.h"
#include "common/slp.h"
#include "common/u_utils.h"
#include "kernel/h_memory.h"
#include "kernel/l_log.h"
#include "kernel/l_options.h"

// Created from raw memory without a constructor, so it must stay plain data.
struct SERVICE_HANDLE_REC {
  char acLang[4];
};

namespace {

// Multicast convergence: at most this many rounds, each waiting this long.
constexpr int kRounds = 3;
// A multicast search can block its caller for up to 3 x 400 = 1200 ms.
constexpr int kRoundMs = 400;
// A unicast request: this many tries, each waiting this long.
constexpr int kTries = 2;
// An unanswered unicast request blocks for 2 x 700 = 1400 ms before it gives up.
constexpr int kTryMs = 700;
// Result arrays grow by this many elements at a time, see Grow.
constexpr int kGrowth = 4;

// The URL is the key: bServiceKeep holds at most one entry for each. The type is the part of the
// URL before "://", so equal URLs imply equal types.
struct Registration {
  std::string type;  // service:<name>.dravelkin
  std::string url;
  std::string attrs;
};

// Guards s_registrations. It is not recursive, so Answer, bServiceKeep and bServiceForget must not
// be called with it held.
std::mutex s_lock;
std::vector<Registration> s_registrations;
// Starting from the process id makes it likely that a restarted program uses other transaction ids
// than its previous run, so late replies to that run are not taken for new ones.
std::atomic<U16> s_xid{static_cast<U16>(getpid())};

// Takes the address in network order. The same text goes into URLs, the address attribute, search
// filters and responder lists, which are compared as strings, so all of them must be formatted
// here.
std::string AddressText(U32 u32Address) {
  char buf[INET_ADDRSTRLEN] = "";
  in_addr a{};
  a.s_addr = u32Address;
  inet_ntop(AF_INET, &a, buf, sizeof buf);
  return buf;
}

std::string FullType(const char* pcService) { return std::string("service:") + pcService + "." + SERVICE_NAMING_AUTHORITY; }

// The URL and attribute list of a registration; FALSE for an address this
// agent cannot announce.
bool Describe(const char* pcService, const char* pcInstance, const GMSG_ADDRESS* pAddress, const char* pcAttributes,
              std::string* url, std::string* attrs) {
  if (!pcService || !*pcService || !pAddress) return false;
  // A missing instance is written as the word NULL, which Complete turns back into a null pointer.
  const std::string instance = (pcInstance && *pcInstance) ? pcInstance : "NULL";
  std::string address, label, value;
  U32 port = 0;
  if (pAddress->MsgAddressType == GMSG_ADDRESS_SOCKET) {
    address = AddressText(pAddress->u.Socket.u32Address);
    port = pAddress->u.Socket.u32Port;
    // The port is a 32-bit field in the message address, but the URL can only carry a real port
    // number.
    if (port > 65535) return false;
    label = "port";
    value = std::to_string(port);
  } else if (pAddress->MsgAddressType == GMSG_ADDRESS_QUEUE) {
    // A queue has no network address of its own, so the unit's address stands in the URL and the
    // port stays 0. That 0 tells Complete to ask for the queue attribute. Without a unit address a
    // queue cannot be described.
    U32 own = 0;
    if (!GSOCKET_bGetUnitAddress(&own)) return false;
    address = AddressText(own);
    label = "queue";
    // The queue name may fill its array without a terminating zero, hence the bounded length.
    value.assign(pAddress->u.Queue.acName, strnlen(pAddress->u.Queue.acName, sizeof pAddress->u.Queue.acName));
  } else {
    return false;
  }
  *url = FullType(pcService) + "://" + address + ":" + std::to_string(port) + "/" + instance;
  *attrs = "(service=" + SLP_Escape(pcService, FALSE) + "),(instance=" + SLP_Escape(instance.c_str(), FALSE) +
           "),(address=" + address + "),(" + label + "=" + SLP_Escape(value.c_str(), FALSE) + ")," +
           (pcAttributes ? pcAttributes : "");
  return true;
}

// "service:<abstract>" of a type that may name a concrete type after it
// ("service:ethhost.dravelkin:1300:..." -> "service:ethhost.dravelkin").
std::string AbstractType(const std::string& type) {
  // The search starts behind the 8 characters of "service:", or its own colon would be found. In
  // "service:ethhost.dravelkin:1300" the next colon is at index 25, which leaves
  // "service:ethhost.dravelkin".
  const size_t colon = type.find(':', sizeof "service:" - 1);
  return colon == std::string::npos ? type : type.substr(0, colon);
}

// A request for an abstract type finds its concrete types too (RFC 2608 4.1).
bool TypeMatches(const std::string& registered, const std::string& requested) {
  // This works one way only: a request that names a concrete type does not find a registration of
  // the bare abstract type.
  return SLP_bEqualNoCase(registered, requested) || SLP_bEqualNoCase(AbstractType(registered), requested);
}

// An empty scope list counts as served; SERVICE_bGetServiceTypeInfo sends its request that way.
bool ScopesServed(const std::string& scopes) { return scopes.empty() || SLP_bListContains(scopes, "DEFAULT"); }

// The reply to a parsed request; false when nothing is to be sent.
bool Answer(const SLP_MESSAGE& rq, U32 own, bool multicast, SLP_MESSAGE* rp) {
  // The requester matches replies by transaction id, so it is copied before anything else is
  // decided.
  rp->u16Xid = rq.u16Xid;
  rp->lang = rq.lang;
  // A multicast request lists the units already heard from. Staying silent when this unit is among
  // them is what lets the rounds converge. AskSelf passes address 0 and so skips the test.
  if (multicast && own && SLP_bListContains(rq.prList, AddressText(own))) return false;
  switch (rq.u8Function) {
    case SLP_SRVRQST:
      rp->u8Function = SLP_SRVRPLY;
      break;
    case SLP_ATTRRQST:
      rp->u8Function = SLP_ATTRRPLY;
      break;
    case SLP_SRVTYPERQST:
      rp->u8Function = SLP_SRVTYPERPLY;
      break;
    default:
      return false;
  }
  // Errors are reported to a unicast requester only; to a multicast request the unit stays silent,
  // as other units may well answer it properly.
  if (!ScopesServed(rq.scopes)) {
    rp->u16Error = SLP_SCOPE_NOT_SUPPORTED;
    return !multicast;
  }
  // Held until the reply is complete, so that it shows one consistent state of the list.
  std::lock_guard<std::mutex> hold(s_lock);
  bool any = false;
  if (rq.u8Function == SLP_SRVRQST) {
    if (rq.serviceType.empty()) {
      rp->u16Error = SLP_PARSE_ERROR;
      return !multicast;
    }
    for (const Registration& r : s_registrations) {
      if (!TypeMatches(r.type, rq.serviceType)) continue;
      BOOLEAN valid = TRUE;
      // The filter is evaluated only against registrations of the requested type, so a malformed
      // one is noticed only when there is at least one of them.
      const BOOLEAN match = SLP_bFilterMatches(rq.predicate, r.attrs, &valid);
      if (!valid) {
        rp->u16Error = SLP_PARSE_ERROR;
        // URLs matched before the error are dropped, so an error reply carries no partial result.
        rp->urls.clear();
        return !multicast;
      }
      if (match) rp->urls.push_back({SERVICE_LIFETIME, r.url});
    }
    any = !rp->urls.empty();
  } else if (rq.u8Function == SLP_ATTRRQST) {
    for (const Registration& r : s_registrations) {
      // The request may name one URL, compared exactly, or a whole service type, compared without
      // regard to case. For a type the attributes of all its registrations are joined into one
      // list.
      if (r.url != rq.url && !SLP_bEqualNoCase(r.type, rq.url)) continue;
      const std::string selected = SLP_SelectAttributes(r.attrs, rq.tags);
      // Set before the tags are considered: a known service that has none of the requested
      // attributes still gets an answer, with an empty list.
      any = true;
      if (selected.empty()) continue;
      if (!rp->attrList.empty()) rp->attrList += ',';
      rp->attrList += selected;
    }
  } else {
    std::vector<std::string> types;
    for (const Registration& r : s_registrations) {
      // Concrete types collapse into their abstract type, so several registrations can yield one
      // name. The naming authority is what follows the last dot: "dravelkin" for
      // "service:ethhost.dravelkin", empty when there is no dot.
      const std::string type = AbstractType(r.type);
      const size_t dot = type.rfind('.');
      const std::string na = dot == std::string::npos ? "" : type.substr(dot + 1);
      if (!rq.bAllAuthorities && !SLP_bEqualNoCase(na, rq.namingAuthority)) continue;
      if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
    }
    for (const std::string& t : types) rp->typeList += (rp->typeList.empty() ? "" : ",") + t;
    any = !types.empty();
  }
  // With nothing found, a unicast requester still gets an empty reply and need not wait for its
  // timeout, while a multicast request is left unanswered.
  return any || !multicast;
}

// ---- the user agent's exchanges ------------------------------------------------

U16 NextXid() { return s_xid.fetch_add(1) + 1; }

// Sends the request and gathers the replies: to one unit (to != 0, network
// order) until the first reply, or to the group with the previous-responder
// convergence. Bounded by kTries x kTryMs or kRounds x kRoundMs.
std::vector<SLP_MESSAGE> Exchange(SLP_MESSAGE rq, U32 to, U8 replyFunction, std::vector<U32>* pFrom = nullptr) {
  // The request is taken by value because its flags, id and responder list are changed here. When
  // pFrom is given it grows in step with the replies, so equal indexes belong together. A failure
  // to send or receive shows only as an empty result.
  std::vector<SLP_MESSAGE> replies;
  U32 own = 0;
  const bool haveOwn = GSOCKET_bGetUnitAddress(&own);
  // The group is reached through the interface that holds the unit's address, so without one there
  // is nothing to send from. A unicast request can still go out from any address.
  if (!to && !haveOwn) return replies;
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return replies;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = haveOwn ? own : htonl(INADDR_ANY);
  sockaddr_in dest{};
  dest.sin_family = AF_INET;
  dest.sin_port = htons(SERVICE_u16SlpPort());
  bool ok = bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
  if (to) {
    dest.sin_addr.s_addr = to;
  } else {
    // The group only through the unit's own interface, never routed on.
    inet_pton(AF_INET, SLP_MULTICAST_GROUP, &dest.sin_addr);
    in_addr ifaddr{};
    ifaddr.s_addr = own;
    const unsigned char ttl = 1, loop = 1;
    ok = ok && setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &ifaddr, sizeof ifaddr) == 0 &&
         setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) == 0 &&
         setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) == 0;
    rq.u16Flags |= SLP_FLAG_MCAST;
  }
  if (!ok) {
    log_me("SERVICE: no socket for the request: %s", strerror(errno));
    close(fd);
    return replies;
  }
  // One id serves all rounds, so a late reply to an earlier round is still accepted in the next.
  rq.u16Xid = NextXid();
  std::vector<std::string> responders;
  const int attempts = to ? kTries : kRounds;
  for (int round = 0; round < attempts; ++round) {
    // Rebuilt for each round, so that units heard in earlier rounds stay silent and only new ones
    // answer.
    rq.prList.clear();
    for (const std::string& r : responders) rq.prList += (rq.prList.empty() ? "" : ",") + r;
    const std::vector<U8> wire = SLP_Encode(rq);
    // The responder list lengthens the request from round to round. Once it no longer fits a
    // datagram the search ends with the replies it has.
    if (wire.empty() || wire.size() > SLP_MAX_DATAGRAM) break;
    sendto(fd, wire.data(), wire.size(), 0, reinterpret_cast<sockaddr*>(&dest), sizeof dest);
    const size_t before = replies.size();
    // The deadline is fixed once per round and the remaining time worked out anew before each
    // poll, so stray datagrams cannot prolong the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(to ? kTryMs : kRoundMs);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p = {fd, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      U8 buf[SLP_MAX_DATAGRAM * 4];
      sockaddr_in from{};
      socklen_t fromLen = sizeof from;
      const ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
      if (n <= 0) continue;
      SLP_MESSAGE rp;
      // Drops anything that does not parse, is of another kind or belongs to another request; the
      // wait goes on for the rest of the round.
      if (!SLP_bParse(buf, static_cast<size_t>(n), &rp) || rp.u8Function != replyFunction || rp.u16Xid != rq.u16Xid)
        continue;
      const std::string who = AddressText(from.sin_addr.s_addr);
      // A unit is listed once as a responder, but each of its replies is kept, so callers must
      // remove duplicates themselves.
      if (std::find(responders.begin(), responders.end(), who) == responders.end()) responders.push_back(who);
      replies.push_back(std::move(rp));
      if (pFrom) pFrom->push_back(from.sin_addr.s_addr);
      if (to) break;
    }
    if (to && !replies.empty()) break;
    // A silent first round does not end the search, since the request or its replies may have been
    // lost. From the second round on, a round without a new reply does.
    if (!to && round > 0 && replies.size() == before) break;  // converged
  }
  close(fd);
  return replies;
}

// The same request answered by this unit's own registrations.
bool AskSelf(const SLP_MESSAGE& rq, SLP_MESSAGE* rp) { return Answer(rq, 0, false, rp); }

// Callers replace the scope or add fields as needed; the transaction id is left to Exchange.
SLP_MESSAGE Request(U8 function) {
  SLP_MESSAGE m;
  m.u8Function = function;
  m.lang = "en";
  m.scopes = "DEFAULT";
  return m;
}

// Call before each append, with the number of elements in use. New room is made only at multiples
// of kGrowth: count 0 allocates 4, counts 1 to 3 change nothing, count 4 moves to 8. Elements are
// copied bytewise, so T must be plain data, and fresh ones are zero. On failure the old array
// stays valid and owned by the caller.
template <typename T>
bool Grow(T** array, int count) {
  if (count % kGrowth != 0) return true;
  const U32 bytes = static_cast<U32>((count + kGrowth) * sizeof(T));
  T* grown = static_cast<T*>(H_MEMORY_pvMallocNoWait(bytes));
  if (!grown) return false;
  memset(static_cast<void*>(grown), 0, bytes);
  if (*array) {
    memcpy(static_cast<void*>(grown), *array, count * sizeof(T));
    H_MEMORY_vFree(*array);
  }
  *array = grown;
  return true;
}

// Parts of a service URL service:<name>.<na>://<host>:<port>/<path>.
struct UrlParts {
  std::string type, host, path;
  bool hasPort = false;
  U32 port = 0;
};

bool ParseUrl(const std::string& url, UrlParts* u) {
  const size_t sep = url.find("://");
  if (sep == std::string::npos) return false;
  u->type = url.substr(0, sep);
  const std::string rest = url.substr(sep + 3);
  const size_t slash = rest.find('/');
  const std::string hostPort = rest.substr(0, slash);
  u->path = slash == std::string::npos ? "" : rest.substr(slash + 1);
  const size_t colon = hostPort.rfind(':');
  u->host = hostPort.substr(0, colon);
  if (colon != std::string::npos) {
    const std::string p = hostPort.substr(colon + 1);
    // At most five digits reach atoi, so it cannot overflow; values such as 70000 are caught by
    // the range test after it.
    if (p.empty() || p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos) return false;
    u->port = static_cast<U32>(atoi(p.c_str()));
    if (u->port > 65535) return false;
    u->hasPort = true;
  }
  return true;
}

// The second token of the type split at ':' and '.'.
std::string ServiceName(const std::string& type) {
  // Starts with one empty token so that back() is valid from the first character.
  // "service:ethhost.dravelkin" gives service, ethhost, dravelkin, and the result is "ethhost".
  std::vector<std::string> tokens(1);
  for (char c : type) {
    if (c == ':' || c == '.') {
      tokens.emplace_back();
    } else {
      tokens.back() += c;
    }
  }
  return tokens.size() > 1 ? tokens[1] : "";
}

// Accepts numeric IPv4 addresses only; a host name fails, as no lookup is made.
bool Dotted(const std::string& host, U32* address) {
  in_addr a{};
  if (inet_pton(AF_INET, host.c_str(), &a) != 1) return false;
  *address = a.s_addr;
  return true;
}

// The attribute list of a URL: from this unit when it is its own, else by
// unicast from the unit the URL names.
bool FetchAttributes(const std::string& url, const char* tags, std::string* list) {
  UrlParts u;
  U32 host = 0, own = 0;
  if (!ParseUrl(url, &u) || !Dotted(u.host, &host)) return false;
  SLP_MESSAGE rq = Request(SLP_ATTRRQST);
  rq.url = url;
  rq.tags = tags ? tags : "";
  SLP_MESSAGE rp;
  // An empty local result does not settle the matter: the request then goes out by unicast to the
  // same address.
  if (GSOCKET_bGetUnitAddress(&own) && own == host && AskSelf(rq, &rp) && !rp.attrList.empty()) {
    *list = rp.attrList;
    return true;
  }
  for (const SLP_MESSAGE& r : Exchange(rq, host, SLP_ATTRRPLY)) {
    if (r.u16Error == SLP_OK) {
      *list = r.attrList;
      return true;
    }
  }
  return false;
}

// Completes an entry from its URL; false ends the search.
bool Complete(SERVICE_ENTRY* e) {
  // Needs a zeroed entry with only pcURL set. Strings stored before a failure stay in the entry
  // and are released by SERVICE_bFreeSearchInfo.
  UrlParts u;
  if (!ParseUrl(e->pcURL, &u)) return false;
  U32 host = 0;
  if (!Dotted(u.host, &host)) return false;
  const std::string name = ServiceName(u.type);
  e->pcService = U_UTILS_strdup(name.c_str());
  e->pcInstance = SLP_bEqualNoCase(u.path, "NULL") ? nullptr : U_UTILS_strdup(u.path.c_str());
  // A real port makes a socket address. A port that is 0 or missing marks a queue, whose name is
  // only in the attributes and may cost another network exchange.
  if (u.hasPort && u.port != 0) {
    GMSG_vMakeSocketAddress(&e->MsgAddress, host, u.port);
    return true;
  }
  std::string list;
  char* queue = nullptr;
  if (!FetchAttributes(e->pcURL, "queue", &list) || !SERVICE_bParseAttribute(list.c_str(), "queue", &queue)) return false;
  const size_t len = strlen(queue);
  const bool fits = len < sizeof e->MsgAddress.u.Queue.acName;  // a longer name is refused
  if (fits) {
    // Clearing the whole address also supplies the zero that ends the copied name.
    memset(&e->MsgAddress, 0, sizeof e->MsgAddress);
    e->MsgAddress.MsgAddressType = GMSG_ADDRESS_QUEUE;
    memcpy(e->MsgAddress.u.Queue.acName, queue, len);
  }
  H_MEMORY_vFree(queue);
  return fits;
}

}  // namespace

// ---- the interface ------------------------------------------------------------------

SERVICE_HANDLE SERVICE_hOpenServiceHandle(void) {
  // The handle holds no registrations or connections: they belong to the whole program, and the
  // other calls only check that it is not null.
  auto* h = static_cast<SERVICE_HANDLE_REC*>(H_MEMORY_pvMallocNoWait(sizeof(SERVICE_HANDLE_REC)));
  if (h) strcpy(h->acLang, "en");
  return h;
}

void SERVICE_vCloseServiceHandle(SERVICE_HANDLE hServiceHandle) {
  if (hServiceHandle) H_MEMORY_vFree(hServiceHandle);
}

namespace {

// Keeps a registration of the URL with these attributes (replacing those of
// one kept already); FALSE when it would not fit one datagram.
BOOLEAN bServiceKeep(const std::string& type, const std::string& url, const std::string& attrs) {
  if (url.size() > 1024 || attrs.size() > 1024) return FALSE;
  std::lock_guard<std::mutex> hold(s_lock);
  // Registering a URL again changes only its attributes. The type needs no update because it is
  // part of the URL.
  for (Registration& r : s_registrations) {
    if (r.url == url) {
      r.attrs = attrs;
      return TRUE;
    }
  }
  s_registrations.push_back({type, url, attrs});
  return TRUE;
}

// Drops the registration of the URL; FALSE when there was none.
BOOLEAN bServiceForget(const std::string& url) {
  std::lock_guard<std::mutex> hold(s_lock);
  const auto it = std::find_if(s_registrations.begin(), s_registrations.end(),
                               [&](const Registration& r) { return r.url == url; });
  if (it == s_registrations.end()) return FALSE;
  s_registrations.erase(it);
  return TRUE;
}

}  // namespace

// The URL includes address, port and instance, so the same service on another port becomes a
// second registration. A queue name is not part of the URL: registering another queue under the
// same service and instance replaces the first one's attributes.
BOOLEAN SERVICE_bRegister(SERVICE_HANDLE hServiceHandle, const char* pcService, const char* pcInstance,
                          const GMSG_ADDRESS* pServiceAddress, const char* pcAttributes) {
  std::string url, attrs;
  if (!hServiceHandle || !Describe(pcService, pcInstance, pServiceAddress, pcAttributes, &url, &attrs)) return FALSE;
  return bServiceKeep(FullType(pcService), url, attrs);
}

// Finds the registration by building its URL again, so service, instance and address must be those
// given at registration. For a queue the unit's address must also be unchanged.
BOOLEAN SERVICE_bUnregister(SERVICE_HANDLE hServiceHandle, const char* pcService, const char* pcInstance,
                            const GMSG_ADDRESS* pServiceAddress) {
  std::string url, attrs;
  if (!hServiceHandle || !Describe(pcService, pcInstance, pServiceAddress, nullptr, &url, &attrs)) return FALSE;
  return bServiceForget(url);
}

void SERVICE_vClearRegistrations(void) {
  std::lock_guard<std::mutex> hold(s_lock);
  s_registrations.clear();
}

// Returns names without their naming authority: "service:ethhost.dravelkin" becomes
// "service:ethhost". On success the caller releases them with SERVICE_bFreeServiceTypeInfo;
// finding none is also a success, with count 0.
BOOLEAN SERVICE_bGetServiceTypeInfo(SERVICE_HANDLE hServiceHandle, SERVICE_TYPE_INFO* pServiceTypeInfo) {
  if (!hServiceHandle || !pServiceTypeInfo) return FALSE;
  pServiceTypeInfo->nCount = 0;
  pServiceTypeInfo->pcServiceTypes = nullptr;
  SLP_MESSAGE rq = Request(SLP_SRVTYPERQST);
  rq.namingAuthority = SERVICE_NAMING_AUTHORITY;
  rq.scopes = "";
  std::vector<SLP_MESSAGE> replies = Exchange(rq, 0, SLP_SRVTYPERPLY);
  SLP_MESSAGE self;
  // The local list is asked directly, so the unit's own types appear even when the network
  // exchange yields nothing. Types that arrive twice are filtered out below.
  if (AskSelf(rq, &self)) replies.push_back(self);
  std::vector<std::string> seen;
  for (const SLP_MESSAGE& r : replies) {
    size_t start = 0;
    const std::string& list = r.typeList;
    while (start <= list.size()) {
      const size_t comma = list.find(',', start);
      const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      // After the last item the start moves past the end of the list, which ends the loop; an
      // empty list makes one pass and yields nothing.
      start = comma == std::string::npos ? list.size() + 1 : comma + 1;
      const size_t dot = item.rfind('.');
      if (item.empty() || dot == std::string::npos) continue;
      const std::string type = item.substr(0, dot);
      if (std::find(seen.begin(), seen.end(), type) != seen.end()) continue;
      seen.push_back(type);
      if (!Grow(&pServiceTypeInfo->pcServiceTypes, pServiceTypeInfo->nCount)) {
        SERVICE_bFreeServiceTypeInfo(pServiceTypeInfo);
        return FALSE;
      }
      pServiceTypeInfo->pcServiceTypes[pServiceTypeInfo->nCount++] = U_UTILS_strdup(type.c_str());
    }
  }
  return TRUE;
}

// Resetting pointer and count lets the same structure be freed again or reused.
BOOLEAN SERVICE_bFreeServiceTypeInfo(SERVICE_TYPE_INFO* pServiceTypeInfo) {
  if (!pServiceTypeInfo) return TRUE;
  for (int i = 0; i < pServiceTypeInfo->nCount; ++i) H_MEMORY_vFree(pServiceTypeInfo->pcServiceTypes[i]);
  if (pServiceTypeInfo->pcServiceTypes) H_MEMORY_vFree(pServiceTypeInfo->pcServiceTypes);
  pServiceTypeInfo->pcServiceTypes = nullptr;
  pServiceTypeInfo->nCount = 0;
  return TRUE;
}

BOOLEAN SERVICE_bSearch(SERVICE_HANDLE hServiceHandle, SERVICE_SEARCH_INFO* pSearchInfo, const char* pcService,
                        const char* pcInstance, U32 u32IpAddress, const char* pcAttributeFilter,
                        SERVICE_SEARCH_SCOPE eSearchScope) {
  if (!hServiceHandle || !pSearchInfo || !pcService) return FALSE;
  pSearchInfo->nCount = 0;
  pSearchInfo->ServiceInfoArray = nullptr;
  // Stays 0 for a global search, which both leaves the address out of the filter and makes
  // Exchange use the multicast group.
  U32 address = 0;
  switch (eSearchScope) {
    case SERVICE_SEARCH_LOCAL:
      if (!GSOCKET_bGetUnitAddress(&address)) return FALSE;
      break;
    case SERVICE_SEARCH_ADDRESS:
      if (u32IpAddress == 0) return FALSE;
      address = u32IpAddress;
      break;
    case SERVICE_SEARCH_GLOBAL:
      break;
    default:
      return FALSE;
  }
  SLP_MESSAGE rq = Request(SLP_SRVRQST);
  rq.serviceType = FullType(pcService);
  const bool instance = pcInstance && *pcInstance;
  const bool filter = pcAttributeFilter && *pcAttributeFilter;
  if (instance || address || filter) {
    rq.predicate = "(&";
    if (instance) rq.predicate += "(instance=" + SLP_Escape(pcInstance, TRUE) + ")";
    if (address) rq.predicate += "(address=" + AddressText(address) + ")";
    if (filter) rq.predicate += pcAttributeFilter;
    rq.predicate += ")";
  }
  std::vector<SLP_MESSAGE> replies;
  SLP_MESSAGE self;
  if (eSearchScope == SERVICE_SEARCH_LOCAL) {
    if (AskSelf(rq, &self)) replies.push_back(self);
  } else {
    replies = Exchange(rq, address, SLP_SRVRPLY);
    U32 own = 0;
    // This unit's own services are found without the network.
    if ((eSearchScope == SERVICE_SEARCH_GLOBAL || (GSOCKET_bGetUnitAddress(&own) && own == address)) &&
        AskSelf(rq, &self))
      replies.push_back(self);
  }
  std::vector<std::string> urls;
  for (const SLP_MESSAGE& r : replies) {
    if (r.u16Error != SLP_OK) {
      // An error is passed on only when it is the sole reply; among several replies it is skipped
      // and the others count.
      if (replies.size() == 1) return FALSE;
      continue;
    }
    // The same URL can come from repeated replies or from both the network and the local list; it
    // is kept once.
    for (const SLP_URL_ENTRY& e : r.urls)
      if (std::find(urls.begin(), urls.end(), e.url) == urls.end()) urls.push_back(e.url);
  }
  for (const std::string& url : urls) {
    if (!Grow(&pSearchInfo->ServiceInfoArray, pSearchInfo->nCount)) {
      SERVICE_bFreeSearchInfo(pSearchInfo);
      return FALSE;
    }
    // Grow has zeroed the entry, so its other pointers are null until Complete fills them.
    pSearchInfo->ServiceInfoArray[pSearchInfo->nCount++].pcURL = U_UTILS_strdup(url.c_str());
  }
  // Runs after all URLs are stored. One entry that cannot be completed fails the whole search, and
  // the array then stays in pSearchInfo for the caller to release with SERVICE_bFreeSearchInfo.
  for (int i = 0; i < pSearchInfo->nCount; ++i)
    if (!Complete(&pSearchInfo->ServiceInfoArray[i])) return FALSE;
  return TRUE;
}

BOOLEAN SERVICE_bFreeSearchInfo(SERVICE_SEARCH_INFO* pServiceSearchInfo) {
  if (!pServiceSearchInfo) return TRUE;
  for (int i = 0; i < pServiceSearchInfo->nCount; ++i) {
    SERVICE_ENTRY& e = pServiceSearchInfo->ServiceInfoArray[i];
    // The instance is null for services registered without one, and entries that Complete never
    // reached have only their URL.
    for (char* p : {e.pcURL, e.pcService, e.pcInstance})
      if (p) H_MEMORY_vFree(p);
  }
  if (pServiceSearchInfo->ServiceInfoArray) H_MEMORY_vFree(pServiceSearchInfo->ServiceInfoArray);
  pServiceSearchInfo->ServiceInfoArray = nullptr;
  pServiceSearchInfo->nCount = 0;
  return TRUE;
}

// The list comes back in its escaped form, for SERVICE_bParseAttribute to take apart, and is
// released with SERVICE_bFreeAttribute.
BOOLEAN SERVICE_bGetAttributes(SERVICE_HANDLE hServiceHandle, const SERVICE_ENTRY* pServiceEntry,
                               const char* pAttributeIds, char** ppAttributeList) {
  if (!hServiceHandle || !pServiceEntry || !pServiceEntry->pcURL || !ppAttributeList) return FALSE;
  *ppAttributeList = nullptr;
  std::string list;
  if (!FetchAttributes(pServiceEntry->pcURL, pAttributeIds, &list)) return FALSE;
  *ppAttributeList = U_UTILS_strdup(list.c_str());
  return TRUE;
}

BOOLEAN SERVICE_bParseAttribute(const char* pAttributeList, const char* pAttribute, char** ppValue) {
  if (!pAttributeList || !pAttribute || !ppValue) return FALSE;
  *ppValue = nullptr;
  SLP_ATTRIBUTES attrs;
  if (!SLP_bParseAttributes(pAttributeList, &attrs)) return FALSE;
  for (const auto& a : attrs) {
    // Takes the first attribute of that name, in any case, that has a value; one without values is
    // passed over as if absent.
    if (!SLP_bEqualNoCase(a.first, pAttribute) || a.second.empty()) continue;
    std::string joined, value;
    for (const std::string& v : a.second) {
      if (!SLP_bUnescape(v, &value)) return FALSE;
      // Several values come back as one string, such as "a,b". They are unescaped first, so a
      // comma inside a value looks the same as a separator.
      joined += (joined.empty() ? "" : ",") + value;
    }
    *ppValue = U_UTILS_strdup(joined.c_str());
    return TRUE;
  }
  return FALSE;
}

BOOLEAN SERVICE_bFreeAttribute(char* pAttributeListOrValue) {
  if (pAttributeListOrValue) H_MEMORY_vFree(pAttributeListOrValue);
  return TRUE;
}

// Exchange sends its requests to this port, so units can only find each other when they agree on
// it.
U16 SERVICE_u16SlpPort(void) { return L_OPTIONS_u16PortFromEnv("PELVAR_SLP_PORT", SLP_DEFAULT_PORT); }

// Returns the number of bytes to send, or 0 when the caller must send nothing, be it for a
// malformed request, a deliberate silence or a reply that does not fit.
size_t SERVICE_nAnswer(const U8* pRequest, size_t nLen, U32 u32OwnAddress, BOOLEAN bMulticast, U8* pOut,
                       size_t nRoom) {
  SLP_MESSAGE rq, rp;
  if (!pOut || !SLP_bParse(pRequest, nLen, &rq)) return 0;
  if (!Answer(rq, u32OwnAddress, bMulticast != FALSE, &rp)) return 0;
  std::vector<U8> wire = SLP_Encode(rp);
  // Too long for one datagram: as many URLs as fit, and the overflow flag.
  while ((wire.empty() || wire.size() > nRoom) && !rp.urls.empty()) {
    // URLs are dropped from the end, one at a time, with a fresh encoding after each. The overflow
    // flag tells the requester that the list is incomplete.
    rp.urls.pop_back();
    rp.u16Flags |= SLP_FLAG_OVERFLOW;
    wire = SLP_Encode(rp);
  }
  // Attribute and type replies have no URLs to drop, so an oversized one is not sent at all.
  if (wire.empty() || wire.size() > nRoom) return 0;
  memcpy(pOut, wire.data(), wire.size());
  return wire.size();
}

BOOLEAN SERVICE_bRegisterURL(SERVICE_HANDLE hServiceHandle, const char* pcURL, const char* pcAttributes) {
  if (!hServiceHandle || !pcURL) return FALSE;
  const std::string url = pcURL, attrs = pcAttributes ? pcAttributes : "";
  // The type is everything before "://", including a concrete part if there is one. The rest of
  // the URL is stored unchecked, and no instance or address attribute is added, so searches by
  // those find it only if the caller's attributes contain them.
  const size_t sep = url.find("://");
  if (sep == std::string::npos || sep == 0 || url.rfind("service:", 0) != 0) return FALSE;
  return bServiceKeep(url.substr(0, sep), url, attrs);
}

BOOLEAN SERVICE_bUnregisterURL(SERVICE_HANDLE hServiceHandle, const char* pcURL) {
  if (!hServiceHandle || !pcURL) return FALSE;
  // The text must equal the registered URL exactly, including upper and lower case.
  return bServiceForget(pcURL);
}

// Asks the network only and does not consult the local list directly. The type is used as given,
// so it must be complete, with "service:" and naming authority.
BOOLEAN SERVICE_bFindURLs(SERVICE_HANDLE hServiceHandle, const char* pcType, SERVICE_URL_CALLBACK* pfnCallback,
                          void* pvCookie) {
  if (!hServiceHandle || !pcType || !pfnCallback) return FALSE;
  SLP_MESSAGE rq = Request(SLP_SRVRQST);
  rq.serviceType = pcType;
  std::vector<U32> from;
  const std::vector<SLP_MESSAGE> replies = Exchange(rq, 0, SLP_SRVRPLY, &from);
  std::vector<std::pair<std::string, U32>> seen;
  for (size_t i = 0; i < replies.size() && i < from.size(); ++i) {
    if (replies[i].u16Error != SLP_OK) continue;
    for (const SLP_URL_ENTRY& e : replies[i].urls) {
      // Sender and URL together identify a find, so a URL announced by two units is reported once
      // for each of them.
      const std::pair<std::string, U32> entry{e.url, from[i]};
      if (std::find(seen.begin(), seen.end(), entry) != seen.end()) continue;
      seen.push_back(entry);
      // A callback that returns FALSE ends the listing early, which still counts as success. The
      // URL text belongs to the reply, so the callback must copy what it wants to keep.
      if (!pfnCallback(e.url.c_str(), from[i], pvCookie)) return TRUE;
    }
  }
  return TRUE;
}
