// The unit's network interface. On the board it is "eth0", with its
// link-local alias "eth0:avahi". On a PC it is the loopback interface "lo",
// so that a unit never talks to the machine's real network, unless the
// environment variable PELVAR_NETIF names another interface (a veth end in a
// network namespace, for two units side by side).
#pragma once

// The interface name (at most 15 characters).
const char* DD_NETIF_pcName(void);
// Its alias of the link-local address: the name followed by ":avahi".
const char* DD_NETIF_pcAlias(void);
// The alias the radar master's address is given on: the name followed by
// ":serv" (empty when the name is too long to carry it).
const char* DD_NETIF_pcServerAlias(void);
