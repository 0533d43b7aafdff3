// The factory inline test's hardware checks: each reads one source (a
// sensor's item, a card slot, a file, the network, the GPS receiver's
// signal figures) or drives one output (the backlight) and gives a verdict.
// The keypad check is a state machine fed with key events.
#pragma once

#include "kernel/l_types.h"
#include "ui/u_keyboard.h"

enum TEST_RESULT : S32 { PENDING = 1, PASS = 2, FAIL = 3 };

// The keypad test's step: even steps wait for a key's press, odd ones for
// its release; 32 when every key was pressed and released.
typedef S32 TESTING_KEY;
constexpr TESTING_KEY FIRST_KEY = 0;
constexpr TESTING_KEY LAST_KEY = 31;
constexpr U32 INLINETEST_KEY_TEXT_SIZE = 200;

// Value checks: PENDING when the item cannot be read (the speed port's
// temperature and the battery also when it is invalid); *pu32Display the
// value rounded to a whole number (0 below zero).
TEST_RESULT H_INLINETEST_eTestSpeedWaterTemperatue(U32* pu32Display, U16 u16Min, U16 u16Max);
TEST_RESULT H_INLINETEST_eTestTransducerWaterTemperatue(U32* pu32Display, U16 u16Min, U16 u16Max);
TEST_RESULT H_INLINETEST_eTestSpeed(U32* pu32Display, S16 s16Min, S16 s16Max);
// FAIL when the whole-number value is below min or above max, compared as
// unsigned numbers (a negative minimum never passes).
TEST_RESULT H_INLINETEST_eBatteryVoltage(U32* pu32Display, S16 s16Max, S16 s16Min);
// "AC01": PASS when TRUE, FAIL when FALSE, PENDING when unknown.
TEST_RESULT H_INLINETEST_eAccessoryPort(U32* pu32Display);
// One ping of the station's address (20 characters): PASS when answered;
// otherwise FAIL with the ping's status written over the address. An
// address that is not one (IPv4 or IPv6) is not pinged at all.
TEST_RESULT H_INLINETEST_eEthernetTest(char* pcAddress);
// The card in the slot holds "TEST.TXT": PASS; no card: PENDING; no file: FAIL.
TEST_RESULT H_INLINETEST_eTestMMC(U32 u32Slot);
// PASS when the slot is empty, PENDING while a card is in it.
TEST_RESULT H_INLINETEST_eTestMMCCardPresent(U32 u32Slot);
// The files given (null for none) open: both with bBoth, else either.
TEST_RESULT H_INLINETEST_eCheckNand(const char* pcFile1, const char* pcFile2, BOOLEAN bBoth);
// The GPS receiver's averaged carrier-to-noise figure for the satellites
// asked for, within min and max.
TEST_RESULT H_INLINETEST_eTestGPS(U32* pu32Display, S16 s16Max, S16 s16Min, S16 s16Satellites);
// TRUE at once when "SNMV" is TRUE; otherwise every file of the md5sum list
// is read and its MD5 compared, and a whole match stores "SNMV" = TRUE.
// Names in the list are relative to the base directory or absolute within
// it; a name with "..", or one outside, fails the check.
BOOLEAN H_INLINETEST_bVerifyMapChecksums(const char* pcList);
// The internal GPS receiver as the inline test drives it, filled by the NMEA
// task at start: its reset to the factory set-up, the two u-blox answers
// (which 1: OTP, else LLC; 412 bytes of room) and the averaged
// carrier-to-noise figure of a satellite (998 and above: none, see
// H_INLINETEST_eTestGPS). Until it is filled there is no receiver: nothing
// is reset, the answers stay empty and the figure is 998 (no byte yet).
typedef struct {
  void (*pfnFactoryReset)(void);
  void (*pfnGetEfuseData)(char* pBuffer, U32 which);
  U32 (*pfnAvgCnoValue)(U32 satNum);
} H_INLINETEST_GPS;
void H_INLINETEST_vSetGps(const H_INLINETEST_GPS* pGps);
void H_INLINETEST_vResetGps(void);
void H_INLINETEST_vGetEfuseData(char* pBuffer, U32 which);
// Sets "CBAK" to the next level of 3, 6, 10, 3 ... (PASS).
TEST_RESULT H_INLINETEST_eTestBackLight(void);
// One key event of the keypad test.
void H_INLINETEST_vHandleKeypadTest(const MSG_KEY_CHANGE* pKey, TESTING_KEY* pStep, char* pcLastAction,
                                    char* pcPrevAction);
// Back to the press step of the current pair (0 for 0, 1 and above 31).
void H_INLINETEST_vResetCurrentKeyTest(TESTING_KEY* pStep);
