// Waypoint sharing between units, its messages read through the navigation
// task's message map as the message layer hands them over, and everything
// the sharing sends caught on its way out: requests are answered with the
// shared slots and a request back, slices change only the sending peer's
// space and only when sound, only an answer to this unit's own request makes
// a peer, the store's changes go out as slices (one slice of every slot after
// a bulk change), a locked waypoint never leaves the unit, and a destination
// that fails twelve sends in a row is dropped.
#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "common/u_networkdest.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "nav/t_nav_network.h"
#include "navdata/navstore_fixture.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_peer_space.h"
#include "navdata/t_nav_waypoint.h"
#include "kernel/h_memory.h"

namespace {

using Bytes = std::vector<U8>;

U32 Ip(U8 last) { return htonl(0x7F000000u | last); }  // 127.0.0.1 is this unit

void Put32(Bytes& b, U32 v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<U8>(v >> (8 * i)));
}
U32 Get32(const Bytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<U32>(b[at + 3]) << 24);
}

// One thing the sharing sent: its kind, where to, the message and its body
// as it goes on the wire.
struct Out {
  std::string kind;  // "send", "request", "status", "disconnect"
  U32 address = 0;
  U32 port = 0;
  U32 id = 0;
  U32 status = 0;
  U64 token = 0;
  Bytes body;
  // A slice's fields.
  U32 Op() const { return Get32(body, 4); }
  U32 First() const { return Get32(body, 8); }
  U32 Count() const { return Get32(body, 12); }
  U32 Records() const { return Get32(body, 16); }
  Bytes Record(U32 i) const { return Bytes(body.begin() + 20 + 28 * i, body.begin() + 20 + 28 * (i + 1)); }
};
std::vector<Out> g_out;
int g_failSends = 0;  // sends still to fail

Bytes Serialised(const G_DATA_TYPE* t, void* pData) {
  void* p = nullptr;
  int remaining = 0, size = 0;
  const int n = t->pfSerialize(pData, &p, &remaining, &size, t);
  Bytes b;
  if (n > 0) b.assign(static_cast<U8*>(p), static_cast<U8*>(p) + n);
  H_MEMORY_vFree(p);
  return b;
}

BOOLEAN Send(const GMSG_ADDRESS* a, U32 id, const G_DATA_TYPE* t, void* d) {
  g_out.push_back({"send", a->u.Socket.u32Address, a->u.Socket.u32Port, id, 0, 0, Serialised(t, d)});
  if (g_failSends > 0) {
    g_failSends--;
    return FALSE;
  }
  return TRUE;
}
BOOLEAN Request(const GMSG_ADDRESS* a, U32 id, const G_DATA_TYPE* t, void* d, U64 token) {
  g_out.push_back({"request", a->u.Socket.u32Address, a->u.Socket.u32Port, id, 0, token, Serialised(t, d)});
  return TRUE;
}
BOOLEAN Reply(GMSG_INFO* p, U32 status) {
  g_out.push_back({"status", p->u32PeerAddress, 0, p->pMsgHeader->u32MsgId, status, 0, {}});
  return TRUE;
}
BOOLEAN Disconnect(const GMSG_ADDRESS* a) {
  g_out.push_back({"disconnect", a->u.Socket.u32Address, a->u.Socket.u32Port, 0, 0, 0, {}});
  return TRUE;
}

// Everything posted has gone out (the outbox's thread called the stand-ins).
void Settle() { ASSERT_TRUE(T_NAV_NETWORK_bOutboxIdle(20000)) << "the outbox never emptied"; }

std::string Kinds() {
  Settle();
  std::string s;
  for (const Out& o : g_out) s += (s.empty() ? "" : " ") + o.kind;
  return s;
}

Bytes RequestBody(U32 flag, U32 source) {
  Bytes b;
  for (U32 v : {1u, flag, source}) Put32(b, v);
  return b;
}

Bytes StatusBody(U32 status, U32 id, U64 token) {
  Bytes b;
  for (U32 v : {1u, status, id, (U32)token, (U32)(token >> 32)}) Put32(b, v);
  return b;
}

