// Service location: the registration formats, the SLP messages as the agent
// reads and writes them, search filters and their escaping, the agent's
// answers, searches on the loopback interface against the agent running in
// this test, and the answers as tshark's srvloc dissector decodes them.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/service.h"
#include "common/slp.h"
#include "network/t_slpd.h"
#include "pelvar_test.h"
#include "kernel/h_memory.h"

namespace {

using Bytes = std::vector<U8>;

// inet_addr returns the address in network byte order, and the tests compare it with u32Address as
// it stands. Ports are handed to Socket and compared in host order.
U32 Ip(const char* text) { return inet_addr(text); }

GMSG_ADDRESS Socket(const char* ip, U32 port) {
  GMSG_ADDRESS a{};
  GMSG_vMakeSocketAddress(&a, Ip(ip), port);
  return a;
}

// A request through the agent's answer, and the reply read back.
SLP_MESSAGE Ask(const SLP_MESSAGE& rq, bool multicast = false, bool* answered = nullptr) {
  const Bytes wire = SLP_Encode(rq);
  U8 out[SLP_MAX_DATAGRAM];
  const size_t n = SERVICE_nAnswer(wire.data(), wire.size(), Ip("10.1.1.1"), multicast, out, sizeof out);
  if (answered) *answered = n > 0;
  // When the agent stays silent this comes back as a default message, with no URLs. A caller that
  // must tell silence from an empty reply has to pass `answered`.
  SLP_MESSAGE rp;
  if (n) {
    EXPECT_TRUE(SLP_bParse(out, n, &rp));
  }
  return rp;
}

// A request of the function in English for the default scope.
SLP_MESSAGE Rqst(U8 function, U16 xid) {
  // The scope must be one the agent serves, otherwise the reply carries SLP_SCOPE_NOT_SUPPORTED.
  // The multicast test changes it to "harbour" to get just that.
  SLP_MESSAGE m;
  m.u8Function = function;
  m.u16Xid = xid;
  m.lang = "en";
  m.scopes = "DEFAULT";
  return m;
}

SLP_MESSAGE SrvRqst(const std::string& type, const std::string& predicate = "") {
  SLP_MESSAGE m = Rqst(SLP_SRVRQST, 77);
  m.serviceType = type;
  m.predicate = predicate;
  return m;
}

SLP_MESSAGE AttrRqst(const std::string& url, const std::string& tags = "") {
  SLP_MESSAGE m = Rqst(SLP_ATTRRQST, 78);
  m.url = url;
  m.tags = tags;
  return m;
}

// These two strings are what RegisterSonar must lead to: service, instance, address and port are
// built from its arguments, and (transducer=1) is its extra attribute text appended. Change them
// together with RegisterSonar.
constexpr const char* kSonarUrl = "service:sonar2DStream.dravelkin://192.168.1.20:50688/base";
constexpr const char* kSonarAttrs =
    "(service=sonar2DStream),(instance=base),(address=192.168.1.20),(port=50688),(transducer=1)";

// Registrations belong to the process and not to the handle, as SERVICE_vClearRegistrations takes
// none. They are therefore cleared both before and after each test, so that one test's services
// cannot turn up in another's answers.
class Slp : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = pelvar_test_base();
    SERVICE_vClearRegistrations();
    m_h = SERVICE_hOpenServiceHandle();
    ASSERT_NE(m_h, nullptr);
  }
  void TearDown() override {
    SERVICE_vCloseServiceHandle(m_h);
    SERVICE_vClearRegistrations();
    // With an error code, remove_all reports a failure through `ec` and does not throw out of
    // TearDown.
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  void RegisterSonar() {
    const GMSG_ADDRESS a = Socket("192.168.1.20", 50688);
    ASSERT_TRUE(SERVICE_bRegister(m_h, "sonar2DStream", "base", &a, "(transducer=1)"));
  }
  std::string m_dir;
  SERVICE_HANDLE m_h = nullptr;
};

