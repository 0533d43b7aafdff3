// The network address editor and its confirmation box. The editor record and
// the confirmation list belong to the start-up task's thread; the two draw
// functions run on the view task's thread and read them under s_lock.
#include "ui/t_startup_edit.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>

#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_line.h"
#include "graphics/g_string.h"
#include "ui/u_dialog.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "system/t_startup_texts.h"
#include "ui/u_menu_controls.h"

namespace {

// The vendor prefix of the unit's MAC address.
constexpr U8 MAC_PREFIX[3] = {0x00, 0x06, 0x58};

// Upper bound on the text lines kept per confirmation box; T_STARTUP_EDIT_vConfirmationSetup drops
// lines beyond it.
constexpr int CONF_MAX_LINES = 10;
constexpr U16 CONF_TEXT_WIDTH = 533;
// Lower left corner of the editor's panel. y counts upwards in these drawings, so the panel
// extends up from 80.
constexpr PIXEL PANEL_X = 220;
constexpr PIXEL PANEL_Y = 80;
constexpr S32 ARROW_SIZE = 13;
// Colour table entries, as in the menus.
constexpr U32 COLOR_SELECTED = 64;  // the selected row
constexpr U32 COLOR_PANEL = 65;
constexpr U32 COLOR_ENTRY = 65;     // the other rows
constexpr U32 COLOR_LINE = 67;      // outlines and arrows
constexpr U32 COLOR_TEXT = 68;

// The values are the column numbers of s_aeNextState and s_apAction, so their order must match the
// columns of both tables.
enum DIRECTION { DIR_UP = 0, DIR_RIGHT = 1, DIR_DOWN = 2, DIR_LEFT = 3 };

// One text per language. T picks the entry at the moment of the call, so the editor follows a
// language change at its next drawing.
const char* const Save_Changes[NUM_LANGUAGES] = UI_TEXT(Save_Changes);
const char* const IP_Mode[NUM_LANGUAGES] = UI_TEXT(IP_Mode);
const char* const IP_Address[NUM_LANGUAGES] = UI_TEXT(IP_Address);
const char* const IP_Subnet[NUM_LANGUAGES] = UI_TEXT(IP_Subnet);
const char* const IP_Mask[NUM_LANGUAGES] = UI_TEXT(IP_Mask);
const char* const IP_Default[NUM_LANGUAGES] = UI_TEXT(IP_Default);
const char* const IP_Gateway[NUM_LANGUAGES] = UI_TEXT(IP_Gateway);
const char* const IP_Save[NUM_LANGUAGES] = UI_TEXT(IP_Save);
const char* const IP_Dynamic[NUM_LANGUAGES] = UI_TEXT(IP_Dynamic);
const char* const IP_Static[NUM_LANGUAGES] = UI_TEXT(IP_Static);
const char* const Confirm_[NUM_LANGUAGES] = UI_TEXT(Confirm_);
const char* const Yes[NUM_LANGUAGES] = UI_TEXT(Yes);
const char* const No[NUM_LANGUAGES] = UI_TEXT(No);

// A text in the current language.
const char* T(LANG_TEXT pText) { return pText[nCurrentLanguage()]; }

// One queued question with its answers. The wrapped lines are kept as strings of their own, so the
// node can be moved into the queue and copied out of it without pointing into the caller's text.
struct STARTUP_CONF_NODE {
  std::string statement;
  int nLanguage;
  int nLines;
  std::string lines[CONF_MAX_LINES];
  STARTUP_CONF_OPERATION pfnYes;
  STARTUP_CONF_OPERATION pfnNo;
};

// Not recursive: code that holds it must let go before calling vCloseEditor or
// T_STARTUP_EDIT_vConfirmationSetup, which lock it again.
std::mutex s_lock;
// Tells whether the editor is open at all; the selected row or value is held separately in
// s_IPAddressEdit.eState.
STARTUP_EDIT_STATE s_eStartupEditState = STARTUP_EDIT_NONE;
IPA_EDIT s_IPAddressEdit = {IPA_EDIT_NONE, 0, 0, "", "", "", FALSE};
std::deque<STARTUP_CONF_NODE> s_pConf;  // the front is the box shown

void vGood(void) { L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }
void vBad(void) { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

// Maps a value state to the text it edits. The row states and the mode value have no such text and
// give null, which the callers have to check.
char* pcEditedText(IPA_EDIT* p) {
  switch (p->eState) {
    case IPA_EDIT_ADDR_VALUE:
      return p->sIPAddress;
    case IPA_EDIT_MASK_VALUE:
      return p->sSubnetMask;
    case IPA_EDIT_GATE_VALUE:
      return p->sDefaultGateway;
    default:
      return nullptr;
  }
}

// ---- Actions (the table's action column) --------------------------------------
BOOLEAN bModeDown(void) {
  // The address rows exist in static mode only, so from the mode row "down" leads to the address
  // row or straight to Save. The plain state table cannot express this choice, hence an action.
  s_IPAddressEdit.eState = s_IPAddressEdit.nMode ? IPA_EDIT_SAVE : IPA_EDIT_ADDR;
  s_IPAddressEdit.nPosition = 0;
  return TRUE;
}
BOOLEAN bSaveUp(void) {
  // Counterpart of bModeDown: in dynamic mode "up" from Save skips the three hidden address rows.
  s_IPAddressEdit.eState = s_IPAddressEdit.nMode ? IPA_EDIT_MODE : IPA_EDIT_GATE;
  s_IPAddressEdit.nPosition = 0;
  return TRUE;
}
BOOLEAN bToggleMode(void) {
  // With two modes, up and down do the same. Toggling twice restores the mode but leaves bDirty
  // set, so leaving the editor still asks for confirmation.
  s_IPAddressEdit.nMode = s_IPAddressEdit.nMode ? 0 : 1;
  s_IPAddressEdit.bDirty = TRUE;
  return TRUE;
}
BOOLEAN bOctetStep(int nStep) {
  char* pText = pcEditedText(&s_IPAddressEdit);
  const S32 pos = s_IPAddressEdit.nPosition;
  if (pText == nullptr || pos < 0 || pos + 3 > (S32)strlen(pText)) return TRUE;
  int value = 0;
  for (int i = 0; i < 3; i++) value = value * 10 + (isdigit((unsigned char)pText[pos + i]) ? pText[pos + i] - '0' : 0);
  value += nStep;
  if (value > 255) value = 0;
  if (value < 0) value = 255;
  char digits[4];
  // The leading zeros keep every octet three characters wide, so the dots and the positions of the
  // other octets do not shift.
  snprintf(digits, sizeof digits, "%03d", value);
  // Copies the three digits without the terminator, which would otherwise overwrite the dot and
  // cut off the rest of the address.
  memcpy(pText + pos, digits, 3);
  s_IPAddressEdit.bDirty = TRUE;
  return TRUE;
}
BOOLEAN bOctetUp(void) { return bOctetStep(1); }
BOOLEAN bOctetDown(void) { return bOctetStep(-1); }
// Moves on by three digits and a dot: 0, 4, 8, 12. From the last octet the position would be 16,
// past the 15 characters, so the selection goes to the Save row rather than to the next address.
BOOLEAN bNextOctet(void) {
  const char* pText = pcEditedText(&s_IPAddressEdit);
  const S32 len = pText ? (S32)strlen(pText) : 0;
  S32 pos = s_IPAddressEdit.nPosition + 4;
  while (pos < len && !isdigit((unsigned char)pText[pos])) pos++;
  // 12 is where the fourth octet starts; anything beyond it means that the address is finished.
  if (pos >= len || pos > 12) {
    s_IPAddressEdit.nPosition = 0;
    s_IPAddressEdit.eState = IPA_EDIT_SAVE;
  } else {
    s_IPAddressEdit.nPosition = pos;
  }
  return TRUE;
}
// Walks back over the dot and then over the digits of the group before it: from 8 to the dot at 7,
// to the digit at 6, and on to the group's start at 4.
BOOLEAN bPreviousOctet(void) {
  const char* pText = pcEditedText(&s_IPAddressEdit);
  S32 pos = s_IPAddressEdit.nPosition;
  if (pos <= 0 || pText == nullptr) {
    // On the first octet "left" returns to the row. This relies on the enumeration placing each
    // value state directly after its row state, as the Exit key and the drawing do too.
    s_IPAddressEdit.eState = (IPA_EDIT_STATE)(s_IPAddressEdit.eState - 1);
    s_IPAddressEdit.nPosition = 0;
    return TRUE;
  }
  pos--;
  while (pos > 0 && !isdigit((unsigned char)pText[pos])) pos--;  // the separator
  while (pos > 0 && isdigit((unsigned char)pText[pos - 1])) pos--;  // the group's start
  s_IPAddressEdit.nPosition = pos;
  return TRUE;
}
BOOLEAN bSave(void) { return T_STARTUP_EDIT_bEditSave(); }

typedef BOOLEAN (*IPA_ACTION)(void);

// Indexed by state and direction (up, right, down, left).
const IPA_EDIT_STATE s_aeNextState[10][4] = {
    {IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_NONE},
    {IPA_EDIT_MODE, IPA_EDIT_MODE_VALUE, IPA_EDIT_NONE, IPA_EDIT_MODE},
    {IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_MODE},
    {IPA_EDIT_MODE, IPA_EDIT_ADDR_VALUE, IPA_EDIT_MASK, IPA_EDIT_ADDR},
    {IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_NONE},
    {IPA_EDIT_ADDR, IPA_EDIT_MASK_VALUE, IPA_EDIT_GATE, IPA_EDIT_MASK},
    {IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_NONE},
    {IPA_EDIT_MASK, IPA_EDIT_GATE_VALUE, IPA_EDIT_SAVE, IPA_EDIT_GATE},
    {IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_NONE},
    {IPA_EDIT_NONE, IPA_EDIT_NONE, IPA_EDIT_SAVE, IPA_EDIT_NONE},
};
// Same indexing as s_aeNextState, but consulted first: a non-null action decides the next state
// itself and the other table is ignored. For "down" on the mode row, s_aeNextState holds
// IPA_EDIT_NONE and bModeDown does the work. With neither an action nor a next state, the key is
// taken without effect.
const IPA_ACTION s_apAction[10][4] = {
    {nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, bModeDown, nullptr},
    {bToggleMode, nullptr, bToggleMode, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
    {bOctetUp, bNextOctet, bOctetDown, bPreviousOctet},
    {nullptr, nullptr, nullptr, nullptr},
    {bOctetUp, bNextOctet, bOctetDown, bPreviousOctet},
    {nullptr, nullptr, nullptr, nullptr},
    {bOctetUp, bNextOctet, bOctetDown, bPreviousOctet},
    {bSaveUp, bSave, nullptr, nullptr},
};

// Shared by the editor and the confirmation box. The cursor key gets a registration of its own
// because it is taken with other flags and with CURSOR_4.
void vRegisterKeys(void) {
  U_KEYBOARD_bRegisterKeys(M_STARTUP, 0xFFEF, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
  U_KEYBOARD_bRegisterKeys(M_STARTUP, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
}

// Must be called without s_lock. The state is cleared before the layer goes, so a drawing that
// comes in between finds the editor closed and paints nothing. The record's texts stay as they are
// until the next opening refills them.
void vCloseEditor(void) {
  {
    std::lock_guard<std::mutex> hold(s_lock);
    s_eStartupEditState = STARTUP_EDIT_NONE;
  }
  U_KEYBOARD_bUnregisterKeys(M_STARTUP, KEY_MASK_ALL_BUT_POWER);
  U_VIEW_bUnRegisterLayer(STARTUP_EDIT_LAYER);
}

// True while a value is being changed rather than a row selected. Exit then steps back to the row
// instead of leaving the editor.
bool bValueState(IPA_EDIT_STATE e) {
  return e == IPA_EDIT_MODE_VALUE || e == IPA_EDIT_ADDR_VALUE || e == IPA_EDIT_MASK_VALUE || e == IPA_EDIT_GATE_VALUE;
}

void vFormat(U32 u32Value, const char* pcFormat, char* sText) {
  snprintf(sText, IPA_TEXT_SIZE, pcFormat, (int)((u32Value >> 24) & 0xFF), (int)((u32Value >> 16) & 0xFF),
           (int)((u32Value >> 8) & 0xFF), (int)(u32Value & 0xFF));
}

}  // namespace

// ---- Formatting and parsing --------------------------------------------------------

void T_STARTUP_EDIT_vFormatAddress(FOURCHARID fcid, char* sText) {
  U32 u32Value = 0;
  H_DATABASE_bFetchU32(fcid, &u32Value, nullptr, nullptr);
  vFormat(u32Value, "%03d.%03d.%03d.%03d", sText);
}

// Address parsers in the style of inet_aton read a leading zero as octal, so "010" would mean 8.
// This form therefore leaves the zeros out.
void T_STARTUP_EDIT_vFormatAddressLinux(FOURCHARID fcid, char* sText) {
  U32 u32Value = 0;
  H_DATABASE_bFetchU32(fcid, &u32Value, nullptr, nullptr);
  vFormat(u32Value, "%d.%d.%d.%d", sText);
}

// The item supplies the lower three bytes after the fixed prefix, and its top byte is ignored:
// 0x00123456 gives "00:06:58:12:34:56". sText needs 18 bytes, 17 characters and the terminator.
void T_STARTUP_EDIT_vFormatMACAddress(char* sText) {
  U32 u32Mac = 0;
  H_DATABASE_bFetchU32(FCID("SMAC"), &u32Mac, nullptr, nullptr);
  snprintf(sText, 18, "%02x:%02x:%02x:%02x:%02x:%02x", MAC_PREFIX[0], MAC_PREFIX[1], MAC_PREFIX[2],
           (unsigned)((u32Mac >> 16) & 0xFF), (unsigned)((u32Mac >> 8) & 0xFF), (unsigned)(u32Mac & 0xFF));
}

// The octets are shown with leading zeros ("010"), so each part is read as a
// decimal number: "010" is 10, not 8. A part that is not one to three digits
// of at most 255 (or is missing) is 0.
U32 T_STARTUP_EDIT_u32ParseAddress(const char* sText) {
  U32 u32Address = 0;
  // A null text is read like one without digits and gives address 0.
  const char* p = sText != nullptr ? sText : "";
  for (int nPart = 0; nPart < 4; nPart++) {
    // A part reaches up to the next dot or, for the last one, to the end of the text.
    const char* pEnd = strchr(p, '.');
    const size_t len = pEnd != nullptr ? (size_t)(pEnd - p) : strlen(p);
    U32 u32Octet = 0;
    bool bOk = len >= 1 && len <= 3;
    for (size_t i = 0; bOk && i < len; i++) {
      if (p[i] < '0' || p[i] > '9') bOk = false;
      else u32Octet = u32Octet * 10 + (U32)(p[i] - '0');
    }
    if (!bOk || u32Octet > 255) u32Octet = 0;
    u32Address |= u32Octet << (8 * (3 - nPart));
    // Parts that are missing stay 0, so "10.1" gives 0x0A010000. Text after a fourth dot is not
    // looked at.
    if (pEnd == nullptr) break;
    p = pEnd + 1;
  }
  return u32Address;
}

// ---- Opening, closing, saving ------------------------------------------------------------

void T_STARTUP_EDIT_vIPAddressSetup(void) {
  vGood();
  {
    // Held while the whole record is filled, so that a drawing cannot show a mix of old and new
    // values.
    std::lock_guard<std::mutex> hold(s_lock);
    s_eStartupEditState = STARTUP_EDIT_IPADDRESS;
    s_IPAddressEdit.eState = IPA_EDIT_MODE;
    s_IPAddressEdit.nPosition = 0;
    // Static mode is the default if the fetch stores nothing.
    BOOLEAN bDynamic = FALSE;
    H_DATABASE_bFetchBoolean(FCID("SIPD"), &bDynamic, nullptr, nullptr);
    s_IPAddressEdit.nMode = bDynamic ? 1 : 0;
    T_STARTUP_EDIT_vFormatAddress(FCID("SIPA"), s_IPAddressEdit.sIPAddress);
    T_STARTUP_EDIT_vFormatAddress(FCID("SIPM"), s_IPAddressEdit.sSubnetMask);
    T_STARTUP_EDIT_vFormatAddress(FCID("SIPG"), s_IPAddressEdit.sDefaultGateway);
    // A freshly loaded record counts as unchanged, so Exit closes the editor without a question
    // until something is edited.
    s_IPAddressEdit.bDirty = FALSE;
  }
  vRegisterKeys();
  // Registered after the record is complete and the lock is free, since the drawing function takes
  // s_lock itself.
  U_VIEW_bRegisterLayer(T_STARTUP_EDIT_vRenderIPAddressSetup, STARTUP_EDIT_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                        nullptr, nullptr);
}

// Queues a question. The first one in the queue takes the keys and registers the layer; later ones
// wait behind it and appear once those before them are answered. Either operation may be null, in
// which case that answer just clicks and closes the box.
void T_STARTUP_EDIT_vConfirmationSetup(const char* pStatement, STARTUP_CONF_OPERATION pfnYes,
                                       STARTUP_CONF_OPERATION pfnNo) {
  STARTUP_CONF_NODE node;
  node.statement = pStatement ? pStatement : "";
  node.nLanguage = nCurrentLanguage();
  node.pfnYes = pfnYes;
  node.pfnNo = pfnNo;
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  const U16 n = U_DIALOG_u16ExtractTextIntoLines(node.statement.c_str(), lines, std_16x17_font_def_ptr,
                                                 CONF_TEXT_WIDTH);
  node.nLines = n < CONF_MAX_LINES ? n : CONF_MAX_LINES;
  // The extracted lines point into node.statement. They are copied because moving the node may
  // relocate the characters of a short string.
  for (int i = 0; i < node.nLines; i++) node.lines[i].assign(lines[i].pcStartOfText, lines[i].u8NumberOfCharsInLine);
  bool bFirst;
  {
    std::lock_guard<std::mutex> hold(s_lock);
    // Tested under the same lock as the insertion, so it tells reliably whether this node is the
    // one to be shown now.
    bFirst = s_pConf.empty();
    s_pConf.push_back(std::move(node));
  }
  if (bFirst) {
    vRegisterKeys();
    U_VIEW_bRegisterLayer(T_STARTUP_EDIT_vRenderConf, STARTUP_CONF_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                          nullptr);
  }
}

// Closes the editor without saving or asking; unsaved edits are lost. Queued confirmations are not
// touched.
void T_STARTUP_EDIT_vResetState(void) {
  if (s_eStartupEditState != STARTUP_EDIT_NONE) vCloseEditor();
}

// Runs from the Save row and as the "Yes" of the confirmation. It stores the edits first, then
// builds the message from the database and sends it, then closes the editor. The caller must not
// hold s_lock, because the closing takes it.
BOOLEAN T_STARTUP_EDIT_bEditSave(void) {
  auto* pMsg = static_cast<MSG_SAVE_IP_SETUP*>(H_MEMORY_pvMalloc(sizeof(MSG_SAVE_IP_SETUP)));
  // In dynamic mode the address texts are not filled in below and stay empty strings.
  memset(pMsg, 0, sizeof *pMsg);
  pMsg->header.Cmd = CMD_ID_SAVE_IP_SETUP;
  const bool bStatic = s_IPAddressEdit.nMode == 0;
  // Without changes nothing is written, yet the message still goes out, with bChanged FALSE.
  if (s_IPAddressEdit.bDirty) {
    H_DATABASE_bUpdateValueBoolean(FCID("SIPD"), s_IPAddressEdit.nMode ? TRUE : FALSE, P_NORMAL);
    // In dynamic mode the stored static addresses are left alone and reappear in the editor later.
    // Address edits made before switching to dynamic are thus not stored.
    if (bStatic) {
      H_DATABASE_bUpdateValueU32(FCID("SIPA"), T_STARTUP_EDIT_u32ParseAddress(s_IPAddressEdit.sIPAddress), P_NORMAL);
      H_DATABASE_bUpdateValueU32(FCID("SIPM"), T_STARTUP_EDIT_u32ParseAddress(s_IPAddressEdit.sSubnetMask), P_NORMAL);
      H_DATABASE_bUpdateValueU32(FCID("SIPG"), T_STARTUP_EDIT_u32ParseAddress(s_IPAddressEdit.sDefaultGateway),
                                 P_NORMAL);
    }
  }
  pMsg->bChanged = s_IPAddressEdit.bDirty;
  pMsg->bDynamic = s_IPAddressEdit.nMode ? TRUE : FALSE;
  if (bStatic) {
    // Taken from the database instead of the edited text: the message then carries the stored
    // value, without leading zeros.
    T_STARTUP_EDIT_vFormatAddressLinux(FCID("SIPA"), pMsg->sIPAddress);
    T_STARTUP_EDIT_vFormatAddressLinux(FCID("SIPM"), pMsg->sSubnetMask);
    T_STARTUP_EDIT_vFormatAddressLinux(FCID("SIPG"), pMsg->sDefaultGateway);
  }
  // The message goes to the receiver with this call and is not used here afterwards.
  L_MBOX_Send(M_ETHERNET, pMsg, NORMAL_PRIORITY, 0);
  if (s_eStartupEditState != STARTUP_EDIT_NONE) vCloseEditor();
  return TRUE;
}

// Drops the result so that the save fits the type STARTUP_CONF_OPERATION.
void T_STARTUP_EDIT_vEditSave(void) { T_STARTUP_EDIT_bEditSave(); }

// The "No" of the confirmation: closes the editor and leaves the database as it was. It clicks
// itself, as T_STARTUP_EDIT_bHandleConfKeys clicks only for a null operation.
void T_STARTUP_EDIT_vEditCancel(void) {
  if (s_eStartupEditState != STARTUP_EDIT_NONE) vCloseEditor();
  vGood();
}

// ---- Keys ----------------------------------------------------------------------------------

BOOLEAN T_STARTUP_EDIT_bHandleKeys(const MSG_KEY_CHANGE* pKey) {
  // FALSE means the key was not for the editor. While a confirmation lies over the open editor,
  // both handlers would accept the cursor and Exit keys, so T_STARTUP_EDIT_bHandleConfKeys has to
  // be asked first.
  if (s_eStartupEditState == STARTUP_EDIT_NONE) return FALSE;
  // Presses only: in the system status state the start-up task's keys also
  // bring releases, which would step the editor twice.
  if (pKey->state == KEY_UP) return pKey->key == KEY_MASK_EXIT || pKey->key == KEY_MASK_CURSOR ? TRUE : FALSE;
  // A unique_lock, because the branches must release it early: closing, saving and confirming all
  // lock s_lock again and would otherwise block this thread on itself.
  std::unique_lock<std::mutex> hold(s_lock);
  IPA_EDIT& e = s_IPAddressEdit;
  if (pKey->key == KEY_MASK_EXIT) {
    if (bValueState(e.eState)) {
      // Leaves the value and selects its row. The digits changed so far are kept; Exit does not
      // undo them.
      e.eState = (IPA_EDIT_STATE)(e.eState - 1);
      e.nPosition = 0;
      hold.unlock();
      vGood();
    } else if (e.eState != IPA_EDIT_NONE && e.bDirty) {
      hold.unlock();
      // The editor stays open beneath the box until the answer comes. "Yes" saves, while "No" and
      // Exit discard the edits.
      T_STARTUP_EDIT_vConfirmationSetup(T(Save_Changes), T_STARTUP_EDIT_vEditSave,
                                        T_STARTUP_EDIT_vEditCancel);
      vGood();
    } else {
      hold.unlock();
      vCloseEditor();
      vGood();
    }
  } else if (pKey->key == KEY_MASK_CURSOR) {
    // Stays -1 for cursor values other than the four directions; such a key is taken but moves
    // nothing.
    int nDir = -1;
    switch (pKey->cursor) {
      case CURSOR_NORTH: nDir = DIR_UP; break;
      case CURSOR_EAST: nDir = DIR_RIGHT; break;
      case CURSOR_SOUTH: nDir = DIR_DOWN; break;
      case CURSOR_WEST: nDir = DIR_LEFT; break;
      default: break;
    }
    // Keeps the index within the ten rows of the two tables, from IPA_EDIT_NONE to IPA_EDIT_SAVE.
    if (nDir >= 0 && e.eState >= IPA_EDIT_NONE && e.eState <= IPA_EDIT_SAVE) {
      const IPA_ACTION pAction = s_apAction[e.eState][nDir];
      if (pAction != nullptr) {
        // The other actions change the record directly and need the lock kept while they run; the
        // save takes it itself.
        const bool bSaveAction = pAction == bSave;
        if (bSaveAction) hold.unlock();  // the save closes the editor
        const BOOLEAN bOk = pAction();
        // After the save the lock is already released, and unlocking a unique_lock that does not
        // own its mutex throws.
        if (hold.owns_lock()) hold.unlock();
        // A press with a count above 1 still steps the value but gives no click.
        if (!bOk)
          vBad();
        else if (pKey->count <= 1)
          vGood();
      } else if (s_aeNextState[e.eState][nDir] != IPA_EDIT_NONE) {
        e.eState = s_aeNextState[e.eState][nDir];
        // Entering an address value thereby starts at its first octet.
        e.nPosition = 0;
        hold.unlock();
        vGood();
      }
    }
  } else {
    return FALSE;
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return TRUE;
}

// Answers the box at the front of the queue: right is "Yes", left or Exit is "No". Up and down
// give the bad click and leave the box open; other keys are not taken.
BOOLEAN T_STARTUP_EDIT_bHandleConfKeys(const MSG_KEY_CHANGE* pKey) {
  STARTUP_CONF_NODE node;
  {
    std::lock_guard<std::mutex> hold(s_lock);
    if (s_pConf.empty()) return FALSE;
    // Works on a copy so that the lock is free while the operation runs, since saving or
    // cancelling takes it again.
    node = s_pConf.front();
  }
  if (pKey->state == KEY_UP) return pKey->key == KEY_MASK_EXIT || pKey->key == KEY_MASK_CURSOR ? TRUE : FALSE;
  STARTUP_CONF_OPERATION pfn = nullptr;
  if (pKey->key == KEY_MASK_CURSOR && pKey->cursor == CURSOR_EAST) {
    pfn = node.pfnYes;
  } else if ((pKey->key == KEY_MASK_CURSOR && pKey->cursor == CURSOR_WEST) || pKey->key == KEY_MASK_EXIT) {
    pfn = node.pfnNo;
  } else if (pKey->key == KEY_MASK_CURSOR) {
    vBad();
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return TRUE;
  } else {
    return FALSE;
  }
  if (pfn != nullptr)
    pfn();
  else
    vGood();
  bool bEmpty;
  {
    std::lock_guard<std::mutex> hold(s_lock);
    // Removed only after the operation has run. If that operation queues another question, the
    // queue goes from 1 to 2 and back to 1: the new box finds it not empty, and the keys and layer
    // stay in place for it.
    if (!s_pConf.empty()) s_pConf.pop_front();
    bEmpty = s_pConf.empty();
  }
  // The keys and the layer were registered once for the whole queue, so they are given back when
  // the last box goes.
  if (bEmpty) {
    U_KEYBOARD_bUnregisterKeys(M_STARTUP, KEY_MASK_ALL_BUT_POWER);
    U_VIEW_bUnRegisterLayer(STARTUP_CONF_LAYER);
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return TRUE;
}

// ---- Readers for tests -----------------------------------------------------------------------

STARTUP_EDIT_STATE T_STARTUP_EDIT_eState(void) { return s_eStartupEditState; }
// Hands out the live record without locking; its contents change with the next key handled.
const IPA_EDIT* T_STARTUP_EDIT_pEdit(void) { return &s_IPAddressEdit; }
int T_STARTUP_EDIT_nConfirmations(void) {
  std::lock_guard<std::mutex> hold(s_lock);
  return (int)s_pConf.size();
}

// ---- Drawing ---------------------------------------------------------------------------------

namespace {

COLOR cIdx(U32 u32Index) { return gCOLOR_pcolColorTable[u32Index]; }

const FONT_DEF* pFont(void) { return std_16x17_font_def_ptr; }
S32 s32Width(const char* s) { return (S32)G_STRING_u32GetWidth(pFont(), (const BYTE*)s); }
// Rows of the letters above the baseline, and below it.
S32 s32Above(void) { return (S32)(pFont()->u32Height - pFont()->u32Descender - pFont()->u32Ascender); }
S32 s32Below(void) { return (S32)pFont()->u32Descender; }

void vText(BITMAP* b, const char* s, S32 x, S32 yBaseline) {
  POINT p = {x, yBaseline};
  G_STRING_vPut(b, cIdx(COLOR_TEXT), &p, pFont(), (const BYTE*)s);
}

// x and y are the lower left corner. The filling comes first, as it would otherwise paint over the
// outline.
void vPanel(BITMAP* b, U32 u32Fill, S32 x, S32 y, S32 w, S32 h, U32 u32Radius) {
  POINT anchor = {x, y};
  G_BOX_vDrawRoundedFilled(b, cIdx(u32Fill), &anchor, (U32)w, (U32)h, u32Radius);
  G_BOX_vDrawRounded(b, cIdx(COLOR_LINE), &anchor, (U32)w, (U32)h, u32Radius);
}

// A right arrow ARROW_SIZE tall whose middle is at yMid, from x rightwards.
void vArrowRight(BITMAP* b, S32 x, S32 yMid) {
  // 13 / 2 is 6, so the arrow reaches from 6 rows below yMid to 6 above it.
  U_MENU_vDrawArrowRight(b, {x, yMid - ARROW_SIZE / 2}, (U32)ARROW_SIZE, cIdx(COLOR_LINE));
}
void vArrowLeft(BITMAP* b, S32 x, S32 yMid) {
  U_MENU_vDrawArrowLeft(b, {x, yMid - ARROW_SIZE / 2}, (U32)ARROW_SIZE, cIdx(COLOR_LINE));
}
// Up and down arrows centred on xMid: the up arrow's base on y, the down
// arrow's base on y (pointing down from it).
void vArrowUp(BITMAP* b, S32 xMid, S32 y) {
  U_MENU_vDrawArrowUp(b, {xMid - ARROW_SIZE / 2, y}, (U32)ARROW_SIZE, cIdx(COLOR_LINE));
}
void vArrowDown(BITMAP* b, S32 xMid, S32 y) {
  U_MENU_vDrawArrowDown(b, {xMid - ARROW_SIZE / 2, y}, (U32)ARROW_SIZE, cIdx(COLOR_LINE));
}

// The texts are borrowed: pcValue may point into s_IPAddressEdit, so a row is valid only while
// s_lock is held.
struct EDIT_ROW {
  IPA_EDIT_STATE eRow;
  const char* pcTitle1;
  const char* pcTitle2;  // second title line, or null
  const char* pcValue;   // null for the button
};

}  // namespace

// The panel grows upwards from its anchor: the title on top, then the rows.
void T_STARTUP_EDIT_vRenderIPAddressSetup(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  if (pBitmap == nullptr) return;
  // Held for the whole drawing, since the rows refer to the edited texts; a key that changes them
  // waits until it is done.
  std::lock_guard<std::mutex> hold(s_lock);
  if (s_eStartupEditState == STARTUP_EDIT_NONE) return;
  const IPA_EDIT& e = s_IPAddressEdit;
  EDIT_ROW rows[5];
  int n = 0;
  rows[n++] = {IPA_EDIT_MODE, T(IP_Mode), nullptr, T(e.nMode ? IP_Dynamic : IP_Static)};
  // The same condition as in bModeDown and bSaveUp. If they differed, the selection could land on
  // a row that is not drawn.
  if (e.nMode == 0) {
    rows[n++] = {IPA_EDIT_ADDR, T(IP_Address), nullptr, e.sIPAddress};
    rows[n++] = {IPA_EDIT_MASK, T(IP_Subnet), T(IP_Mask), e.sSubnetMask};
    rows[n++] = {IPA_EDIT_GATE, T(IP_Default), T(IP_Gateway), e.sDefaultGateway};
  }
  rows[n++] = {IPA_EDIT_SAVE, T(IP_Save), nullptr, nullptr};

  const S32 above = s32Above(), below = s32Below();
  const S32 letters = above + below;
  S32 titleWidth = 0;
  // Measures all titles, including those of hidden rows, so the title column keeps its width when
  // the mode is toggled.
  for (LANG_TEXT t : {IP_Mode, IP_Address, IP_Subnet, IP_Mask, IP_Default, IP_Gateway, IP_Save})
    titleWidth = std::max(titleWidth, s32Width(T(t)));
  S32 valueWidth = std::max(s32Width(T(IP_Dynamic)), s32Width(T(IP_Static)));
  for (int i = 0; i < n; i++)
    if (rows[i].pcValue != nullptr) valueWidth = std::max(valueWidth, s32Width(rows[i].pcValue));
  const S32 rowHeight = 2 * letters + 14;  // two title lines, or a value with arrows above and below
  const S32 rowGap = 6;
  const S32 xRow = PANEL_X + 8;
  const S32 xTitle = xRow + 10;
  const S32 xValue = xTitle + titleWidth + 24;
  const S32 xArrow = xValue + valueWidth + 16;
  const S32 rowWidth = xArrow + ARROW_SIZE / 2 + 12 - xRow;
  const S32 panelWidth = rowWidth + 16;
  const S32 titleHeight = letters + 20;
  // With letters of 16 rows, for example, a row is 46 high and the title 36. Static mode with 5
  // rows then gives 8 + 5 * 52 + 36 = 304, dynamic mode with 2 rows gives 148.
  const S32 panelHeight = 8 + n * (rowHeight + rowGap) + titleHeight;
  vPanel(pBitmap, COLOR_PANEL, PANEL_X, PANEL_Y, panelWidth, panelHeight, 6);
  vText(pBitmap, T(Startup_IP_Address_Setup), xTitle, PANEL_Y + panelHeight - 10 - above);

  for (int i = 0; i < n; i++) {
    const EDIT_ROW& r = rows[i];
    // Row 0 is the topmost and y grows upwards, so the index is reversed: with 5 rows of 46, row 0
    // starts at 88 + 4 * 52 = 296 and Save at 88.
    const S32 y = PANEL_Y + 8 + (n - 1 - i) * (rowHeight + rowGap);  // the row's bottom
    const bool bSelected = e.eState == r.eRow;
    // A value state is its row state plus 1. Save has no value to edit and is excluded.
    const bool bEditing = r.eRow != IPA_EDIT_SAVE && e.eState == r.eRow + 1;
    vPanel(pBitmap, bSelected || bEditing ? COLOR_SELECTED : COLOR_ENTRY, xRow, y, rowWidth, rowHeight, 5);
    const S32 baseline = y + (rowHeight - letters) / 2 + below;
    if (r.pcTitle2 != nullptr) {
      // The two title lines keep 2 pixels each from the row's middle: the first has its descenders
      // above it, the second its letter tops below it.
      vText(pBitmap, r.pcTitle1, xTitle, y + rowHeight / 2 + 2 + below);
      vText(pBitmap, r.pcTitle2, xTitle, y + rowHeight / 2 - 2 - above);
    } else {
      vText(pBitmap, r.pcTitle1, xTitle, baseline);
    }
    if (r.pcValue != nullptr) vText(pBitmap, r.pcValue, xValue, baseline);
    if (bEditing && r.eRow == IPA_EDIT_MODE) {
      // The mode toggles with up and down.
      const S32 xMid = xValue + s32Width(r.pcValue) / 2;
      vArrowUp(pBitmap, xMid, baseline + above + 5);
      vArrowDown(pBitmap, xMid, baseline - below - 5);
    } else if (bEditing) {
      // The octet being edited: boxed, with up and down arrows.
      char prefix[IPA_TEXT_SIZE];
      snprintf(prefix, sizeof prefix, "%.*s", (int)e.nPosition, r.pcValue);
      char octet[4];
      snprintf(octet, sizeof octet, "%.3s", r.pcValue + e.nPosition);
      const S32 x0 = xValue + s32Width(prefix) - 2;
      // The box begins 2 pixels left of the octet, so 3 extra pixels leave 1 on its right.
      const S32 w = s32Width(octet) + 3;
      POINT box = {x0, baseline - below - 2};
      G_BOX_vDraw(pBitmap, cIdx(COLOR_LINE), &box, (U32)w, (U32)(letters + 4));
      vArrowUp(pBitmap, x0 + w / 2, baseline + above + 5);
      vArrowDown(pBitmap, x0 + w / 2, baseline - below - 5);
    } else {
      // Rows not being edited show the arrow for the "right" key, which opens the value or, on
      // Save, saves.
      vArrowRight(pBitmap, xArrow, y + rowHeight / 2);
    }
  }
}

void T_STARTUP_EDIT_vRenderConf(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  if (pBitmap == nullptr) return;
  std::lock_guard<std::mutex> hold(s_lock);
  if (s_pConf.empty()) return;
  // The reference stays valid because the answering thread needs s_lock to remove the box.
  const STARTUP_CONF_NODE& node = s_pConf.front();
  const S32 above = s32Above(), below = s32Below();
  const S32 lineHeight = above + below + 6;
  const S32 width = CONF_TEXT_WIDTH + 40;
  // One line for the heading plus the text lines, a gap of 24, the line of the answers and a
  // margin of 12. With a line height of 22 and 3 text lines that is 88 + 24 + 22 + 12 = 146.
  const S32 height = lineHeight * (node.nLines + 1) + 24 + lineHeight + 12;
  const S32 x = (pBitmap->pixels_wide - width) / 2;
  const S32 y = (pBitmap->pixels_high - height) / 2;
  vPanel(pBitmap, COLOR_PANEL, x, y, width, height, 6);
  S32 baseline = y + height - 12 - above;
  vText(pBitmap, T(Confirm_), x + 20, baseline);
  for (int i = 0; i < node.nLines; i++) {
    // y grows upwards, so each further line lies lower by subtraction.
    baseline -= lineHeight;
    vText(pBitmap, node.lines[i].c_str(), x + 20, baseline);
  }
  // "No" on the left behind a left arrow, "Yes" on the right before a right arrow.
  const S32 buttons = y + 12 + below;
  // Centres the arrows on the part of the letters above the baseline.
  const S32 mid = buttons + above / 2;
  vArrowLeft(pBitmap, x + 20, mid);
  vText(pBitmap, T(No), x + 20 + ARROW_SIZE / 2 + 10, buttons);
  const S32 xArrow = x + width - 20 - ARROW_SIZE / 2;
  vArrowRight(pBitmap, xArrow, mid);
  // Right-aligned by its measured width, so the word ends 10 pixels before the arrow in any
  // language.
  vText(pBitmap, T(Yes), xArrow - 10 - s32Width(T(Yes)), buttons);
}