Bytes SliceBody(S32 op, S32 first, S32 count, const std::vector<WAYPOINT>& records) {
  Bytes b;
  for (U32 v : {1u, (U32)op, (U32)first, (U32)count, (U32)records.size()}) Put32(b, v);
  for (const WAYPOINT& w : records) {
    U8 image[28];
    T_NAV_DATA_vEncodeWaypoint(&w, image);
    b.insert(b.end(), image, image + 28);
  }
  return b;
}

// A message from the address handed to the navigation task's map, as the
// message layer hands over one that came over a connection from there.
void Deliver(U32 id, U32 from, const Bytes& body, U32 flags = 1) {
  auto* block = static_cast<U8*>(H_MEMORY_pvMallocNoWait(GMSG_HEADER_SIZE + body.size()));
  ASSERT_NE(block, nullptr);
  GMSG_HEADER h{};
  h.u32MsgSignature = GMSG_SIGNATURE;
  h.u32MsgId = id;
  h.u32MsgFlags = flags;
  h.u32MsgSize = (U32)body.size();
  GMSG_vMakeSocketAddress(&h.SrcAddress, Ip(200), NAV_SERVICE_PORT);  // what the header claims is never believed
  std::memcpy(block, &h, sizeof h);
  if (!body.empty()) std::memcpy(block + GMSG_HEADER_SIZE, body.data(), body.size());
  GMSG_INFO info{};
  info.pMsgHeader = reinterpret_cast<GMSG_HEADER*>(block);
  info.pRawMsg = body.empty() ? nullptr : block + GMSG_HEADER_SIZE;
  info.bReceived = TRUE;
  info.u32PeerAddress = from;
  info.u64Connection = 1;
  GMSG_MAILBOX mailbox{};
  mailbox.RtxcMailbox = M_NAV;
  mailbox.pMsgMapInfoArray = s_NAV_MsgMapInfo;
  GMSG_bHandleMsg(&mailbox, &info);
  GMSG_bFree(&info);
  Settle();
}

class NavSharing : public NavStore {
 protected:
  void SetUp() override {
    unsetenv("PELVAR_NETIF");
    NavStore::SetUp();
    H_DATABASE_bUpdateValueBoolean(FCID("SEND"), TRUE, P_NORMAL);
    m_transport.pvDestinations = U_NETWORKDEST_pvNew();
    T_NAV_NETWORK_vSetTransport(&m_transport);
    ASSERT_TRUE(T_NAV_NETWORK_bInit(T_NAV_vWaypointCallback)) << "the loopback interface has no address";
    g_out.clear();
  }
  void TearDown() override {
    T_NAV_NETWORK_vSetTransport(nullptr);
    U_NETWORKDEST_pvFree(m_transport.pvDestinations);
  }
  void AddDestination(U32 address, U32 user = 0) {
    GMSG_ADDRESS a{};
    GMSG_vMakeSocketAddress(&a, address, NAV_SERVICE_PORT);
    ASSERT_TRUE(U_NETWORKDEST_bRegisterNetworkDestination(m_transport.pvDestinations, &a, TRUE, user));
  }
  int Destinations() {
    Settle();
    U32 index = 0;
    int n = 0;
    while (U_NETWORKDEST_gapNext(m_transport.pvDestinations, &index, nullptr)) n++;
    return n;
  }
  // A peer made as a unit becomes one: this unit asks, the unit accepts.
  int MakePeer(U32 address) {
    g_out.clear();
    T_NAV_NETWORK_bRequestWaypoints(address, NAV_SERVICE_PORT, 1);
    Settle();
    const U64 token = g_out.back().token;
    Deliver(GMSG_ID_STATUS, address, StatusBody(NAV_STATUS_ACCEPTED, GMSG_ID_NAV_REQUEST_DATA, token), 2);
    g_out.clear();
    return T_NAV_NETWORK_nGetPeer(address);
  }
  U16 AddOwn(const char* name, BOOLEAN bLocked = FALSE) {
    WAYPOINT w = Wpt(name, 100 * (S32)s_nWaypointsUsed[0], 200, bLocked);
    const U16 slot = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
    Settle();
    return slot;
  }
  NAV_NETWORK_TRANSPORT m_transport = {Send, Request, Reply, Disconnect, nullptr};
};

