// Tide and current requests by site code and by name.
//
// The road of a request: the series step and the date are checked first
// (nothing is read for a step of 0, a date before February 2000 or past
// the engines' tables is refused); the station's service data record is
// found through the item of table 13 (tides) or 14 (currents) under the
// station's qualifier filter; its format word picks the method (bits 4-7:
// 0 or 4 harmonic, 2 tabular, 8 or 9 a tabular standard port of tides) and
// the current kind (bits 2-3); the station is loaded into the working
// record kept here on the request's stack and the engine runs. Every
// status on the way is returned as it comes.
#include "chartkit/tc_tides.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "chartkit/bp_services.h"
#include "chartkit/tide/tc_ba.h"
#include "chartkit/tide/tc_noaa.h"
#include "chartkit/ut_date.h"

namespace {

// The first acceptable instant, in seconds since 1970 (1 February 2000;
// the packed dates end in 2038, before the engines' tables do).
constexpr UT_TIME_T FIRST_INSTANT = 949363200;

// What eFind learns of a station and the loaders need: the table item, where its record lies and
// how long it is, the format word, and the table and offset of its reference station. A refOffset
// of 0 means the station has no reference and stands on its own.
struct Station {
  SINT item = 0;
  UINT32 offset = 0, format = 0, refTable = 0, refOffset = 0;
  SINT length = 0;
};

// Converts with a time offset of 0, so the limit is tested on the packed date and time as they
// stand, without the table's local offset. A date that does not convert and one that is too early
// give different statuses.
ERRORCODE eCheckDate(U32 date, U32 time) {
  UT_TIME_T t = 0;
  if (ut_date2time(0, date, time, &t) != 0) return ERR_TC_NOT_CONVERTED;
  if (t < FIRST_INSTANT) return ERR_TC_BEFORE_TABLES;
  return ERR_SUCCESS;
}

// Steps 3 and 4: the station's service data record.
ERRORCODE eFind(BPTABLE* t, SINT site, bool current, Station* s) {
  ERRORCODE e = bp_GetItemId(t, current ? 14 : 13, &s->item);
  if (e != ERR_SUCCESS) return e;
  // The filter is set before the lookup that works under it, and it stays on the table after the
  // request.
  e = bp_SetFilterQualifier(t, current ? CURRENT_STATION : TIDE_STATION);
  if (e != ERR_SUCCESS) return e;
  e = bp_CheckPortDataService(t, site, s->item, &s->offset);
  if (e != ERR_SUCCESS) return e;
  // The lookup can succeed and still give offset 0; that means no data of this kind and must not
  // be used as the place of a record.
  if (s->offset == 0) return ERR_TC_NO_DATA;
  return bp_GetPortServiceDataInfo(t, s->item, s->offset, &s->format, &s->length, &s->refTable, &s->refOffset);
}

// The method is the second hex digit from the right: a format of 0x84 gives 8, and 0x20 gives 2.
U32 u32Method(UINT32 format) { return (format >> 4) & 0xF; }

// A direction of more than 0 turned by the magnetic variation into
// [0, 360).
double dMagnetic(double d, double variation) {
  // A direction of 0 or less comes back as it is, as does any direction when the variation is 0 or
  // not a finite number.
  if (d <= 0 || variation == 0 || !isfinite(variation)) return d;
  double v = d + variation;
  // The floor wraps in both directions: 350 + 15 = 365 becomes 5, and 5 - 15 = -10 becomes 350,
  // since floor(-10 / 360) is -1.
  v -= 360.0 * floor(v / 360.0);
  if (v < 0) v += 360.0;
  return v;
}

// Corrects n results in place. Entries of type NOCURR are passed over, so the unused slots of a
// day keep their zeros. With absolute set the speed loses its sign and the direction and type
// alone tell flood from ebb.
void vCorrect(const BPTABLE* t, CURRENT* c, int n, bool absolute) {
  for (int k = 0; k < n; k++) {
    if (c[k].Type == NOCURR) continue;
    c[k].Direction = dMagnetic(c[k].Direction, t->HarmonicInfoTable.MagneticVariation);
    if (absolute) c[k].Intensity = fabs(c[k].Intensity);
  }
}

// A step is 3 minutes, so an hour holds 20 of them: a span of 24 hours at step 10 gives 24 * 20 /
// 10 = 48 entries. A negative span, or a step of 0 or less, gives none.
int nSeriesCount(SINT span, SINT step) { return step > 0 ? std::max<SINT>(span, 0) * 20 / step : 0; }

// What a request asks: one instant, a series or the day's events.
enum class Ask { One, Series, Daily };

// The one road for the three kinds of tide request. The caller passes pOut for one instant or a
// series and pDaily for a day, with null for the other, so a missing result array shows as both
// being null.
ERRORCODE eTides(BPTABLE* t, SINT site, Ask ask, U32 date, U32 time, SINT span, SINT step, TIDE* pOut,
                 DAILY_TIDES* pDaily) {
  if (ask == Ask::Series && step == 0) return ERR_TC_STEP;
  if (t == nullptr || (pOut == nullptr && pDaily == nullptr)) return ERR_TC_NO_ARGUMENT;
  // A day's request is checked at its midnight, whatever time came with it.
  ERRORCODE e = eCheckDate(date, ask == Ask::Daily ? 0 : time);
  if (e != ERR_SUCCESS) return e;
  Station s;
  e = eFind(t, site, false, &s);
  if (e != ERR_SUCCESS) return e;
  if (ask == Ask::Daily)
    for (TIDE& x : pDaily->Tide) x = {NOTIDE, 0, 0};
  U16 format = (U16)s.format;
  // The method is taken from the station's own format word before loading, because the loader gets
  // the address of the 16-bit copy and may change it.
  const U32 method = u32Method(s.format);
  const BOOLEAN primary = s.refOffset == 0 ? TRUE : FALSE;
  if (method == 0 || method == 4) {
    TC_NOAA_TIDE p;
    // The record is set up for its kind before the loader fills it; the engines below then work on
    // this same record.
    tc_InitGlobalsStruct(&p, TC_KIND_NOAA_TIDE, t);
    e = tc_NOAATideDataLoad(&p, s.item, s.offset, s.refOffset, s.length, &format);
    if (e != ERR_SUCCESS) return e;
    if (ask == Ask::One) return tc_NOAATide(&p, primary, date, time, pOut);
    if (ask == Ask::Series) return tc_NOAATides(&p, primary, date, time, span, (U16)step, pOut);
    return tc_NOAADailyTides(&p, primary, date, pDaily);
  }
  if (method == 2 || method == 8 || method == 9) {
    TC_BA_TIDE p;
    BA_TIDE_PARAMS params;
    memset(&p, 0, sizeof p);
    // The table pointer is set after the record is zeroed, since the memset would wipe it, and
    // before the loader, which is given just the record.
    p.pTable = t;
    e = tc_BATideDataLoad(&p, s.item, s.offset, s.refOffset, s.length, &format);
    if (e != ERR_SUCCESS) return e;
    // A method-2 station without a reference is a standard port too.
    const BOOLEAN standard = primary;
    // The series leaves before the parameters are fetched: those belong to a single date and time,
    // while one instant and a day each need exactly one set.
    if (ask == Ask::Series) return tc_BATides(&p, standard, date, time, span, (U16)step, pOut);
    e = tc_GetTideParamByDate(&p, date, ask == Ask::Daily ? 0 : time, &params);
    if (e != ERR_SUCCESS) return e;
    // The record points at a local of this block, so it must not outlive the call.
    p.pParams = &params;
    if (ask == Ask::One) return tc_BATide(&p, standard, date, time, pOut);
    return tc_BADailyTides(&p, standard, date, pDaily);
  }
  return ERR_TC_UNSUPPORTED;
}

// Follows the same steps as eTides, but clears its results before the date is checked, so a
// refused request for an instant or a day reads as NOCURR and not as old values. The array of a
// series is not cleared here.
ERRORCODE eCurrents(BPTABLE* t, SINT site, Ask ask, U32 date, U32 time, SINT span, SINT step, CURRENT* pOut,
                    DAILY_CURRENTS* pDaily) {
  if (ask == Ask::Series && step == 0) return ERR_TC_STEP;
  if (t == nullptr || (pOut == nullptr && pDaily == nullptr)) return ERR_TC_NO_ARGUMENT;
  if (ask == Ask::Daily)
    for (CURRENT& x : pDaily->Curr) x = {NOCURR, 0, 0, 0};
  if (ask == Ask::One) pOut->Type = NOCURR;
  ERRORCODE e = eCheckDate(date, ask == Ask::Daily ? 0 : time);
  if (e != ERR_SUCCESS) return e;
  Station s;
  e = eFind(t, site, true, &s);
  // For a day, missing current data has a status of its own, which lets a caller tell it from
  // other failures.
  if (e == ERR_TC_NO_DATA && ask == Ask::Daily) return ERR_TC_NO_CURRENT_DATA;
  if (e != ERR_SUCCESS) return e;
  U16 format = (U16)s.format;
  const U32 method = u32Method(s.format);
  const U16 kind = (U16)(s.format & 0xC);
  // The number of entries vCorrect goes through at the end: one, the length of the series, or the
  // 11 slots of DAILY_CURRENTS.
  const int n = ask == Ask::One ? 1 : ask == Ask::Series ? nSeriesCount(span, step) : 11;
  CURRENT* out = ask == Ask::Daily ? pDaily->Curr : pOut;
  if (method == 0 || method == 4) {
    TC_NOAA_CURRENT p;
    tc_InitGlobalsStruct(&p, TC_KIND_NOAA_CURRENT, t);
    e = tc_NOAACurrentDataLoad(&p, s.item, s.offset, (SINT)s.refTable, s.refOffset, s.length, &format);
    if (e != ERR_SUCCESS) return e;
    const BOOLEAN secondary = s.refOffset != 0 ? TRUE : FALSE;
    // The kind is read again after loading, from the format word the loader was given to update;
    // the engines must be chosen by this value.
    const U16 loadedKind = (U16)(format & 0xC);
    if (ask == Ask::One) {
      if (loadedKind != 0) {
        // For one instant, kind 0 goes to the plain engine and kinds 8 and 12, which have bit 3
        // set, to the rotary ones; kind 4 is refused. A series or a day hands the kind on to its
        // engine.
        if ((loadedKind & 0x8) == 0) return ERR_TC_UNSUPPORTED;
        e = secondary ? tc_NOAASecondaryRotaryCurrent(&p, date, time, pOut)
                      : tc_NOAAPrimaryRotaryCurrent(&p, date, time, pOut);
      } else {
        // This engine takes a flag for a primary station, while the series and daily ones take a
        // flag for a secondary station, hence the negation.
        e = tc_NOAACurrent(&p, !secondary, date, time, pOut);
      }
    } else if (ask == Ask::Series) {
      e = tc_NOAACurrents(&p, secondary, loadedKind, date, time, span, (U16)step, pOut);
    } else {
      e = tc_NOAADailyCurrents(&p, secondary, loadedKind, date, pDaily);
    }
  } else if (method == 2) {
    // A tabular current is worked out from two records, the current station's own and a tide
    // record for its reference, and the loader fills both. Each is zeroed before its table pointer
    // is set.
    TC_BA_TIDE reference;
    TC_BA_CURRENT c;
    memset(&reference, 0, sizeof reference);
    memset(&c, 0, sizeof c);
    reference.pTable = t;
    c.pTable = t;
    e = tc_BACurrentDataLoad(&c, &reference, s.item, s.offset, (SINT)s.refTable, s.refOffset, s.length, &format);
    if (e != ERR_SUCCESS) return e;
    // A tabular current rests on its reference station, so without one there is nothing to
    // compute.
    if (s.refOffset == 0) return ERR_TC_NO_DATA;
    if (ask == Ask::One)
      e = tc_BACurrent(&reference, &c, date, time, pOut);
    else if (ask == Ask::Series)
      e = tc_BACurrents(&reference, &c, date, time, span, (U16)step, pOut, n);
    else
      e = tc_BADailyCurrents(&reference, &c, date, pDaily);
  } else {
    return ERR_TC_UNSUPPORTED;
  }
  (void)kind;
  // These two statuses come with results that are still used, so they are corrected as on success;
  // after any other status the results stay as the engine left them. One instant keeps the sign of
  // its speed, a series and a day lose it.
  if (e == ERR_SUCCESS || e == ERR_TC_NO_DIRECTION || e == ERR_TC_HALF_CYCLE)
    vCorrect(t, out, n, ask != Ask::One);
  return e;
}

// The first station of the qualifier whose name begins with the name.
ERRORCODE eSiteByName(BPTABLE* t, const char* pcName, bool current, SINT* pSite) {
  if (t == nullptr || pcName == nullptr) return ERR_TC_NO_ARGUMENT;
  ERRORCODE e = bp_SetFilterQualifier(t, current ? CURRENT_STATION : TIDE_STATION);
  if (e != ERR_SUCCESS) return e;
  UINT32 range[2] = {0, 0};
  BUFFER codes;
  e = bp_GetPortCodesByName(t, pcName, 1, range, TRUE, &codes, 4);
  // ERR_BP_MORE is as good as success here, because just the first match is wanted.
  if (e != ERR_SUCCESS && e != ERR_BP_MORE) return e;
  if (codes.Count < 1) return ERR_BP_NO_SITE;
  *pSite = codes.Buffer[0];
  return ERR_SUCCESS;
}

// A request by name: the request by code of the station eSiteByName finds.
template <typename ByCode>
ERRORCODE eByName(BPTABLE* t, const char* pcName, bool current, ByCode byCode) {
  // byCode runs after a station is found, so when the name lookup fails its status is returned and
  // the caller's result is not touched.
  SINT site = 0;
  const ERRORCODE e = eSiteByName(t, pcName, current, &site);
  return e != ERR_SUCCESS ? e : byCode(site);
}

}  // namespace

