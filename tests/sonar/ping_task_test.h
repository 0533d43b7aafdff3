// The ping task's handlers run on the test's thread: a fresh database and
// descriptor pool, the unit as the start-up task leaves it, and the ping
// task's mailbox handled after each write.
#pragma once

#include "common/datadict.h"
#include "kernel/l_gen.h"
#include "pelvar_task_test.h"
#include "platform/dd_standin.h"
#include "sonar/t_n_ping.h"
#include "sonar/u_ping.h"
#include "system/h_database.h"
#include "system/u_convert.h"

inline void ping_test_handle(GENERIC_MESSAGE* m) { T_N_PING_bHandleMessage(m); }

// The ping task's mailbox, handled until it is empty.
inline void ping_test_pump() { pelvar_test_pump(M_PING, ping_test_handle); }

class PingTaskTest : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    DD_STANDIN_vPrepare();
    U_CONVERT_vInitialiseConversionUtility();
    U_PING_vCreateDescriptorPool();
  }
  // A detected transducer and the state, then the ping task's registration
  // and the start of the system.
  void Start(S32 state, U32 transducer) {
    H_DATABASE_bUpdateValueU32(FCID("ITXD"), 1, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SSTS"), transducer, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("CCST"), state, P_NORMAL);
    RegisterAndRun();
  }
  // The ping task's registration and the start of the system, on the
  // database as the test left it.
  static void RegisterAndRun() {
    T_N_PING_vRegisterDatabaseItems(FALSE);
    GENERIC_MESSAGE run{};
    run.Cmd = CMD_ID_RUN_SYSTEM;
    T_N_PING_bHandleMessage(&run);
    ping_test_pump();
  }
  void Write(const char (&id)[5], U32 v) {
    H_DATABASE_bUpdateValueU32(FCID(id), v, P_NORMAL);
    ping_test_pump();
  }
  static U32 Item(const char (&id)[5]) {
    U32 v = 0xDEADBEEF;
    H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
    return v;
  }
};