std::string NameOf(const Bytes& record) { return std::string(reinterpret_cast<const char*>(record.data() + 16)); }

TEST_F(NavSharing, ARequestIsAnsweredByTheSharingSetting) {
  struct Case {
    BOOLEAN bSend;
    const char* kinds;
    U32 status;
  } cases[] = {{TRUE, "status send request", NAV_STATUS_ACCEPTED}, {FALSE, "status", NAV_STATUS_REFUSED}};
  H_DATABASE_bUpdateValueBoolean(FCID("SEND"), FALSE, P_NORMAL);
  for (const char* name : {"ONE", "TWO", "THREE", "FOUR", "FIVE"}) ASSERT_LT(AddOwn(name), 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bSend);
    H_DATABASE_bUpdateValueBoolean(FCID("SEND"), FALSE, P_NORMAL);
    // The unit is already a peer: refusing also drops it.
    if (!c.bSend) {
      ASSERT_EQ(T_NAV_NETWORK_nAddPeer(Ip(2)), 1);
    }
    H_DATABASE_bUpdateValueBoolean(FCID("SEND"), c.bSend, P_NORMAL);
    g_out.clear();
    Deliver(GMSG_ID_NAV_REQUEST_DATA, Ip(2), RequestBody(1, 7));
    ASSERT_EQ(Kinds(), c.kinds);
    EXPECT_EQ(g_out[0].address, Ip(2)) << "answered over the connection it came in on";
    EXPECT_EQ(g_out[0].status, c.status);
    EXPECT_EQ(g_out[0].id, GMSG_ID_NAV_REQUEST_DATA);
    if (!c.bSend) {
      EXPECT_EQ(T_NAV_NETWORK_nGetPeer(Ip(2)), -1);
      continue;
    }
    // One ADD slice of slots 0 to 4 to the unit's real address, never the
    // header's, on the navigation data port.
    const Out& slice = g_out[1];
    EXPECT_EQ(slice.address, Ip(2));
    EXPECT_EQ(slice.port, NAV_SERVICE_PORT);
    EXPECT_EQ(slice.id, GMSG_ID_NAV_RECEIVE_DATA);
    ASSERT_EQ(slice.body.size(), 20u + 5 * 28);
    EXPECT_EQ(Get32(slice.body, 0), 1u) << "version";
    EXPECT_EQ(slice.Op(), (U32)NAV_NETWORK_OP_ADD);
    EXPECT_EQ(slice.First(), 0u);
    EXPECT_EQ(slice.Count(), 5u);
    EXPECT_EQ(slice.Records(), 5u);
    EXPECT_EQ(NameOf(slice.Record(4)), "FIVE");
    EXPECT_EQ(slice.Record(0)[0], WPT_STATUS_SAVED);
    // Then this unit's own request to the new unit.
    const Out& back = g_out[2];
    EXPECT_EQ(back.address, Ip(2));
    EXPECT_EQ(back.port, NAV_SERVICE_PORT);
    EXPECT_EQ(back.id, GMSG_ID_NAV_REQUEST_DATA);
    EXPECT_EQ(back.body, RequestBody(1, 0));
    U32 user = 0;
    U_NETWORKDEST_vFindUserData(m_transport.pvDestinations, Ip(2), &user);
    EXPECT_EQ(user, 7u);
  }
  // A withdrawal: refused, and the unit no longer a destination.
  H_DATABASE_bUpdateValueBoolean(FCID("SEND"), TRUE, P_NORMAL);
  ASSERT_EQ(Destinations(), 1);
  g_out.clear();
  Deliver(GMSG_ID_NAV_REQUEST_DATA, Ip(2), RequestBody(0, 7));
  EXPECT_EQ(Kinds(), "status");
  EXPECT_EQ(g_out[0].status, NAV_STATUS_REFUSED);
  EXPECT_EQ(Destinations(), 0);
}

