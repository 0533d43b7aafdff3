// The gmsg task (GMSGTASK), the socket task (GMSGSOCKETTASK) and the gmsg
// test task (GMSGTESTTASK).
//
// The gmsg task owns every socket operation of network messaging: it
// registers and withdraws network mailboxes, sends composed messages, turns
// readable sockets into received messages for their tasks, times requests
// out every 250 ms and closes everything at shutdown. The socket task only
// waits on all network sockets at once and tells the gmsg task which one is
// readable.
//
// The test task ends at once, unless PELVAR_GMSG_TEST names a port (0: one
// the system chooses): then it registers mailbox 54 there, logs
// "gmsg test: mailbox on <address>:<port>", answers each GMSG_ID_TEST_PING
// request with a GMSG_ID_TEST_PONG carrying the same text and logs what it
// receives. With PELVAR_GMSG_TEST_PEER="a.b.c.d:port" it also sends that peer
// a PING request and a request of GMSG_ID_TEST_01, which no map handles.
#pragma once

void T_GMSG_vMain(void);
void T_GMSG_vSocketMain(void);
void T_GMSG_vTestMain(void);
