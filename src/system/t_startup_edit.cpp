// The network address editor and its confirmation box. The editor record and
// the confirmation list belong to the start-up task's thread; the two draw
// functions run on the view task's thread and read them under s_lock.
#include "system/t_startup_edit.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <deque>
#include <mutex>
#include <string>

#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_line.h"
#include "graphics/g_string.h"
#include "graphics/u_dialog.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "system/h_database.h"
#include "system/h_memory.h"

namespace {

// The vendor prefix of the unit's MAC address.
constexpr U8 MAC_PREFIX[3] = {0x00, 0x06, 0x58};

// Lines beyond this number are dropped from a confirmation, not scrolled. The text is wrapped at
// CONF_TEXT_WIDTH pixels before it is cut.
constexpr int CONF_MAX_LINES = 10;
constexpr U16 CONF_TEXT_WIDTH = 533;
constexpr PIXEL PANEL_X = 220;
// The bottom edge of the panel: y grows upwards in the drawing code, so a panel with more rows
// gets taller from here.
constexpr PIXEL PANEL_Y = 80;
constexpr U32 PANEL_WIDTH = 360;
constexpr U32 ROW_HEIGHT = 44;
constexpr U32 COLOR_PANEL = 65;
constexpr U32 COLOR_LINE = 67;
constexpr U32 COLOR_SELECTED = 64;

// The values are the column numbers of s_aeNextState and s_apAction, so their order must match
// both tables.
enum DIRECTION { DIR_UP = 0, DIR_RIGHT = 1, DIR_DOWN = 2, DIR_LEFT = 3 };

// Indexed by nCurrentLanguage(). A language without a string here would hand a null pointer to the
// confirmation, which shows that as an empty statement.
const char* const Save_Changes[NUM_LANGUAGES] = {
    "Save Changes?", "Save Changes?", "Save Changes?", "Save Changes?", "Save Changes?", "Save Changes?",
    "Save Changes?", "Save Changes?", "Save Changes?", "Save Changes?", "Save Changes?", "Save Changes?",
    "Save Changes?", "Save Changes?", "Save Changes?", "Save Changes?", "Save Changes?", "Save Changes?",
    "Save Changes?", "Save Changes?", "Save Changes?", "Save Changes?"};

// One queued question. It owns its text, so the caller's string may go away once the question is
// queued. Either operation may be null, and that answer then just closes the box.
struct STARTUP_CONF_NODE {
  std::string statement;
  int nLanguage;
  int nLines;
  std::string lines[CONF_MAX_LINES];
  STARTUP_CONF_OPERATION pfnYes;
  STARTUP_CONF_OPERATION pfnNo;
};

// Not recursive. vCloseEditor and T_STARTUP_EDIT_vConfirmationSetup take it themselves, so a
// caller must let go of it first or the thread would block on itself.
std::mutex s_lock;
STARTUP_EDIT_STATE s_eStartupEditState = STARTUP_EDIT_NONE;
// The working copy being edited. nMode is 1 for dynamic and 0 for static addressing, nPosition is
// the index of an octet's first digit in the edited text, and bDirty records that something was
// altered since opening.
IPA_EDIT s_IPAddressEdit = {IPA_EDIT_NONE, 0, 0, "", "", "", FALSE};
std::deque<STARTUP_CONF_NODE> s_pConf;  // the front is the box shown

void vGood(void) { L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }
void vBad(void) { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

// Returns the buffer the current state edits, or null when the state is not one of the three
// address values; callers must test for null.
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
  // In dynamic mode the three address rows are not drawn, so the selection jumps from the mode row
  // straight to Save. bSaveUp makes the same jump backwards.
  s_IPAddressEdit.eState = s_IPAddressEdit.nMode ? IPA_EDIT_SAVE : IPA_EDIT_ADDR;
  s_IPAddressEdit.nPosition = 0;
  return TRUE;
}
BOOLEAN bSaveUp(void) {
  s_IPAddressEdit.eState = s_IPAddressEdit.nMode ? IPA_EDIT_MODE : IPA_EDIT_GATE;
  s_IPAddressEdit.nPosition = 0;
  return TRUE;
}
BOOLEAN bToggleMode(void) {
  // Toggling twice restores the mode but leaves bDirty set, so leaving the editor still asks
  // whether to save.
  s_IPAddressEdit.nMode = s_IPAddressEdit.nMode ? 0 : 1;
  s_IPAddressEdit.bDirty = TRUE;
  return TRUE;
}
BOOLEAN bOctetStep(int nStep) {
  char* pText = pcEditedText(&s_IPAddressEdit);
  const S32 pos = s_IPAddressEdit.nPosition;
  // Without three characters left at the position nothing is changed, yet the result is TRUE, so
  // the key still gets the good click.
  if (pText == nullptr || pos < 0 || pos + 3 > (S32)strlen(pText)) return TRUE;
  int value = 0;
  for (int i = 0; i < 3; i++) value = value * 10 + (isdigit((unsigned char)pText[pos + i]) ? pText[pos + i] - '0' : 0);
  value += nStep;
  if (value > 255) value = 0;
  if (value < 0) value = 255;
  char digits[4];
  snprintf(digits, sizeof digits, "%03d", value);
  memcpy(pText + pos, digits, 3);
  s_IPAddressEdit.bDirty = TRUE;
  return TRUE;
}
BOOLEAN bOctetUp(void) { return bOctetStep(1); }
BOOLEAN bOctetDown(void) { return bOctetStep(-1); }
BOOLEAN bNextOctet(void) {
  const char* pText = pcEditedText(&s_IPAddressEdit);
  const S32 len = pText ? (S32)strlen(pText) : 0;
  // Three digits and a dot make four characters, so the positions run 0, 4, 8, 12. From 12 the
  // next is 16, past the 15 characters of the text, and the selection moves on to Save.
  S32 pos = s_IPAddressEdit.nPosition + 4;
  while (pos < len && !isdigit((unsigned char)pText[pos])) pos++;
  if (pos >= len || pos > 12) {
    s_IPAddressEdit.nPosition = 0;
    s_IPAddressEdit.eState = IPA_EDIT_SAVE;
  } else {
    s_IPAddressEdit.nPosition = pos;
  }
  return TRUE;
}
BOOLEAN bPreviousOctet(void) {
  const char* pText = pcEditedText(&s_IPAddressEdit);
  S32 pos = s_IPAddressEdit.nPosition;
  if (pos <= 0 || pText == nullptr) {
    // Each value state comes directly after its row's state in the enum, so subtracting one goes
    // from the value back to its row. Keep that order when adding states.
    s_IPAddressEdit.eState = (IPA_EDIT_STATE)(s_IPAddressEdit.eState - 1);
    s_IPAddressEdit.nPosition = 0;
    return TRUE;
  }
  // Steps onto the separator first. From 8 this gives 7, the dot; the next loop moves to 6, the
  // last digit of the group, and the one after it to 4, where the group starts.
  pos--;
  while (pos > 0 && !isdigit((unsigned char)pText[pos])) pos--;  // the separator
  while (pos > 0 && isdigit((unsigned char)pText[pos - 1])) pos--;  // the group's start
  s_IPAddressEdit.nPosition = pos;
  return TRUE;
}
// A separate table entry whose address the key handler compares, to know that it must release
// s_lock before the call.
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
// An action takes precedence over s_aeNextState for the same state and direction. Where this table
// has null and the other has IPA_EDIT_NONE, the key changes nothing and makes no click.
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

// Shared by the editor and the confirmation box, which both receive their keys through the
// start-up task's mailbox.
void vRegisterKeys(void) {
  U_KEYBOARD_bRegisterKeys(M_STARTUP, 0xFFEF, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
  U_KEYBOARD_bRegisterKeys(M_STARTUP, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
}

void vCloseEditor(void) {
  {
    // The state is cleared before the layer is removed. A draw that comes in between finds
    // STARTUP_EDIT_NONE and paints nothing.
    std::lock_guard<std::mutex> hold(s_lock);
    s_eStartupEditState = STARTUP_EDIT_NONE;
  }
  U_KEYBOARD_bUnregisterKeys(M_STARTUP, KEY_MASK_ALL_BUT_POWER);
  U_VIEW_bUnRegisterLayer(STARTUP_EDIT_LAYER);
}

// True while a value is being edited, as opposed to a row being selected.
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
  // Starts at 0 so that the text is defined even when the fetch supplies no value.
  U32 u32Value = 0;
  H_DATABASE_bFetchU32(fcid, &u32Value, nullptr, nullptr);
  vFormat(u32Value, "%03d.%03d.%03d.%03d", sText);
}

// Same address without padding. Common address parsers take a leading zero as octal, so "010"
// would be read as 8.
void T_STARTUP_EDIT_vFormatAddressLinux(FOURCHARID fcid, char* sText) {
  U32 u32Value = 0;
  H_DATABASE_bFetchU32(fcid, &u32Value, nullptr, nullptr);
  vFormat(u32Value, "%d.%d.%d.%d", sText);
}

// Appends the low three bytes of the stored number to the fixed prefix: 0x00ABCDEF ends in
// ":ab:cd:ef", and the top byte is ignored. sText needs 18 bytes, 17 characters and the
// terminator.
void T_STARTUP_EDIT_vFormatMACAddress(char* sText) {
  U32 u32Mac = 0;
  H_DATABASE_bFetchU32(FCID("SMAC"), &u32Mac, nullptr, nullptr);
  snprintf(sText, 18, "%02x:%02x:%02x:%02x:%02x:%02x", MAC_PREFIX[0], MAC_PREFIX[1], MAC_PREFIX[2],
           (unsigned)((u32Mac >> 16) & 0xFF), (unsigned)((u32Mac >> 8) & 0xFF), (unsigned)(u32Mac & 0xFF));
}

// The octets are shown with leading zeros ("010"), so each part is read as a
// decimal number: "010" is 10.
U32 T_STARTUP_EDIT_u32ParseAddress(const char* sText) {
  U32 au32Part[4] = {0, 0, 0, 0};
  int nPart = 0;
  bool bOk = sText != nullptr;
  U32 u32Value = 0;
  int nDigits = 0;
  for (const char* p = sText; bOk; p++) {
    if (*p >= '0' && *p <= '9') {
      u32Value = u32Value * 10 + (U32)(*p - '0');
      // Checked at each digit, so the number stays small and cannot overflow however long the text
      // is.
      if (++nDigits > 3 || u32Value > 255) bOk = false;
    } else if (*p == '.' || *p == '\0') {
      // Rejects an empty part, as in "1..2.3", and a fifth part before it could be written past
      // the array.
      if (nDigits == 0 || nPart >= 4) {
        bOk = false;
      } else {
        au32Part[nPart++] = u32Value;
        u32Value = 0;
        nDigits = 0;
      }
      // The terminator closes the last part just as a dot does, so the loop ends only after that
      // part has been stored.
      if (*p == '\0') break;
    } else {
      bOk = false;
    }
  }
  // Too few parts, such as "10.1", also end here.
  if (!bOk || nPart != 4) return 0;
  return (au32Part[0] << 24) | (au32Part[1] << 16) | (au32Part[2] << 8) | au32Part[3];
}

// ---- Opening, closing, saving ------------------------------------------------------------

void T_STARTUP_EDIT_vIPAddressSetup(void) {
  vGood();
  {
    // The state and the whole record are filled under one hold, so the view task cannot draw a
    // half-loaded editor.
    std::lock_guard<std::mutex> hold(s_lock);
    s_eStartupEditState = STARTUP_EDIT_IPADDRESS;
    s_IPAddressEdit.eState = IPA_EDIT_MODE;
    s_IPAddressEdit.nPosition = 0;
    BOOLEAN bDynamic = FALSE;
    H_DATABASE_bFetchBoolean(FCID("SIPD"), &bDynamic, nullptr, nullptr);
    s_IPAddressEdit.nMode = bDynamic ? 1 : 0;
    // The padded form gives every octet three digits, which the octet actions rely on. Edits stay
    // in these texts and reach the database when T_STARTUP_EDIT_bEditSave runs.
    T_STARTUP_EDIT_vFormatAddress(FCID("SIPA"), s_IPAddressEdit.sIPAddress);
    T_STARTUP_EDIT_vFormatAddress(FCID("SIPM"), s_IPAddressEdit.sSubnetMask);
    T_STARTUP_EDIT_vFormatAddress(FCID("SIPG"), s_IPAddressEdit.sDefaultGateway);
    s_IPAddressEdit.bDirty = FALSE;
  }
  // Registered after the lock is released and the record is complete, since the layer's draw
  // function takes the same lock.
  vRegisterKeys();
  U_VIEW_bRegisterLayer(T_STARTUP_EDIT_vRenderIPAddressSetup, STARTUP_EDIT_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                        nullptr, nullptr);
}

// Queues a question. If another is already showing, this one waits and appears when those before
// it are answered.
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
  // The splitter's lines are pointers with lengths, so the characters are copied into strings of
  // the node's own, which stay valid when it is moved into the queue.
  for (int i = 0; i < node.nLines; i++) node.lines[i].assign(lines[i].pcStartOfText, lines[i].u8NumberOfCharsInLine);
  bool bFirst;
  {
    std::lock_guard<std::mutex> hold(s_lock);
    // Must be read before the push. Only the question that finds the queue empty registers keys
    // and layer; later ones use that same registration.
    bFirst = s_pConf.empty();
    s_pConf.push_back(std::move(node));
  }
  if (bFirst) {
    vRegisterKeys();
    U_VIEW_bRegisterLayer(T_STARTUP_EDIT_vRenderConf, STARTUP_CONF_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                          nullptr);
  }
}

// Closes without saving: the edits are dropped and no message is sent.
void T_STARTUP_EDIT_vResetState(void) {
  if (s_eStartupEditState != STARTUP_EDIT_NONE) vCloseEditor();
}

// Stores the edited settings, tells the Ethernet mailbox and closes the editor. The message goes
// out even when nothing was changed, with bChanged then FALSE. Call it without s_lock, as closing
// takes it.
BOOLEAN T_STARTUP_EDIT_bEditSave(void) {
  auto* pMsg = static_cast<MSG_SAVE_IP_SETUP*>(H_MEMORY_pvMalloc(sizeof(MSG_SAVE_IP_SETUP)));
  // Leaves the three address texts empty in dynamic mode, where they are not filled below.
  memset(pMsg, 0, sizeof *pMsg);
  pMsg->header.Cmd = CMD_ID_SAVE_IP_SETUP;
  const bool bStatic = s_IPAddressEdit.nMode == 0;
  if (s_IPAddressEdit.bDirty) {
    H_DATABASE_bUpdateValueBoolean(FCID("SIPD"), s_IPAddressEdit.nMode ? TRUE : FALSE, P_NORMAL);
    // In dynamic mode the stored static addresses stay as they were, even if their texts were
    // edited before the mode was switched.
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
    // These texts are formatted from the database, not from the edit buffers, so the updates above
    // have to come first.
    T_STARTUP_EDIT_vFormatAddressLinux(FCID("SIPA"), pMsg->sIPAddress);
    T_STARTUP_EDIT_vFormatAddressLinux(FCID("SIPM"), pMsg->sSubnetMask);
    T_STARTUP_EDIT_vFormatAddressLinux(FCID("SIPG"), pMsg->sDefaultGateway);
  }
  // The last use of the message; after sending, it belongs to the receiver.
  L_MBOX_Send(M_ETHERNET, pMsg, NORMAL_PRIORITY, 0);
  if (s_eStartupEditState != STARTUP_EDIT_NONE) vCloseEditor();
  return TRUE;
}

// Drops the result so that the save fits the operation type of a confirmation.
void T_STARTUP_EDIT_vEditSave(void) { T_STARTUP_EDIT_bEditSave(); }

void T_STARTUP_EDIT_vEditCancel(void) {
  if (s_eStartupEditState != STARTUP_EDIT_NONE) vCloseEditor();
  vGood();
}

// ---- Keys ----------------------------------------------------------------------------------

BOOLEAN T_STARTUP_EDIT_bHandleKeys(const MSG_KEY_CHANGE* pKey) {
  if (s_eStartupEditState == STARTUP_EDIT_NONE) return FALSE;
  // A unique_lock because most branches must release it early, before they call something that
  // takes s_lock again; on the other paths it is released on return.
  std::unique_lock<std::mutex> hold(s_lock);
  IPA_EDIT& e = s_IPAddressEdit;
  if (pKey->key == KEY_MASK_EXIT) {
    if (bValueState(e.eState)) {
      // Exit goes back from the value to its row. The digits already changed are kept, and a
      // further Exit from the row offers to save them.
      e.eState = (IPA_EDIT_STATE)(e.eState - 1);
      e.nPosition = 0;
      hold.unlock();
      vGood();
    } else if (e.eState != IPA_EDIT_NONE && e.bDirty) {
      hold.unlock();
      // The editor stays open under the question, and both answers close it: Yes through the save,
      // No through the cancel.
      T_STARTUP_EDIT_vConfirmationSetup(Save_Changes[nCurrentLanguage()], T_STARTUP_EDIT_vEditSave,
                                        T_STARTUP_EDIT_vEditCancel);
      vGood();
    } else {
      hold.unlock();
      vCloseEditor();
      vGood();
    }
  } else if (pKey->key == KEY_MASK_CURSOR) {
    int nDir = -1;
    switch (pKey->cursor) {
      case CURSOR_NORTH: nDir = DIR_UP; break;
      case CURSOR_EAST: nDir = DIR_RIGHT; break;
      case CURSOR_SOUTH: nDir = DIR_DOWN; break;
      case CURSOR_WEST: nDir = DIR_LEFT; break;
      default: break;
    }
    // Both tables have ten rows, indexed 0 to 9, so this range check has to hold before either is
    // read.
    if (nDir >= 0 && e.eState >= IPA_EDIT_NONE && e.eState <= IPA_EDIT_SAVE) {
      const IPA_ACTION pAction = s_apAction[e.eState][nDir];
      if (pAction != nullptr) {
        const bool bSaveAction = pAction == bSave;
        if (bSaveAction) hold.unlock();  // the save closes the editor
        const BOOLEAN bOk = pAction();
        // The other actions change the record with the lock still held, and it is released here
        // before any click is signalled.
        if (hold.owns_lock()) hold.unlock();
        // A refused action clicks every time. A successful one is silent once count is above 1, so
        // repeated steps of an octet do not each click.
        if (!bOk)
          vBad();
        else if (pKey->count <= 1)
          vGood();
      } else if (s_aeNextState[e.eState][nDir] != IPA_EDIT_NONE) {
        e.eState = s_aeNextState[e.eState][nDir];
        // Entering a value therefore starts at its first octet.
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

BOOLEAN T_STARTUP_EDIT_bHandleConfKeys(const MSG_KEY_CHANGE* pKey) {
  // A copy, so that the operation can run without the lock and may itself queue another
  // confirmation.
  STARTUP_CONF_NODE node;
  {
    std::lock_guard<std::mutex> hold(s_lock);
    if (s_pConf.empty()) return FALSE;
    node = s_pConf.front();
  }
  STARTUP_CONF_OPERATION pfn = nullptr;
  // East is Yes and west is No, matching the sides on which T_STARTUP_EDIT_vRenderConf draws them;
  // Exit counts as No.
  if (pKey->key == KEY_MASK_CURSOR && pKey->cursor == CURSOR_EAST) {
    pfn = node.pfnYes;
  } else if ((pKey->key == KEY_MASK_CURSOR && pKey->cursor == CURSOR_WEST) || pKey->key == KEY_MASK_EXIT) {
    pfn = node.pfnNo;
  } else if (pKey->key == KEY_MASK_CURSOR) {
    // Other cursor directions are refused with the bad click but still taken, and the question
    // stays.
    vBad();
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return TRUE;
  } else {
    return FALSE;
  }
  // With no operation attached the answer just closes the box, and the click is given here.
  if (pfn != nullptr)
    pfn();
  else
    vGood();
  bool bEmpty;
  {
    std::lock_guard<std::mutex> hold(s_lock);
    // Removed after the operation has run. A question the operation queues lands behind this one,
    // finds the queue not empty and so does not register again; this pop then takes the answered
    // question and the new one moves to the front.
    if (!s_pConf.empty()) s_pConf.pop_front();
    bEmpty = s_pConf.empty();
  }
  // Keys and layer stay registered while more questions wait, and the redraw below shows the next
  // one.
  if (bEmpty) {
    U_KEYBOARD_bUnregisterKeys(M_STARTUP, KEY_MASK_ALL_BUT_POWER);
    U_VIEW_bUnRegisterLayer(STARTUP_CONF_LAYER);
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return TRUE;
}

// ---- Readers for tests -----------------------------------------------------------------------

STARTUP_EDIT_STATE T_STARTUP_EDIT_eState(void) { return s_eStartupEditState; }
// Points at the live record, not a copy, and takes no lock.
const IPA_EDIT* T_STARTUP_EDIT_pEdit(void) { return &s_IPAddressEdit; }
int T_STARTUP_EDIT_nConfirmations(void) {
  std::lock_guard<std::mutex> hold(s_lock);
  return (int)s_pConf.size();
}

// ---- Drawing ---------------------------------------------------------------------------------

namespace {

COLOR cIdx(U32 u32Index) { return gCOLOR_pcolColorTable[u32Index]; }

void vText(BITMAP* b, const char* s, PIXEL x, PIXEL y, U32 u32Color) {
  POINT p = {x, y};
  G_STRING_vPut(b, cIdx(u32Color), &p, std_16x17_font_def_ptr, s);
}

// Six vertical strokes, each shorter than the one before: from 6 pixels either side of yMid at the
// left to 1 pixel at the tip.
void vArrowRight(BITMAP* b, PIXEL x, PIXEL yMid, U32 u32Color) {
  for (int i = 0; i < 6; i++) {
    POINT a = {x + i, yMid - (6 - i)}, z = {x + i, yMid + (6 - i)};
    G_LINE_vDraw(b, cIdx(u32Color), &a, &z);
  }
}

// y is the wide base, and the tip lies 4 pixels above it or, with bUp false, below it. The strokes
// reach 5 pixels either side at the base and 1 at the tip.
void vArrowVertical(BITMAP* b, PIXEL xMid, PIXEL y, bool bUp, U32 u32Color) {
  for (int i = 0; i < 5; i++) {
    const PIXEL yy = bUp ? y + i : y - i;
    POINT a = {xMid - (5 - i), yy}, z = {xMid + (5 - i), yy};
    G_LINE_vDraw(b, cIdx(u32Color), &a, &z);
  }
}

}  // namespace

void T_STARTUP_EDIT_vRenderIPAddressSetup(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  std::lock_guard<std::mutex> hold(s_lock);
  if (s_eStartupEditState == STARTUP_EDIT_NONE) return;
  const IPA_EDIT& e = s_IPAddressEdit;
  const bool bStatic = e.nMode == 0;
  const int nRows = bStatic ? 5 : 2;  // mode, (address, mask, gateway,) save
  // One extra row height holds the title. Static mode gives 44 * 6 + 12 = 276 pixels, dynamic mode
  // 44 * 3 + 12 = 144.
  const U32 u32Height = ROW_HEIGHT * (U32)(nRows + 1) + 12;
  POINT anchor = {PANEL_X, PANEL_Y};
  G_BOX_vDrawRoundedFilled(pBitmap, cIdx(COLOR_PANEL), &anchor, PANEL_WIDTH, u32Height, 6);
  G_BOX_vDrawRounded(pBitmap, cIdx(COLOR_LINE), &anchor, PANEL_WIDTH, u32Height, 6);
  const PIXEL yTop = PANEL_Y + (PIXEL)u32Height - 8;
  vText(pBitmap, "IP Address Setup", PANEL_X + 16, yTop - 24, COLOR_LINE);
  struct Row {
    IPA_EDIT_STATE eRow;
    const char* pcTitle1;
    const char* pcTitle2;
    const char* pcValue;
  } rows[5];
  int n = 0;
  rows[n++] = {IPA_EDIT_MODE, "Mode", nullptr, e.nMode ? "Dynamic" : "Static"};
  if (bStatic) {
    rows[n++] = {IPA_EDIT_ADDR, "Address", nullptr, e.sIPAddress};
    rows[n++] = {IPA_EDIT_MASK, "Subnet", "Mask", e.sSubnetMask};
    rows[n++] = {IPA_EDIT_GATE, "Default", "Gateway", e.sDefaultGateway};
  }
  rows[n++] = {IPA_EDIT_SAVE, "Save", nullptr, nullptr};
  for (int i = 0; i < n; i++) {
    const Row& r = rows[i];
    // Rows go downwards from the title. In static mode yTop is 80 + 276 - 8 = 348, so the first
    // row is at 260 and Save at 84; in dynamic mode yTop is 216 and Save is again at 84, 4 pixels
    // above the panel's edge.
    const PIXEL y = yTop - (PIXEL)ROW_HEIGHT * (i + 2);
    POINT box = {PANEL_X + 8, y};
    const bool bSelected = e.eState == r.eRow;
    // A value state is its row's state plus one. Save has no value state, so it is left out.
    const bool bEditing = e.eState == r.eRow + 1 && r.eRow != IPA_EDIT_SAVE;
    G_BOX_vDrawRoundedFilled(pBitmap, cIdx(bSelected ? COLOR_SELECTED : COLOR_PANEL), &box, PANEL_WIDTH - 16,
                             ROW_HEIGHT - 6, 5);
    G_BOX_vDrawRounded(pBitmap, cIdx(COLOR_LINE), &box, PANEL_WIDTH - 16, ROW_HEIGHT - 6, 5);
    if (r.pcTitle2 != nullptr) {
      vText(pBitmap, r.pcTitle1, PANEL_X + 16, y + 20, COLOR_LINE);
      vText(pBitmap, r.pcTitle2, PANEL_X + 16, y + 4, COLOR_LINE);
    } else {
      vText(pBitmap, r.pcTitle1, PANEL_X + 16, y + 12, COLOR_LINE);
    }
    if (r.pcValue != nullptr) {
      const PIXEL xValue = PANEL_X + 120;
      vText(pBitmap, r.pcValue, xValue, y + 12, COLOR_LINE);
      if (bEditing && r.eRow != IPA_EDIT_MODE) {
        char prefix[IPA_TEXT_SIZE];
        // The text before the octet is measured to find where the octet starts: at position 8 that
        // is the width of "192.168.".
        snprintf(prefix, sizeof prefix, "%.*s", (int)e.nPosition, r.pcValue);
        const PIXEL x0 = xValue + (PIXEL)G_STRING_u32GetWidth(std_16x17_font_def_ptr, prefix);
        char octet[4];
        snprintf(octet, sizeof octet, "%.3s", r.pcValue + e.nPosition);
        // Four pixels more than the digits, with the box starting 2 to their left, leave an even
        // margin on both sides.
        const U32 w = G_STRING_u32GetWidth(std_16x17_font_def_ptr, octet) + 4;
        POINT ob = {x0 - 2, y + 8};
        G_BOX_vDraw(pBitmap, cIdx(COLOR_LINE), &ob, w, 22);
        vArrowVertical(pBitmap, x0 - 2 + (PIXEL)w / 2, y + 32, true, COLOR_LINE);
        vArrowVertical(pBitmap, x0 - 2 + (PIXEL)w / 2, y + 5, false, COLOR_LINE);
      } else if (bEditing) {
        // The mode is switched as a whole, so its arrows stand at the right end of the row instead
        // of around an octet.
        vArrowVertical(pBitmap, PANEL_X + (PIXEL)PANEL_WIDTH - 30, y + 28, true, COLOR_LINE);
        vArrowVertical(pBitmap, PANEL_X + (PIXEL)PANEL_WIDTH - 30, y + 9, false, COLOR_LINE);
      }
    }
    // The arrow marks rows where the right key does something: it opens the value or, on Save,
    // saves. The row being edited shows its up and down arrows instead.
    if (!bEditing) vArrowRight(pBitmap, PANEL_X + (PIXEL)PANEL_WIDTH - 24, y + (PIXEL)ROW_HEIGHT / 2 - 3, COLOR_LINE);
  }
}

void T_STARTUP_EDIT_vRenderConf(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  std::lock_guard<std::mutex> hold(s_lock);
  if (s_pConf.empty()) return;
  // A reference is enough here because the lock is held until the drawing is done, so the front
  // cannot be popped meanwhile.
  const STARTUP_CONF_NODE& node = s_pConf.front();
  const U32 u32LineHeight = G_FONTS_u32GetHeight(std_16x17_font_def_ptr) + 4;
  const U32 u32Width = CONF_TEXT_WIDTH + 40;
  // Three line heights are added to the text: one for the heading and two for the answers below.
  // Two lines of text thus make five line heights plus 20 pixels.
  const U32 u32Height = u32LineHeight * (U32)(node.nLines + 3) + 20;
  POINT anchor = {(pBitmap->pixels_wide - (PIXEL)u32Width) / 2, (pBitmap->pixels_high - (PIXEL)u32Height) / 2};
  G_BOX_vDrawRoundedFilled(pBitmap, cIdx(COLOR_PANEL), &anchor, u32Width, u32Height, 6);
  G_BOX_vDrawRounded(pBitmap, cIdx(COLOR_LINE), &anchor, u32Width, u32Height, 6);
  // Starts one line and 10 pixels below the top edge; each line of text then moves down by one
  // line height.
  PIXEL y = anchor.y + (PIXEL)u32Height - 10 - (PIXEL)u32LineHeight;
  vText(pBitmap, "Confirm:", anchor.x + 20, y, COLOR_LINE);
  for (int i = 0; i < node.nLines; i++) {
    y -= (PIXEL)u32LineHeight;
    vText(pBitmap, node.lines[i].c_str(), anchor.x + 20, y, COLOR_LINE);
  }
  const PIXEL yButtons = anchor.y + 12;
  vArrowVertical(pBitmap, anchor.x + 26, yButtons + 8, true, COLOR_LINE);  // a mark before "No"
  vText(pBitmap, "No", anchor.x + 40, yButtons, COLOR_LINE);
  const PIXEL xYes = anchor.x + (PIXEL)u32Width - 70;
  vText(pBitmap, "Yes", xYes, yButtons, COLOR_LINE);
  vArrowRight(pBitmap, xYes + 40, yButtons + 8, COLOR_LINE);
}