TEST_F(NavSharing, OnlyAnAnswerToThisUnitsOwnRequestMakesAPeer) {
  // Unasked: nobody can fill the table.
  Deliver(GMSG_ID_STATUS, Ip(3), StatusBody(NAV_STATUS_ACCEPTED, GMSG_ID_NAV_REQUEST_DATA, 0), 2);
  EXPECT_EQ(T_NAV_NETWORK_nGetPeer(Ip(3)), -1);
  ASSERT_TRUE(T_NAV_NETWORK_bRequestWaypoints(Ip(3), NAV_SERVICE_PORT, 1));
  Settle();
  const U64 token = g_out.back().token;
  struct Case {
    U32 from;
    U32 status;
    U32 id;
    U64 token;
  } ignored[] = {
      {Ip(4), NAV_STATUS_ACCEPTED, GMSG_ID_NAV_REQUEST_DATA, token},       // another unit answers for it
      {Ip(3), NAV_STATUS_ACCEPTED, GMSG_ID_NAV_REQUEST_DATA, token + 1},   // not the token sent
      {Ip(3), NAV_STATUS_ACCEPTED, GMSG_ID_NAV_RECEIVE_DATA, token},       // not an answer to a request for waypoints
      {Ip(3), GMSG_STATUS_TIMEOUT, GMSG_ID_NAV_REQUEST_DATA, token},       // a time-out claimed from outside
  };
  for (const Case& c : ignored) {
    Deliver(GMSG_ID_STATUS, c.from, StatusBody(c.status, c.id, c.token), 2);
    EXPECT_EQ(T_NAV_NETWORK_nGetPeer(Ip(3)), -1);
    EXPECT_EQ(T_NAV_NETWORK_nGetPeer(Ip(4)), -1);
  }
  Deliver(GMSG_ID_STATUS, Ip(3), StatusBody(NAV_STATUS_ACCEPTED, GMSG_ID_NAV_REQUEST_DATA, token), 2);
  EXPECT_EQ(T_NAV_NETWORK_nGetPeer(Ip(3)), 1);
  // The same answer again makes nothing new.
  Deliver(GMSG_ID_STATUS, Ip(3), StatusBody(NAV_STATUS_ACCEPTED, GMSG_ID_NAV_REQUEST_DATA, token), 2);
  EXPECT_EQ(MakePeer(Ip(5)), 2);
  EXPECT_EQ(MakePeer(Ip(6)), 3);
  EXPECT_EQ(MakePeer(Ip(7)), -1) << "a fourth unit finds no space";
  EXPECT_EQ(T_NAV_NETWORK_nAddPeer(Ip(1)), 0);
  EXPECT_EQ(T_NAV_NETWORK_nDeletePeer(Ip(1)), -1);
}