TEST_F(Slp, RegistrationAnswersWithTheUrlAndAttributeList) {
  RegisterSonar();
  const GMSG_ADDRESS plain = Socket("192.168.1.21", 50000);
  ASSERT_TRUE(SERVICE_bRegister(m_h, "nmea", nullptr, &plain, nullptr));
  GMSG_ADDRESS other{};
  // An address of an unknown type cannot be put into a service URL, so the registration must fail
  // and leave nothing behind. The type list further down still shows just two types.
  other.MsgAddressType = 7;
  EXPECT_FALSE(SERVICE_bRegister(m_h, "nmea", nullptr, &other, nullptr));

  SLP_MESSAGE rp = Ask(SrvRqst("service:sonar2DStream.dravelkin"));
  EXPECT_EQ(rp.u8Function, SLP_SRVRPLY);
  EXPECT_EQ(rp.u16Xid, 77);
  EXPECT_EQ(rp.u16Error, SLP_OK);
  ASSERT_EQ(rp.urls.size(), 1u);
  EXPECT_EQ(rp.urls[0].url, kSonarUrl);
  EXPECT_EQ(rp.urls[0].u16Lifetime, 65535);
  EXPECT_EQ(Ask(AttrRqst(kSonarUrl)).attrList, kSonarAttrs);
  // The tag list selects attributes by name, with * as a wildcard: "trans*" picks transducer. The
  // result keeps the order of the registration.
  EXPECT_EQ(Ask(AttrRqst(kSonarUrl, "port,trans*")).attrList, "(port=50688),(transducer=1)");
  // No instance and no extra attributes: "NULL", and the list ends in a comma.
  EXPECT_EQ(Ask(AttrRqst("service:nmea.dravelkin://192.168.1.21:50000/NULL")).attrList,
            "(service=nmea),(instance=NULL),(address=192.168.1.21),(port=50000),");

  SLP_MESSAGE types = Rqst(SLP_SRVTYPERQST, 79);
  types.namingAuthority = "dravelkin";
  // Types are listed with their naming authority, in the order they were registered. An empty
  // authority asks for types without one, and both of these carry "dravelkin", so that list is
  // empty.
  EXPECT_EQ(Ask(types).typeList, "service:sonar2DStream.dravelkin,service:nmea.dravelkin");
  types.namingAuthority = "";
  EXPECT_EQ(Ask(types).typeList, "");

  // This is a new address object with the same contents, so the registration has to be found by
  // value and not by pointer.
  const GMSG_ADDRESS sonar = Socket("192.168.1.20", 50688);
  EXPECT_TRUE(SERVICE_bUnregister(m_h, "sonar2DStream", "base", &sonar));
  EXPECT_TRUE(Ask(SrvRqst("service:sonar2DStream.dravelkin")).urls.empty());
}

// A URL registered as it stands (the accessory updater's update host): its
// type names a concrete type after the abstract one, and a request for the
// abstract type or the whole concrete one finds it; another type does not.
TEST_F(Slp, AUrlOfAConcreteTypeIsFoundByItsAbstractType) {
  const char* url = "service:ethhost.dravelkin:1300:00005000:0000abcd:00000001://10.1.1.1,50001";
  ASSERT_TRUE(SERVICE_bRegisterURL(m_h, url, ""));
  EXPECT_FALSE(SERVICE_bRegisterURL(m_h, "ethhost.dravelkin://10.1.1.1", ""));  // no service URL
  // The second case shows that letter case is ignored. The fourth is one letter short of the
  // abstract type, so a plain prefix comparison would wrongly find it: the match must end at a
  // whole type name.
  struct Case {
    const char* type;
    bool found;
  } cases[] = {{"service:ethhost.dravelkin", true},
               {"SERVICE:EthHost.Dravelkin", true},
               {"service:ethhost.dravelkin:1300:00005000:0000abcd:00000001", true},
               {"service:ethhost.dravelki", false},
               {"service:msshost.dravelkin", false}};
  for (const Case& c : cases) {
    const SLP_MESSAGE rp = Ask(SrvRqst(c.type));
    EXPECT_EQ(rp.urls.size(), c.found ? 1u : 0u) << c.type;
    if (c.found && !rp.urls.empty()) {
      EXPECT_EQ(rp.urls[0].url, url);
    }
  }
  SLP_MESSAGE types = Rqst(SLP_SRVTYPERQST, 79);
  types.namingAuthority = "dravelkin";
  EXPECT_EQ(Ask(types).typeList, "service:ethhost.dravelkin");
  EXPECT_TRUE(SERVICE_bUnregisterURL(m_h, url));
  // The second removal must fail, because the first one already took the URL away.
  EXPECT_FALSE(SERVICE_bUnregisterURL(m_h, url));
  EXPECT_TRUE(Ask(SrvRqst("service:ethhost.dravelkin")).urls.empty());
}

