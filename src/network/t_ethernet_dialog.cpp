// The source lost and not-found dialogs: nine slots, one per source tab
// (0 2D, 1 down-imaging, 2 side-imaging, 3 360, 4-7 temperatures, 8 GPS).
// The service location client and the source lists raise them, the network
// source task answers them from the keys, the view task draws the lowest
// pending slot on ETHERNET_CONFIRM_LAYER; all of it under resource 82.
//
// A raised slot asks what to do about its kind: switch to this unit's own
// source, to the only other unit that offers the kind (by name), to a
// different source (then the source screen opens), or turn the kind off.
#include <cstdio>
#include <cstring>

#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "network/t_ethernet.h"
#include "network/t_slp_client.h"
#include "system/h_database.h"
#include "ui/t_startup.h"
#include "ui/u_menu_controls.h"

namespace {

// Each of these tables holds one text per language and is indexed with nCurrentLanguage().
const char* const Net_Sonar_2D_Source_Not_Found[NUM_LANGUAGES] = UI_TEXT(Net_Sonar_2D_Source_Not_Found);
const char* const Net_Sonar_PB_Source_Not_Found[NUM_LANGUAGES] = UI_TEXT(Net_Sonar_PB_Source_Not_Found);
const char* const Net_Sonar_FK_Source_Not_Found[NUM_LANGUAGES] = UI_TEXT(Net_Sonar_FK_Source_Not_Found);
const char* const Net_Sonar_360_Source_Not_Found[NUM_LANGUAGES] = UI_TEXT(Net_Sonar_360_Source_Not_Found);
const char* const Net_GPS_Source_Not_Found[NUM_LANGUAGES] = UI_TEXT(Net_GPS_Source_Not_Found);
const char* const Net_Temp1_Source_Not_Found[NUM_LANGUAGES] = UI_TEXT(Net_Temp1_Source_Not_Found);
const char* const Net_Temp2_Source_Not_Found[NUM_LANGUAGES] = UI_TEXT(Net_Temp2_Source_Not_Found);
const char* const Net_Temp3_Source_Not_Found[NUM_LANGUAGES] = UI_TEXT(Net_Temp3_Source_Not_Found);
const char* const Net_Temp4_Source_Not_Found[NUM_LANGUAGES] = UI_TEXT(Net_Temp4_Source_Not_Found);
const char* const Net_Sonar_2D_Source_Lost[NUM_LANGUAGES] = UI_TEXT(Net_Sonar_2D_Source_Lost);
const char* const Net_Sonar_PB_Source_Lost[NUM_LANGUAGES] = UI_TEXT(Net_Sonar_PB_Source_Lost);
const char* const Net_Sonar_FK_Source_Lost[NUM_LANGUAGES] = UI_TEXT(Net_Sonar_FK_Source_Lost);
const char* const Net_Sonar_360_Source_Lost[NUM_LANGUAGES] = UI_TEXT(Net_Sonar_360_Source_Lost);
const char* const Net_GPS_Source_Lost[NUM_LANGUAGES] = UI_TEXT(Net_GPS_Source_Lost);
const char* const Net_Temp1_Source_Lost[NUM_LANGUAGES] = UI_TEXT(Net_Temp1_Source_Lost);
const char* const Net_Temp2_Source_Lost[NUM_LANGUAGES] = UI_TEXT(Net_Temp2_Source_Lost);
const char* const Net_Temp3_Source_Lost[NUM_LANGUAGES] = UI_TEXT(Net_Temp3_Source_Lost);
const char* const Net_Temp4_Source_Lost[NUM_LANGUAGES] = UI_TEXT(Net_Temp4_Source_Lost);
const char* const Net_Switch_To_Named_Unit[NUM_LANGUAGES] = UI_TEXT(Net_Switch_To_Named_Unit);
const char* const Net_Switch_To_Local[NUM_LANGUAGES] = UI_TEXT(Net_Switch_To_Local);
const char* const Net_Switch_To_Different_Source[NUM_LANGUAGES] = UI_TEXT(Net_Switch_To_Different_Source);
const char* const Turn_Off[NUM_LANGUAGES] = UI_TEXT(Turn_Off);
const char* const Yes[NUM_LANGUAGES] = UI_TEXT(Yes);
const char* const No[NUM_LANGUAGES] = UI_TEXT(No);

// psMsg points to a whole language table, not to a text, so the language is picked only when the
// dialog is raised.
struct DIALOG_MSG_TYPE {
  int nIndex;                  // slot, -1 none
  const char* const* psMsg;    // first line
};

// Indexed by dialog type, so the order must follow DIALOG_TYPE_ENUM: types 1-9 are the not-found
// texts, 10-18 the lost ones. Within each half GPS stands before the temperatures, so type 5 gives
// slot 8 and type 6 gives slot 4. Entry 0 has no slot and no text and must be rejected before use.
const DIALOG_MSG_TYPE s_DialogMessageArray[NUM_DIALOG_TYPES] = {
    {-1, nullptr},
    {0, Net_Sonar_2D_Source_Not_Found},
    {1, Net_Sonar_PB_Source_Not_Found},
    {2, Net_Sonar_FK_Source_Not_Found},
    {3, Net_Sonar_360_Source_Not_Found},
    {8, Net_GPS_Source_Not_Found},
    {4, Net_Temp1_Source_Not_Found},
    {5, Net_Temp2_Source_Not_Found},
    {6, Net_Temp3_Source_Not_Found},
    {7, Net_Temp4_Source_Not_Found},
    {0, Net_Sonar_2D_Source_Lost},
    {1, Net_Sonar_PB_Source_Lost},
    {2, Net_Sonar_FK_Source_Lost},
    {3, Net_Sonar_360_Source_Lost},
    {8, Net_GPS_Source_Lost},
    {4, Net_Temp1_Source_Lost},
    {5, Net_Temp2_Source_Lost},
    {6, Net_Temp3_Source_Lost},
    {7, Net_Temp4_Source_Lost},
};

constexpr int DLG_NUM_SLOTS = NUM_NETSOURCE_LISTS;
// Serves twice: as the faulted unit it means that none is to blame, and in a slot's u32UniqueID
// that there is no single alternative to switch to.
constexpr U32 DLG_NONE_ID = 0xFFFFFFFF;
// Keeps the unit part of an id and drops bit 24 and the temperature slot bits, so 0x01123456 and
// 0x80123456 both match unit 0x123456.
constexpr U32 DLG_ID_MASK = 0xFFFFFF;
constexpr int DLG_FIRST_TEMP_SLOT = 4;
constexpr int DLG_GPS_SLOT = 8;

// Several slots may have bShown set at once; only the lowest is drawn. bConfirmed marks an
// answered slot and keeps it quiet until it is dismissed.
ETH_DIALOG_CTRL s_DialogCtrl[DLG_NUM_SLOTS] = {};

// Colours of the colour table and the box's measures.
constexpr U32 DLG_COLOR_FRAME = 0x43;
constexpr U32 DLG_COLOR_TEXT = 0x44;
constexpr U32 DLG_COLOR_FILL = 0x47;
constexpr S32 DLG_BOX_HEIGHT = 102;
constexpr S32 DLG_ARROW = 14;

// Side-imaging has a slot of its own but shares list 1, because list 2 stays empty. The other
// slots use the list of the same number.
int nListOfSlot(int nSlot) { return nSlot == 2 ? 1 : nSlot; }
// In these slots one unit can offer two sources, such as an internal and an external GPS, so the
// id alone does not tell the entries apart.
bool bCol3Slot(int nSlot) { return nSlot >= DLG_FIRST_TEMP_SLOT; }

// The first entry of a slot's list that is not greyed (null none).
NETSOURCE_ITEM* pFirstAvailable(int nSlot) {
  const int nList = nListOfSlot(nSlot);
  for (int i = 0;; i++) {
    NETSOURCE_ITEM* p = T_ETHERNET_pGetNetSource(nList, i);
    // One test ends the walk both ways: the null past the end is returned as it is, so an empty or
    // wholly greyed list gives null.
    if (!p || !p->bGrayed) return p;
  }
}

// This unit's own available entry of a slot's list (null none).
NETSOURCE_ITEM* pLocalAvailable(int nSlot) {
  U32 mac = 0;
  BOOLEAN valid = FALSE;
  // Without a valid "SMAC" this unit's entry can't be recognised, and the caller must cope with
  // null.
  if (!H_DATABASE_bFetchU32(FCID("SMAC"), &mac, &valid, nullptr) || !valid) return nullptr;
  const int nList = nListOfSlot(nSlot);
  for (int i = 0;; i++) {
    NETSOURCE_ITEM* p = T_ETHERNET_pGetNetSource(nList, i);
    if (!p) return nullptr;
    if (!p->bGrayed && (p->id & DLG_ID_MASK) == (mac & DLG_ID_MASK)) return p;
  }
}

// The entry of a slot's list with that id (and column-3 value, for
// temperature and GPS); null when no longer listed.
NETSOURCE_ITEM* pFindEntry(int nSlot, U32 u32Id, U32 u32Col3) {
  const int nList = nListOfSlot(nSlot);
  for (int i = 0;; i++) {
    NETSOURCE_ITEM* p = T_ETHERNET_pGetNetSource(nList, i);
    if (!p) return nullptr;
    // A greyed entry matches too; only the unit and, from slot 4 on, the column-3 value count.
    if ((p->id & DLG_ID_MASK) == (u32Id & DLG_ID_MASK) && (!bCol3Slot(nSlot) || p->eCol3Val == u32Col3)) return p;
  }
}

// "Switch to #?" with the unit's name in place of the "#".
void vNamedQuestion(char (&out)[128], const char* pcQuestion, const char* pcName) {
  // Only the first "#" is replaced; a translation without one is shown unchanged.
  const char* hash = strchr(pcQuestion, '#');
  if (!hash) {
    snprintf(out, sizeof out, "%s", pcQuestion);
    return;
  }
  // With "Switch to #?" and the name "BOW", the precision limits the first part to the 10
  // characters before the "#", then come "BOW" and "?". The question is passed as an argument, not
  // as the format, so a percent sign in it does no harm.
  snprintf(out, sizeof out, "%.*s%s%s", static_cast<int>(hash - pcQuestion), pcQuestion, pcName, hash + 1);
}

// The dialog state hidden and the layer removed; the keys stay with a screen
// that is open.
void vHideDialog(void) {
  // Read before the state is overwritten, so that the layer is removed only if it was shown.
  const bool bWasShown = T_ETHERNET_eDialogState() == NET_DIALOG_SHOWN;
  T_ETHERNET_vSetDialogState(NET_DIALOG_HIDDEN);
  // Must follow the state change, because the keys are held for as long as a dialog counts as
  // shown.
  T_ETHERNET_vUpdateKeyRegistration(FALSE);
  if (bWasShown) U_VIEW_bUnRegisterLayer(ETHERNET_CONFIRM_LAYER);
}

COLOR cDialogColor(U32 u32Index) { return gCOLOR_pcolColorTable[u32Index]; }

}  // namespace

