// The point-of-sale tutorial's script interpreter and the demonstration
// overlay, hosted by the keyboard task. A script ("POSDemo.txt" on a card, or
// the built-in script of the language) is plain text, one command a line;
// one command is carried out each time the demonstration timer fires. The
// interpreter runs on the keyboard task's thread; the overlay's draw function
// on the view task's thread, under RES_POS_TUTORIAL.
//
// A script comes from any card, so it is read as untrusted: every line,
// token, number and name is checked before use; a SET may not touch the task
// directory, the current states, the unit header, the model or the network
// settings; a picture name is a plain file name; every search through the
// script ends after one pass.
#pragma once

#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"
#include "kernel/l_types.h"
#include "system/h_keyboard.h"

typedef enum : S32 {
  BAD_COMMAND = 1,
  CHAPTER = 2,
  END_CHAPTER = 3,
  CHANGE_VIEW = 4,
  CHANGE_KEY = 5,
  WAIT = 6,
  BALLOON = 7,
  END_BALLOON = 8,
  NO_BALLOON = 9,
  MORE_INFO = 10,
  END_MORE_INFO = 11,
  SET_DB_ITEM = 12,
  TARNWRIGHTON = 13,
  TARNWRIGHTOFF = 14,
  PHOTO = 15,
  EXIT_MESSAGE_BOX = 16
} POS_COMMAND;

typedef enum : S32 { BLANK_LINE = 1, COMMENT_LINE = 2, VALID_LINE = 3 } SCRIPT_LINE;

typedef enum : S32 {
  NO_ERROR = 0,
  ERR_NO_VIEW = 1,
  ERR_BAD_VIEW = 2,
  ERR_NO_CHAPTER = 3,
  ERR_NO_KEY = 4,
  ERR_BAD_KEY = 5,
  ERR_NO_WAIT = 6,
  ERR_NO_BALLOON = 7,
  ERR_BALLOON_PARAMETERS = 8,
  ERR_NO_FCID = 9,
  ERR_NO_FCID_DATA = 10,
  ERR_POINTER_IN_BALLOON = 11,
  ERR_BAD_ANNOTATION = 12,
  ERR_NO_NAME = 13,
  ERR_NO_PHOTO = 14,
  ERR_ITEM_NOT_SETTABLE = 15,  // a SET of an item no script may write
  MAX_ERROR_CODES = 16
} ERROR_CODE;

// Sizes of the script's buffers.
constexpr U32 POS_LINE_SIZE = 100;           // a line holds at most 99 characters
constexpr U32 POS_CHAPTER_NAME_SIZE = 30;
constexpr U32 POS_BALLOON_TITLE_SIZE = 40;
constexpr U32 POS_BALLOON_TEXT_SIZE = 500;
constexpr int POS_CHAPTER_LEVELS = 5;
// A card's script larger than this is refused.
constexpr U32 POS_SCRIPT_MAX_BYTES = 64 * 1024;
// How long a PHOTO waits for its picture.
constexpr TICKS POS_PHOTO_WAIT_MS = 5000;

// One level of the chapter stack.
typedef struct {
  char chapterName[POS_CHAPTER_NAME_SIZE];
  U32 chapterStart;   // where the chapter's body begins
  U32 chapterResume;  // where reading goes on when control comes back here
} CHAPTER_ITEM;

// The balloon (body: each line followed by '\n', the whole ended by '\r').
typedef struct {
  char title[POS_BALLOON_TITLE_SIZE];
  U32 widthPixels;
  U8 heightLines;
  POINT llAnchor;       // lower-left corner
  POINT pointerAnchor;  // (-1, -1) when none; never drawn
  char text[POS_BALLOON_TEXT_SIZE];
  BOOLEAN bActive;
  BOOLEAN bMoreInfo;  // a sub-chapter is on offer
} D_BALLOON;

// ---- The interpreter (keyboard task's thread) --------------------------------------

// Hands the interpreter the script text (not copied; it must live until the
// next call). A null pointer or size 0 leaves it without a script.
void T_KEYBOARD_vSetScript(const char* pData, U32 u32Size);
// Puts the interpreter back to the start: offset 0, empty chapter stack, no
// error, the preamble count given, no balloon, no picture, exit box hidden.
void T_KEYBOARD_vResetScript(U32 u32PreambleCount);
// One step; the time until the next step in ms, or -1 when the script stands
// still (after an error, or when it holds no command).
S32 T_KEYBOARD_s32ScriptStep(void);
// One step, then the demonstration timer started for the next one.
void T_KEYBOARD_vProcessPOSScript(void);

SCRIPT_LINE T_KEYBOARD_eGetScriptLine(char* scriptLine, U32* lineOffset, U32* gotoOffset);
POS_COMMAND T_KEYBOARD_eGetCommand(const char* scriptLine);
void T_KEYBOARD_vHandlePOSKeyChange(const char* scriptLine);
void T_KEYBOARD_vSetFilePointer(U32 offset);
// The body offset of the chapter named chapName (upper case), found in one
// pass from the start; FALSE when the script holds no such chapter.
BOOLEAN T_KEYBOARD_bFindChapter(const char* chapName, U32* pu32Offset);
void T_KEYBOARD_vFreePhotoBuffer(void);

// The customer pressed cursor east: with a sub-chapter on offer that is not
// entered yet, every task is reset and the sub-chapter runs. Whether one was on
// offer.
BOOLEAN T_KEYBOARD_bEnterMoreInfo(void);
// Places the exit box (a negative coordinate hides it); the default place
// is right at the top.
void T_KEYBOARD_vSetExitBox(S32 x, S32 y);
void T_KEYBOARD_vSetDefaultExitBox(void);

// ---- What the interpreter holds, for the tests and the draw function -----------------

ERROR_CODE T_KEYBOARD_eScriptError(void);
const D_BALLOON* T_KEYBOARD_pBalloon(void);
POINT T_KEYBOARD_ExitBoxAnchor(void);
BOOLEAN T_KEYBOARD_bShowingPhoto(void);
S8 T_KEYBOARD_s8ActiveChapter(void);
S8 T_KEYBOARD_s8StackTop(void);
const CHAPTER_ITEM* T_KEYBOARD_pChapter(int level);
U32 T_KEYBOARD_u32ScriptOffset(void);
U32 T_KEYBOARD_u32PreambleCount(void);
// The error's text in the current language ("" for NO_ERROR).
const char* T_KEYBOARD_pcErrorText(ERROR_CODE eError);

// Draw function of POS_MESSAGE_LAYER (view task's thread).
void T_KEYBOARD_vDrawPOSMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
