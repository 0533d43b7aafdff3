// Layer registration: builds the view task's registration messages and posts
// them to its mailbox. No state is kept here.
#include "graphics/u_view.h"

#include "system/h_database.h"
#include "system/u_client.h"

namespace {

// Turns layer registration calls into messages for the view task and reads the current view and
// split from the database. A register or unregister call looks up the mailbox, allocates and fills
// a message, then posts it and returns the result of the post. The variants without a split go
// through the split ones with SPLIT_FULL_WINDOW.
constexpr PRIORITY U_VIEW_MSG_PRIORITY = 3;

// The view task's mailbox, FALSE when "TVUE" is missing or not valid.
BOOLEAN bViewMailbox(MBOX* pMbox) { return U_CLIENT_bFetchMailbox(FCID("TVUE"), pMbox); }

BOOLEAN bPost(MBOX mbox, void* pMsg) { return U_CLIENT_bPost(mbox, pMsg, U_VIEW_MSG_PRIORITY); }

}  // namespace

BOOLEAN U_VIEW_bRegisterLayerSplit(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed, U32 u32User,
                                   FOURCHARID fcidControl, BOOLEAN bDefaultState, LANG_TEXT pPlaybackString,
                                   LANG_TEXT pSimString, LANG_TEXT pPOSString, SPLIT_WINDOW_TYPE eLocation,
                                   FOURCHARID fcidSplitControl) {
  MBOX mbox = 0;
  // The mailbox is looked up before the message is allocated, so a failed lookup leaves no message
  // to release.
  if (!bViewMailbox(&mbox)) return FALSE;
  auto* pMsg = U_CLIENT_pNewMessage<MSG_REGISTER_LAYER>(CMD_ID_REGISTER_LAYER);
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
  auto* pMsg = U_CLIENT_pNewMessage<MSG_UNREGISTER_LAYER>(CMD_ID_UNREGISTER_LAYER);
  // The request carries only layer and location, so registrations that differ just in user or draw
  // function cannot be told apart by it.
  pMsg->layer = layer;
  pMsg->eLocation = eLocation;
  return bPost(mbox, pMsg);
}

BOOLEAN U_VIEW_bUnRegisterLayer(LAYER_ID layer) { return U_VIEW_bUnRegisterLayerSplit(layer, SPLIT_FULL_WINDOW); }

LAYER_ID U_VIEW_eCurrentView(void) {
  S32 s32View = 0;
  // A failed read gives the same NO_VIEW_PRIORITY that T_VIEW_vSetSpcifiedBackgroundLayer stores
  // for a view it cannot select, so callers cannot distinguish the two cases.
  if (!H_DATABASE_bFetchS32(FCID("CVEW"), &s32View, nullptr, nullptr)) return NO_VIEW_PRIORITY;
  return static_cast<LAYER_ID>(s32View);
}

SPLIT_WINDOW_TYPE U_VIEW_eCurrentSplit(void) {
  S32 s32Split = 0;
  // A failed read is reported as NO_SPLIT_WINDOW; the preset 0 is not returned in that case.
  if (!H_DATABASE_bFetchS32(FCID("CVAS"), &s32Split, nullptr, nullptr)) return NO_SPLIT_WINDOW;
  return static_cast<SPLIT_WINDOW_TYPE>(s32Split);
}
