// The card services under the object descriptions, for the program that
// runs the descriptions' thread test under ThreadSanitizer: its attributes
// come from the test's reader and its texts from the built-in tables, so
// nothing may reach a card. Each service says so and stops the program.
#include <cstdio>
#include <cstdlib>

#include "chart/u_chart_cache.h"
#include "chartkit/ch2_record.h"

namespace {

[[noreturn]] void vNoCard(const char* pcWhat) {
  std::fprintf(stderr, "%s: no card in this test program\n", pcWhat);
  std::abort();
}

}  // namespace

SINT FindRecord(RECORDCONTEXT2*, SINT) { vNoCard("FindRecord"); }
SINT GetNextRecordTypeAndLength(RECORDCONTEXT2*) { vNoCard("GetNextRecordTypeAndLength"); }
SINT GetRecordTypeAndLength(RECORDCONTEXT2*) { vNoCard("GetRecordTypeAndLength"); }
void SetRecordContext(RECORDCONTEXT2*, SINT, UINT32) { vNoCard("SetRecordContext"); }
U32 U_CHART_CACHE_u32GetReadSize(S32) { vNoCard("U_CHART_CACHE_u32GetReadSize"); }
ERRORCODE ch2_ChartPresence(SINT) { vNoCard("ch2_ChartPresence"); }
void ch2_ReadBlock(UCHAR*, SINT, CHARTCONTEXT2*) { vNoCard("ch2_ReadBlock"); }
SINT ch2_ReadByte(CHARTCONTEXT2*) { vNoCard("ch2_ReadByte"); }
UINT32 ch2_ReadLong(CHARTCONTEXT2*) { vNoCard("ch2_ReadLong"); }
SINT ch2_ReadWord(CHARTCONTEXT2*) { vNoCard("ch2_ReadWord"); }
UINT32 ch2_u32MaxRecords(SINT) { vNoCard("ch2_u32MaxRecords"); }
void ch2_vChainLoops(SINT) { vNoCard("ch2_vChainLoops"); }
