// Random bytes as path messages of the trolling motor after deciphering:
// each a handler byte (store, upload, delete, follow, single path, query,
// contour start and change, the motor's recording start, the path to follow
// sent back), a flags word and a path payload whose 76 bytes of fields and
// coordinate list (up to 800 words, past the 704 a record holds) come from
// the bytes that follow. Names, counts, identifiers and positions are what
// the bytes say: nothing may read or write past a record or a list, and
// the store stays within its 50 paths.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "common/gmsg.h"
#include "fuzz_base.h"
#include "glidra_fuzz.h"
#include "kernel/h_memory.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_options.h"
#include "motorlink/gmsg_glidra.h"
#include "motorlink/t_glidra.h"
#include "motorlink/t_glidra_link.h"
#include "navdata/t_nav_trekla.h"
#include "navdata/t_nav_waypoint.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

constexpr size_t FIELDS = offsetof(GMSG_GLDA_U_TREKLA, daPoints);
constexpr size_t MOST_WORDS = 800;

void vSetUp(void) { glidra_fuzz::vSetUpRegistered("glidratrk"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  opt_nolog = TRUE;
  vSetUp();
  while (size >= 1 + 8 + 2 + FIELDS) {
    const U8 kind = data[0] % 10;
    U64 token;
    memcpy(&token, data + 1, 8);
    U16 nWords;
    memcpy(&nWords, data + 9, 2);
    data += 11;
    size -= 11;
    GMSG_GLDA_U_TREKLA p{};
    memcpy(&p, data, FIELDS);
    data += FIELDS;
    size -= FIELDS;
    const size_t n = std::min<size_t>({nWords % (MOST_WORDS + 1), size / 4});
    std::vector<S32> words(n);
    if (n > 0) memcpy(words.data(), data, n * 4);
    data += n * 4;
    size -= n * 4;
    p.daPoints.nMembers = static_cast<int>(n);
    p.daPoints.pData = n > 0 ? words.data() : nullptr;
    GMSG_HEADER h{};
    h.u64Token = token;
    GMSG_INFO info{};
    info.pMsgHeader = &h;
    info.u32PeerAddress = glidra_fuzz::CONTROLLER;
    info.pStructMsg = &p;
    glidra_link::s_bNavAllowed = (token & 0x100) != 0;
    glidra_link::s_bNavEnabled = (token & 0x200) ? TRUE : FALSE;
    switch (kind) {
      case 0: T_GLIDRA_bGmsgStoreTrekla(M_GLIDRA, &info, nullptr, nullptr); break;
      case 1: T_GLIDRA_bGmsgUploadTrekla(M_GLIDRA, &info, nullptr, nullptr); break;
      case 2: T_GLIDRA_bGmsgDeleteTrekla(M_GLIDRA, &info, nullptr, nullptr); break;
      case 3: T_GLIDRA_bGmsgFollowTrekla(M_GLIDRA, &info, nullptr, nullptr); break;
      case 4: {
        U32 u = p.u32commFlags;
        info.pStructMsg = &u;
        T_GLIDRA_bGmsgGetTreklaData(M_GLIDRA, &info, nullptr, nullptr);
        break;
      }
      case 5: {
        GMSG_GLIDRA_QUERY q;
        memcpy(&q, &p, sizeof q);
        info.pStructMsg = &q;
        T_GLIDRA_bGmsgQueryTreklas(M_GLIDRA, &info, nullptr, nullptr);
        break;
      }
      case 6: T_GLIDRA_bGmsgFollowContour(M_GLIDRA, &info, nullptr, nullptr); break;
      case 7: T_GLIDRA_bGmsgUpdateContour(M_GLIDRA, &info, nullptr, nullptr); break;
      case 8: {
        GMSG_GLDA_U_TREKLA_HDR r;
        memcpy(&r, &p, sizeof r);
        info.pStructMsg = &r;
        T_GLIDRA_bGmsgRecordTrekla(M_GLIDRA, &info, nullptr, nullptr);
        break;
      }
      default: T_GLIDRA_vGotoTreklaIndex(static_cast<U32>(token >> 16) % (MAX_TREKLAS + 2), token & 1); break;
    }
  }
  glidra_fuzz::vDrainMail();
  return 0;
}