TEST_F(Slp, MulticastRequestsGetNoEmptyOrErrorAnswers) {
  RegisterSonar();
  // Starts true so that the first check can pass just because Ask cleared it.
  bool answered = true;
  Ask(SrvRqst("service:radar.dravelkin"), true, &answered);
  EXPECT_FALSE(answered);
  Ask(SrvRqst("service:sonar2DStream.dravelkin", "(&(broken"), true, &answered);
  EXPECT_FALSE(answered);
  SLP_MESSAGE listed = SrvRqst("service:sonar2DStream.dravelkin");
  listed.prList = "10.0.0.5,10.1.1.1";  // this agent answered already
  Ask(listed, true, &answered);
  EXPECT_FALSE(answered);
  // The same broken predicate sent by unicast does get an answer, carrying the error code. The
  // silence above comes from the multicast flag alone.
  EXPECT_EQ(Ask(SrvRqst("service:sonar2DStream.dravelkin", "(&(broken")).u16Error, SLP_PARSE_ERROR);
  SLP_MESSAGE scoped = SrvRqst("service:sonar2DStream.dravelkin");
  scoped.scopes = "harbour";
  EXPECT_EQ(Ask(scoped).u16Error, SLP_SCOPE_NOT_SUPPORTED);
  // The counterpart of the silent cases: a multicast request with a match is answered.
  Ask(SrvRqst("service:sonar2DStream.dravelkin"), true, &answered);
  EXPECT_TRUE(answered);
}

