// Tide and current predictions (least form): the installed source answers.
// The series arguments are checked here, as the engines will: span hours
// from the start every step x 3 minutes.
#include "chartkit/tc_tides.h"

#include <atomic>

#include "chartkit/ut_date.h"

namespace {

std::atomic<const TC_SOURCE*> s_pTideSource{nullptr};

bool bSeries(SINT nSpan, SINT nStep, SINT* pCount) {
  if (nStep <= 0 || nSpan <= 0 || nSpan > 48) return false;
  *pCount = nSpan * 20 / nStep;
  return true;
}

}  // namespace

void tc_vInstallSource(const TC_SOURCE* pSource) { s_pTideSource = pSource; }

ERRORCODE tc_GetTidesByPortCode(BPTABLE* pTable, SINT nSite, TC_DATETIME start, SINT nSpan, SINT nStep, TIDE* pOut) {
  SINT n = 0;
  if (!bSeries(nSpan, nStep, &n)) return ERR_TC_STEP;
  const TC_SOURCE* s = s_pTideSource;
  if (pTable == nullptr || pOut == nullptr || s == nullptr || s->pfTides == nullptr) return ERR_TC_NO_STATION;
  return s->pfTides(pTable, nSite, start, nStep * 180, n, pOut);
}

ERRORCODE tc_GetCurrentsByPortCode(BPTABLE* pTable, SINT nSite, TC_DATETIME start, SINT nSpan, SINT nStep,
                                   CURRENT* pOut) {
  SINT n = 0;
  if (!bSeries(nSpan, nStep, &n)) return ERR_TC_STEP;
  const TC_SOURCE* s = s_pTideSource;
  if (pTable == nullptr || pOut == nullptr || s == nullptr || s->pfCurrents == nullptr) return ERR_TC_NO_STATION;
  return s->pfCurrents(pTable, nSite, start, nStep * 180, n, pOut);
}

ERRORCODE tc_DailyTidesByPortCode(BPTABLE* pTable, SINT nSite, U32 date, DAILY_TIDES* pOut) {
  const TC_SOURCE* s = s_pTideSource;
  if (pOut == nullptr) return ERR_TC_NO_STATION;
  for (TIDE& t : pOut->Tide) t = {NOTIDE, 0, 0.0};
  if (pTable == nullptr || s == nullptr || s->pfDailyTides == nullptr) return ERR_TC_NO_STATION;
  return s->pfDailyTides(pTable, nSite, date, pOut);
}

ERRORCODE tc_DailyCurrentsByPortCode(BPTABLE* pTable, SINT nSite, U32 date, DAILY_CURRENTS* pOut) {
  const TC_SOURCE* s = s_pTideSource;
  if (pOut == nullptr) return ERR_TC_NO_STATION;
  for (CURRENT& c : pOut->Curr) c = {NOCURR, 0, 0.0, 0.0};
  if (pTable == nullptr || s == nullptr || s->pfDailyCurrents == nullptr) return ERR_TC_NO_STATION;
  return s->pfDailyCurrents(pTable, nSite, date, pOut);
}

S32 tc_s32StationDate(S32 nTime, S32 nOffset, U32* pDate) {
  UT_TIME time = 0;
  UT_DATE date = 0;
  const S32 r = ut_time2date((UT_TIME_T)nTime, &date, &time, nOffset);
  if (r == 0 && pDate != nullptr) *pDate = date;
  return r;
}

S32 tc_s32Midnight(U32 date, TC_DATETIME* pStart) {
  UT_DATETIME dt{};
  const S32 r = ut_mkdatetime(&dt, date, 0);
  if (r == 0 && pStart != nullptr) *pStart = {dt.Date, dt.Time};
  return r;
}
