// The point-of-sale script interpreter and the demonstration overlay.
//
// The script text is read by byte offset and carries no terminator. Lines end
// at any run of CR and LF; white space before a line is skipped and after it
// cut; "//" at the start makes a comment. A command's first argument stands
// one character after the command word; tokens end at a blank or a tab.
// Reading wraps to the start at the end of the data, so a script repeats.
//
// Every loop over the script is bounded by one pass over the data: a body
// without its closing line, a sub-chapter the script does not hold or a
// script without any command ends the search instead of looping for ever.
#include "ui/t_keyboard_script.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chart/u_chart_generic.h"
#include "common/datadict.h"
#include "common/ui_text.h"
#include "graphics/g_bmp.h"
#include "graphics/g_box.h"
#include "graphics/g_buffers.h"
#include "graphics/g_circle.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "ui/t_view_capture.h"
#include "ui/t_view_select.h"
#include "ui/u_dialog.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "platform/dd_board.h"
#include "system/h_database.h"
#include "storage/t_mmc.h"
#include "graphics/h_display.h"
#include "ui/t_keyboard.h"
#include "ui/t_keyboard_pos.h"

namespace {

// ---- Texts --------------------------------------------------------------------------

const char* const Press_EXIT_To_Leave_Demo[NUM_LANGUAGES] = UI_TEXT(Press_EXIT_To_Leave_Demo);
const char* const Press_Right_For_More_Information[NUM_LANGUAGES] = UI_TEXT(Press_Right_For_More_Information);
// The POS_Error_ texts are reached through errorMessages below, whose rows must stay in ERROR_CODE
// order; a row out of place would show the wrong text for an error.
const char* const POS_Error_No_View[NUM_LANGUAGES] = UI_TEXT(POS_Error_No_View);
const char* const POS_Error_Bad_View[NUM_LANGUAGES] = UI_TEXT(POS_Error_Bad_View);
const char* const POS_Error_No_Chapter[NUM_LANGUAGES] = UI_TEXT(POS_Error_No_Chapter);
const char* const POS_Error_No_Key[NUM_LANGUAGES] = UI_TEXT(POS_Error_No_Key);
const char* const POS_Error_Bad_Key[NUM_LANGUAGES] = UI_TEXT(POS_Error_Bad_Key);
const char* const POS_Error_No_Wait[NUM_LANGUAGES] = UI_TEXT(POS_Error_No_Wait);
const char* const POS_Error_No_Balloon[NUM_LANGUAGES] = UI_TEXT(POS_Error_No_Balloon);
const char* const POS_Error_Balloon_Parameters[NUM_LANGUAGES] = UI_TEXT(POS_Error_Balloon_Parameters);
const char* const POS_Error_No_FCID[NUM_LANGUAGES] = UI_TEXT(POS_Error_No_FCID);
const char* const POS_Error_No_FCID_Data[NUM_LANGUAGES] = UI_TEXT(POS_Error_No_FCID_Data);
const char* const POS_Error_Pointer_In_Balloon[NUM_LANGUAGES] = UI_TEXT(POS_Error_Pointer_In_Balloon);
const char* const POS_Error_Bad_Annotation[NUM_LANGUAGES] = UI_TEXT(POS_Error_Bad_Annotation);
const char* const POS_Error_No_Name[NUM_LANGUAGES] = UI_TEXT(POS_Error_No_Name);
const char* const POS_Error_No_Photo[NUM_LANGUAGES] = UI_TEXT(POS_Error_No_Photo);
const char* const POS_Error_Item_Not_Settable[NUM_LANGUAGES] = UI_TEXT(POS_Error_Item_Not_Settable);

// In ERROR_CODE order; NO_ERROR has no text.
const char* const* const errorMessages[MAX_ERROR_CODES] = {
    nullptr,
    POS_Error_No_View,
    POS_Error_Bad_View,
    POS_Error_No_Chapter,
    POS_Error_No_Key,
    POS_Error_Bad_Key,
    POS_Error_No_Wait,
    POS_Error_No_Balloon,
    POS_Error_Balloon_Parameters,
    POS_Error_No_FCID,
    POS_Error_No_FCID_Data,
    POS_Error_Pointer_In_Balloon,
    POS_Error_Bad_Annotation,
    POS_Error_No_Name,
    POS_Error_No_Photo,
    POS_Error_Item_Not_Settable,
};

// The semaphore the card task signals once a picture is in.
constexpr SEMA SEMA_POS_PICTURE = SEMA_SERIAL_KEYBOARD_DISABLE;

constexpr int WHITE = 35;  // in the default colour table
constexpr int BLACK = 32;

// ---- Interpreter state (keyboard task; read by the draw function under
// RES_POS_TUTORIAL) -------------------------------------------------------------------

const char* s_pPOS_FileData = nullptr;
// The data has no terminator, so this length is what stops the readers. T_KEYBOARD_vSetScript
// keeps it 0 whenever there is no data pointer.
U32 s_POS_FileSize = 0;
// Where the next line is read. 0 means the start of the script and also "the end was just
// reached", and the loops over the script rely on that second meaning to stop.
U32 s_u32CurOffset = 0;
// The line of the step being carried out. Handlers point into it, so searches that read further
// lines use buffers of their own.
char s_aTextLine[POS_LINE_SIZE];
// Level 0 is the chapter entered first; each level above it is a sub-chapter on offer or being
// played. chapterStart is where a level begins, chapterResume where it goes on after a
// sub-chapter.
CHAPTER_ITEM s_chptStack[POS_CHAPTER_LEVELS];
// Equal to s_activeChapter in normal running and one higher while an offer is open. Both are -1
// until the first CHAPTER line.
S8 s_stackTop = -1;
S8 s_activeChapter = -1;
// Once set, T_KEYBOARD_s32ScriptStep stops the script until T_KEYBOARD_vResetScript clears it.
ERROR_CODE s_scriptError = NO_ERROR;
// A negative coordinate means that no exit box is drawn.
POINT s_exitBoxAnchor = {-1, -1};
BITMAP* s_pPhotoImage = nullptr;
// Kept apart from the pointer because the bitmap already exists while its picture is still being
// loaded.
BOOLEAN s_bShowImage = FALSE;
// Steps left before the script proper. With 6, five steps press VIEW at intervals of 10000 ms, and
// the sixth goes straight on to the first script command.
U32 s_u32PreambleCount = 6;
D_BALLOON s_curBalloon;
// The script had no command in a whole pass (logged once).
bool s_bEmptyLogged = false;

// The names of "KEY".
struct KEY_NAME {
  const char* name;
  U32 mask;
  // The four cursor keys share one mask and differ in this direction; the other keys carry
  // CURSOR_ILLEGAL.
  CURSOR_POSITION cursor;
};
const KEY_NAME s_keyNames[] = {
    {"POWER", KEY_MASK_POWER, CURSOR_ILLEGAL},      {"VIEW", KEY_MASK_VIEW, CURSOR_ILLEGAL},
    {"MENU", KEY_MASK_MENU, CURSOR_ILLEGAL},        {"EXIT", KEY_MASK_EXIT, CURSOR_ILLEGAL},
    {"CURSOR_RIGHT", KEY_MASK_CURSOR, CURSOR_EAST}, {"CURSOR_LEFT", KEY_MASK_CURSOR, CURSOR_WEST},
    {"CURSOR_DOWN", KEY_MASK_CURSOR, CURSOR_SOUTH}, {"CURSOR_UP", KEY_MASK_CURSOR, CURSOR_NORTH},
    {"+", KEY_MASK_ZOOM_IN, CURSOR_ILLEGAL},        {"-", KEY_MASK_ZOOM_OUT, CURSOR_ILLEGAL},
    {"MARK", KEY_MASK_MARK, CURSOR_ILLEGAL},        {"GOTO", KEY_MASK_GOTO, CURSOR_ILLEGAL},
    {"INFO", KEY_MASK_INFO, CURSOR_ILLEGAL},        {"SOFT1", KEY_MASK_SOFT_KEY_1, CURSOR_ILLEGAL},
    {"SOFT2", KEY_MASK_SOFT_KEY_2, CURSOR_ILLEGAL}, {"SOFT3", KEY_MASK_SOFT_KEY_3, CURSOR_ILLEGAL},
};

struct COMMAND_NAME {
  const char* name;
  POS_COMMAND command;
};
// Matched as whole words in capitals, so the order of the rows does not matter. A name may have at
// most 15 characters, the limit of the word T_KEYBOARD_eGetCommand collects.
const COMMAND_NAME s_commands[] = {
    {"CHAPTER", CHAPTER},         {"ENDCHAPTER", END_CHAPTER},     {"VIEW", CHANGE_VIEW},
    {"KEY", CHANGE_KEY},          {"WAIT", WAIT},                  {"BALLOON", BALLOON},
    {"ENDBALLOON", END_BALLOON},  {"NOBALLOON", NO_BALLOON},       {"MOREINFO", MORE_INFO},
    {"ENDMOREINFO", END_MORE_INFO}, {"SET", SET_DB_ITEM},          {"TARNWRIGHTON", TARNWRIGHTON},
    {"TARNWRIGHTOFF", TARNWRIGHTOFF}, {"PHOTO", PHOTO},            {"EXITMESSAGEBOX", EXIT_MESSAGE_BOX},
};

// Settings a script may not write: the task directory ('T') and the current
// states ('C') by their first letter, these by name (the unit header, the
// model and version, the network set-up, the first-start and restore flags
// and the operating time), and every "SIP." network address item.
const char* const s_forbiddenItems[] = {"NVER", "CREV", "SCFO", "SMDL", "SENB", "SENU", "SEDB", "SEDU",
                                        "SEIB", "SEIU", "SETB", "SCOM", "SSTD", "SMAC", "SFVR", "SIMT",
                                        "SCUO", "SFEF", "SNWD", "SRDF", "SSRD", "SQCD", "SAGE", "SAGS"};

bool bBlank(char c) { return c == ' ' || c == '\t'; }
// Wider than bBlank: it also takes line ends, so skipping with it passes over empty lines.
bool bSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool bLineEnd(char c) { return c == '\r' || c == '\n'; }

void vUpper(char* s) {
  // The cast matters for bytes above 127: toupper is undefined for a negative char.
  for (; *s; s++) *s = (char)toupper((unsigned char)*s);
}

// The token at column col of the line, at most cap - 1 characters; false
// when the line ends at or before col or the token is empty.
bool bTokenAt(const char* line, size_t col, char* out, size_t cap) {
  out[0] = '\0';
  // Tested before col is added to the pointer, so a command without an argument is not read past
  // its terminator.
  if (col >= strlen(line)) return false;
  size_t n = 0;
  // Blanks at col are not skipped. "WAIT  5" with two blanks has a blank at column 5, gives an
  // empty token and so counts as having no argument.
  for (const char* p = line + col; *p && !bBlank(*p) && n + 1 < cap; p++) out[n++] = *p;
  out[n] = '\0';
  return n > 0;
}

// The next token from *pp (blanks before it skipped), at most cap - 1
// characters; the pointer moves past it.
bool bNextToken(const char** pp, char* out, size_t cap) {
  const char* p = *pp;
  while (bBlank(*p)) p++;
  size_t n = 0;
  // A quotation mark ends the token too, so a title may follow its number without a blank and the
  // mark stays for the caller to find.
  while (*p && !bBlank(*p) && *p != '"') {
    // Characters beyond the capacity are dropped but still passed over, so the rest of a long
    // token is not taken for the next one.
    if (n + 1 < cap) out[n++] = *p;
    p++;
  }
  out[n] = '\0';
  *pp = p;
  return n > 0;
}

bool bNumber(const char* token, long* pValue) {
  char* end = nullptr;
  const long v = strtol(token, &end, 10);
  // No digits at all is the one failure. Text after the number is accepted, so "12ab" gives 12; on
  // failure *pValue keeps its old value.
  if (end == token) return false;
  *pValue = v;
  return true;
}

void vSignalView(void) { L_SEMA_Signal(SEMA_VIEW_UPDATE); }

void vError(ERROR_CODE e, const char* line) {
  // Recording is enough: the current step still returns its usual delay, and the step after it
  // finds the error and halts the script.
  s_scriptError = e;
  log_me("demo: script error %d at \"%.60s\"", (int)e, line);
}

BOOLEAN bBalloonsVisible(void) {
  BOOLEAN b = FALSE, bValid = FALSE;
  // A failed fetch or an invalid item counts as balloons switched off.
  return H_DATABASE_bFetchBoolean(FCID("SDBV"), &b, &bValid, nullptr) && bValid && b;
}

// Reads valid lines until the one whose command is `until`; each line read
// before it goes to pfnLine. Stops at the end of the data (the closing line
// is missing): false then.
template <typename F>
bool bReadUntil(POS_COMMAND until, F pfnLine) {
  char line[POS_LINE_SIZE];
  for (;;) {
    const U32 before = s_u32CurOffset;
    // Tested before reading, so an opening line that was the last line of the data gives false at
    // once instead of searching on from the start. The last line itself is still examined, since
    // the offset becomes 0 only after it was read.
    if (before == 0) return false;  // the end of the data was reached
    if (T_KEYBOARD_eGetScriptLine(line, nullptr, nullptr) != VALID_LINE) continue;
    if (T_KEYBOARD_eGetCommand(line) == until) return true;
    pfnLine(line);
  }
}

// ---- Commands -------------------------------------------------------------------------

void vChapter(const char* line, U32 lineOffset) {
  char name[20];
  // Column 8 is the first character after "CHAPTER ".
  if (!bTokenAt(line, 8, name, sizeof name)) {
    vError(ERR_NO_CHAPTER, line);
    return;
  }
  if (s_stackTop != -1) return;  // a script that wrapped round runs on
  vUpper(name);
  s_stackTop = 0;
  s_activeChapter = 0;
  snprintf(s_chptStack[0].chapterName, sizeof s_chptStack[0].chapterName, "%s", name);
  // The offset already stands behind the CHAPTER line, so the chapter repeats from its first body
  // line and does not meet its own CHAPTER line again.
  s_chptStack[0].chapterStart = s_chptStack[0].chapterResume = s_u32CurOffset;
  (void)lineOffset;
}

void vEndChapter(void) {
  // A sub-chapter returns to its parent behind the offer that led into it, while the chapter at
  // level 0 repeats from its start. With no chapter open the line has no effect and reading runs
  // on.
  if (s_activeChapter > 0) {
    T_KEYBOARD_vSendResetMessages();
    s_activeChapter--;
    // The stack follows the chapter returned to: the offer that led into the
    // sub-chapter is over.
    s_stackTop = s_activeChapter;
    s_curBalloon.bMoreInfo = FALSE;
    // vMoreInfo stored this offset when it opened the offer; it lies behind ENDMOREINFO, so the
    // offer is not played a second time on return.
    T_KEYBOARD_vSetFilePointer(s_chptStack[s_activeChapter].chapterResume);
  } else if (s_activeChapter == 0) {
    T_KEYBOARD_vSetFilePointer(s_chptStack[0].chapterStart);
  }
}

void vView(const char* line) {
  char name[35];
  name[0] = '\0';
  // The whole rest of the line is taken instead of one token, so a view name may contain blanks.
  // At most 34 characters are kept.
  if (strlen(line) > 5) snprintf(name, sizeof name, "%.34s", line + 5);
  vUpper(name);
  if (name[0] == '\0') {
    vError(ERR_NO_VIEW, line);
  } else {
    const LAYER_ID view = T_VIEW_GetSelectableView(name);
    if (view == UNKNOWN_VIEW) {
      vError(ERR_BAD_VIEW, line);
    } else {
      log_me("demo: view %d", (int)view);
      H_DATABASE_bUpdateValueS32(FCID("CVEW"), view, P_NORMAL);
    }
  }
  // Signalled after an error as well, so that the error text gets drawn.
  vSignalView();
}

// Whole tenths of the decimal number (rounded down); -1 when it is none.
S32 s32Tenths(const char* token) {
  // Works by digits, without floating point: "2.57" gives 25, ".5" gives 5, "3" gives 30 and "x"
  // gives -1. Only the first decimal place counts.
  const char* p = token;
  S32 whole = 0;
  bool digits = false;
  while (isdigit((unsigned char)*p)) {
    whole = whole * 10 + (*p++ - '0');
    digits = true;
  }
  S32 tenth = 0;
  if (*p == '.' && isdigit((unsigned char)p[1])) {
    tenth = p[1] - '0';
    digits = true;
  }
  return digits ? whole * 10 + tenth : -1;
}

S32 s32Wait(const char* line) {
  // Five characters at most, which also bounds the arithmetic: "99999" becomes 999990 tenths and
  // 99999000 ms, well within an S32.
  char token[6];
  S32 tenths = -1;
  if (bTokenAt(line, 5, token, sizeof token)) tenths = s32Tenths(token);
  if (tenths < 0) {
    vError(ERR_NO_WAIT, line);
    // An ordinary short delay, so that the timer fires once more and the next step can halt on the
    // error.
    return 100;
  }
  // Tenths to milliseconds: "2.5" is 25 tenths, hence 2500.
  return tenths * 100;
}

void vBalloon(const char* line) {
  // "BALLOON " takes 8 characters, so a line no longer than that has no parameters. The body is
  // left unread here, which does no harm because the error halts the script.
  if (strlen(line) <= 8) {
    vError(ERR_NO_BALLOON, line);
    vSignalView();
    return;
  }
  D_BALLOON& b = s_curBalloon;
  // The pointer is optional; without this a balloon lacking one would inherit that of the balloon
  // before it.
  b.pointerAnchor = {-1, -1};
  const char* p = line + 8;
  char token[12];
  // In order: x and y of the lower left corner, the width in pixels and the height in text lines.
  long v[4] = {0, 0, 0, 0};
  bool ok = true;
  for (long& value : v) {
    if (!ok) break;
    ok = bNextToken(&p, token, sizeof token) && bNumber(token, &value);
  }
  if (ok) {
    // Clamped while still long, because the narrowing casts would otherwise turn a huge number
    // into an arbitrary position.
    b.llAnchor = {(PIXEL)std::clamp<long>(v[0], -800, 800), (PIXEL)std::clamp<long>(v[1], -600, 600)};
    b.widthPixels = (U32)std::clamp<long>(v[2], 0, 800);
    b.heightLines = (U8)std::clamp<long>(v[3], 0, 25);
    // The title stands between two quotation marks and may contain blanks. A missing mark is a
    // parameter error; a title that is too long is cut.
    const char* open = strchr(p, '"');
    const char* close = open ? strchr(open + 1, '"') : nullptr;
    if (close == nullptr) {
      ok = false;
    } else {
      const size_t n = std::min<size_t>((size_t)(close - open - 1), sizeof b.title - 1);
      memcpy(b.title, open + 1, n);
      b.title[n] = '\0';
      p = close + 1;
      long px = 0, py = 0;
      // Nothing after the title means no pointer. Once something follows, it must be two numbers;
      // a single one is an error.
      if (bNextToken(&p, token, sizeof token)) {
        if (bNumber(token, &px) && bNextToken(&p, token, sizeof token) && bNumber(token, &py))
          b.pointerAnchor = {(PIXEL)std::clamp<long>(px, -800, 800), (PIXEL)std::clamp<long>(py, -600, 600)};
        else
          ok = false;
      }
    }
  }
  // Reading goes on after this error, so the old body is replaced and the offset ends up behind
  // ENDBALLOON.
  if (!ok) vError(ERR_BALLOON_PARAMETERS, line);

  // The body, up to "ENDBALLOON"; what does not fit is left out.
  size_t used = 0;
  const size_t room = sizeof b.text - 2;  // the closing '\r' and a terminator
  const bool bClosed = bReadUntil(END_BALLOON, [&](const char* body) {
    // Lines are still consumed when the text is full; otherwise the remaining body would be run as
    // commands.
    if (used >= room) return;
    const size_t n = std::min(strlen(body), room - used);
    memcpy(b.text + used, body, n);
    used += n;
    if (used < room) b.text[used++] = '\n';
  });
  if (!bClosed) log_me("demo: a balloon's body has no ENDBALLOON");
  // The carriage return is the end mark vDrawBody looks for. used is at most room, so both closing
  // characters fit.
  b.text[used] = '\r';
  b.text[used + 1] = '\0';
  b.bActive = bBalloonsVisible();
  vSignalView();
}

void vMoreInfo(const char* line) {
  char name[20];
  if (!bTokenAt(line, 9, name, sizeof name)) {
    vError(ERR_NO_CHAPTER, line);
    return;
  }
  vUpper(name);
  // An offer of the chapter already on top opens no new level. Its lines then run as ordinary
  // commands, and ENDMOREINFO finds nothing to close.
  if (s_stackTop >= 0 && strcmp(name, s_chptStack[s_stackTop].chapterName) == 0) return;
  if (s_stackTop < 0 || s_stackTop + 1 >= POS_CHAPTER_LEVELS) {
    log_me("demo: MOREINFO %s %s", name, s_stackTop < 0 ? "outside a chapter" : "nested too deep");
    vError(ERR_NO_CHAPTER, line);
    return;
  }
  // Three offsets are collected before the stack changes: the first line of the offer, the line
  // behind ENDMOREINFO and the first line of the sub-chapter. An unknown chapter thus leaves the
  // stack as it was.
  const U32 afterOffer = s_u32CurOffset;
  if (!bReadUntil(END_MORE_INFO, [](const char*) {})) log_me("demo: MOREINFO %s has no ENDMOREINFO", name);
  const U32 resume = s_u32CurOffset;
  U32 body = 0;
  if (!T_KEYBOARD_bFindChapter(name, &body)) {
    log_me("demo: the script holds no chapter %s", name);
    vError(ERR_NO_CHAPTER, line);
    return;
  }
  s_chptStack[s_stackTop].chapterResume = resume;
  // Only the top moves. From level 0 the top becomes 1 while the active chapter stays 0;
  // T_KEYBOARD_bEnterMoreInfo raises the active chapter to 1, and ENDCHAPTER brings both back to
  // 0.
  s_stackTop++;
  CHAPTER_ITEM& level = s_chptStack[s_stackTop];
  snprintf(level.chapterName, sizeof level.chapterName, "%s", name);
  level.chapterStart = level.chapterResume = body;
  s_curBalloon.bMoreInfo = TRUE;
  // The search ran ahead to ENDMOREINFO, so reading must go back for the lines of the offer to be
  // played.
  T_KEYBOARD_vSetFilePointer(afterOffer);
}

void vEndMoreInfo(void) {
  // A difference means the offer went by without being taken up, so its level is dropped. When
  // both are equal, no offer is open and popping would lose the running chapter.
  if (s_stackTop != s_activeChapter) {
    s_stackTop--;
    s_curBalloon.bMoreInfo = FALSE;
  }
  vSignalView();
}

bool bForbiddenItem(const char* id) {
  if (id[0] == 'T' || id[0] == 'C') return true;
  if (strncmp(id, "SIP", 3) == 0) return true;
  // Exactly four characters are compared, so a longer token is judged by the same four characters
  // that vSet turns into the item's id.
  for (const char* f : s_forbiddenItems)
    if (strncmp(id, f, 4) == 0) return true;
  return false;
}

void vSet(const char* line) {
  char token[11];
  // A token shorter than four characters is refused here, which lets the code below read token[0]
  // to token[3].
  if (!bTokenAt(line, 4, token, sizeof token) || strlen(token) < 4) {
    vError(ERR_NO_FCID, line);
    return;
  }
  char value[11];
  char* end = nullptr;
  U32 u32Value = 0;
  // The value has a fixed place, column 9, behind "SET ", four characters and a blank. A
  // five-character item pushes that blank to column 9 and is reported as having no data. Base 0
  // lets the prefix choose the notation: "16", "0x10" and "020" are all 16.
  if (bTokenAt(line, 9, value, sizeof value)) u32Value = (U32)strtoul(value, &end, 0);
  // end is still null when there was no token, and equals value when the token did not start with
  // a number.
  if (end == nullptr || end == value) {
    vError(ERR_NO_FCID_DATA, line);
    return;
  }
  if (bForbiddenItem(token)) {
    log_me("demo: SET of %.4s refused: the item is not the script's to write", token);
    vError(ERR_ITEM_NOT_SETTABLE, line);
    return;
  }
  // The four characters in order, as every four-character id.
  const FOURCHARID id = (U32)(U8)token[0] | ((U32)(U8)token[1] << 8) | ((U32)(U8)token[2] << 16) |
                        ((U32)(U8)token[3] << 24);
  log_me("demo: set %.4s to %u", token, (unsigned)u32Value);
  H_DATABASE_bUpdateValueU32(id, u32Value, P_NORMAL);
}

void vPhoto(const char* line) {
  char name[20];
  if (!bTokenAt(line, 6, name, sizeof name)) {
    vError(ERR_NO_NAME, line);
    // A PHOTO line without a name also drops the picture shown so far.
    T_KEYBOARD_vFreePhotoBuffer();
    return;
  }
  vUpper(name);
  if (strcmp(name, "OFF") == 0) {
    T_KEYBOARD_vFreePhotoBuffer();
    vSignalView();
    return;
  }
  // The name is appended to a folder path below, so a slash or ".." could lead out of the folders
  // searched.
  if (strchr(name, '/') != nullptr || strstr(name, "..") != nullptr) {
    log_me("demo: picture name %s refused: not a plain file name", name);
    vError(ERR_NO_PHOTO, line);
    return;
  }
  // The folders searched, as the card task names them, and where they lie.
  const std::string posphoto = std::string(L_UTILS_cpGetPathnamePtr()) + "/posphoto/";
  // request is the folder as passed on to the card task, dir the path under which this function
  // looks for the file. The two can differ, so each place carries both.
  const struct {
    const char* request;
    std::string dir;
  } places[] = {{"/mnt/mmc0/", DD_BOARD_sPath("/mnt/mmc0") + "/"},
                {"/mnt/mmc1/", DD_BOARD_sPath("/mnt/mmc1") + "/"},
                {MMC_POS_PHOTO_FOLDER, posphoto}};
  const char* request = nullptr;
  // The first folder with a regular file of this name wins: the two cards in order, then the
  // unit's own pictures.
  for (const auto& place : places) {
    struct stat st;
    if (stat((place.dir + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    request = place.request;
    break;
  }
  if (request == nullptr) {
    vError(ERR_NO_PHOTO, line);
    return;
  }
  const std::string path = std::string(request) + name;
  s_bShowImage = FALSE;  // the bitmap is being filled
  // Receives the address of the pointer, since the request sets up the bitmap itself. Without a
  // display buffer the script runs on without a picture and no error is set.
  if (!T_VIEW_bRequestSnapshotImage(&s_pPhotoImage, path.c_str(), SEMA_POS_PICTURE)) {
    log_me("demo: no display buffer for picture %s", name);
    return;
  }
  // The tutorial lock is let go during this wait, so the overlay may be drawn meanwhile. That is
  // why s_bShowImage had to be cleared before the request.
  if (!T_KEYBOARD_bWaitForPicture(SEMA_POS_PICTURE, POS_PHOTO_WAIT_MS)) {
    // The buffer stays held: the card task may still write into it.
    log_me("demo: picture %s did not arrive within %d ms", name, (int)POS_PHOTO_WAIT_MS);
    vError(ERR_NO_PHOTO, line);
    return;
  }
  if (s_pPhotoImage != nullptr) s_bShowImage = TRUE;
  vSignalView();
}

void vExitBox(const char* line) {
  char tx[6], ty[6];
  long x = 0, y = 0;
  // "EXITMESSAGEBOX " takes 15 characters; a shorter line gives an empty string, which leads to
  // the default place.
  const char* p = strlen(line) > 15 ? line + 15 : "";
  // Two numbers set the corner, anything less gives the default. The lower limit of -1 is
  // deliberate room for hiding: with "-1 -1" the overlay draws no box.
  if (bNextToken(&p, tx, sizeof tx) && bNextToken(&p, ty, sizeof ty) && bNumber(tx, &x) && bNumber(ty, &y))
    T_KEYBOARD_vSetExitBox((S32)std::clamp<long>(x, -1, 800), (S32)std::clamp<long>(y, -1, 600));
  else
    T_KEYBOARD_vSetDefaultExitBox();
  vSignalView();
}

U32 u32ExitTextWidth(void) {
  // Depends on the current language, so the box is measured again at each drawing.
  return G_STRING_u32GetWidth(std_11x14_font_def_ptr, Press_EXIT_To_Leave_Demo[nCurrentLanguage()]);
}

// ---- Drawing ------------------------------------------------------------------------

COLOR colour(int i) { return gCOLOR_pcolColorTable[i]; }

void vRounded(BITMAP* b, int c, S32 x, S32 y, U32 w, U32 h, U32 r) {
  const POINT at = {(PIXEL)x, (PIXEL)y};
  G_BOX_vDrawRoundedFilled(b, colour(c), &at, w, h, r);
}

// The balloon body with its annotations; an unknown annotation is an error.
void vDrawBody(BITMAP* pBitmap, S32 x, S32 y) {
  const FONT_DEF* font = std_11x14_font_def_ptr;
  // y grows upwards here: the title lies above the body, and a new line lowers the pen by 23.
  POINT pen = {(PIXEL)(x + 12), (PIXEL)y};
  const char* p = s_curBalloon.text;
  const char* end = s_curBalloon.text + sizeof s_curBalloon.text;
  auto newLine = [&] {
    pen.y -= 23;
    pen.x = (PIXEL)(x + 12);
  };
  // Ends at the closing carriage return; the other two conditions bound the loop to the array.
  while (p < end && *p && *p != '\r') {
    const char c = *p++;
    if (c == '\n') {
      newLine();
      continue;
    }
    if (c != '[') {
      G_FONTS_vPut(pBitmap, colour(BLACK), &pen, font, (BYTE)c);
      pen.x += (PIXEL)G_FONTS_u32GetWidth(font, (BYTE)c);
      continue;
    }
    const char* close = static_cast<const char*>(memchr(p, ']', (size_t)(end - p)));
    const char* stop = static_cast<const char*>(memchr(p, '\r', (size_t)(end - p)));
    // The bracket must close before the carriage return. Behind that mark, text of an earlier,
    // longer balloon may still stand, and a ']' found there does not belong to this body. Fewer
    // than two characters inside cannot name an annotation.
    if (close == nullptr || (stop != nullptr && stop < close) || close - p < 2) {
      // Set while drawing, under the tutorial's lock. The script halts at its next step, and the
      // error text appears at the next drawing.
      s_scriptError = ERR_BAD_ANNOTATION;
      break;
    }
    char kind[3] = {(char)toupper((unsigned char)p[0]), (char)toupper((unsigned char)p[1]), '\0'};
    // The amount starts at the eighth character inside the brackets, whatever stands between it
    // and the two letters: "[HSxxxxx20]" moves the pen 20 pixels to the right. Without a number
    // there the amount is 0.
    const long amount = close - p > 7 ? strtol(p + 7, nullptr, 10) : 0;
    const PIXEL step = (PIXEL)std::clamp<long>(amount, 0, 800);
    if (strcmp(kind, "BU") == 0) {
      const POINT centre = {(PIXEL)(pen.x + 5), (PIXEL)(pen.y + 7)};
      G_CIRCLE_vDrawFilled(pBitmap, colour(BLACK), &centre, 5);
      pen.x += 13;
    } else if (strcmp(kind, "HS") == 0) {
      pen.x += step;
    } else if (strcmp(kind, "VS") == 0) {
      // The gap counts from a fresh line. At the left margin the pen is already on one, so no
      // further line is added.
      if (pen.x != x + 12) newLine();
      // "IC" and "BI" are accepted and draw nothing; other kinds are errors, though the rest of
      // the body is still drawn.
      pen.y -= step;
    } else if (strcmp(kind, "IC") != 0 && strcmp(kind, "BI") != 0) {
      s_scriptError = ERR_BAD_ANNOTATION;
    }
    p = close + 1;
    while (p < end && bBlank(*p)) p++;
  }
}

void vDrawBalloon(BITMAP* pBitmap) {
  const D_BALLOON& b = s_curBalloon;
  const S32 x = b.llAnchor.x, y = b.llAnchor.y;
  const U32 w = b.widthPixels, n = b.heightLines;
  // Three boxes painted over each other: a white edge of 1 pixel, a black frame of 8 and the white
  // field. With a width of 200 and 3 lines they measure 218 by 124, 216 by 122 and 200 by 106.
  vRounded(pBitmap, WHITE, x, y, w + 18, 20 * n + 64, 11);
  vRounded(pBitmap, BLACK, x + 1, y + 1, w + 16, 20 * n + 62, 11);
  vRounded(pBitmap, WHITE, x + 9, y + 9, w, 20 * n + 46, 7);
  // Measured from the bottom, so that title and rule rise with the number of lines. With 3 lines
  // the first body line stands at y + 69, the rule at y + 86 and the title at y + 95.
  const POINT rule = {(PIXEL)(x + 9), (PIXEL)(y + 20 * (S32)n + 26)};
  G_BOX_vDrawFilled(pBitmap, colour(BLACK), &rule, w, 3);
  POINT title = {(PIXEL)(x + 12), (PIXEL)(y + 20 * (S32)n + 35)};
  G_STRING_vPut(pBitmap, colour(BLACK), &title, std_16x17_font_def_ptr, b.title);
  vDrawBody(pBitmap, x, y + 20 * (S32)n + 9);
  // Drawn last: the bar covers the lowest 20 pixels of the field, and body text reaching down
  // there is hidden by it.
  if (b.bMoreInfo) {
    const POINT bar = {(PIXEL)(x + 9), (PIXEL)(y + 9)};
    G_BOX_vDrawFilled(pBitmap, colour(BLACK), &bar, w, 20);
    POINT text = {(PIXEL)(x + 12), (PIXEL)(y + 9)};
    G_STRING_vPut(pBitmap, colour(WHITE), &text, std_11x14_font_def_ptr,
                  Press_Right_For_More_Information[nCurrentLanguage()]);
  }
}

void vDrawPhoto(BITMAP* pBitmap) {
  if (s_bShowImage && s_pPhotoImage != nullptr) G_BMP_vCopyRegion(s_pPhotoImage, pBitmap, 0, 0, 800);
}

}  // namespace

// ---- Reading ------------------------------------------------------------------------------

void T_KEYBOARD_vSetScript(const char* pData, U32 u32Size) {
  // The data is not copied, so the caller must keep it in place for as long as the script is set.
  // Chapters, balloon and error are untouched here; T_KEYBOARD_vResetScript clears those.
  s_pPOS_FileData = u32Size > 0 ? pData : nullptr;
  s_POS_FileSize = pData != nullptr ? u32Size : 0;
  s_u32CurOffset = 0;
  s_bEmptyLogged = false;
}

// An offset at or behind the end becomes 0, the same wrap the line reader makes.
void T_KEYBOARD_vSetFilePointer(U32 offset) { s_u32CurOffset = offset < s_POS_FileSize ? offset : 0; }

SCRIPT_LINE T_KEYBOARD_eGetScriptLine(char* scriptLine, U32* lineOffset, U32* gotoOffset) {
  scriptLine[0] = '\0';
  const char* d = s_pPOS_FileData;
  const U32 size = s_POS_FileSize;
  // gotoOffset chooses the starting point for this call, but s_u32CurOffset still moves behind the
  // line read. Callers who are merely searching must save and restore it.
  U32 off = gotoOffset != nullptr ? *gotoOffset : s_u32CurOffset;
  if (d == nullptr || off >= size) off = 0;
  while (off < size && bSpace(d[off])) off++;
  if (off >= size) {  // white space up to the end of the data
    s_u32CurOffset = 0;
    // Reported as a comment so that callers skip it; *lineOffset is not written in this case.
    return COMMENT_LINE;
  }
  const U32 start = off;
  SCRIPT_LINE result = VALID_LINE;
  if (d[off] == '/' && off + 1 < size && d[off + 1] == '/') {
    while (off < size && d[off] != '\n') off++;
    result = COMMENT_LINE;
  } else {
    U32 n = 0;
    for (; off < size && !bLineEnd(d[off]); off++)
      if (n + 1 < POS_LINE_SIZE) scriptLine[n++] = d[off];  // the rest of a long line is dropped
    while (n > 0 && bSpace(scriptLine[n - 1])) n--;
    scriptLine[n] = '\0';
  }
  while (off < size && bLineEnd(d[off])) off++;
  // With "WAIT 1", CR, LF, CR, LF, "NOBALLOON" the first call leaves 10, past both line ends, and
  // the second leaves 0 because the data is used up.
  s_u32CurOffset = off >= size ? 0 : off;
  if (result == VALID_LINE && lineOffset != nullptr) *lineOffset = start;
  return result;
}

POS_COMMAND T_KEYBOARD_eGetCommand(const char* scriptLine) {
  // An empty string is what comment lines leave behind.
  if (scriptLine[0] == '\0' || bBlank(scriptLine[0])) return BAD_COMMAND;
  char word[16];
  size_t n = 0;
  // Compared in capitals and as a whole word, so "wait 5" is WAIT and "WAITING 5" is no command.
  // Text behind a command without arguments is ignored.
  for (const char* p = scriptLine; *p && !bBlank(*p) && n < 15; p++) word[n++] = (char)toupper((unsigned char)*p);
  word[n] = '\0';
  // A longer word is no command.
  if (scriptLine[n] != '\0' && !bBlank(scriptLine[n])) return BAD_COMMAND;
  for (const COMMAND_NAME& c : s_commands)
    if (strcmp(word, c.name) == 0) return c.command;
  return BAD_COMMAND;
}

BOOLEAN T_KEYBOARD_bFindChapter(const char* chapName, U32* pu32Offset) {
  if (s_pPOS_FileData == nullptr) return FALSE;
  // The search must not disturb the running script, so the reading position is put back on both
  // outcomes.
  const U32 saved = s_u32CurOffset;
  char line[POS_LINE_SIZE];
  U32 off = 0;
  BOOLEAN found = FALSE;
  // Starts at offset 0 and ends when the reader wraps to 0 again, which is exactly one pass.
  do {
    if (T_KEYBOARD_eGetScriptLine(line, nullptr, &off) == VALID_LINE && T_KEYBOARD_eGetCommand(line) == CHAPTER) {
      char name[20];
      if (!bTokenAt(line, 8, name, sizeof name)) {
        log_me("demo: a CHAPTER line without a name");
      } else if (strcmp(name, chapName) == 0) {
        *pu32Offset = s_u32CurOffset;  // the body starts on the next line
        found = TRUE;
        break;
      }
    }
    off = s_u32CurOffset;
  } while (off != 0);
  s_u32CurOffset = saved;
  return found;
}

void T_KEYBOARD_vHandlePOSKeyChange(const char* scriptLine) {
  char name[14];
  // Looks at column 4 onwards and not at the command word, which is why the preamble can pass its
  // own "key VIEW".
  if (!bTokenAt(scriptLine, 4, name, sizeof name)) {
    vError(ERR_NO_KEY, scriptLine);
    return;
  }
  vUpper(name);
  for (const KEY_NAME& k : s_keyNames) {
    if (strcmp(name, k.name) != 0) continue;
    T_KEYBOARD_bSendPOSKey(k.mask, k.cursor);
    return;
  }
  vError(ERR_BAD_KEY, scriptLine);
}

void T_KEYBOARD_vFreePhotoBuffer(void) {
  s_bShowImage = FALSE;
  if (s_pPhotoImage == nullptr) return;
  // The pixels go first, because their address is read from the header freed next. Clearing the
  // pointer afterwards makes a second call harmless.
  H_DISPLAY_vFreeDisplayBuffer(s_pPhotoImage->pBuffer);
  G_BUFFERS_vFreeFullScreenBitmapHeader(s_pPhotoImage);
  s_pPhotoImage = nullptr;
}

// ---- Steps ------------------------------------------------------------------------------

void T_KEYBOARD_vResetScript(U32 u32PreambleCount) {
  s_scriptError = NO_ERROR;
  s_u32PreambleCount = u32PreambleCount;
  s_u32CurOffset = 0;
  s_stackTop = s_activeChapter = -1;
  memset(s_chptStack, 0, sizeof s_chptStack);
  memset(&s_curBalloon, 0, sizeof s_curBalloon);
  s_curBalloon.pointerAnchor = {-1, -1};
  // A leading carriage return is an empty body for vDrawBody.
  s_curBalloon.text[0] = '\r';
  s_exitBoxAnchor = {-1, -1};
  s_bEmptyLogged = false;
  T_KEYBOARD_vFreePhotoBuffer();
}

// Carries out one command and returns the milliseconds until the next step, or -1 when the script
// is to stand still.
S32 T_KEYBOARD_s32ScriptStep(void) {
  if (s_u32PreambleCount != 0) {
    const U32 was = s_u32PreambleCount--;
    if (was > 1) {
      T_KEYBOARD_vHandlePOSKeyChange("key VIEW");
      return 10000;
    }
    // Reached once, at the last preamble step, which then goes on to the first command.
    if (bBalloonsVisible()) H_DATABASE_bUpdateEverythingBoolean(FCID("CDSM"), TRUE, P_NORMAL, D_UNKNOWN, nullptr,
                                                                DB_TIMEOUT_NEVER);
  }
  if (s_scriptError != NO_ERROR) return -1;

  // The next command; a script without any stands still.
  U32 lineOffset = 0;
  bool bWrapped = false;
  for (;;) {
    const U32 before = s_u32CurOffset;
    if (T_KEYBOARD_eGetScriptLine(s_aTextLine, &lineOffset, nullptr) == VALID_LINE) break;
    if (s_u32CurOffset == 0 || before == 0) {
      if (bWrapped || s_pPOS_FileData == nullptr) {
        // A script of nothing but comments and white space. Returning -1 leaves the timer unset,
        // and the flag limits the log to one entry until a reset or a new script.
        if (!s_bEmptyLogged) log_me("demo: the script holds no command");
        s_bEmptyLogged = true;
        return -1;
      }
      bWrapped = true;
    }
  }
  const char* line = s_aTextLine;
  switch (T_KEYBOARD_eGetCommand(line)) {
    case CHAPTER:
      vChapter(line, lineOffset);
      break;
    case END_CHAPTER:
      vEndChapter();
      break;
    case CHANGE_VIEW:
      vView(line);
      break;
    case CHANGE_KEY:
      T_KEYBOARD_vHandlePOSKeyChange(line);
      break;
    case WAIT:
      return s32Wait(line);
    case BALLOON:
      vBalloon(line);
      break;
    case NO_BALLOON:
      // Hides the balloon without clearing its text or an open offer.
      s_curBalloon.bActive = FALSE;
      vSignalView();
      break;
    case MORE_INFO:
      vMoreInfo(line);
      break;
    case END_MORE_INFO:
      vEndMoreInfo();
      break;
    case SET_DB_ITEM:
      vSet(line);
      return 300;
    case TARNWRIGHTON:
    case TARNWRIGHTOFF:
      U_CHART_GENERIC_vSetPOSMode(T_KEYBOARD_eGetCommand(line) == TARNWRIGHTON ? TRUE : FALSE);
      break;
    case PHOTO:
      vPhoto(line);
      break;
    case EXIT_MESSAGE_BOX:
      vExitBox(line);
      break;
    // vBalloon consumes its own closing line, so one met here is stray. It and unknown words are
    // passed over without an error.
    case END_BALLOON:
    case BAD_COMMAND:
    default:
      break;
  }
  // Commands without a delay of their own are spaced by this, which returns the keyboard task to
  // its other work between them.
  return 100;
}

void T_KEYBOARD_vProcessPOSScript(void) {
  const S32 next = T_KEYBOARD_s32ScriptStep();
  // A negative result leaves the timer alone, so the script does not continue by itself.
  if (next >= 0) T_KEYBOARD_vStartPOSTimer(next);
}

BOOLEAN T_KEYBOARD_bEnterMoreInfo(void) {
  if (!s_curBalloon.bMoreInfo) return FALSE;
  // False when the sub-chapter has already been entered; the call then still returns TRUE but
  // moves nothing.
  if (s_activeChapter >= 0 && s_activeChapter < s_stackTop) {
    T_KEYBOARD_vSendResetMessages();
    s_activeChapter++;
    T_KEYBOARD_vSetFilePointer(s_chptStack[s_activeChapter].chapterStart);
  }
  return TRUE;
}

void T_KEYBOARD_vSetExitBox(S32 x, S32 y) { s_exitBoxAnchor = {(PIXEL)x, (PIXEL)y}; }

// The drawn box is 14 pixels wider than its text, so its right edge lies at 776 + 14 = 790 in any
// language, and a longer text grows to the left.
void T_KEYBOARD_vSetDefaultExitBox(void) { T_KEYBOARD_vSetExitBox(776 - (S32)u32ExitTextWidth(), 20); }

ERROR_CODE T_KEYBOARD_eScriptError(void) { return s_scriptError; }
// A pointer to the live state, not a copy: later script steps change what it shows.
const D_BALLOON* T_KEYBOARD_pBalloon(void) { return &s_curBalloon; }
POINT T_KEYBOARD_ExitBoxAnchor(void) { return s_exitBoxAnchor; }
BOOLEAN T_KEYBOARD_bShowingPhoto(void) { return s_bShowImage; }
S8 T_KEYBOARD_s8ActiveChapter(void) { return s_activeChapter; }
S8 T_KEYBOARD_s8StackTop(void) { return s_stackTop; }
const CHAPTER_ITEM* T_KEYBOARD_pChapter(int level) {
  return level >= 0 && level < POS_CHAPTER_LEVELS ? &s_chptStack[level] : nullptr;
}
U32 T_KEYBOARD_u32ScriptOffset(void) { return s_u32CurOffset; }
U32 T_KEYBOARD_u32PreambleCount(void) { return s_u32PreambleCount; }

const char* T_KEYBOARD_pcErrorText(ERROR_CODE eError) {
  // NO_ERROR has a null row in the table, so it must be caught here along with values outside it.
  if (eError <= NO_ERROR || eError >= MAX_ERROR_CODES) return "";
  return errorMessages[eError][nCurrentLanguage()];
}

// ---- The overlay --------------------------------------------------------------------------

void T_KEYBOARD_vDrawPOSMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  (void)psWindowSpec;
  if (pBitmap == nullptr) return;
  // Tried before the lock is taken; when the default cycle runs, nothing of the script is drawn.
  if (T_KEYBOARD_bDrawDefaultPOS(pBitmap)) return;
  // Held to the end of the drawing, so that the script cannot change the balloon or free the
  // picture while they are being copied.
  L_MUTEX_Hold hold(RES_POS_TUTORIAL);
  // An error replaces balloon and picture, but the exit box below is still drawn.
  if (s_scriptError != NO_ERROR) {
    const char* text = T_KEYBOARD_pcErrorText(s_scriptError);
    const FONT_DEF* font = std_16x17_font_def_ptr;
    U32 width = G_STRING_u32GetWidth(font, text) + 9;
    const U32 most = pBitmap->pixels_wide > 10 ? (U32)pBitmap->pixels_wide - 10 : 0;
    // Leaves 10 pixels of the bitmap's width free; a bitmap narrower than that gives a width of 0
    // instead of an unsigned wrap-round.
    if (width > most) width = most;
    U_DIALOG_vDrawDialog(pBitmap, text, font, 0, (U16)width, nullptr, nullptr, JUSTIFICATION_CENTER,
                         JUSTIFICATION_SCREEN_CENTER);
  } else if (s_curBalloon.bActive) {
    // The picture comes first so that the balloon lies on top of it.
    vDrawPhoto(pBitmap);
    vDrawBalloon(pBitmap);
  } else {
    vDrawPhoto(pBitmap);
  }
  if (s_exitBoxAnchor.x >= 0 && s_exitBoxAnchor.y >= 0) {
    const S32 ex = s_exitBoxAnchor.x, ey = s_exitBoxAnchor.y;
    const U32 t = u32ExitTextWidth();
    vRounded(pBitmap, WHITE, ex, ey, t + 14, 28, 11);
    vRounded(pBitmap, BLACK, ex + 1, ey + 1, t + 12, 26, 11);
    POINT text = {(PIXEL)(ex + 7), (PIXEL)(ey + 7)};
    G_STRING_vPut(pBitmap, colour(WHITE), &text, std_11x14_font_def_ptr,
                  Press_EXIT_To_Leave_Demo[nCurrentLanguage()]);
  }
}