TEST(SlpFilter, CasesAgainstOneAttributeList) {
  // The list holds one of each form: a value with a space, one with several values (1 and 2), one
  // with escaped parentheses, and a keyword without a value, which can be matched only by
  // presence.
  const std::string attrs =
      "(service=sonar2DStream),(instance=Port Side),(address=192.168.1.20),(port=50688),(transducer=1,2),"
      "(name=a\\28b\\29),keyword";
  // `match` and `valid` are separate because a well-formed filter may simply not match, while a
  // malformed one must give false for both. Among the cases, runs of spaces and letter case do not
  // count, 050688 equals 50688 as a number, and transducer=2 matches one of several values.
  struct Case {
    const char* filter;
    bool match;
    bool valid;
  } cases[] = {
      {"", true, true},
      {"(instance=port side)", true, true},
      {"(instance=port  side )", true, true},
      {"(instance=Starboard)", false, true},
      {"(transducer=2)", true, true},
      {"(port>=50000)", true, true},
      {"(port<=50000)", false, true},
      {"(port=050688)", true, true},
      {"(service=sonar*)", true, true},
      {"(service=*2D*)", true, true},
      {"(service=*3D*)", false, true},
      {"(keyword=*)", true, true},
      {"(missing=*)", false, true},
      {"(name=a\\28b\\29)", true, true},
      {"(name=a\\28b\\2)", false, false},
      {"(&(instance=Port Side)(transducer=1)(address=192.168.1.20))", true, true},
      {"(&(instance=Port Side)(transducer=3))", false, true},
      {"(|(transducer=3)(port=50688))", true, true},
      {"(!(transducer=3))", true, true},
      {"(&(instance=Port Side)", false, false},
      {"(&)", false, false},
      {"instance=base", false, false},
      {"(instance=base))", false, false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of what a good filter must report, so the function has to write it.
    // The nesting case below starts from TRUE for the same reason.
    BOOLEAN valid = FALSE;
    EXPECT_EQ(SLP_bFilterMatches(c.filter, attrs, &valid), c.match) << c.filter;
    EXPECT_EQ(valid, c.valid) << c.filter;
  }
  // Nesting is bounded.
  std::string deep;
  // 10,000 characters of nothing but openings. The parser has to give up with an error and must
  // not use up the stack by descending once per level.
  for (int i = 0; i < 5000; ++i) deep += "(!";
  BOOLEAN valid = TRUE;
  EXPECT_FALSE(SLP_bFilterMatches(deep, attrs, &valid));
  EXPECT_FALSE(valid);
}

TEST(SlpFilter, ReservedCharactersAreEscaped) {
  // Each reserved or control character becomes a backslash and two hex digits, such as ( to \28.
  // The flag decides about the asterisk: TRUE turns it into \2A, FALSE leaves it as a wildcard.
  EXPECT_EQ(SLP_Escape("a(b)c,d\\e!f<g=h>i~j*k\x01", TRUE), "a\\28b\\29c\\2Cd\\5Ce\\21f\\3Cg\\3Dh\\3Ei\\7Ej\\2Ak\\01");
  EXPECT_EQ(SLP_Escape("a*b", FALSE), "a*b");
  std::string back;
  ASSERT_TRUE(SLP_bUnescape(SLP_Escape("x(=)y", FALSE), &back));
  EXPECT_EQ(back, "x(=)y");
  // An escape needs two hex digits after the backslash: one that is cut short and one with other
  // letters are both refused.
  EXPECT_FALSE(SLP_bUnescape("a\\2", &back));
  EXPECT_FALSE(SLP_bUnescape("a\\zz", &back));
}

// An instance name from another unit cannot widen or break a search: it is
// matched as the plain text it is.
TEST_F(Slp, SearchTermsFromOutsideCannotInjectFilters) {
  const GMSG_ADDRESS a = Socket("127.0.0.1", 50100), b = Socket("127.0.0.1", 50101);
  ASSERT_TRUE(SERVICE_bRegister(m_h, "sonar2DStream", "bow", &a, nullptr));
  ASSERT_TRUE(SERVICE_bRegister(m_h, "sonar2DStream", "a*)(x=", &b, nullptr));
  // Taken as filter text, "b*" would find "bow", and the third string would close the instance
  // term and open one that matches everything. Only the last string equals a registered instance,
  // so it alone gives a result. The others are successful searches with a count of 0.
  for (const char* hostile : {"*", "b*", "bow)(|(instance=*", "a*)(x="}) {
    SERVICE_SEARCH_INFO info{};
    ASSERT_TRUE(SERVICE_bSearch(m_h, &info, "sonar2DStream", hostile, 0, nullptr, SERVICE_SEARCH_LOCAL)) << hostile;
    const int expected = std::string(hostile) == "a*)(x=" ? 1 : 0;
    EXPECT_EQ(info.nCount, expected) << hostile;
    if (info.nCount == 1) {
      EXPECT_STREQ(info.ServiceInfoArray[0].pcInstance, "a*)(x=");
    }
    SERVICE_bFreeSearchInfo(&info);
  }
}

TEST_F(Slp, LocalSearchCompletesEntries) {
  const GMSG_ADDRESS a = Socket("127.0.0.1", 50100), b = Socket("127.0.0.1", 50102);
  ASSERT_TRUE(SERVICE_bRegister(m_h, "sonar2DStream", "bow", &a, "(transducer=1)"));
  ASSERT_TRUE(SERVICE_bRegister(m_h, "sonar2DStream", "", &b, "(transducer=2)"));
  GMSG_ADDRESS q{};
  q.MsgAddressType = GMSG_ADDRESS_QUEUE;
  strcpy(q.u.Queue.acName, "sonarq");
  ASSERT_TRUE(SERVICE_bRegister(m_h, "sonarQueue", "x", &q, nullptr));

  SERVICE_SEARCH_INFO info{};
  ASSERT_TRUE(SERVICE_bSearch(m_h, &info, "sonar2DStream", nullptr, 0, nullptr, SERVICE_SEARCH_LOCAL));
  ASSERT_EQ(info.nCount, 2);
  EXPECT_STREQ(info.ServiceInfoArray[0].pcService, "sonar2DStream");
  EXPECT_STREQ(info.ServiceInfoArray[0].pcInstance, "bow");
  EXPECT_EQ(info.ServiceInfoArray[0].MsgAddress.u.Socket.u32Port, 50100u);
  EXPECT_EQ(info.ServiceInfoArray[0].MsgAddress.u.Socket.u32Address, Ip("127.0.0.1"));
  // The empty instance given at registration is written as NULL in the URL, and the search turns
  // that back into a null pointer, so readers of pcInstance must expect one.
  EXPECT_EQ(info.ServiceInfoArray[1].pcInstance, nullptr);  // "/NULL"
  char* list = nullptr;
  // Only the transducer attribute is asked for, so the later look-up of "port" in the same list
  // must fail although the service has a port.
  ASSERT_TRUE(SERVICE_bGetAttributes(m_h, &info.ServiceInfoArray[0], "transducer", &list));
  EXPECT_STREQ(list, "(transducer=1)");
  char* value = nullptr;
  EXPECT_TRUE(SERVICE_bParseAttribute(list, "Transducer", &value));
  EXPECT_STREQ(value, "1");
  EXPECT_FALSE(SERVICE_bParseAttribute(list, "port", &value));
  SERVICE_bFreeAttribute(list);
  SERVICE_bFreeSearchInfo(&info);

  ASSERT_TRUE(SERVICE_bSearch(m_h, &info, "sonar2DStream", nullptr, 0, "(transducer=2)", SERVICE_SEARCH_LOCAL));
  ASSERT_EQ(info.nCount, 1);
  EXPECT_EQ(info.ServiceInfoArray[0].MsgAddress.u.Socket.u32Port, 50102u);
  SERVICE_bFreeSearchInfo(&info);

  // A queue service: port 0, its queue name from the "queue" attribute.
  ASSERT_TRUE(SERVICE_bSearch(m_h, &info, "sonarQueue", nullptr, 0, nullptr, SERVICE_SEARCH_LOCAL));
  ASSERT_EQ(info.nCount, 1);
  EXPECT_EQ(info.ServiceInfoArray[0].MsgAddress.MsgAddressType, (U32)GMSG_ADDRESS_QUEUE);
  EXPECT_STREQ(info.ServiceInfoArray[0].MsgAddress.u.Queue.acName, "sonarq");
  SERVICE_bFreeSearchInfo(&info);
  // A search needs a service name and a known scope. Without either it returns FALSE, unlike a
  // search that finds nothing, which returns TRUE with a count of 0.
  EXPECT_FALSE(SERVICE_bSearch(m_h, &info, nullptr, nullptr, 0, nullptr, SERVICE_SEARCH_LOCAL));
  EXPECT_FALSE(SERVICE_bSearch(m_h, &info, "x", nullptr, 0, nullptr, static_cast<SERVICE_SEARCH_SCOPE>(9)));
}

TEST(SlpWire, MessagesRoundTripAndBrokenOnesAreRefused) {
  SLP_MESSAGE rply;
  rply.u8Function = SLP_SRVRPLY;
  rply.u16Xid = 0x1234;
  rply.lang = "en";
  rply.urls = {{65535, kSonarUrl}, {10, "service:x.dravelkin://1.2.3.4:5/y"}};
  const Bytes wire = SLP_Encode(rply);
  SLP_MESSAGE back;
  ASSERT_TRUE(SLP_bParse(wire.data(), wire.size(), &back));
  ASSERT_EQ(back.urls.size(), 2u);
  EXPECT_EQ(back.urls[1].url, "service:x.dravelkin://1.2.3.4:5/y");
  EXPECT_EQ(back.u16Xid, 0x1234);
  // Every cut of the datagram is refused; so is a wrong version, a length
  // beyond the datagram, a URL count the datagram cannot hold.
  for (size_t n = 0; n < wire.size(); ++n) EXPECT_FALSE(SLP_bParse(wire.data(), n, &back)) << n;
  Bytes bad = wire;
  bad[0] = 1;
  EXPECT_FALSE(SLP_bParse(bad.data(), bad.size(), &back));
  bad = wire;
  // This is the low byte of the header's three-byte length, so the message now claims one byte
  // more than was received.
  bad[4] = static_cast<U8>(bad[4] + 1);
  EXPECT_FALSE(SLP_bParse(bad.data(), bad.size(), &back));
  bad = wire;
  // The 14 bytes of fixed header end with the language tag's length. Then come the tag "en" (2
  // bytes) and the error code (2 bytes), so the URL count starts at offset 18. 0xFF in its high
  // byte turns 2 URLs into 65282.
  const size_t countAt = 14 + 2 + 2;
  bad[countAt] = 0xFF;
  EXPECT_FALSE(SLP_bParse(bad.data(), bad.size(), &back));
  bad = wire;
  bad[1] = 3;  // SrvReg: not read by this agent
  EXPECT_FALSE(SLP_bParse(bad.data(), bad.size(), &back));
}

// ---- on the loopback interface ---------------------------------------------------

// The agent of this test process, on a free port of the loopback address.
class Agent {
 public:
  // Binding to port 0 lets the system pick a free port, which is read back and released for the
  // agent. The environment variable must be set before T_SLPD_bOpen, and it stays set so that
  // searches in this process use the same port. The thread starts only once both sockets are open.
  Agent() {
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = Ip("127.0.0.1");
    bind(probe, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    getsockname(probe, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
    close(probe);
    setenv("PELVAR_SLP_PORT", std::to_string(port).c_str(), 1);
    ok = T_SLPD_bOpen(Ip("127.0.0.1"), &m_unicast, &m_multicast);
    if (ok) m_thread = std::thread([this] {
        while (!m_stop) T_SLPD_bServeOnce(m_unicast, m_multicast, Ip("127.0.0.1"), 50);
      });
  }
  ~Agent() {
    // The order matters: the thread looks at m_stop between two calls of T_SLPD_bServeOnce, and
    // the sockets may be closed only after the join, as the thread uses them until then.
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (ok) {
      close(m_unicast);
      close(m_multicast);
    }
    unsetenv("PELVAR_SLP_PORT");
  }
  U16 port = 0;
  // False when the sockets could not be opened. No thread runs then, so a test must check this
  // before it searches.
  bool ok = false;

 private:
  int m_unicast = -1, m_multicast = -1;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

TEST_F(Slp, SearchesOverLoopbackFindTheAgentsServices) {
  Agent agent;
  ASSERT_TRUE(agent.ok);
  // Registered after the agent has started: its thread answers from the registrations of this
  // process, so later ones are found as well. The agent is a local of the test, so its thread has
  // ended before TearDown clears them.
  const GMSG_ADDRESS a = Socket("127.0.0.1", 50100);
  ASSERT_TRUE(SERVICE_bRegister(m_h, "ethacc", "bow", &a, "(transducer=1)"));

  SERVICE_SEARCH_INFO info{};
  ASSERT_TRUE(SERVICE_bSearch(m_h, &info, "ethacc", "bow", Ip("127.0.0.1"), nullptr, SERVICE_SEARCH_ADDRESS));
  ASSERT_EQ(info.nCount, 1);
  EXPECT_STREQ(info.ServiceInfoArray[0].pcURL, "service:ethacc.dravelkin://127.0.0.1:50100/bow");
  SERVICE_bFreeSearchInfo(&info);
  ASSERT_TRUE(SERVICE_bSearch(m_h, &info, "ethacc", nullptr, 0, "(transducer=1)", SERVICE_SEARCH_GLOBAL));
  EXPECT_EQ(info.nCount, 1);
  SERVICE_bFreeSearchInfo(&info);
  ASSERT_TRUE(SERVICE_bSearch(m_h, &info, "ethacc", "stern", 0, nullptr, SERVICE_SEARCH_GLOBAL));
  EXPECT_EQ(info.nCount, 0);
  SERVICE_bFreeSearchInfo(&info);
  // A unit that does not answer: an empty result within the bounded wait.
  ASSERT_TRUE(SERVICE_bSearch(m_h, &info, "ethacc", nullptr, Ip("127.0.0.77"), nullptr, SERVICE_SEARCH_ADDRESS));
  EXPECT_EQ(info.nCount, 0);
  SERVICE_bFreeSearchInfo(&info);

  SERVICE_TYPE_INFO types{};
  ASSERT_TRUE(SERVICE_bGetServiceTypeInfo(m_h, &types));
  ASSERT_EQ(types.nCount, 1);
  // The type comes back without its naming authority, although the agent lists it as
  // service:ethacc.dravelkin.
  EXPECT_STREQ(types.pcServiceTypes[0], "service:ethacc");
  SERVICE_bFreeServiceTypeInfo(&types);
}

// ---- tshark --------------------------------------------------------------------------

// A request sent to the agent and its answer, both as received on the wire.
Bytes Exchange(U16 port, const SLP_MESSAGE& rq, U16* clientPort) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = Ip("127.0.0.1");
  // Bound before sending so that the client's port is known and can be reported to the caller, who
  // needs it for the captured frames.
  bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  socklen_t len = sizeof sa;
  getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  *clientPort = ntohs(sa.sin_port);
  // The address is reused as the destination: the host stays the same and only the port changes to
  // the agent's.
  sa.sin_port = htons(port);
  const Bytes wire = SLP_Encode(rq);
  sendto(fd, wire.data(), wire.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  pollfd p = {fd, POLLIN, 0};
  Bytes reply;
  // Waits at most three seconds. Without an answer the reply stays empty, which the caller has to
  // check.
  if (poll(&p, 1, 3000) > 0) {
    U8 buf[2048];
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n > 0) reply.assign(buf, buf + n);
  }
  close(fd);
  return reply;
}

// One Ethernet/IPv4/UDP frame of a pcap file, from 127.0.0.1:src to 127.0.0.1:dst.
void AppendFrame(Bytes* pcap, const Bytes& payload, U16 src, U16 dst) {
  Bytes f(14, 0);
  f[12] = 0x08;  // IPv4
  // Both lengths include their own header: a payload of 100 bytes gives 128 here and 108 in the
  // UDP header.
  const U16 ipLen = static_cast<U16>(20 + 8 + payload.size());
  const U8 ip[20] = {0x45, 0, U8(ipLen >> 8), U8(ipLen), 0, 0, 0x40, 0, 64, 17, 0, 0, 127, 0, 0, 1, 127, 0, 0, 1};
  f.insert(f.end(), ip, ip + 20);
  const U16 udpLen = static_cast<U16>(8 + payload.size());
  // The last two bytes are the checksum. Over IPv4, zero means that the sender computed none.
  const U8 udp[8] = {U8(src >> 8), U8(src), U8(dst >> 8), U8(dst), U8(udpLen >> 8), U8(udpLen), 0, 0};
  f.insert(f.end(), udp, udp + 8);
  f.insert(f.end(), payload.begin(), payload.end());
  auto le32 = [&](U32 v) {
    for (int i = 0; i < 4; ++i) pcap->push_back(U8(v >> (8 * i)));
  };
  // The record header in front of each frame: a zero time stamp in two parts, then the captured
  // and the original length, which are equal because nothing is cut off.
  le32(0);
  le32(0);
  le32(static_cast<U32>(f.size()));
  le32(static_cast<U32>(f.size()));
  pcap->insert(pcap->end(), f.begin(), f.end());
}

TEST_F(Slp, TsharkDecodesSrvRplyAndAttrRply) {
  if (pelvar_test_run("command -v tshark", nullptr) != 0) GTEST_SKIP() << "tshark is not installed";
  RegisterSonar();
  Agent agent;
  ASSERT_TRUE(agent.ok);
  // The file header comes once, ahead of all records. It is little-endian, as are the record
  // headers that AppendFrame writes.
  Bytes pcap = {0xD4, 0xC3, 0xB2, 0xA1, 2, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 1, 0, 0, 0};
  // The agent answers on the port tshark knows SLP by: the frames say 427.
  for (const SLP_MESSAGE& rq : {SrvRqst("service:sonar2DStream.dravelkin"), AttrRqst(kSonarUrl)}) {
    U16 client = 0;
    const Bytes reply = Exchange(agent.port, rq, &client);
    ASSERT_FALSE(reply.empty());
    // The request is encoded again to get the bytes that Exchange sent. The ports are swapped
    // between the two frames, so tshark sees a request and its reply.
    AppendFrame(&pcap, SLP_Encode(rq), client, 427);
    AppendFrame(&pcap, reply, 427, client);
  }
  const std::string path = m_dir + "/slp.pcap";
  FILE* f = fopen(path.c_str(), "wb");
  fwrite(pcap.data(), 1, pcap.size(), f);
  // Closed before tshark starts, so that the buffered bytes are in the file when it reads it.
  fclose(f);
  std::string out;
  ASSERT_EQ(pelvar_test_run("tshark -n -r '" + path +
                                "' -T fields -E separator='|' -e srvloc.function -e srvloc.url.url"
                                " -e srvloc.url.lifetime -e srvloc.attrrply.attrlist 2>/dev/null",
                            &out),
            0)
      << out;
  // Each packet prints as function|url|lifetime|attribute list. Function 2 is the service reply,
  // with an empty last column. Function 7 is the attribute reply, whose URL and lifetime columns
  // are empty, hence the three bars in a row.
  EXPECT_NE(out.find(std::string("2|") + kSonarUrl + "|65535|"), std::string::npos) << out;
  EXPECT_NE(out.find(std::string("7|||") + kSonarAttrs), std::string::npos) << out;
}

}  // namespace