ERRORCODE tc_GetTidesByPortCode(BPTABLE* pTable, SINT nSite, TC_DATETIME start, SINT nSpan, SINT nStep, TIDE* pOut) {
  return eTides(pTable, nSite, Ask::Series, start.Date, start.Time, nSpan, nStep, pOut, nullptr);
}

ERRORCODE tc_GetCurrentsByPortCode(BPTABLE* pTable, SINT nSite, TC_DATETIME start, SINT nSpan, SINT nStep,
                                   CURRENT* pOut) {
  return eCurrents(pTable, nSite, Ask::Series, start.Date, start.Time, nSpan, nStep, pOut, nullptr);
}

ERRORCODE tc_DailyTidesByPortCode(BPTABLE* pTable, SINT nSite, U32 date, DAILY_TIDES* pOut) {
  if (pOut == nullptr) return ERR_TC_NO_ARGUMENT;
  // The slots are cleared before any check in eTides, so a day refused for its date or for lack of
  // data reads as NOTIDE throughout.
  for (TIDE& x : pOut->Tide) x = {NOTIDE, 0, 0};
  return eTides(pTable, nSite, Ask::Daily, date, 0, 0, 0, nullptr, pOut);
}

ERRORCODE tc_DailyCurrentsByPortCode(BPTABLE* pTable, SINT nSite, U32 date, DAILY_CURRENTS* pOut) {
  if (pOut == nullptr) return ERR_TC_NO_ARGUMENT;
  // No clearing is needed here: eCurrents does it itself, right after its check of the arguments.
  return eCurrents(pTable, nSite, Ask::Daily, date, 0, 0, 0, nullptr, pOut);
}

