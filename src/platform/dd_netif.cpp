#include "platform/dd_netif.h"

#include <net/if.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

struct Names {
  char name[IFNAMSIZ];
  char alias[IFNAMSIZ];
  char server[IFNAMSIZ];
  Names() {
    const char* env = getenv("PELVAR_NETIF");
    // A name the system could not take is ignored rather than cut.
    const bool ok = env && env[0] && strlen(env) < IFNAMSIZ && !strchr(env, '/');
    snprintf(name, sizeof name, "%s", ok ? env : "lo");
    // A name too long to carry the alias has none.
    if (strlen(name) + 6 < IFNAMSIZ)
      snprintf(alias, sizeof alias, "%s:avahi", name);
    else
      alias[0] = 0;
    if (strlen(name) + 5 < IFNAMSIZ)
      snprintf(server, sizeof server, "%s:serv", name);
    else
      server[0] = 0;
  }
};

const Names& Get() {
  static const Names names;
  return names;
}

}  // namespace

const char* DD_NETIF_pcName(void) { return Get().name; }

const char* DD_NETIF_pcAlias(void) { return Get().alias; }

const char* DD_NETIF_pcServerAlias(void) { return Get().server; }
