// libFuzzer target: the bodies of the two temperature messages received from
// another unit, taken as the water temperature task takes them: the first
// byte chooses the message (even: a data request, odd: a temperature), the
// rest is the body as it came off the wire. It is deserialised into a block
// of its own as the gmsg layer does, read by the task's checked reader, and
// released. A body the reader takes is exactly one value of 12 bytes.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "common/gmsg.h"
#include "kernel/l_options.h"
#include "sonar/u_temp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  opt_nolog = TRUE;
  if (size < 1 || size > 0x10000) return 0;
  const bool bRequest = (data[0] & 1) == 0;
  const G_DATA_TYPE* pType = bRequest ? &DT_TEMP_REQUEST_DATA : &DT_TEMP_NETWORK_DATA;
  std::vector<U8> body(data + 1, data + size);  // a block of exactly the bytes received
  GMSG_HEADER header{};
  header.u32MsgSignature = GMSG_SIGNATURE;
  header.u32MsgSize = static_cast<U32>(body.size());
  GMSG_INFO info{};
  info.pMsgHeader = &header;
  info.pRawMsg = body.empty() ? nullptr : body.data();
  info.bReceived = TRUE;
  const BOOLEAN bParsed = GMSG_bParse(&info, pType);
  BOOLEAN bRead = FALSE;
  if (bRequest) {
    tempRequestDataType out{};
    bRead = U_TEMP_bReadRequestData(&info, &out);
  } else {
    tempNetworkDataType out{};
    bRead = U_TEMP_bReadNetworkData(&info, &out);
  }
  if (bRead && (!bParsed || body.size() != 12)) abort();
  if (bRead && DATATYPE_nStandardSerializedLength(info.pStructMsg, pType) != 12) abort();
  if (info.pStructMsg) pType->pfDeallocate(info.pStructMsg, TRUE, pType);
  return 0;
}