ERRORCODE tc_GetTideByPortCode(BPTABLE* pTable, SINT nSite, TC_DATETIME at, TIDE* pOut) {
  return eTides(pTable, nSite, Ask::One, at.Date, at.Time, 0, 0, pOut, nullptr);
}

ERRORCODE tc_GetCurrentByPortCode(BPTABLE* pTable, SINT nSite, TC_DATETIME at, CURRENT* pOut) {
  if (pOut == nullptr) return ERR_TC_NO_ARGUMENT;
  return eCurrents(pTable, nSite, Ask::One, at.Date, at.Time, 0, 0, pOut, nullptr);
}

ERRORCODE tc_GetTidesByPortName(BPTABLE* pTable, const char* pcName, TC_DATETIME start, SINT nSpan, SINT nStep,
                                TIDE* pOut) {
  return eByName(pTable, pcName, false,
                 [&](SINT site) { return tc_GetTidesByPortCode(pTable, site, start, nSpan, nStep, pOut); });
}

ERRORCODE tc_GetCurrentsByPortName(BPTABLE* pTable, const char* pcName, TC_DATETIME start, SINT nSpan, SINT nStep,
                                   CURRENT* pOut) {
  return eByName(pTable, pcName, true,
                 [&](SINT site) { return tc_GetCurrentsByPortCode(pTable, site, start, nSpan, nStep, pOut); });
}

