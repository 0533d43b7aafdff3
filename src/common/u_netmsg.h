// Hooks for network connection events; nothing calls them yet and they do
// nothing (the BOOLEAN ones answer TRUE).
#pragma once

#include "common/gmsg.h"

void U_NETMSG_vConnectSucceeded(const GMSG_ADDRESS* serverAddr, void* Message);
BOOLEAN U_NETMSG_bConnectFailed(const GMSG_ADDRESS* serverAddr, void* Message);
BOOLEAN U_NETMSG_bSendDataSucceeded(const GMSG_ADDRESS* clientAddr, void* Message);
BOOLEAN U_NETMSG_bSendDataFailed(const GMSG_ADDRESS* clientAddr, void* Message);
BOOLEAN U_NETMSG_bConnectionLost(const GMSG_ADDRESS* serverAddr, void* Message);
