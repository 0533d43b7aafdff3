/*
 * Serves two test mailboxes on the caller's thread and records what arrives, so that tests can
 * check it afterwards. GmsgStartTasks has to run first; GmsgRegister then ties a mailbox to the
 * handler table, and GmsgPumpUntil takes the mail and passes receive notices on for dispatch. The
 * handlers write to the one g_seen without a lock, so pumping and checking belong on the same
 * thread.
 */
#include "gmsg_test.h"

GmsgSeen g_seen;

namespace {

BOOLEAN Ping(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*) {
  g_seen.events.push_back(std::string("PING ") + static_cast<const char*>(pMsgInfo->pStructMsg));
  return U_GMSG_bReply(Mailbox, pMsgInfo, GMSG_ID_TEST_PONG, &DT_STRING, pMsgInfo->pStructMsg);
}

BOOLEAN Pong(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  g_seen.events.push_back(std::string("PONG ") + static_cast<const char*>(pMsgInfo->pStructMsg));
  g_seen.lastWasReply = pMsgInfo->bReply;
  // A pong that matches no request has no pRequestMsg; the empty text then replaces whatever an
  // earlier pong left here.
  g_seen.lastRequestText = pMsgInfo->pRequestMsg ? static_cast<const char*>(pMsgInfo->pRequestMsg) : "";
  return TRUE;
}

BOOLEAN Status(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  g_seen.lastStatus = *static_cast<const GMSG_STATUS*>(pMsgInfo->pStructMsg);
  g_seen.lastWasReply = pMsgInfo->bReply;
  g_seen.events.push_back("STATUS " + std::to_string(g_seen.lastStatus.u32MsgStatus));
  return TRUE;
}

// Same payload type as Status but another event name, and lastStatus stays untouched, so a value
// never passes for a status.
BOOLEAN Value(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const GMSG_STATUS* v = static_cast<const GMSG_STATUS*>(pMsgInfo->pStructMsg);
  g_seen.events.push_back("VALUE " + std::to_string(v->u32MsgStatus));
  return TRUE;
}

BOOLEAN Buffer(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const C_BUFFER* b = static_cast<const C_BUFFER*>(pMsgInfo->pStructMsg);
  U32 sum = 0;
  // Has to step exactly as GmsgChecksum does, wrapping at 32 bits: bytes 1, 2 give 1 * 31 + 2 =
  // 33, recorded as "BUFFER 2 33".
  for (int i = 0; i < b->nSize; ++i) sum = sum * 31 + static_cast<const U8*>(b->pData)[i];
  g_seen.events.push_back("BUFFER " + std::to_string(b->nSize) + " " + std::to_string(sum));
  return TRUE;
}

BOOLEAN Raw(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  // The length comes from the header, so zero bytes in the datagram are kept.
  g_seen.events.push_back("RAW " + std::string(static_cast<const char*>(pMsgInfo->pRawMsg), pMsgInfo->pMsgHeader->u32MsgSize));
  return TRUE;
}

}  // namespace

const GMSG_MAP_INFO g_testMap[] = {
    {GMSG_ID_TEST_04, Buffer, &DT_BUFFER, nullptr, nullptr},
    {GMSG_ID_RADAR_RECEIVE_DATA, Raw, nullptr, nullptr, nullptr},
    {GMSG_ID_TEST_PING, Ping, &DT_STRING, nullptr, nullptr},
    {GMSG_ID_TEST_PONG, Pong, &DT_STRING, nullptr, nullptr},
    {GMSG_ID_STATUS, Status, &DT_GMSG_STATUS, nullptr, nullptr},
    {GMSG_ID_TEST_02, Value, &DT_GMSG_STATUS, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};

void GmsgStartTasks() {
  H_DATABASE_vInit();
  L_MBOX_DefineSema(M_GMSG, SEMA_MBOX_GMSG);
  L_MBOX_DefineSema(kBoxA.mbox, kBoxA.mboxSema);
  L_MBOX_DefineSema(kBoxB.mbox, kBoxB.mboxSema);
  TaskParams[GMSGTASK - 1].TParamStartFunction = T_GMSG_vMain;
  TaskParams[GMSGSOCKETTASK - 1].TParamStartFunction = T_GMSG_vSocketMain;
  ASSERT_EQ(L_TASK_Start(GMSGTASK), 0);
  ASSERT_EQ(L_TASK_Start(GMSGSOCKETTASK), 0);
  // Waits about 5 seconds at most (500 times 10 ms); the fetch after the loop turns a timeout into
  // a test failure.
  for (int i = 0; i < 500 && !H_DATABASE_bFetch(FCID("TMSG"), nullptr, nullptr, nullptr); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(H_DATABASE_bFetch(FCID("TMSG"), nullptr, nullptr, nullptr));
}

GMSG_ADDRESS GmsgRegister(const TestBox& box, BOOLEAN bUdp) {
  GMSG_ADDRESS a = {};
  // EXPECT and not ASSERT, which cannot be used in a function that returns a value.
  EXPECT_TRUE(U_GMSG_bRegisterMailboxAll(box.mbox, box.res, box.ackSema, g_testMap, 0, bUdp));
  EXPECT_TRUE(U_GMSG_bGetMailboxAddress(&a, box.mbox));
  return a;
}

// Each round empties every mailbox before asking done(), so done() is asked at least once even
// when ms is 0.
bool GmsgPumpUntil(const std::function<bool()>& done, int ms, std::vector<TestBox> boxes) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    for (const TestBox& b : boxes) {
      while (RTXCMSG* p = L_MBOX_Receive(b.mbox)) {
        GENERIC_MESSAGE* msg = reinterpret_cast<GENERIC_MESSAGE*>(p);
        if (msg->Cmd == CMD_ID_GMSG_RECEIVE)
          U_GMSG_bHandleReceive(reinterpret_cast<MSG_GMSG_RECEIVE*>(msg));
        else if (msg->Cmd == CMD_ID_GMSG_DISCONNECT)
          g_seen.disconnects.push_back(*reinterpret_cast<MSG_GMSG_DISCONNECT*>(msg));
        // Mail of any command is released here, which is why a disconnect notice is copied into
        // g_seen first.
        H_MEMORY_vDumpMail(p);
      }
    }
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}