ERRORCODE tc_DailyTidesByPortName(BPTABLE* pTable, const char* pcName, U32 date, DAILY_TIDES* pOut) {
  return eByName(pTable, pcName, false, [&](SINT site) { return tc_DailyTidesByPortCode(pTable, site, date, pOut); });
}

ERRORCODE tc_DailyCurrentsByPortName(BPTABLE* pTable, const char* pcName, U32 date, DAILY_CURRENTS* pOut) {
  return eByName(pTable, pcName, true, [&](SINT site) { return tc_DailyCurrentsByPortCode(pTable, site, date, pOut); });
}

ERRORCODE tc_GetTideByPortName(BPTABLE* pTable, const char* pcName, TC_DATETIME at, TIDE* pOut) {
  return eByName(pTable, pcName, false, [&](SINT site) { return tc_GetTideByPortCode(pTable, site, at, pOut); });
}

ERRORCODE tc_GetCurrentByPortName(BPTABLE* pTable, const char* pcName, TC_DATETIME at, CURRENT* pOut) {
  return eByName(pTable, pcName, true, [&](SINT site) { return tc_GetCurrentByPortCode(pTable, site, at, pOut); });
}

ERRORCODE tc_SetLocalTimeOffset(BPTABLE* pTable, S32 offset) {
  if (pTable == nullptr) return ERR_TC_NO_ARGUMENT;
  // The field holds the converted value, and tc_GetTimeMeridian hands back that value and not the
  // packed span given here.
  pTable->HarmonicInfoTable.LocalTimeOffset = ut_timeofstosecs(offset);
  return ERR_SUCCESS;
}