TEST_F(NavSharing, ATimeOutOrARefusalDropsThePeerAndEmptiesItsSpace) {
  struct Case {
    U32 status;
    U32 from;  // the time-out comes from this unit's own message layer
  } cases[] = {{GMSG_STATUS_TIMEOUT, Ip(1)}, {NAV_STATUS_REFUSED, Ip(2)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    ASSERT_EQ(MakePeer(Ip(2)), 1);
    Deliver(GMSG_ID_NAV_RECEIVE_DATA, Ip(2), SliceBody(NAV_NETWORK_OP_ADD, 4, 1, {Wpt("THEIRS", 5, 5)}));
    ASSERT_EQ(s_nWaypointsUsed[1], 1);
    // Asked again (the unit came back); the answer is a time-out or a refusal.
    T_NAV_NETWORK_bRequestWaypoints(Ip(2), NAV_SERVICE_PORT, 1);
    Settle();
    Deliver(GMSG_ID_STATUS, c.from, StatusBody(c.status, GMSG_ID_NAV_REQUEST_DATA, g_out.back().token), 2);
    EXPECT_EQ(T_NAV_NETWORK_nGetPeer(Ip(2)), -1);
    EXPECT_EQ(s_nWaypointsUsed[1], 0);
    EXPECT_EQ(T_NAV_TWR_nGetMaxUsedWaypointIndex(1), 0);
    EXPECT_EQ(T_NAV_nFindWaypointAtPosition(POINT{5, 5}, TRUE), 0xFFFF);
  }
}

TEST_F(NavSharing, SlicesChangeTheSendersSpace) {
  ASSERT_EQ(MakePeer(Ip(2)), 1);
  ASSERT_EQ(MakePeer(Ip(3)), 2);
  Deliver(GMSG_ID_NAV_RECEIVE_DATA, Ip(3),
          SliceBody(NAV_NETWORK_OP_ADD, 0, 3, {Wpt("A0", 1, 1), Wpt("A1", 2, 2), Wpt("A2", 3, 3)}));
  ASSERT_EQ(s_nWaypointsUsed[2], 3);
  EXPECT_STREQ(T_NAV_pGetWaypoint(0x2001)->sName, "A1");
  EXPECT_EQ(s_nWaypointsUsed[1], 0) << "the other peer's space";
  // EDIT: status 0 deletes its slot; group slots (16, 17) are skipped; a
  // changed waypoint replaces its slot.
  WAYPOINT header = Wpt("GROUP", 0, 0, FALSE, WPT_STATUS_GROUP_HEADER), body{}, free{};
  body.u8Status = WPT_STATUS_GROUP_BODY;
  std::memset(reinterpret_cast<U8*>(&body) + 4, 0x41, 24);  // item links, no name
  Deliver(GMSG_ID_NAV_RECEIVE_DATA, Ip(3), SliceBody(NAV_NETWORK_OP_EDIT, 0, 4, {Wpt("NEW0", 9, 9), free, header, body}));
  EXPECT_STREQ(T_NAV_pGetWaypoint(0x2000)->sName, "NEW0");
  EXPECT_EQ(T_NAV_pGetWaypoint(0x2001)->u8Status, WPT_STATUS_FREE);
  EXPECT_STREQ(T_NAV_pGetWaypoint(0x2002)->sName, "A2");
  EXPECT_EQ(T_NAV_pGetWaypoint(0x2003)->u8Status, WPT_STATUS_FREE);
  EXPECT_EQ(s_nWaypointsUsed[2], 2);
  // DELETE of count 0 changes nothing; of count 1 frees the slot.
  Deliver(GMSG_ID_NAV_RECEIVE_DATA, Ip(3), SliceBody(NAV_NETWORK_OP_DELETE, 0, 0, {}));
  EXPECT_EQ(s_nWaypointsUsed[2], 2);
  Deliver(GMSG_ID_NAV_RECEIVE_DATA, Ip(3), SliceBody(NAV_NETWORK_OP_DELETE, 2, 1, {}));
  EXPECT_EQ(T_NAV_pGetWaypoint(0x2002)->u8Status, WPT_STATUS_FREE);
  EXPECT_EQ(s_nWaypointsUsed[2], 1);
  EXPECT_TRUE(g_out.empty()) << "a peer's waypoints are never announced again: " << Kinds();
}

TEST_F(NavSharing, AnUnsoundSliceIsDroppedWhole) {
  ASSERT_EQ(MakePeer(Ip(2)), 1);
  for (const char* name : {"MINE0", "MINE1"}) AddOwn(name);
  g_out.clear();
  Deliver(GMSG_ID_NAV_RECEIVE_DATA, Ip(2), SliceBody(NAV_NETWORK_OP_ADD, 10, 2, {Wpt("KEEP0", 1, 1), Wpt("KEEP1", 2, 2)}));
  ASSERT_EQ(s_nWaypointsUsed[1], 2);
  WAYPOINT badStatus = Wpt("BAD", 3, 3), badIcon = Wpt("ICON", 4, 4), badName = Wpt("NAME", 5, 5);
  badStatus.u8Status = 5;
  badIcon.u8Icon = 72;
  std::memset(badName.sName, 'N', sizeof badName.sName);
  const WAYPOINT good = Wpt("GOOD", 6, 6);
  struct Case {
    const char* what;
    U32 from;
    Bytes body;
  } cases[] = {
      {"first slot below 0", Ip(2), SliceBody(NAV_NETWORK_OP_ADD, -1, 1, {good})},
      {"count below 0", Ip(2), SliceBody(NAV_NETWORK_OP_DELETE, 10, -1, {})},
      {"past slot 2999", Ip(2), SliceBody(NAV_NETWORK_OP_ADD, 2999, 2, {good, good})},
      {"a delete past slot 2999", Ip(2), SliceBody(NAV_NETWORK_OP_DELETE, 10, 2991, {})},
      {"fewer records than slots", Ip(2), SliceBody(NAV_NETWORK_OP_EDIT, 10, 2, {good})},
      {"more records than slots", Ip(2), SliceBody(NAV_NETWORK_OP_ADD, 12, 1, {good, good})},
      {"an unknown status", Ip(2), SliceBody(NAV_NETWORK_OP_ADD, 12, 2, {good, badStatus})},
      {"an icon past 71", Ip(2), SliceBody(NAV_NETWORK_OP_EDIT, 10, 1, {badIcon})},
      {"a name without its end", Ip(2), SliceBody(NAV_NETWORK_OP_ADD, 12, 1, {badName})},
      {"an unknown operation", Ip(2), SliceBody(3, 10, 1, {good})},
      {"from a unit that is no peer", Ip(9), SliceBody(NAV_NETWORK_OP_DELETE, 10, 2, {})},
      {"this unit's own space, as loopback", Ip(1), SliceBody(NAV_NETWORK_OP_DELETE, 0, 2, {})},
      {"this unit's own space, as itself", Ip(1), SliceBody(NAV_NETWORK_OP_ADD, 5, 1, {good})},
  };
  std::vector<WAYPOINT> before(&s_Waypoint[0][0], &s_Waypoint[2][0]);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Deliver(GMSG_ID_NAV_RECEIVE_DATA, c.from, c.body);
    EXPECT_EQ(std::memcmp(before.data(), &s_Waypoint[0][0], before.size() * sizeof(WAYPOINT)), 0);
    EXPECT_EQ(s_nWaypointsUsed[0], 2);
    EXPECT_EQ(s_nWaypointsUsed[1], 2);
  }
  // Bodies the descriptor cannot read never reach the handler.
  Bytes cut = SliceBody(NAV_NETWORK_OP_ADD, 12, 1, {good});
  cut.resize(cut.size() - 1);
  Bytes huge = SliceBody(NAV_NETWORK_OP_ADD, 12, 1, {});
  huge[16] = 0xFF, huge[17] = 0xFF, huge[18] = 0xFF, huge[19] = 0x7F;
  for (const Bytes& b : {cut, huge}) Deliver(GMSG_ID_NAV_RECEIVE_DATA, Ip(2), b);
  EXPECT_EQ(std::memcmp(before.data(), &s_Waypoint[0][0], before.size() * sizeof(WAYPOINT)), 0);
  EXPECT_TRUE(g_out.empty()) << Kinds();
}

