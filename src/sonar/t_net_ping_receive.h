// Task body of NETPINGRECEIVETASK.
#pragma once

void T_NET_PING_RECEIVE_vMain(void);