void T_ETHERNET_vShowDialog(U32 eDialogType, U32 u32FaultedMacAddress) {
  L_MUTEX_Hold hold(RES_NET_DIALOG);
  log_me("[%d]: T_ETHERNET_vShowDialog - message %d, faulted mac = %d", __LINE__, static_cast<int>(eDialogType),
         static_cast<int>(u32FaultedMacAddress));
  // Also keeps out entry 0 of the table, whose slot of -1 would index before s_DialogCtrl.
  if (eDialogType < 1 || eDialogType >= NUM_DIALOG_TYPES) return;
  const int slot = s_DialogMessageArray[eDialogType].nIndex;
  ETH_DIALOG_CTRL& d = s_DialogCtrl[slot];
  const int lang = nCurrentLanguage();
  // The text is copied in the language of this moment; a pending dialog keeps it after a language
  // change until it is raised again.
  snprintf(d.sText1, sizeof d.sText1, "%s", s_DialogMessageArray[eDialogType].psMsg[lang]);
  const int nList = nListOfSlot(slot);
  if (u32FaultedMacAddress != DLG_NONE_ID) {
    // Every available entry of the faulted unit is greyed.
    for (int i = 0;; i++) {
      // Walking by index works here because T_ETHERNET_vDeleteNetSource greys an entry and leaves
      // it in the list.
      NETSOURCE_ITEM* p = T_ETHERNET_pGetNetSource(nList, i);
      if (!p) break;
      if (!p->bGrayed && (p->id & DLG_ID_MASK) == (u32FaultedMacAddress & DLG_ID_MASK))
        T_ETHERNET_vDeleteNetSource(p->id, p->eCol3Val, p->eType);
    }
  }
  BOOLEAN bLocal = FALSE;
  // Counted after the greying, so that the faulted unit is not offered as the alternative.
  const int count = T_ETHERNET_nGetSourceCount(nList, &bLocal, &d.u32UniqueID, &d.u32Col3Value);
  if (bLocal) {
    // "Switch to Local?" chooses this unit's own entry, wherever it stands in the list.
    if (const NETSOURCE_ITEM* own = pLocalAvailable(slot)) {
      // The count gives an id only for a single alternative. Without this unit's own id here, a
      // Yes to the local question could end in the source screen instead of the switch.
      d.u32UniqueID = own->id;
      d.u32Col3Value = own->eCol3Val;
    }
  }
  char name[13] = "";
  if (count == 1 || (!T_STARTUP_bIsSonarTransducerDetected() && slot > 3)) {
    if (const NETSOURCE_ITEM* p = pFirstAvailable(slot)) snprintf(name, sizeof name, "%s", p->sourceName);
  }
  // The local source wins over the count: with this unit's own entry and one other unit available,
  // the question is still the local one.
  if (bLocal) {
    snprintf(d.sText2, sizeof d.sText2, "%s", Net_Switch_To_Local[lang]);
  } else if (count == 1) {
    vNamedQuestion(d.sText2, Net_Switch_To_Named_Unit[lang], name);
  } else if (count > 1) {
    snprintf(d.sText2, sizeof d.sText2, "%s", Net_Switch_To_Different_Source[lang]);
  } else {
    snprintf(d.sText2, sizeof d.sText2, "%s", Turn_Off[lang]);
    T_ETHERNET_vSetNoSourceActive(slot);
  }
  // An answered slot gets fresh texts and ids but is not shown again until a dismissal clears
  // bConfirmed.
  if (!d.bConfirmed) d.bShown = TRUE;
  // The layer is registered only on the change from hidden to shown; a slot raised while another
  // is on screen just waits its turn.
  if (d.bShown && T_ETHERNET_eDialogState() == NET_DIALOG_HIDDEN) {
    T_ETHERNET_vSetDialogState(NET_DIALOG_SHOWN);
    T_ETHERNET_vUpdateKeyRegistration(FALSE);
    U_VIEW_bRegisterLayer(T_ETHERNET_vDrawDialogMenu, ETHERNET_CONFIRM_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                          nullptr);
  }
  // Signalled even if the dialog was already up, since its texts may have changed.
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_ETHERNET_vDismissDialogByMessage(U32 eDialogType) {
  if (eDialogType < 1 || eDialogType >= NUM_DIALOG_TYPES) return;
  T_ETHERNET_vDismissDialog(s_DialogMessageArray[eDialogType].nIndex);
}

void T_ETHERNET_vDismissDialog(int nSlot) {
  if (nSlot < 0 || nSlot >= DLG_NUM_SLOTS) return;
  L_MUTEX_Hold hold(RES_NET_DIALOG);
  const bool bWasShown = s_DialogCtrl[nSlot].bShown;
  // The layer is left alone here. The redraw signalled below finds the next pending slot, or finds
  // none and hides the dialog.
  s_DialogCtrl[nSlot].bShown = FALSE;
  // Clearing the answer lets the next fault of this kind raise the dialog again.
  s_DialogCtrl[nSlot].bConfirmed = FALSE;
  if (bWasShown) L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

int T_ETHERNET_nGetNextDialog(void) {
  L_MUTEX_Hold hold(RES_NET_DIALOG);
  for (int slot = 0; slot < DLG_NUM_SLOTS; slot++)
    if (s_DialogCtrl[slot].bShown) return slot;
  return -1;
}

BOOLEAN T_ETHERNET_bGetDialog(int nSlot, ETH_DIALOG_CTRL* pDialog) {
  if (nSlot < 0 || nSlot >= DLG_NUM_SLOTS || !pDialog) return FALSE;
  L_MUTEX_Hold hold(RES_NET_DIALOG);
  *pDialog = s_DialogCtrl[nSlot];
  return TRUE;
}

void T_ETHERNET_vHandleNetworkDialog(BOOLEAN bResp) {
  // Carries the request out of the locked block, so that the source screen is opened after this
  // hold on resource 82 has ended.
  bool bOpenScreen = false;
  {
    L_MUTEX_Hold hold(RES_NET_DIALOG);
    // Takes resource 82 again while it is held here, so the lock must allow nested holds by one
    // task.
    const int slot = T_ETHERNET_nGetNextDialog();
    if (slot < 0) {
      // A key can arrive after the last slot was dismissed but before a redraw; there is nothing
      // to answer, so only the dialog is cleared away.
      vHideDialog();
      return;
    }
    ETH_DIALOG_CTRL& d = s_DialogCtrl[slot];
    const int nList = nListOfSlot(slot);
    if (bResp) {
      if (d.u32UniqueID == DLG_NONE_ID) {
        // With several alternatives the first available one is taken for now and the screen opens
        // for the user's own pick. With none available, nothing is chosen and no screen opens.
        if (NETSOURCE_ITEM* p = pFirstAvailable(slot)) {
          T_ETHERNET_bSelectNetSource(nList, p, FALSE);
          bOpenScreen = true;
        }
      } else if (NETSOURCE_ITEM* p = pFindEntry(slot, d.u32UniqueID, d.u32Col3Value)) {
        // Passes the list, not the slot, so side-imaging selects on tab 1. FALSE marks it as not
        // picked by the user, so an entry that is already chosen is not cleared.
        T_ETHERNET_bSelectNetSource(nList, p, FALSE);
      } else {
        // The offered entry has left the list since the question was asked, so the user chooses on
        // the screen.
        bOpenScreen = true;
      }
    }
    log_me("T_ETHERNET_vHandleNetworkDialog: slot %d answered %s", slot, bResp ? "yes" : "no");
    // Choosing dismisses the slot; the answer confirms it all the same.
    d.bConfirmed = TRUE;
    d.bShown = FALSE;
    // With slots 0 and 8 pending, answering slot 0 leaves the layer up and slot 8 is drawn next.
    if (T_ETHERNET_nGetNextDialog() < 0) vHideDialog();
  }
  if (bOpenScreen) T_ETHERNET_vNetworkSourceSetup();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_ETHERNET_vDrawDialogMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow) {
  (void)pWindow;
  L_MUTEX_Hold hold(RES_NET_DIALOG);
  if (T_ETHERNET_eDialogState() != NET_DIALOG_SHOWN) return;
  const int slot = T_ETHERNET_nGetNextDialog();
  if (slot < 0) {
    // Reached when the last pending slot was dismissed elsewhere; the drawing side then removes
    // the layer and gives up the dialog's claim on the keys.
    vHideDialog();
    return;
  }
  if (!pBitmap) return;
  const ETH_DIALOG_CTRL& d = s_DialogCtrl[slot];
  const int lang = nCurrentLanguage();
  const FONT_DEF* font = std_16x17_font_def_ptr;
  const S32 w1 = static_cast<S32>(G_STRING_u32GetWidth(font, d.sText1));
  const S32 w2 = static_cast<S32>(G_STRING_u32GetWidth(font, d.sText2));
  // Each answer starts 16 + 7 + 6 = 29 pixels in from its edge. The 68 here and the 17 added below
  // leave at least 85 - 58 = 27 pixels between the two words.
  const S32 w3 = static_cast<S32>(G_STRING_u32GetWidth(font, Yes[lang]) + G_STRING_u32GetWidth(font, No[lang])) + 68;
  S32 w = w1 > w2 ? w1 : w2;
  if (w3 > w) w = w3;
  const S32 width = w + 17;
  // Centres the box on an 800 by 600 screen: a widest row of 383 gives width 400 and x 200, and y
  // is 249.
  const S32 x = (800 - width) / 2;
  const S32 y = (600 - DLG_BOX_HEIGHT) / 2;
  POINT anchor = {x, y};
  G_BOX_vDrawRoundedFilled(pBitmap, cDialogColor(DLG_COLOR_FILL), &anchor, static_cast<U32>(width), DLG_BOX_HEIGHT, 8);
  G_BOX_vDrawRounded(pBitmap, cDialogColor(DLG_COLOR_FRAME), &anchor, static_cast<U32>(width), DLG_BOX_HEIGHT, 8);
  POINT inner = {x + 3, y + 3};
  G_BOX_vDrawRounded(pBitmap, cDialogColor(DLG_COLOR_FRAME), &inner, static_cast<U32>(width - 6), DLG_BOX_HEIGHT - 6, 6);
  // Message, question and answers sit at offsets 68, 42 and 17 from the anchor; a changed box
  // height needs new offsets.
  POINT p = {x + (width - w1) / 2, y + 68};
  G_STRING_vPut(pBitmap, cDialogColor(DLG_COLOR_TEXT), &p, font, d.sText1);
  p = {x + (width - w2) / 2, y + 42};
  G_STRING_vPut(pBitmap, cDialogColor(DLG_COLOR_TEXT), &p, font, d.sText2);
  U_MENU_vDrawArrowLeft(pBitmap, {x + 16, y + 17}, DLG_ARROW, cDialogColor(DLG_COLOR_TEXT));
  p = {x + 16 + DLG_ARROW / 2 + 6, y + 17};
  G_STRING_vPut(pBitmap, cDialogColor(DLG_COLOR_TEXT), &p, font, No[lang]);
  const S32 wYes = static_cast<S32>(G_STRING_u32GetWidth(font, Yes[lang]));
  // The Yes side is laid out inward from the right edge: at width 400 with a 30-pixel word, the
  // arrow is at x + 377 and the word starts at x + 341.
  const S32 xArrow = x + width - 16 - DLG_ARROW / 2;
  U_MENU_vDrawArrowRight(pBitmap, {xArrow, y + 17}, DLG_ARROW, cDialogColor(DLG_COLOR_TEXT));
  p = {xArrow - 6 - wYes, y + 17};
  G_STRING_vPut(pBitmap, cDialogColor(DLG_COLOR_TEXT), &p, font, Yes[lang]);
}