TEST_F(NavSharing, ChangesOfTheOwnWaypointsGoToEveryDestination) {
  AddDestination(Ip(2));
  AddDestination(Ip(3));
  const U16 slot = AddOwn("NEW");
  ASSERT_EQ(Kinds(), "send send");
  for (const Out& o : g_out) {
    EXPECT_EQ(o.Op(), (U32)NAV_NETWORK_OP_ADD);
    EXPECT_EQ(o.First(), slot);
    EXPECT_EQ(o.Count(), 1u);
    EXPECT_EQ(NameOf(o.Record(0)), "NEW");
  }
  EXPECT_EQ(g_out[0].address, Ip(2));
  EXPECT_EQ(g_out[1].address, Ip(3));
  g_out.clear();
  WAYPOINT w = s_Waypoint[0][slot];
  std::strcpy(w.sName, "EDITED");
  T_NAV_vSaveWaypoint(slot, &w, FALSE, FALSE);
  ASSERT_EQ(Kinds(), "send send");
  EXPECT_EQ(g_out[0].Op(), (U32)NAV_NETWORK_OP_EDIT);
  EXPECT_EQ(NameOf(g_out[0].Record(0)), "EDITED");
  g_out.clear();
  T_NAV_bDeleteWaypoint(slot, FALSE);
  ASSERT_EQ(Kinds(), "send send");
  EXPECT_EQ(g_out[0].Op(), (U32)NAV_NETWORK_OP_DELETE);
  EXPECT_EQ(g_out[0].Count(), 1u);
  EXPECT_EQ(g_out[0].Records(), 0u);
  // With sharing off nothing goes out.
  g_out.clear();
  H_DATABASE_bUpdateValueBoolean(FCID("SEND"), FALSE, P_NORMAL);
  AddOwn("QUIET");
  EXPECT_TRUE(g_out.empty()) << Kinds();
}

