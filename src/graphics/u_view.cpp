// Layer registration: builds the view task's registration messages and posts
// them to its mailbox. No state is kept here.
#include "graphics/u_view.h"

#include <cstring>

#include "system/h_database.h"
#include "system/h_memory.h"

namespace {

constexpr PRIORITY U_VIEW_MSG_PRIORITY = 3;

// The view task's mailbox, FALSE when "TVUE" is missing or not valid.
BOOLEAN bViewMailbox(MBOX* pMbox) {
  U32 u32Mbox = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("TVUE"), &u32Mbox, &bValid, nullptr) || !bValid) return FALSE;
  *pMbox = static_cast<MBOX>(u32Mbox);
  return TRUE;
}

template <typename T>
T* pNewMessage(CMD_ID cmd) {
  T* p = static_cast<T*>(H_MEMORY_pvMalloc(sizeof(T)));
  std::memset(static_cast<void*>(p), 0, sizeof(T));
  p->header.Cmd = cmd;
  return p;
}

// Posts without acknowledgement; a message the kernel refuses (a mailbox
// number that is no mailbox) is freed and counts as not sent.
BOOLEAN bPost(MBOX mbox, void* pMsg) {
  if (L_MBOX_Send(mbox, pMsg, U_VIEW_MSG_PRIORITY, 0) != 0) {
    H_MEMORY_vFree(pMsg);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

BOOLEAN U_VIEW_bRegisterLayerSplit(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed, U32 u32User,
                                   FOURCHARID fcidControl, BOOLEAN bDefaultState, LANG_TEXT pPlaybackString,
                                   LANG_TEXT pSimString, LANG_TEXT pPOSString, SPLIT_WINDOW_TYPE eLocation,
                                   FOURCHARID fcidSplitControl) {
  MBOX mbox = 0;
  if (!bViewMailbox(&mbox)) return FALSE;
  auto* pMsg = pNewMessage<MSG_REGISTER_LAYER>(CMD_ID_REGISTER_LAYER);
  pMsg->layer = layer;
  pMsg->where_used = layerWhereUsed;
  pMsg->pDrawFunction = pfnDraw;
  pMsg->fcidDisplayFlag = fcidControl;
  pMsg->bDisplay = bDefaultState;
  pMsg->user = u32User;
  pMsg->pPlaybackString = pPlaybackString;
  pMsg->pSimString = pSimString;
  pMsg->pPOSString = pPOSString;
  pMsg->eLocation = eLocation;
  pMsg->fcidSplitControl = fcidSplitControl;
  return bPost(mbox, pMsg);
}

BOOLEAN U_VIEW_bRegisterLayer(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed, U32 u32User,
                              FOURCHARID fcidControl, BOOLEAN bDefaultState, LANG_TEXT pPlaybackString,
                              LANG_TEXT pSimString, LANG_TEXT pPOSString) {
  return U_VIEW_bRegisterLayerSplit(pfnDraw, layer, layerWhereUsed, u32User, fcidControl, bDefaultState,
                                    pPlaybackString, pSimString, pPOSString, SPLIT_FULL_WINDOW, 0);
}

BOOLEAN U_VIEW_bUnRegisterLayerSplit(LAYER_ID layer, SPLIT_WINDOW_TYPE eLocation) {
  MBOX mbox = 0;
  if (!bViewMailbox(&mbox)) return FALSE;
  auto* pMsg = pNewMessage<MSG_UNREGISTER_LAYER>(CMD_ID_UNREGISTER_LAYER);
  pMsg->layer = layer;
  pMsg->eLocation = eLocation;
  return bPost(mbox, pMsg);
}

BOOLEAN U_VIEW_bUnRegisterLayer(LAYER_ID layer) { return U_VIEW_bUnRegisterLayerSplit(layer, SPLIT_FULL_WINDOW); }

LAYER_ID U_VIEW_eCurrentView(void) {
  S32 s32View = 0;
  if (!H_DATABASE_bFetchS32(FCID("CVEW"), &s32View, nullptr, nullptr)) return NO_VIEW_PRIORITY;
  return static_cast<LAYER_ID>(s32View);
}

SPLIT_WINDOW_TYPE U_VIEW_eCurrentSplit(void) {
  S32 s32Split = 0;
  if (!H_DATABASE_bFetchS32(FCID("CVAS"), &s32Split, nullptr, nullptr)) return NO_SPLIT_WINDOW;
  return static_cast<SPLIT_WINDOW_TYPE>(s32Split);
}
