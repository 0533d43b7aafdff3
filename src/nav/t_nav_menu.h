// What the menu task asks of the navigation task.
#pragma once

#include "common/datadict.h"

// TRUE once the navigation engine has detected a GPS receiver. No side effect.
BOOLEAN T_NAV_bGPSDetected(void);
// Marks the GPS detected; the navigation task calls it at the first GPS.
void T_NAV_vSetGPSDetected(void);
// Starts navigation to the waypoint under the cursor (the go-to action of the
// cursor's info menu).
void T_NAV_vGoToWaypointInMenu(void);
// Shows a timed notice: the text in the current language with its first
// field in braces replaced by sParam (removed when sParam is null), at most
// 255 characters, for nUINoteCountdown alarm updates.
void T_NAV_vSetNavUINoteWithTimeout(LANG_TEXT pMessageText, const char* sParam, S32 nUINoteCountdown,
                                    BOOLEAN bParamWyptName);
// The text of the last notice ("" for none) and its count-down.
void T_NAV_vGetNavUINote(char* pcText, U32 u32Size, S32* pnCountdown);