TEST_F(NavSharing, ABulkChangeSendsOneEditSliceOfEverySlot) {
  AddDestination(Ip(2));
  AddDestination(Ip(3));
  T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
  for (int i = 0; i < 40; i++) ASSERT_NE(AddOwn(("BULK" + std::to_string(i)).c_str()), NAV_NO_ITEM);
  EXPECT_TRUE(g_out.empty()) << Kinds();
  T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
  ASSERT_EQ(Kinds(), "send send");
  for (const Out& o : g_out) {
    EXPECT_EQ(o.Op(), (U32)NAV_NETWORK_OP_EDIT);
    EXPECT_EQ(o.First(), 0u);
    EXPECT_EQ(o.Count(), 3000u);
    EXPECT_EQ(o.Records(), 3000u);
    ASSERT_EQ(o.body.size(), 20u + 3000 * 28);
    EXPECT_EQ(NameOf(o.Record(39)), "BULK39");
  }
  // Nothing was counted since: the next end of a bulk change sends nothing.
  g_out.clear();
  T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
  T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
  Settle();
  EXPECT_TRUE(g_out.empty()) << Kinds();
}

TEST_F(NavSharing, APeersSliceLeavesABulkChangeOfThisUnitRunning) {
  AddDestination(Ip(3));
  ASSERT_EQ(MakePeer(Ip(2)), 1);
  T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
  AddOwn("BULK0");
  Deliver(GMSG_ID_NAV_RECEIVE_DATA, Ip(2), SliceBody(NAV_NETWORK_OP_ADD, 0, 2, {Wpt("P0", 1, 1), Wpt("P1", 2, 2)}));
  EXPECT_EQ(s_nWaypointsUsed[1], 2);
  EXPECT_TRUE(T_NAV_TWR_bGetMultiWaypointFlag());
  AddOwn("BULK1");
  EXPECT_TRUE(g_out.empty()) << Kinds();
  T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
  ASSERT_EQ(Kinds(), "send");
  EXPECT_EQ(g_out[0].Count(), 3000u);
}

TEST_F(NavSharing, ALockedWaypointNeverLeavesTheUnit) {
  AddOwn("SHARED");
  const U16 locked = AddOwn("SECRET", TRUE);
  ASSERT_EQ(locked, 2998);
  AddDestination(Ip(3));
  g_out.clear();
  // The answer to a request, an edit and a bulk change.
  Deliver(GMSG_ID_NAV_REQUEST_DATA, Ip(2), RequestBody(1, 0));
  WAYPOINT w = s_Waypoint[0][locked];
  w.u16Depth = 500;
  T_NAV_vSaveWaypoint(locked, &w, FALSE, FALSE);
  T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
  AddOwn("MORE");
  T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
  Settle();
  const Bytes secret = {'S', 'E', 'C', 'R', 'E', 'T'};
  int slices = 0;
  for (const Out& o : g_out) {
    if (o.id != GMSG_ID_NAV_RECEIVE_DATA) continue;
    slices++;
    EXPECT_EQ(std::search(o.body.begin(), o.body.end(), secret.begin(), secret.end()), o.body.end());
    const U32 at = o.Count() == 1 ? 0 : locked;
    ASSERT_LT(at, o.Records());
    EXPECT_EQ(o.Record(at), Bytes(28, 0)) << "the locked slot goes out as a free one";
  }
  EXPECT_EQ(slices, 5) << Kinds();  // the answer, the edit to each destination, the bulk slice to each
}

