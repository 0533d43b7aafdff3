// The menu task's key handling and value editing.
//
// While a menu is open the menu task owns the keypad. Cursor north and south
// move the selection, east and west change the selected value: sliders move
// while the key is held and are written when it is released (an immediate
// slider at every event), stepped values stop at their limits, angles wrap.
#include "ui/t_menu_keys.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "ui/t_view.h"
#include "kernel/l_timer.h"
#include "ui/u_gauges.h"
#include "system/h_database.h"
#include "ui/t_startup.h"
#include "system/u_convert.h"
#include "ui/t_menu.h"
#include "ui/t_menu_draw.h"
#include "ui/t_menu_open.h"
#include "ui/u_texts.h"

namespace {

// Every handler works on this one shared record. The reference is fetched at each use, so nothing
// in this file keeps a copy of the menu state that could go stale.
MENU_STATE& M() { return T_MENU_rState(); }

// The text in the current language, or the one at index 0 when that entry is null or empty. It
// never returns null, so the result can go straight to a "%s" format.
const char* pcText(LANG_TEXT p) {
  if (p == nullptr) return "";
  const char* s = p[nCurrentLanguage()];
  if (s == nullptr || s[0] == 0) s = p[0];
  return s != nullptr ? s : "";
}

void vGood() { L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }
void vBad() { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

// Reads the union member that the format names. A double holds each 32-bit integer exactly, so
// going through here and back through vOf does not change an integer value.
double dOf(DATA_FORMAT f, DB_DATA_TYPE v) {
  switch (f) {
    case DF_FLOAT:
      return v.fVal;
    case DF_UNSIGNED32:
      return v.u32Val;
    default:
      return v.s32Val;
  }
}

// The reverse of dOf. Integers are rounded to nearest, halves away from zero (2.5 gives 3), and
// limited to the range of the type first, because converting an out-of-range double to an integer
// is undefined: -1.0 as unsigned gives 0, and 5e9 gives 0xFFFFFFFF.
DB_DATA_TYPE vOf(DATA_FORMAT f, double d) {
  switch (f) {
    case DF_FLOAT:
      return DB_VALUE_FLOAT((float)d);
    case DF_UNSIGNED32:
      return DB_VALUE_U32(d <= 0 ? 0u : d >= 4294967295.0 ? 0xFFFFFFFFu : (U32)std::llround(d));
    default:
      return DB_VALUE_S32(d <= -2147483648.0 ? INT32_MIN : d >= 2147483647.0 ? INT32_MAX : (S32)std::llround(d));
  }
}

// The internal value of a display value.
DB_DATA_TYPE vInternal(DATA_TYPE dt, DATA_FORMAT f, UNIT_TYPE u, DB_DATA_TYPE disp) {
  // The conversion is done in double and only the result is rounded to the item's format, so an
  // integer item loses at most one rounding.
  return vOf(f, dConvertToInternal(dOf(f, disp), dt, u));
}

BOOLEAN bIsSlider(MENU_CONTROL c) { return c == M_SLIDER || c == M_SLIDER_VARIABLE_STEP || c == M_SLIDER_IMMEDIATE; }

// The bound database item of an item, 0 for none.
FOURCHARID idOf(const MENU_ITEM* p) {
  switch (p->control) {
    case M_SLIDER:
    case M_SLIDER_IMMEDIATE:
    case M_SLIDER_VARIABLE_STEP:
      return p->parameters.slider.FourCharId;
    case M_PROGRESS_BAR:
      return p->parameters.progress.FourCharId;
    case M_NUMERIC_ENTRY:
      return p->parameters.numEntry.FourCharId;
    case M_SELECTION_BOX:
      return p->parameters.selector.FourCharId;
    case M_ANGLE_ADJUST:
      return p->parameters.angleadjust.FourCharId;
    default:
      return 0;
  }
}

// Writes p->value, which is in internal units, and not the shown unitsValue. Kinds without a bound
// item, such as actions and check boxes, get id 0 from idOf and are passed over.
void vWrite(const MENU_ITEM* p) {
  FOURCHARID id = idOf(p);
  if (id != 0) H_DATABASE_bUpdateValue(id, p->value, P_NORMAL);
}

// Decimals shown for a step.
U8 u8Precision(double step) {
  // The step is taken in rounded thousandths. Without the rounding a step of 0.7 held as
  // 0.69999999 would become 699 and ask for three decimals. A step of 5 gives 5000 and no
  // decimals, 0.5 gives 500 and one, 0.25 gives 250 and two.
  long k = (long)(step * 1000.0 + (step >= 0 ? 0.5 : -0.5));
  if (k % 1000 == 0) return 0;
  if (k % 100 == 0) return 1;
  if (k % 10 == 0) return 2;
  return 3;
}

// The precision counts for floats alone and is capped at three decimals; the integer formats
// ignore it.
void vFormat(char* buf, size_t n, DATA_FORMAT f, DB_DATA_TYPE v, U8 precision) {
  if (f == DF_FLOAT) {
    std::snprintf(buf, n, "%.*f", precision > 3 ? 3 : (int)precision, (double)v.fVal);
  } else if (f == DF_UNSIGNED32) {
    std::snprintf(buf, n, "%d", (int)v.u32Val);
  } else {
    std::snprintf(buf, n, "%d", (int)v.s32Val);
  }
}

// The limits record of the unit: the first that names it, else the closing
// U_NONE record (which carries the defaults). -1 without limits.
int nLimitsIndex(const MENU_LIMITS* pLimits, UNIT_TYPE units) {
  // Callers must test for -1 before they index the table: an item without limits is neither
  // clamped nor given new minimum, maximum and step values.
  if (pLimits == nullptr) return -1;
  int i = 0;
  for (; pLimits[i].Units != U_NONE; i++) {
    if (pLimits[i].Units == units) return i;
    if (i > 64) break;  // a table without its closing record
  }
  return i;
}

// Fields shared by the slider, progress bar and numeric entry records.
struct NumericFields {
  FOURCHARID id;
  // These point into the item's own parameter record, so a write through them changes the item.
  // The structure must not outlive the item it was taken from.
  DB_DATA_TYPE* pMin;
  DB_DATA_TYPE* pMax;
  DB_DATA_TYPE* pStep;
  LANG_TEXT suffix;
  LANG_TEXT left;
  LANG_TEXT right;
  // Both are buffers inside the item, written with MENU_LIMIT_STRING_SIZE as their size.
  char* maxString;
  char* minString;
  const MENU_LIMITS* pLimits;
  U8* pPrecision;
};

// Gives the three record types one shape, so that vNumericStrings needs only one code path. The
// initialisers are positional and must follow the member order of NumericFields. Every other
// control lands in the default branch and is read as a slider, so call this for numeric kinds
// only.
NumericFields fieldsOf(MENU_ITEM* p) {
  CONTROL_PARAMETERS& c = p->parameters;
  switch (p->control) {
    case M_PROGRESS_BAR:
      return {c.progress.FourCharId, &c.progress.minValue, &c.progress.maxValue, &c.progress.stepValue,
              c.progress.valueStrSuffix, c.progress.pCtrlTextLeft, c.progress.pCtrlTextRight,
              c.progress.maxString, c.progress.minString, c.progress.pLimits, &c.progress.u8precision};
    case M_NUMERIC_ENTRY:
      return {c.numEntry.FourCharId, &c.numEntry.minValue, &c.numEntry.maxValue, &c.numEntry.stepValue,
              c.numEntry.valueStrSuffix, c.numEntry.pCtrlTextLeft, c.numEntry.pCtrlTextRight,
              c.numEntry.maxString, c.numEntry.minString, c.numEntry.pLimits, &c.numEntry.u8precision};
    default:
      return {c.slider.FourCharId, &c.slider.minValue, &c.slider.maxValue, &c.slider.stepValue,
              c.slider.valueStrSuffix, c.slider.pCtrlTextLeft, c.slider.pCtrlTextRight,
              c.slider.maxString, c.slider.minString, c.slider.pLimits, &c.slider.u8precision};
  }
}

// Brings a numeric item up to date in a fixed order: fetch the value, choose the units, load the
// limits for those units, convert, clamp, then format. Each step uses the result of the one
// before, so for example the limits cannot be loaded before the units are known.
void vNumericStrings(MENU_ITEM* p, BOOLEAN bForce) {
  NumericFields f = fieldsOf(p);
  const BOOLEAN bSlider = bIsSlider(p->control);
  // The mark is recognised by its address, not by its text, so an item must use the Hidden table
  // itself to have no value string.
  const BOOLEAN bHidden = f.suffix == (LANG_TEXT)Hidden;
  const int lang = nCurrentLanguage();

  // While a cursor key is held, a slider's p->value is ahead of the database, because it is
  // written only on release. Fetching then would undo the steps made so far. bForce fetches all
  // the same.
  if (!bSlider || !M().repeatActive || bForce) {
    DB_DATA_TYPE v{};
    BOOLEAN bValid = FALSE;
    DB_ATTRIBUTES attr{};
    if (H_DATABASE_bFetch(f.id, &v, &bValid, &attr) && bValid) {
      p->value = v;
      p->DataType = attr.DataType;
      p->dataFormat = H_DATABASE_DataType(attr.DataType);
    } else if (!bSlider) {
      return;  // progress bars and numeric entries only follow valid values
    }
  }
  // A slider whose fetch failed carries on with the value and type it had. If no format was ever
  // found it is handled as a float.
  if (p->dataFormat == DF_ERROR) p->dataFormat = DF_FLOAT;
  const DATA_FORMAT fmt = p->dataFormat;

  UNIT_TYPE units = H_DATABASE_CurrentUnits(p->DataType);
  // Distance sliders work in the small unit of the chosen system: metres when the setting is U_KM
  // or U_NAUT_MILES_M, feet for any other. The limits table of such a slider is therefore searched
  // for U_METRES or U_FEET, not for the user's own distance unit.
  if (bSlider && p->DataType == D_DISTANCE) units = (units == U_KM || units == U_NAUT_MILES_M) ? U_METRES : U_FEET;
  p->units = units;

  const int k = nLimitsIndex(f.pLimits, units);
  double dStep = 1.0;
  // The limits are loaded again at each refresh, so a change of units takes effect without
  // registering the item anew. Without a table the old limits stay and dStep remains 1.0, which
  // shows no decimals.
  if (k >= 0) {
    const MENU_LIMITS& lim = f.pLimits[k];
    *f.pMin = vOf(fmt, lim.fMinimum);
    *f.pMax = vOf(fmt, lim.fMaximum);
    *f.pStep = vOf(fmt, lim.fIncrement);
    dStep = lim.fIncrement;
    // The same index k picks the row in pLevels, so that table must have its rows in the same
    // order as pLimits, with one for the closing U_NONE record too.
    if (p->control == M_SLIDER_VARIABLE_STEP && p->parameters.slider.pLevels != nullptr) {
      p->parameters.slider.accelStep1 = DB_VALUE_FLOAT(p->parameters.slider.pLevels[k].fStep1);
      p->parameters.slider.accelStep2 = DB_VALUE_FLOAT(p->parameters.slider.pLevels[k].fStep2);
    }
  }
  *f.pPrecision = fmt == DF_FLOAT ? u8Precision(dStep) : 0;
  vFormat(f.maxString, MENU_LIMIT_STRING_SIZE, fmt, *f.pMax, *f.pPrecision);
  vFormat(f.minString, MENU_LIMIT_STRING_SIZE, fmt, *f.pMin, *f.pPrecision);

  p->unitsValue = vOf(fmt, dConvertFromInternal(dOf(fmt, p->value), p->DataType, units));

  p->value_string[0] = 0;
  // A hidden value leaves with an empty string. Its unitsValue has been converted but not clamped.
  if (bHidden) return;
  const double d = dOf(fmt, p->unitsValue);
  // At or beyond an end, the shown value is set to the limit and the end's own text, if there is
  // one, replaces the number. With a minimum of 0 and a left text, both 0 and -0.2 show that text.
  // p->value itself is not clamped here.
  if (k >= 0 && d <= dOf(fmt, *f.pMin)) {
    p->unitsValue = *f.pMin;
    if (f.left != nullptr) {
      std::snprintf(p->value_string, MENU_VALUE_STRING_SIZE, "%s", pcText(f.left));
      return;
    }
  } else if (k >= 0 && d >= dOf(fmt, *f.pMax)) {
    p->unitsValue = *f.pMax;
    if (f.right != nullptr) {
      std::snprintf(p->value_string, MENU_VALUE_STRING_SIZE, "%s", pcText(f.right));
      return;
    }
  }
  char num[24];
  // Times are shown as minutes and two-digit seconds, so 95 gives "1:35".
  if (p->DataType == D_TIME) {
    S32 s = (S32)std::llround(dOf(fmt, p->unitsValue));
    std::snprintf(num, sizeof num, "%d:%02d", s / 60, s % 60 < 0 ? -(s % 60) : s % 60);
  } else {
    vFormat(num, sizeof num, fmt, p->unitsValue, *f.pPrecision);
  }
  // A suffix given by the item replaces the name of the unit; it is not added to it.
  const char* tail = f.suffix != nullptr ? pcText(f.suffix) : H_DATABASE_pcUnitsString(units, (U32)lang);
  std::snprintf(p->value_string, MENU_VALUE_STRING_SIZE, "%s%s", num, tail != nullptr ? tail : "");
}

}  // namespace

// ---- Display strings -----------------------------------------------------------

void T_MENU_vUpdateDisplayStrings(MENU_ITEM* pItem, BOOLEAN bForceUpdate) {
  // Fills in what a row shows from its data source. The key handlers call it after a change, and
  // with bForceUpdate when the database value must win over the one held in the item.
  if (pItem == nullptr) return;
  switch (pItem->control) {
    case M_SLIDER:
    case M_SLIDER_IMMEDIATE:
    case M_SLIDER_VARIABLE_STEP:
    case M_PROGRESS_BAR:
    case M_NUMERIC_ENTRY:
      vNumericStrings(pItem, bForceUpdate);
      break;
    case M_SELECTION_BOX: {
      M_SELECTION_BOX_PARAMETERS& s = pItem->parameters.selector;
      DB_DATA_TYPE v{};
      BOOLEAN bValid = FALSE;
      // A failed or invalid fetch keeps the item's last value, and the search below then runs on
      // that.
      if (H_DATABASE_bFetch(s.FourCharId, &v, &bValid, nullptr) && bValid) pItem->value = v;
      // A value none of the choices holds (a readout whose item does not
      // exist yet) is shown as no choice, never as a choice it is not.
      s.CurSelection = s.numberSelections < 256 ? (U8)s.numberSelections : 0;
      // The first match wins when two choices hold the same value. The bound of 256 is there
      // because CurSelection is a U8. With the values 0, 5 and 9 and a held value of 7 nothing
      // matches, CurSelection stays 3, and the string stays empty.
      for (U32 i = 0; s.pSelectionValueArray != nullptr && i < s.numberSelections && i < 256; i++) {
        if (s.pSelectionValueArray[i] == pItem->value.u32Val) {
          s.CurSelection = (U8)i;
          break;
        }
      }
      pItem->value_string[0] = 0;
      if (s.pSelectionList != nullptr && s.CurSelection < s.numberSelections)
        std::snprintf(pItem->value_string, MENU_VALUE_STRING_SIZE, "%s", pcText(s.pSelectionList[s.CurSelection]));
      break;
    }
    case M_CHECK_LIST:
    case M_CHECK_BOX: {
      const M_CHECK_LIST_PARAMETERS& c = pItem->parameters.checkList;
      // A check item has no database value: its state is asked of the callback each time and kept
      // in unitsValue. Without a callback it counts as not checked.
      pItem->unitsValue = DB_VALUE_U32(c.getCheck != nullptr ? (U32)c.getCheck(c.context) : 0u);
      break;
    }
    case M_ANGLE_ADJUST: {
      DB_DATA_TYPE v{};
      BOOLEAN bValid = FALSE;
      if ((!M().repeatActive || bForceUpdate) &&
          H_DATABASE_bFetch(pItem->parameters.angleadjust.FourCharId, &v, &bValid, nullptr) && bValid)
        pItem->value = v;
      pItem->unitsValue = pItem->value;
      // The comparison is by address, so pItem must be the registered item; a copy of the selected
      // row would be given its title like the other rows.
      if (T_MENU_pSelectedItem() == pItem)
        pItem->value_string[0] = 0;
      else
        std::snprintf(pItem->value_string, MENU_VALUE_STRING_SIZE, "%s", pcText(pItem->pMenuTitle));
      break;
    }
    case M_ACTION_LIST:
    case M_ACTION_LIST_SHRUNKEN:
      break;
    default:
      pItem->value_string[0] = 0;
      break;
  }
}

// ---- Steps ----------------------------------------------------------------------

BOOLEAN T_MENU_bIncrementValue(DATA_TYPE dataType, DB_DATA_TYPE* pValue, DB_DATA_TYPE* pUnitsValue,
                               DATA_FORMAT dataFormat, UNIT_TYPE units, const DB_DATA_TYPE* pMax,
                               const DB_DATA_TYPE* pStep, U32 u32Count) {
  // Moves the shown value up by u32Count steps and then derives the internal value from it. FALSE
  // means that it already stood at the maximum or above; a step cut short by the maximum still
  // counts as a move. In both cases *pValue is written again.
  BOOLEAN bMoved = TRUE;
  if (dataFormat == DF_FLOAT) {
    const float v = pUnitsValue->fVal, mx = pMax->fVal, st = pStep->fVal;
    if (v >= mx) {
      *pUnitsValue = DB_VALUE_FLOAT(mx);
      bMoved = FALSE;
    } else {
      // Floats are first brought to the nearest whole multiple of the step, so values stay on the
      // step's grid and rounding errors do not add up. From 0.7 with a step of 0.5, 0.7 / 0.5
      // rounds to 1, and one step up gives (1 + 1) * 0.5 = 1.0. A zero step keeps the value and
      // avoids the division.
      double q = st != 0 ? std::nearbyint((double)v / st) : v;
      double n = ((double)u32Count + q) * st;
      if (st == 0) n = v;
      if (n > mx) n = mx;
      *pUnitsValue = DB_VALUE_FLOAT((float)n);
    }
  } else if (dataFormat == DF_UNSIGNED32) {
    const U32 v = pUnitsValue->u32Val, mx = pMax->u32Val;
    if (v >= mx) {
      *pUnitsValue = DB_VALUE_U32(mx);
      bMoved = FALSE;
    } else {
      // The sum is made in 64 bits, so a value near the top of the range cannot wrap round to a
      // small one before it is compared with the maximum.
      U64 n = (U64)v + (U64)u32Count * pStep->u32Val;
      *pUnitsValue = DB_VALUE_U32(n > mx ? mx : (U32)n);
    }
  } else {
    const S32 v = pUnitsValue->s32Val, mx = pMax->s32Val;
    if (v >= mx) {
      *pUnitsValue = DB_VALUE_S32(mx);
      bMoved = FALSE;
    } else {
      S64 n = (S64)v + (S64)u32Count * pStep->s32Val;
      *pUnitsValue = DB_VALUE_S32(n > mx ? mx : (S32)n);
    }
  }
  *pValue = vInternal(dataType, dataFormat, units, *pUnitsValue);
  return bMoved;
}

BOOLEAN T_MENU_bDecrementValue(DATA_TYPE dataType, DB_DATA_TYPE* pValue, DB_DATA_TYPE* pUnitsValue,
                               DATA_FORMAT dataFormat, UNIT_TYPE units, const DB_DATA_TYPE* pMin,
                               const DB_DATA_TYPE* pMax, const DB_DATA_TYPE* pStep, U32 u32Count) {
  // The counterpart of the increment, with the same meaning of the result: FALSE only when the
  // value was already at the minimum or below.
  BOOLEAN bMoved = TRUE;
  if (dataFormat == DF_FLOAT) {
    const float v = pUnitsValue->fVal, mn = pMin->fVal, st = pStep->fVal;
    if (v <= mn) {
      *pUnitsValue = DB_VALUE_FLOAT(mn);
      bMoved = FALSE;
    } else {
      // The same grid as for the increment: 0.7 with a step of 0.5 counts as one step, so one down
      // gives 0.
      double q = st != 0 ? std::nearbyint((double)v / st) : v;
      double n = (q - (double)u32Count) * st;
      if (st == 0) n = v;
      if (n < mn) n = mn;
      *pUnitsValue = DB_VALUE_FLOAT((float)n);
    }
  } else if (dataFormat == DF_UNSIGNED32) {
    const U32 v = pUnitsValue->u32Val, mn = pMin->u32Val;
    if (v <= mn) {
      *pUnitsValue = DB_VALUE_U32(mn);
      bMoved = FALSE;
    } else {
      U32 n = v - u32Count * pStep->u32Val;  // may wrap: caught below
      // With v = 3, a step of 5 and a minimum of 0, the subtraction wraps to 4294967294. That is
      // greater than v, so the value becomes the minimum.
      if (n < mn || n > pMax->u32Val || n > v) n = mn;
      *pUnitsValue = DB_VALUE_U32(n);
    }
  } else {
    const S32 v = pUnitsValue->s32Val, mn = pMin->s32Val;
    if (v <= mn) {
      *pUnitsValue = DB_VALUE_S32(mn);
      bMoved = FALSE;
    } else {
      S64 n = (S64)v - (S64)u32Count * pStep->s32Val;
      *pUnitsValue = DB_VALUE_S32(n < mn ? mn : (S32)n);
    }
  }
  *pValue = vInternal(dataType, dataFormat, units, *pUnitsValue);
  return bMoved;
}

STEP_LEVEL T_MENU_eGetStepLevel(double* pdValue, double dStep1, double dStep2, U32* pu32Count, BOOLEAN bUp) {
  // Finds which of three ranges the value lies in and so how far one step goes. When a move would
  // cross from one range to another, it puts the value on the boundary and cuts the count to one,
  // so that a fast repeat does not carry a large count into a range with another step.
  const double v = *pdValue;
  const double n = *pu32Count;
  const STEP_LEVEL level = v <= dStep1 ? VAR_STEP_1 : v <= dStep2 ? VAR_STEP_2 : VAR_STEP_3;
  if (bUp) {
    // With dStep1 = 10 and a count of 1, 9 moves on to 10 by an ordinary first-level step. From 10
    // the next would be 11, past the boundary, so the value stays on 10 and the step is taken at
    // the second level.
    if (level == VAR_STEP_1 && v + n > dStep1) {
      *pdValue = dStep1;
      *pu32Count = 1;
      return VAR_STEP_2;
    }
    if (level == VAR_STEP_2 && v >= dStep2 - 5 * n) {
      *pdValue = dStep2;
      *pu32Count = 1;
      return VAR_STEP_3;
    }
  } else {
    if (level == VAR_STEP_2 && v < dStep1 + 5 * n) {
      *pdValue = dStep1;
      *pu32Count = 1;
      return VAR_STEP_2;
    }
    // With dStep2 = 50, a value of 55 and a count of 1, 55 is below 50 + 10. The value is put on
    // 50 and the caller then takes one second-level step down from there.
    if (level == VAR_STEP_3 && v < dStep2 + 10 * n) {
      *pdValue = dStep2;
      *pu32Count = 1;
      return VAR_STEP_2;
    }
  }
  return level;
}

// ---- The exit-key timer ---------------------------------------------------------

void T_MENU_vStopExitKeyTimer(void) {
  MENU_STATE& m = M();
  // A null pExitTimer means that no timer runs, so calling this twice does no harm. EXIT is given
  // up only together with a timer.
  if (m.pExitTimer == nullptr) return;
  auto* t = static_cast<TIMER_INFO*>(m.pExitTimer);
  L_TIMER_Stop(t);
  L_TIMER_Release(t);
  m.pExitTimer = nullptr;
  U_KEYBOARD_bUnregisterKeys(M_MENU, KEY_MASK_EXIT);
}

void T_MENU_vStartExitKeyTimer(void) {
  MENU_STATE& m = M();
  // A kernel timer belongs to the task that took it: another task's thread
  // leaves the timer to the menu task.
  if (T_MENU_bLoopRunning() && L_TASK_GetID(0) != MENUTASK) {
    // The request is noted before the signal, so that the menu task finds it when it wakes. The
    // calling thread touches neither the timer nor pExitTimer.
    m.bExitTimerRequest = TRUE;
    L_SEMA_Signal(SEMA_MBOX_MENU);
    return;
  }
  m.bExitTimerRequest = FALSE;
  if (m.pExitTimer != nullptr) {
    T_MENU_vStopExitKeyTimer();
    return;
  }
  TIMER_INFO* t = L_TIMER_Allocate();
  // If no timer can be had or started, EXIT is given up at once: pExitTimer stays null, and
  // T_MENU_vStopExitKeyTimer would return before it reached the unregistering.
  if (t == nullptr || L_TIMER_Start(t, MENU_EXIT_KEY_TIME, 0, SEMA_TIMER_EXIT_KEY) == nullptr) {
    if (t != nullptr) L_TIMER_Release(t);
    U_KEYBOARD_bUnregisterKeys(M_MENU, KEY_MASK_EXIT);
    return;
  }
  // Set only once the timer runs. T_MENU_vKeyEvent takes a non-null pointer as the sign that EXIT
  // and releases are to be swallowed.
  m.pExitTimer = t;
}

// ---- Keys -----------------------------------------------------------------------

namespace {

BOOLEAN bIsSubKind(ACTIVE_MENU e) {
  // The range test relies on MAIN_SUB_MENU to MAIN_SUB_MENU_3 standing next to each other in the
  // enumeration.
  return e == EXPRESS_SUB_MENU || (e >= MAIN_SUB_MENU && e <= MAIN_SUB_MENU_3) || e == INFO_SUB_MENU;
}

// The window's top row of the open menu.
S32& rTop() {
  // Returns a reference, so callers scroll by assigning to it. It belongs to the menu that was
  // open at the call and must be fetched again once activeMenu changes.
  MENU_STATE& m = M();
  switch (m.activeMenu) {
    case INFO_MENU:
      return m.TopInfoMenuItem;
    case FLOATING_MENU:
      return m.TopFloatingMenuItem;
    case SINGLE_CENTERED_MENU:
      return m.TopSingleCenteredMenuItem;
    default:
      return bIsSubKind(m.activeMenu) ? m.TopSubMenuItem : m.TopMenuItem;
  }
}

// The layer and the flag must change together: the flag decides whether the next key answers the
// panel or acts on the row.
void vRemoveConfirm() {
  U_VIEW_bUnRegisterLayer(CONFIRM_MENU_LAYER);
  M().bConfirmActive = FALSE;
}

void vShowConfirm();

// Whether the open list of the selected item is open; closes it.
BOOLEAN bCloseOpenList(MENU_ITEM* p) {
  // TRUE tells the caller that the key was used up by closing the list, so that EXIT or west does
  // nothing further. The highlight goes back to 0, and the list starts at its first choice when it
  // is opened again.
  if (p == nullptr) return FALSE;
  if ((p->control == M_SUB_MENU || p->control == M_SUB_MENU_HOT) && p->parameters.submenu.bIsActive) {
    p->parameters.submenu.bIsActive = FALSE;
    p->value = DB_VALUE_U32(0);
    return TRUE;
  }
  if ((p->control == M_ACTION_LIST || p->control == M_ACTION_LIST_SHRUNKEN) && p->parameters.actionList.bIsActive) {
    p->parameters.actionList.bIsActive = FALSE;
    p->value = DB_VALUE_U32(0);
    return TRUE;
  }
  return FALSE;
}

// Sliders alone wait for the release. The other kinds write their value at the step itself and are
// left alone here.
void vCommitSlider(MENU_ITEM* p) {
  if (p != nullptr && bIsSlider(p->control)) vWrite(p);
}

// Opens the sub-menu of the item's highlighted choice (or its only choice).
void vOpenSubMenuOfItem(MENU_ITEM* p) {
  M_SUB_MENU_PARAMETERS& s = p->parameters.submenu;
  // The item's function runs before the number of choices is read, so whatever it changes in this
  // item counts for this same press.
  if (s.pt2Function != nullptr) s.pt2Function();
  MENU_STATE& m = M();
  m.lastMainMenuIndex = m.activeMenuItemIndex;
  // A single choice opens its sub-menu directly. With several, the first press only opens the
  // list, and a second one takes the highlighted choice.
  if (s.numberChoices == 1) {
    T_MENU_vActivateSubMenu(T_MENU_s32SubMenuOfChoice(p, 0));
  } else if (!s.bIsActive) {
    s.bIsActive = TRUE;
    p->value = DB_VALUE_U32(0);
  } else {
    // The choice must be read before the value is reset, because p->value is what holds the
    // highlight.
    const U32 choice = p->value.u32Val;
    s.bIsActive = FALSE;
    p->value = DB_VALUE_U32(0);
    T_MENU_vActivateSubMenu(T_MENU_s32SubMenuOfChoice(p, choice));
  }
}

void vMenuKey() {
  MENU_STATE& m = M();
  // Repeated presses go round: nothing open, express menu, main menu, nothing. From a main menu
  // page or sub-menu, or with the confirm panel over the express menu, one press closes
  // everything.
  switch (m.activeMenu) {
    case NO_MENU:
      T_MENU_vActivateHotMenu();
      vGood();
      break;
    case EXPRESS_MENU:
      if (m.bConfirmActive) {
        T_MENU_vDoRemoveMenus(FALSE);
      } else {
        T_MENU_vActivateMainMenu();
      }
      vGood();
      break;
    case MAIN_MENU:
    case EXPRESS_SUB_MENU:
    case MAIN_SUB_MENU:
    case MAIN_SUB_MENU_1:
    case MAIN_SUB_MENU_2:
    case MAIN_SUB_MENU_3:
    case MAIN_GRP_MENU:
      U_GAUGES_vResetReadoutSubMenuStatus();
      T_MENU_vDoRemoveMenus(FALSE);
      vGood();
      break;
    case INFO_MENU:
    case FLOATING_MENU:
    case INFO_SUB_MENU:
      vBad();
      break;
    default:  // quick setup, single-centred
      break;
  }
  // Done for every menu, also when the key was refused or ignored, so MENU ends the readout mode
  // in each case.
  U_GAUGES_vResetReadoutSubMenuStatus();
  m.bReadoutMenuActivate = FALSE;
}

void vExitKey() {
  MENU_STATE& m = M();
  m.bMenuHidden = FALSE;
  // Each press takes away one layer: the confirm panel, else an open list, else one sub-menu level
  // or the menu itself. The kind and the row are noted before anything is removed, because the
  // quick setup branch below already changes the active menu.
  const ACTIVE_MENU open = m.activeMenu;
  MENU_ITEM* p = T_MENU_pSelectedItem();
  if (m.bQuickConfigMenuDisplayed) {
    // The start-up task takes its quick setup menu down with keys and layer.
    T_STARTUP_vRemoveQuickConfigMenu();
    m.bQuickConfigMenuDisplayed = FALSE;
    T_MENU_vSetActiveMenu(NO_MENU);
  }
  if (m.bConfirmActive) {
    vRemoveConfirm();
  } else if (open == EXPRESS_MENU || open == INFO_MENU || open == FLOATING_MENU || open == SINGLE_CENTERED_MENU) {
    if (!bCloseOpenList(p)) {
      // The handler is looked up while the floating menu is still the active one, and called once
      // the menus are gone.
      MENU_FUNCTION exitHandler = nullptr;
      if (open == FLOATING_MENU && m.activeFloatingMenu >= 0 && m.activeFloatingMenu < MENU_NUM_FLOATING_MENUS)
        exitHandler = m.floatingMenus[m.activeFloatingMenu].ExitKeyHandler;
      T_MENU_vDoRemoveMenus(FALSE);
      if (exitHandler != nullptr) exitHandler();
    }
  } else if (open == MAIN_MENU) {
    // In the main menu EXIT on the tab row closes it. From a row it first closes that row's open
    // list, or else goes back to the tab row.
    if (!m.bMenuItemActive) {
      T_MENU_vDoRemoveMenus(FALSE);
    } else if (!bCloseOpenList(p)) {
      m.bMenuItemActive = FALSE;
      m.activeMenuItemIndex = 0;
      m.TopMenuItem = 0;
      T_MENU_vUpdateActiveMenuList();
      // Set again after the list is rebuilt, so that the tab row is selected whatever the rebuild
      // did to the flag.
      m.bMenuItemActive = FALSE;
    }
  } else if (bIsSubKind(open) && m.menuLevel > 0) {
    if (p != nullptr && p->control == M_SELECTION_BOX) m.bReadoutMenuActivate = FALSE;
    if (!bCloseOpenList(p)) {
      // Back to the calling level: its kind, its row and its window.
      if (open >= MAIN_SUB_MENU && open <= MAIN_SUB_MENU_3) U_GAUGES_vUpdateReadoutMenuItems();
      // The level goes down before it is used as an index, since a caller is stored under its own
      // level: from level 2, callingMenu[1] and MenuItemRange[1] are restored. The test for
      // menuLevel > 0 keeps the index from going negative.
      m.menuLevel--;
      const S32 level = m.menuLevel;
      const ACTIVE_MENU calling = m.callingMenu[level];
      T_MENU_vSetActiveMenu(calling);
      // When the calling level is a sub-menu too, the same layer goes on to draw it and must stay
      // registered.
      if (!bIsSubKind(calling)) U_VIEW_bUnRegisterLayer(SUB_MENU_LAYER);
      T_MENU_vUpdateActiveMenuList();
      // The calling level's window and row as they were when it opened the sub-menu.
      const auto& range = m.MenuItemRange[level];
      // The list may have become shorter since. The noted rows are used only if they still fit it
      // and are in order: a noted row 7 in a list of now 6 items is dropped, and the position left
      // by the list update stands.
      if (range.s32_LastActiveMenuIndex >= 0 && range.s32_LastActiveMenuIndex < m.numActiveMenuItems &&
          range.s32_TopMenuItem >= 0 && range.s32_TopMenuItem <= range.s32_LastActiveMenuIndex &&
          range.s32_BottomMenuItem >= range.s32_LastActiveMenuIndex &&
          range.s32_BottomMenuItem < m.numActiveMenuItems) {
        m.activeMenuItemIndex = range.s32_LastActiveMenuIndex;
        T_MENU_vSetTopRow(range.s32_TopMenuItem);
        m.BottomMenuItem = range.s32_BottomMenuItem;
      }
      // The sub-menu was opened from a row, so the selection returns to the list and not to the
      // tab row.
      if (calling == MAIN_MENU) m.bMenuItemActive = TRUE;
    }
  }
  vGood();
}

// Moves the selection of a list by one row; TRUE when it moved.
BOOLEAN bMoveRow(BOOLEAN bNorth) {
  MENU_STATE& m = M();
  const S32 count = m.numActiveMenuItems;
  const S32 rows = T_MENU_s32WindowRows();
  S32& top = rTop();
  // In the main menu the tab row is one more stop in the circle: south from it goes to the first
  // row, north to the last, and going past either end leads back to it. The other menus wrap from
  // one end of the list to the other.
  if (m.activeMenu == MAIN_MENU) {
    if (!m.bMenuItemActive) {  // the tab row
      if (count == 0) return FALSE;
      m.bMenuItemActive = TRUE;
      if (bNorth) {
        m.activeMenuItemIndex = count - 1;
        // Shows the last full window: with 12 items and 5 rows the top becomes 7 and row 11 is
        // selected. A list that fits starts at 0.
        top = count > rows ? count - rows : 0;
      } else {
        m.activeMenuItemIndex = 0;
        top = 0;
      }
    } else if ((bNorth && m.activeMenuItemIndex == 0) || (!bNorth && m.activeMenuItemIndex >= count - 1)) {
      m.bMenuItemActive = FALSE;
      m.activeMenuItemIndex = 0;
      top = 0;
    } else if (bNorth) {
      // The window scrolls only when the selection stands on its edge. For south that edge is
      // BottomMenuItem, which must therefore be right from the last move.
      if (m.activeMenuItemIndex == top) top--;
      m.activeMenuItemIndex--;
    } else {
      if (m.activeMenuItemIndex == m.BottomMenuItem) top++;
      m.activeMenuItemIndex++;
    }
  } else {
    if (count == 0) return FALSE;
    if (bNorth && m.activeMenuItemIndex <= 0) {
      m.activeMenuItemIndex = count - 1;
      top = count > rows ? count - rows : 0;
    } else if (!bNorth && m.activeMenuItemIndex >= count - 1) {
      m.activeMenuItemIndex = 0;
      top = 0;
    } else if (bNorth) {
      m.activeMenuItemIndex--;
      if (m.activeMenuItemIndex < top) top = m.activeMenuItemIndex;
    } else {
      m.activeMenuItemIndex++;
      // Scrolls just far enough to show the new row: with 5 rows from top 0, moving to row 5 makes
      // the top 1.
      if (m.activeMenuItemIndex > top + rows - 1) top = m.activeMenuItemIndex - rows + 1;
    }
  }
  if (top < 0) top = 0;
  // The last shown row follows from the new top: top 7 with 5 rows gives 11. A list shorter than
  // the window counts its own items instead.
  m.BottomMenuItem = top + (count < rows ? count : rows) - 1;
  if (m.BottomMenuItem < top) m.BottomMenuItem = top;
  return TRUE;
}

void vNorthSouth(const MSG_KEY_CHANGE* pKey, MENU_ITEM* p) {
  MENU_STATE& m = M();
  const BOOLEAN bNorth = pKey->cursor == CURSOR_NORTH;
  // vEastWest ignores east and west until MENU_EAST_WEST_HOLD_OFF has passed since this time. The
  // lowest bit is set so that the time is never 0, which there stands for no north or south event
  // yet.
  m.timer = (TICKS)L_CLOCK_qwGetTimeInTicks() | 1u;
  // The panel belongs to the selected row, so the selection may not move away beneath it.
  if (m.bConfirmActive) {
    vBad();
    return;
  }
  m.bShowMenuList = TRUE;
  if (m.activeMenu == SINGLE_CENTERED_MENU) return;
  // An open choice list or action list moves its highlighted choice.
  if (p != nullptr) {
    BOOLEAN bSubOpen = FALSE;
    U32 n = 0;
    if ((p->control == M_SUB_MENU || p->control == M_SUB_MENU_HOT) && p->parameters.submenu.bIsActive) {
      bSubOpen = bNorth || m.activeMenu == MAIN_MENU || p->control == M_SUB_MENU;
      n = p->parameters.submenu.numberChoices;
    }
    if ((p->control == M_ACTION_LIST || p->control == M_ACTION_LIST_SHRUNKEN) &&
        p->parameters.actionList.bIsActive) {
      bSubOpen = TRUE;
      n = p->parameters.actionList.numberChoices;
    }
    if (bSubOpen) {
      // The highlight stops at both ends and does not wrap: with three choices it runs from 0 to
      // 2, and a further press is refused.
      U32 c = p->value.u32Val;
      if (bNorth && c > 0) {
        p->value = DB_VALUE_U32(c - 1);
        vGood();
      } else if (!bNorth && c + 1 < n) {
        p->value = DB_VALUE_U32(c + 1);
        vGood();
      } else {
        vBad();
      }
      return;
    }
  }
  if (bMoveRow(bNorth)) {
    vGood();
    if (!bNorth && m.bReadoutMenuActivate) U_GAUGES_vRegisterReadoutSubMenuItems((U32)m.activeMenuItemIndex);
  } else {
    vBad();
  }
}

void vAction(MENU_ITEM* p, MENU_FUNCTION fn, BOOLEAN bConfirm) {
  MENU_STATE& m = M();
  if (!bConfirm) {
    // The function was read from the row by the caller, so it can still be called after the info
    // menu has been removed.
    if (m.activeMenu == INFO_MENU) T_MENU_vDoRemoveMenus(FALSE);
    if (fn != nullptr) fn();
    return;
  }
  // A confirmed action takes two calls. The first only shows the panel; the next takes the panel
  // down and then runs the function, which so finds no panel open.
  if (!m.bConfirmActive) {
    vShowConfirm();
  } else {
    vRemoveConfirm();
    if (fn != nullptr) fn();
  }
  (void)p;
}

void vEastWest(const MSG_KEY_CHANGE* pKey, MENU_ITEM* p) {
  MENU_STATE& m = M();
  const BOOLEAN bEast = pKey->cursor == CURSOR_EAST;
  // (timer 0: no north or south event yet)
  if (m.timer != 0 && (S32)((TICKS)L_CLOCK_qwGetTimeInTicks() - m.timer) < (S32)MENU_EAST_WEST_HOLD_OFF) return;
  // Only the first event of a press clicks; the repeats of a held key are silent.
  const BOOLEAN bClick = pKey->count <= 1;
  auto good = [&] {
    if (bClick) vGood();
  };
  auto bad = [&] {
    if (bClick) vBad();
  };

  if (m.activeMenu == MAIN_MENU && !m.bMenuItemActive) {
    // The tab row: the next or previous active tab, wrapping.
    for (S32 i = 1; i <= MENU_NUM_TABS; i++) {
      // Going west adds MENU_NUM_TABS - i instead of subtracting i, which keeps the dividend from
      // going negative: with 5 tabs, west from tab 0 gives 4. The last turn comes back to the
      // present tab, so with no other tab active nothing changes.
      S32 t = (m.activeTab + (bEast ? i : MENU_NUM_TABS - i)) % MENU_NUM_TABS;
      if (m.mainMenuTabs[t].bTabActive) {
        m.activeTab = t;
        break;
      }
    }
    m.activeMenuItemIndex = 0;
    m.TopMenuItem = 0;
    T_MENU_vUpdateActiveMenuList();
    m.bMenuItemActive = FALSE;
    vGood();
    return;
  }
  if (p == nullptr) {
    bad();
    return;
  }
  // Changing a value in the express menu leaves the selected row alone on show; the next north or
  // south brings the list back.
  if (m.activeMenu == EXPRESS_MENU) m.bShowMenuList = FALSE;
  // A held key speeds up after a while: up to a count of 20 each event is one step, at 25 it is
  // six.
  const U32 steps = pKey->count > 19 ? pKey->count - 19 : 1;

  switch (p->control) {
    case M_SLIDER:
    case M_SLIDER_IMMEDIATE:
    case M_SLIDER_VARIABLE_STEP: {
      M_SLIDER_PARAMETERS& s = p->parameters.slider;
      U32 n = steps;
      if (p->control == M_SLIDER_VARIABLE_STEP) {
        double v = dOf(p->dataFormat, p->unitsValue);
        const double before = v;
        STEP_LEVEL lvl = T_MENU_eGetStepLevel(&v, s.accelStep1.fVal, s.accelStep2.fVal, &n, bEast);
        // If the value was put on a boundary, it must be stored in the item first, because the
        // step below starts from unitsValue.
        if (v != before) {
          p->unitsValue = vOf(p->dataFormat, v);
          p->value = vInternal(p->DataType, p->dataFormat, p->units, p->unitsValue);
        }
        // The number of the level is itself the step size. It has to be set at each event, since
        // the display update below loads the table's increment into stepValue again when there is
        // a limits table.
        s.stepValue = vOf(p->dataFormat, (double)lvl);
      }
      BOOLEAN bMoved = bEast ? T_MENU_bIncrementValue(p->DataType, &p->value, &p->unitsValue, p->dataFormat, p->units,
                                                       &s.maxValue, &s.stepValue, n)
                             : T_MENU_bDecrementValue(p->DataType, &p->value, &p->unitsValue, p->dataFormat, p->units,
                                                       &s.minValue, &s.maxValue, &s.stepValue, n);
      // Not forced: repeatActive is set by now, so the new value is kept and shown without being
      // fetched. It reaches the database through vCommitSlider.
      T_MENU_vUpdateDisplayStrings(p, FALSE);
      if (bMoved) good(); else bad();
      break;
    }
    case M_PROGRESS_BAR: {
      M_PROGRESS_BAR_PARAMETERS& s = p->parameters.progress;
      BOOLEAN bMoved = bEast ? T_MENU_bIncrementValue(p->DataType, &p->value, &p->unitsValue, p->dataFormat, p->units,
                                                       &s.maxValue, &s.stepValue, steps)
                             : T_MENU_bDecrementValue(p->DataType, &p->value, &p->unitsValue, p->dataFormat, p->units,
                                                       &s.minValue, &s.maxValue, &s.stepValue, steps);
      if (bMoved) {
        // Unlike a slider, this is written at every step that moves the value.
        vWrite(p);
        good();
      } else {
        bad();
      }
      break;
    }
    case M_NUMERIC_ENTRY: {
      M_NUMERIC_ENTRY_PARAMETERS& s = p->parameters.numEntry;
      BOOLEAN bMoved = bEast ? T_MENU_bIncrementValue(p->DataType, &p->value, &p->unitsValue, p->dataFormat, p->units,
                                                       &s.maxValue, &s.stepValue, steps)
                             : T_MENU_bDecrementValue(p->DataType, &p->value, &p->unitsValue, p->dataFormat, p->units,
                                                       &s.minValue, &s.maxValue, &s.stepValue, steps);
      if (bEast || bMoved) vWrite(p);
      if (bMoved) good(); else bad();
      break;
    }
    case M_SELECTION_BOX: {
      M_SELECTION_BOX_PARAMETERS& s = p->parameters.selector;
      if (s.numberSelections == 0 || s.pSelectionValueArray == nullptr) {
        bad();
        break;
      }
      // The step starts from the value the item holds now, not from the
      // choice noted when it was last drawn: a selector registered anew
      // (its list changed) or whose value another task changed meanwhile
      // would otherwise step from a stale choice, refusing a press or
      // skipping to a choice the person never passed.
      T_MENU_vUpdateDisplayStrings(p, TRUE);
      U32 cur = s.CurSelection;
      if (cur >= s.numberSelections) {
        cur = 0;  // no choice held: the first press shows the first choice
      } else if (bEast) {
        if (cur + 1 < s.numberSelections) {
          cur++;
        } else if (m.bLoopSelections) {
          cur = 0;
        } else {
          bad();
          break;
        }
      } else {
        if (cur == 0) {
          bad();
          break;
        }
        cur--;
      }
      s.CurSelection = (U8)cur;
      p->value = DB_VALUE_U32(s.pSelectionValueArray[cur]);
      vWrite(p);
      if (s.FourCharId == FCID("CVAS")) m.bShowMenuList = TRUE;
      // Forced, so the row shows what the database holds after the write, even if that is not the
      // value just chosen.
      T_MENU_vUpdateDisplayStrings(p, TRUE);
      good();
      break;
    }
    case M_ACTION:
    case M_ACTION_EXT:
      if (bEast) {
        if (p->control == M_ACTION)
          vAction(p, p->parameters.action.pt2Function, p->parameters.action.confirm);
        else
          vAction(p, p->parameters.actionExt.pt2Function, p->parameters.actionExt.confirm);
        // Only the confirm panel stands over the row alone: an action that
        // ran (one that took its own row away, "Cancel MOB Navigation", or
        // opened a picker over the menu) leaves the whole list, not a row
        // the person never chose, drawn alone until the next key.
        if (!m.bConfirmActive && m.activeMenu == EXPRESS_MENU) m.bShowMenuList = TRUE;
        good();
      } else if (m.bConfirmActive) {
        vRemoveConfirm();
        if (m.activeMenu == EXPRESS_MENU) m.bShowMenuList = TRUE;
        good();
      } else {
        bad();
      }
      break;
    case M_SUB_MENU:
      if (bEast) {
        vOpenSubMenuOfItem(p);
        good();
      } else if (bCloseOpenList(p)) {
        good();
      } else {
        bad();
      }
      break;
    case M_ACTION_LIST:
    case M_ACTION_LIST_SHRUNKEN: {
      M_ACTION_LIST_PARAMETERS& a = p->parameters.actionList;
      if (!bEast) {
        // West undoes one step at a time: first the confirm panel, then the open list.
        if (m.bConfirmActive) {
          vRemoveConfirm();
          good();
        } else if (bCloseOpenList(p)) {
          good();
        } else {
          bad();
        }
        break;
      }
      if (!a.bIsActive) {
        a.bIsActive = TRUE;
        p->value = DB_VALUE_U32(0);
        good();
        break;
      }
      const U32 choice = p->value.u32Val;
      // The choice is checked against the number of choices before either table is read. A missing
      // confirm table means that no choice asks for confirmation.
      MENU_FUNCTION fn = (a.pt2Function != nullptr && choice < a.numberChoices) ? a.pt2Function[choice] : nullptr;
      const BOOLEAN bConfirm = a.bConfirm != nullptr && choice < a.numberChoices && a.bConfirm[choice];
      if (bConfirm) {
        // Noted before vAction changes the flag. TRUE means that this press gave the confirmation
        // and the action has run; the express menu is then closed and opened anew.
        const BOOLEAN bWasShown = m.bConfirmActive;
        vAction(p, fn, TRUE);
        if (bWasShown && m.activeMenu == EXPRESS_MENU && p->control == M_ACTION_LIST) {
          T_MENU_vDoRemoveMenus(FALSE);
          T_MENU_vActivateHotMenu();
        }
      } else {
        vAction(p, fn, FALSE);
      }
      good();
      break;
    }
    case M_CHECK_LIST:
      if (bEast && p->parameters.checkList.setCheck != nullptr)
        p->parameters.checkList.setCheck(p->parameters.checkList.context);
      break;
    case M_CHECK_BOX:
      if (bEast) {
        vGood();
        if (p->parameters.checkList.setCheck != nullptr)
          p->parameters.checkList.setCheck(p->parameters.checkList.context);
      }
      break;
    case M_ANGLE_ADJUST: {
      M_ANGLE_ADJUST_PARAMETERS& a = p->parameters.angleadjust;
      S32 v = p->value.s32Val;
      const S32 st = a.stepValue.s32Val, mx = a.maxValue.s32Val, mn = a.minValue.s32Val;
      if (bEast) {
        v += st;
        // One correction is enough as long as a step is smaller than the full turn. With a minimum
        // of 0, a maximum of 360 and a step of 5, east from 355 gives 0, and west from 5 gives
        // 360. The repeat count is not used, so a held key turns by one step per event.
        if (v >= mx) v -= mx;
      } else {
        v -= st;
        if (v <= mn) v += mx;
      }
      p->value = DB_VALUE_S32(v);
      p->unitsValue = p->value;
      vWrite(p);
      good();
      break;
    }
    default:  // the hot kinds are handled before; the rest has no value
      break;
  }
}

void vGotoKey() {
  MENU_STATE& m = M();
  if (m.activeMenu == FLOATING_MENU && m.activeFloatingMenu >= 0 && m.activeFloatingMenu < MENU_NUM_FLOATING_MENUS &&
      m.floatingMenus[m.activeFloatingMenu].GoToKeyHandler != nullptr) {
    m.floatingMenus[m.activeFloatingMenu].GoToKeyHandler();
    return;
  }
  // The go-to actions of the cursor's info menu.
  const MENU_ITEM* p = T_MENU_pSelectedItem();
  // The test relies on the go-to priorities standing together in the enumeration, from
  // MENU_GO_TO_WAYPOINT to MENU_GOTO_ROUTE4.
  if (m.activeMenu == INFO_MENU && p != nullptr && p->priority >= MENU_GO_TO_WAYPOINT &&
      p->priority <= MENU_GOTO_ROUTE4) {
    // The target is passed on while the info menu is still open; the menus are cleared only
    // afterwards.
    T_MENU_pNavServices()->pfnvGoToInfoMenuTarget();
    U_MENU_vClearMenus();
    return;
  }
  vBad();
}

void vInfoKey(MENU_ITEM* p) {
  MENU_STATE& m = M();
  if (m.activeMenu == INFO_MENU) {
    vGood();
    T_MENU_vDoRemoveMenus(FALSE);
    return;
  }
  if (m.activeMenu == FLOATING_MENU && p != nullptr && p->control == M_ANGLE_ADJUST) {
    // Read before the menus are removed, because the row belongs to the menu that is about to go.
    MENU_FUNCTION fn = p->parameters.angleadjust.fnCbOnInfo;
    vGood();
    T_MENU_vDoRemoveMenus(FALSE);
    if (fn != nullptr) fn();
    return;
  }
  if (m.bReadoutMenuActivate) {
    if (!U_GAUGES_bGetReadoutSubMenuStatus()) {
      m.lastMainMenuIndex = m.activeMenuItemIndex;
      LANG_TEXT pName = nullptr;
      U_GAUGES_vGetCurrentItemName((U32)m.activeMenuItemIndex, &pName);
      if (pName != nullptr) T_MENU_vActiveSubMenuByMenuName(pName);
    } else if (p != nullptr && (p->control == M_CHECK_LIST || p->control == M_CHECK_BOX) &&
               p->parameters.checkList.setCheck != nullptr) {
      p->parameters.checkList.setCheck(p->parameters.checkList.context);
    }
    // Opening a sub-menu above changes the selection, so the row is looked up again before it is
    // used.
    p = T_MENU_pSelectedItem();
  }
  if (p == nullptr) {
    vBad();
    return;
  }
  switch (p->control) {
    case M_CHECK_LIST:
      // With the readout status set, the branch above has already called setCheck in readout mode;
      // a second call for the same press would follow here.
      if (!U_GAUGES_bGetReadoutSubMenuStatus() && p->parameters.checkList.setCheck != nullptr)
        p->parameters.checkList.setCheck(p->parameters.checkList.context);
      vGood();
      break;
    case M_CHECK_BOX:
      if (p->parameters.checkList.setCheck != nullptr) p->parameters.checkList.setCheck(p->parameters.checkList.context);
      vGood();
      break;
    case M_ACTION_HOT:
      if (p->parameters.action.pt2Function != nullptr) p->parameters.action.pt2Function();
      vGood();
      break;
    case M_SUB_MENU_HOT:
      m.bShowMenuList = TRUE;
      vOpenSubMenuOfItem(p);
      vGood();
      break;
    default:
      vBad();
      break;
  }
}

}  // namespace

void T_MENU_vHandleKeys(const MSG_KEY_CHANGE* pKey) {
  MENU_STATE& m = M();
  // A hidden menu takes no key except a press of EXIT, which only shows it again and does not
  // close it.
  if (m.bMenuHidden) {
    if (pKey->key == KEY_MASK_EXIT && pKey->state == KEY_DOWN) {
      m.bMenuHidden = FALSE;
      vGood();
    }
    return;
  }
  // Handled before the test for an open menu, as this is the key that opens one.
  if (pKey->key == KEY_MASK_MENU) {
    if (pKey->state == KEY_DOWN) vMenuKey();
    return;
  }
  if (m.activeMenu == NO_MENU) return;
  MENU_ITEM* p = T_MENU_pSelectedItem();
  // On the tab row no item is selected, so p is cleared to keep the keys from acting on row 0.
  if (m.activeMenu == MAIN_MENU && !m.bMenuItemActive) p = nullptr;

  switch (pKey->key) {
    case KEY_MASK_CURSOR: {
      const CURSOR_POSITION c = pKey->cursor;
      if (c == CURSOR_NORTH_EAST || c == CURSOR_SOUTH_EAST || c == CURSOR_SOUTH_WEST || c == CURSOR_NORTH_WEST) return;
      // Taken from the last direction pressed, because what has to be written depends on the steps
      // made before this event.
      const BOOLEAN bLastEW = m.lastCursorDown == CURSOR_EAST || m.lastCursorDown == CURSOR_WEST;
      if (pKey->state == KEY_UP) {
        // Written before repeatActive is cleared. In the other order a display refresh in between
        // could fetch the old database value over the one the user has just set.
        if (bLastEW) vCommitSlider(p);
        m.repeatActive = FALSE;
        return;
      }
      if (c != CURSOR_NORTH && c != CURSOR_EAST && c != CURSOR_SOUTH && c != CURSOR_WEST) return;
      // A change of direction without a release writes the slider first, also when the new
      // direction leaves the row. An immediate slider writes the value of the previous event here,
      // and its last one on release.
      if (p != nullptr && bLastEW &&
          ((m.repeatActive && c != m.lastCursorDown) || p->control == M_SLIDER_IMMEDIATE))
        vCommitSlider(p);
      // Must be set before the key is handled, so that the display update during a slider step
      // keeps the edited value.
      m.repeatActive = TRUE;
      m.lastCursorDown = c;
      if (p != nullptr && (p->control == M_ACTION_HOT || p->control == M_SUB_MENU_HOT) &&
          (c == CURSOR_EAST || c == CURSOR_WEST)) {
        if (c == CURSOR_EAST) {
          // East on a hot sub-menu row does the same as INFO. A hot action runs from here only
          // while the list is shown, and west does nothing on either kind.
          if (p->control == M_SUB_MENU_HOT) {
            vInfoKey(p);
          } else if (m.bShowMenuList && p->parameters.action.pt2Function != nullptr) {
            p->parameters.action.pt2Function();
          }
        }
        return;
      }
      if (c == CURSOR_NORTH || c == CURSOR_SOUTH) {
        vNorthSouth(pKey, p);
      } else {
        vEastWest(pKey, p);
      }
      return;
    }
    case KEY_MASK_EXIT:
      if (pKey->state == KEY_DOWN) vExitKey();
      return;
    case KEY_MASK_GOTO:
      if (pKey->state == KEY_DOWN) vGotoKey();
      return;
    case KEY_MASK_INFO:
      if (pKey->state == KEY_DOWN) vInfoKey(p);
      return;
    default:
      if (pKey->state == KEY_DOWN) vBad();
      return;
  }
}

void T_MENU_vKeyEvent(const MSG_KEY_CHANGE* pKey) {
  MENU_STATE& m = M();
  // The quick setup follows the start-up options at once: a key pressed
  // before it was drawn answered the options (a busy unit takes its keys
  // late, or its start-up timed out under the key), so it does nothing here.
  if (pKey->u32PressedMs != 0) {
    // The lock covers only this test and is released at the end of the block, so the key itself is
    // handled without it. The times are compared by signed difference, which stays right when the
    // millisecond counter wraps.
    L_MUTEX_Hold hold(RES_MENU);  // the view task notes the drawing
    if (m.activeMenu == QUICK_SETUP_MENU &&
        (m.u32QuickMenuDrawnMs == 0 || static_cast<S32>(pKey->u32PressedMs - m.u32QuickMenuDrawnMs) < 0))
      return;
  }
  // A key moves on from a row taken away: it is not chosen again.
  if (pKey->state == KEY_DOWN) m.pExpressReturnRow = nullptr;
  if (m.pExitTimer != nullptr) {
    // Swallowed right after the menus closed: EXIT, and a release, which
    // belongs to a key pressed before (a quick tap's release reaches the
    // menu before the keys it gave up on closing are taken back). The
    // press of another key moves on.
    if (pKey->key == KEY_MASK_EXIT || pKey->state != KEY_DOWN) return;
    T_MENU_vStopExitKeyTimer();
    // The timer may have expired just before it was stopped. Its signal would otherwise still be
    // waiting and be taken for an expiry after this new key press.
    L_SEMA_SetPending(SEMA_TIMER_EXIT_KEY);  // forget a pending expiry
  }
  T_MENU_vHandleKeys(pKey);
  if (pKey->state != KEY_DOWN) return;
  // A press on a selected item is shown at once (an expedited frame), but a
  // moving slider or angle at the next ordinary frame, so that a held key
  // does not redraw the screen at every step. With nothing selected (the
  // menus just closed) the next ordinary frame shows it.
  const MENU_ITEM* p = M().activeMenu != NO_MENU ? T_MENU_pSelectedItem() : nullptr;
  // A variable-step slider waits for the ordinary frame only on east and west, the keys that move
  // it; other keys on it are shown at once.
  const BOOLEAN bEastWest = pKey->key == KEY_MASK_CURSOR && (pKey->cursor == CURSOR_EAST || pKey->cursor == CURSOR_WEST);
  if (p == nullptr || p->control == M_SLIDER || p->control == M_SLIDER_IMMEDIATE || p->control == M_ANGLE_ADJUST ||
      (p->control == M_SLIDER_VARIABLE_STEP && bEastWest))
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  else
    T_VIEW_vRequestExpeditedViewUpdate();
}

// The confirm panel over the selected row.
namespace {
void vShowConfirm() {
  // Only puts the panel on show. The action waits in the selected row until the next east, when
  // vAction finds bConfirmActive set.
  MENU_STATE& m = M();
  U_VIEW_bRegisterLayer(T_MENU_vDrawConfirmMenuLayer, CONFIRM_MENU_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                        nullptr);
  m.bConfirmActive = TRUE;
}
}  // namespace