ERRORCODE tc_SetMagneticVariation(BPTABLE* pTable, double dVariation) {
  if (pTable == nullptr) return ERR_TC_NO_ARGUMENT;
  // Stored without a check; dMagnetic ignores a value of 0 or one that is not finite, so such a
  // setting leaves directions as they are.
  pTable->HarmonicInfoTable.MagneticVariation = dVariation;
  return ERR_SUCCESS;
}

// Looks the station up just to prove that it has data of the kind asked for. The result is the
// table's single offset, the same for every station.
ERRORCODE tc_GetTimeMeridian(BPTABLE* pTable, SINT nSite, BOOLEAN bCurrent, SLONG* pResult) {
  if (pTable == nullptr || pResult == nullptr) return ERR_TC_NO_ARGUMENT;
  SINT item = 0;
  ERRORCODE e = bp_GetItemId(pTable, bCurrent ? 14 : 13, &item);
  if (e != ERR_SUCCESS) return e;
  bp_SetFilterQualifier(pTable, GENERIC_SITE);
  UINT32 offset = 0;
  e = bp_CheckPortDataService(pTable, nSite, item, &offset);
  // A station held back by the filter is accepted at this point; the offset then decides whether
  // there are data.
  if (e != ERR_SUCCESS && e != ERR_BP_FILTERED) return e;
  if (offset == 0) return ERR_TC_NO_DATA;
  UC_BUFFER b;
  SINT length = 0;
  // The bytes read are not used; the read serves as a test that the record can be reached, and its
  // failure is the request's failure.
  e = bp_GetPortServiceData(pTable, item, offset, &length, &b, 4);
  if (e != ERR_SUCCESS) return e;
  *pResult = pTable->HarmonicInfoTable.LocalTimeOffset;
  return ERR_SUCCESS;
}

S32 tc_s32StationDate(S32 nTime, S32 nOffset, U32* pDate) {
  UT_TIME time = 0;
  UT_DATE date = 0;
  const S32 r = ut_time2date((UT_TIME_T)nTime, &date, &time, nOffset);
  // The date is written on success alone, and a caller that wants just the status may pass null.
  if (r == 0 && pDate != nullptr) *pDate = date;
  return r;
}

S32 tc_s32Midnight(U32 date, TC_DATETIME* pStart) {
  UT_DATETIME dt{};
  const S32 r = ut_mkdatetime(&dt, date, 0);
  if (r == 0 && pStart != nullptr) *pStart = {dt.Date, dt.Time};
  return r;
}