TEST_F(NavSharing, TheTwelfthFailedSendInARowDropsADestination) {
  AddDestination(Ip(2));
  AddDestination(Ip(3));
  g_failSends = 1000;
  for (int i = 0; i < 5; i++) AddOwn("FAIL");
  EXPECT_EQ(Destinations(), 2) << "ten failed sends";
  AddOwn("FAIL");  // the eleventh and twelfth sends in a row
  EXPECT_EQ(Destinations(), 1);
  ASSERT_EQ(g_out.back().kind, "disconnect");
  EXPECT_EQ(g_out.back().address, Ip(3));
  // A send that goes through starts the count again.
  g_failSends = 0;
  AddOwn("OK");
  g_failSends = 1000;
  for (int i = 0; i < 11; i++) AddOwn("FAIL");
  EXPECT_EQ(Destinations(), 1);
  AddOwn("FAIL");
  EXPECT_EQ(Destinations(), 0);
}

// A unit that stopped answering: each send to it waits (five seconds on the
// unit; here until the test lets it go). Meanwhile the store's lock is free
// (the chart, the tick and the keys take it) and changes of the own
// waypoints return at once: nothing is sent under the lock. The waiting
// changes go out in order once the send returns.
std::mutex g_stuckLock;
std::condition_variable g_stuckChanged;
bool g_stuck = false, g_inStuckSend = false;
BOOLEAN StuckSend(const GMSG_ADDRESS* a, U32 id, const G_DATA_TYPE* t, void* d) {
  {
    std::unique_lock<std::mutex> hold(g_stuckLock);
    g_inStuckSend = true;
    g_stuckChanged.notify_all();
    g_stuckChanged.wait_for(hold, std::chrono::seconds(20), [] { return !g_stuck; });
    g_inStuckSend = false;
  }
  return Send(a, id, t, d);
}

TEST_F(NavSharing, ADeadPeerHoldsNoLockOfTheStore) {
  const NAV_NETWORK_TRANSPORT stuck = {StuckSend, Request, Reply, Disconnect, m_transport.pvDestinations};
  T_NAV_NETWORK_vSetTransport(&stuck);
  AddDestination(Ip(2));
  g_stuck = true;
  std::thread changer([&] {
    WAYPOINT w = Wpt("FIRST", 10, 20);
    T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
  });
  {
    std::unique_lock<std::mutex> hold(g_stuckLock);
    ASSERT_TRUE(g_stuckChanged.wait_for(hold, std::chrono::seconds(10), [] { return g_inStuckSend; }))
        << "the change was never sent";
  }
  // The send waits; the lock is free, and another change returns at once.
  const auto t0 = std::chrono::steady_clock::now();
  const ERC erc = L_MUTEX_LockTime(RES_NAV_DATA, 500);
  EXPECT_EQ(erc, lsSUCCESS) << "the store's lock is held while a send waits";
  if (erc == lsSUCCESS) L_MUTEX_Unlock(RES_NAV_DATA);
  WAYPOINT w = Wpt("SECOND", 30, 40);
  T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1500));
  {
    std::lock_guard<std::mutex> hold(g_stuckLock);
    g_stuck = false;
  }
  g_stuckChanged.notify_all();
  changer.join();
  ASSERT_EQ(Kinds(), "send send");
  EXPECT_EQ(NameOf(g_out[0].Record(0)), "FIRST");
  EXPECT_EQ(NameOf(g_out[1].Record(0)), "SECOND");
  T_NAV_NETWORK_vSetTransport(&m_transport);
}

}  // namespace
