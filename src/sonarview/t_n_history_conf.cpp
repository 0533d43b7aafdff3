// The sonar display's settings: their defaults, names and subscriptions, in
// the order the history task writes them.
#include "sonarview/t_n_history_conf.h"

#include <unistd.h>

#include <initializer_list>

#include "common/ui_text.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_sema.h"
#include "sonar/s_transducer.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "system/model.h"
#include "system/u_convert.h"
#include "platform/u_reset.h"

// Fills the settings database with the sonar display's defaults and gives many of them a matching
// start value in g_sHistorySettings, so the display has something to draw from before the first
// mailbox message is handled. vRegisterDatabaseItems runs the sequence: it waits for the system
// state, picks a writer priority for an ItemWriter and sends the items through it.
// vTransducerDefaults has to run before vRangeDefaults, because the ranges depend on the imaging
// transducer it leaves in au32TransducerSelect[1]. The mailbox item and the request for all
// subscribed values come last, once the subscriptions are in place.
HISTORY_SETTINGS g_sHistorySettings;

namespace {

// Each table holds one text per language and goes to the database as an item's name. Some serve
// several items: Connected_Transducer names SSTS, SSES and YST1 to YST4, so rewording it affects
// them all.
const char* const Sonar_View[NUM_LANGUAGES] = UI_TEXT(Sonar_View);
const char* const Plumbscan_View[NUM_LANGUAGES] = UI_TEXT(Plumbscan_View);
const char* const Split_Sonar_View[NUM_LANGUAGES] = UI_TEXT(Split_Sonar_View);
const char* const Sonar_Zoom_View[NUM_LANGUAGES] = UI_TEXT(Sonar_Zoom_View);
const char* const Big_Digits_View[NUM_LANGUAGES] = UI_TEXT(Big_Digits_View);
const char* const Side_Beam_View[NUM_LANGUAGES] = UI_TEXT(Side_Beam_View);
const char* const FK_Range_Lines[NUM_LANGUAGES] = UI_TEXT(FK_Range_Lines);
const char* const FK_Navigation[NUM_LANGUAGES] = UI_TEXT(FK_Navigation);
const char* const Flankscan_View[NUM_LANGUAGES] = UI_TEXT(Flankscan_View);
const char* const FK_Readouts[NUM_LANGUAGES] = UI_TEXT(FK_Readouts);
const char* const Down_Side_Sonar_Combo_View[NUM_LANGUAGES] = UI_TEXT(Down_Side_Sonar_Combo_View);
const char* const Startup_Sonar[NUM_LANGUAGES] = UI_TEXT(Startup_Sonar);
const char* const Color_Bar[NUM_LANGUAGES] = UI_TEXT(Color_Bar);
const char* const Temperature[NUM_LANGUAGES] = UI_TEXT(Temperature);
const char* const Bottom_View[NUM_LANGUAGES] = UI_TEXT(Bottom_View);
const char* const Sensitivity[NUM_LANGUAGES] = UI_TEXT(Sensitivity);
const char* const Balance_83kHz[NUM_LANGUAGES] = UI_TEXT(Balance_83kHz);
const char* const Sensitivity_50kHz[NUM_LANGUAGES] = UI_TEXT(Sensitivity_50kHz);
const char* const Balance_455kHz[NUM_LANGUAGES] = UI_TEXT(Balance_455kHz);
const char* const TVG_Adjust[NUM_LANGUAGES] = UI_TEXT(TVG_Adjust);
const char* const Zoom_Level[NUM_LANGUAGES] = UI_TEXT(Zoom_Level);
const char* const Bottom_Lock[NUM_LANGUAGES] = UI_TEXT(Bottom_Lock);
const char* const Bottom_Range[NUM_LANGUAGES] = UI_TEXT(Bottom_Range);
const char* const Pallorbar_Level[NUM_LANGUAGES] = UI_TEXT(Pallorbar_Level);
const char* const Units_Depth[NUM_LANGUAGES] = UI_TEXT(Units_Depth);
const char* const Chart_Speed[NUM_LANGUAGES] = UI_TEXT(Chart_Speed);
const char* const Beam_Select[NUM_LANGUAGES] = UI_TEXT(Beam_Select);
const char* const Connected_Transducer[NUM_LANGUAGES] = UI_TEXT(Connected_Transducer);
const char* const FK_Range[NUM_LANGUAGES] = UI_TEXT(FK_Range);
const char* const Range_360[NUM_LANGUAGES] = UI_TEXT(Range_360);
const char* const Depth_Lines[NUM_LANGUAGES] = UI_TEXT(Depth_Lines);
const char* const Fishmark_Plus[NUM_LANGUAGES] = UI_TEXT(Fishmark_Plus);
const char* const Fish_Alarm[NUM_LANGUAGES] = UI_TEXT(Fish_Alarm);
const char* const Side_Sonar_Combo_View[NUM_LANGUAGES] = UI_TEXT(Side_Sonar_Combo_View);
const char* const Down_Side_Combo_View[NUM_LANGUAGES] = UI_TEXT(Down_Side_Combo_View);
const char* const Down_Sonar_Combo_View[NUM_LANGUAGES] = UI_TEXT(Down_Sonar_Combo_View);
const char* const View_360[NUM_LANGUAGES] = UI_TEXT(View_360);
const char* const Depth_360[NUM_LANGUAGES] = UI_TEXT(Depth_360);
const char* const Sonar_360_Combo_View[NUM_LANGUAGES] = UI_TEXT(Sonar_360_Combo_View);
const char* const Chart_360_Combo_View[NUM_LANGUAGES] = UI_TEXT(Chart_360_Combo_View);

// Subscription conditions of an item.
enum SUB : U8 { NO = 0, CHG = 1, UPD = 2, INV = 4 };

constexpr U32 SIDE_BEAM_BOTH = 3;
constexpr U32 QUAD_LAYOUT_HORIZONTAL = 1;
constexpr U32 TRANSDUCER_360 = 16;
constexpr U32 DEFAULT_TRANSDUCER = 10;

// Writes the items at one writer priority, each followed by its
// subscription of the history task's mailbox.
class ItemWriter {
 public:
  // The priority is fixed for the object's life. b, u and s always use it, f can override it for
  // one call, and valueU32 takes its own.
  explicit ItemWriter(U32 u32Priority) : m_p(u32Priority) {}
  U32 priority() const { return m_p; }

  // The flags go out as changed, invalid, updated, while the bits run CHG, UPD, INV: CHG | INV (5)
  // gives TRUE, TRUE, FALSE. NO makes no call at all, so it does not cancel an earlier
  // subscription.
  static void sub(FOURCHARID id, U8 conds) {
    if (conds != NO)
      H_DATABASE_bRegisterForDataWithConditions(id, M_HISTORY, (conds & CHG) ? TRUE : FALSE,
                                                (conds & INV) ? TRUE : FALSE, (conds & UPD) ? TRUE : FALSE);
  }
  void b(FOURCHARID id, BOOLEAN v, LANG_TEXT name, U8 conds) const {
    H_DATABASE_bUpdateEverythingBoolean(id, v, m_p, D_UNKNOWN, name, DB_TIMEOUT_NEVER);
    sub(id, conds);
  }
  void u(FOURCHARID id, U32 v, LANG_TEXT name, U8 conds, DATA_TYPE t = D_UNKNOWN) const {
    H_DATABASE_bUpdateEverythingU32(id, v, m_p, t, name, DB_TIMEOUT_NEVER);
    sub(id, conds);
  }
  void s(FOURCHARID id, S32 v, LANG_TEXT name, U8 conds, DATA_TYPE t = D_UNKNOWN) const {
    H_DATABASE_bUpdateEverythingS32(id, v, m_p, t, name, DB_TIMEOUT_NEVER);
    sub(id, conds);
  }
  // A p of 0 means the object's own priority, so 0 itself cannot be requested here. v must already
  // be in the internal unit of t, since nothing is converted.
  void f(FOURCHARID id, float v, DATA_TYPE t, LANG_TEXT name, U8 conds, U32 p = 0) const {
    H_DATABASE_bUpdateEverythingFloat(id, v, p ? p : m_p, t, name, DB_TIMEOUT_NEVER);
    sub(id, conds);
  }
  // Only the value, at a fixed writer priority (the attributes stay).
  static void valueU32(FOURCHARID id, U32 v, U32 p, U8 conds) {
    H_DATABASE_bUpdateValueU32(id, v, p);
    sub(id, conds);
  }

 private:
  U32 m_p;
};

// The two figures are separate round numbers, not conversions of each other: fDepth(15.0, 5.0,
// ...) gives 15 ft, about 4.57 m, on a domestic model and 5 m on the others. The result is in the
// internal depth unit, metres.
float fDepth(double feet, double metres, BOOLEAN bDomestic) {
  return bDomestic ? static_cast<float>(dConvertToInternal(feet, D_DEPTH, U_FEET))
                   : static_cast<float>(dConvertToInternal(metres, D_DEPTH, U_METRES));
}

// In these two states vTransducerDefaults adds the 360 source and skips the test for an attached
// transducer, so there are sources to show without one.
BOOLEAN bSimulationOrPos(U32 state) {
  return (state == STATE_SIMULATION || state == STATE_POINT_OF_SALE) ? TRUE : FALSE;
}

// The connected transducer, its sources and the transducer of each source.
void vTransducerDefaults(const ItemWriter& w, BOOLEAN bForce, U32 state) {
  HISTORY_SETTINGS& h = g_sHistorySettings;
  U32 t = 0;
  // A forced run starts from SSTD, an ordinary one from SSTS. Zero is treated differently: in SSTD
  // it counts as missing and becomes 10, while an SSTS of 0 is kept.
  if (bForce) {
    if (!H_DATABASE_bFetchU32(FCID("SSTD"), &t, nullptr, nullptr) || t == 0) t = DEFAULT_TRANSDUCER;
  } else if (!H_DATABASE_bFetchU32(FCID("SSTS"), &t, nullptr, nullptr)) {
    t = DEFAULT_TRANSDUCER;
  }
  h.au32TransducerSelect[0] = h.au32TransducerSelect[1] = t;
  h.u32LocalTransducer = t;
  // Types above 254 are passed as 255, because a plain cast would wrap: 300 would become 44 and be
  // looked up as a different type.
  h.u32SonarElementSelect = S_TRANSDUCER_u32GetSonarSources(t > 254 ? 255 : static_cast<U8>(t));
  if (bSimulationOrPos(state)) h.u32SonarElementSelect |= 8;

  // The transducer settles before it is published.
  usleep(2000000);
  // SSTS and SSES are written before the attachment test, so they keep the chosen type and its
  // sources even when that test clears the copies in h.
  w.u(FCID("SSTS"), h.u32LocalTransducer, Connected_Transducer, NO);
  w.u(FCID("SSES"), h.u32SonarElementSelect, Connected_Transducer, NO);

  if (!bSimulationOrPos(state)) {
    S32 attached = 0;
    // A missing ITXD, -1 and 0 all count as nothing attached. With the source mask cleared, the
    // loop below writes none of YST1 to YST4.
    if (!H_DATABASE_bFetchS32(FCID("ITXD"), &attached, nullptr, nullptr) || attached == -1 || attached == 0) {
      h.u32LocalTransducer = 0;
      h.u32SonarElementSelect = 0;
    }
  }
  static const char kSourceItem[4][5] = {"YST1", "YST2", "YST3", "YST4"};
  for (U32 source = 0; source < 4; source++) {
    // Bit n of the mask selects kSourceItem[n]. In simulation a mask of 13 (8 + 4 + 1) writes the
    // local type to YST1 and YST3 and 16 to YST4, and leaves YST2 alone.
    if (!(h.u32SonarElementSelect & (1u << source))) continue;
    U32 v = h.u32LocalTransducer;
    if (source == 3) v = bSimulationOrPos(state) ? TRANSDUCER_360 : 0;
    w.u(FCID(kSourceItem[source]), v, Connected_Transducer, NO);
  }
  // SSTS was written with NO and gets its subscription here. The YST items are subscribed whether
  // or not the loop wrote them, so a source set later still reaches the task.
  for (FOURCHARID id : {FCID("SSTS"), FCID("YST1"), FCID("YST2"), FCID("YST3"), FCID("YST4"), FCID("ENPM"),
                        FCID("ELPM")})
    ItemWriter::sub(id, CHG);
  H_DATABASE_bFetchU32(FCID("ENPM"), &h.u32NetworkPingMask, nullptr, nullptr);
  H_DATABASE_bFetchU32(FCID("ELPM"), &h.u32LocalPingMask, nullptr, nullptr);
  // Read back instead of reusing t, because the loop may have skipped YST3 and the database may
  // hold another value. vRangeDefaults picks the side range from this slot.
  H_DATABASE_bFetchU32(FCID("YST3"), &h.au32TransducerSelect[1], nullptr, nullptr);
}

// The side and 360 ranges: a side-looking imaging transducer (5, 9, 10)
// reaches 120 ft (36 m) to each side, any other one 130 ft (40 m).
void vRangeDefaults(const ItemWriter& w, BOOLEAN bDomestic) {
  const U32 imaging = g_sHistorySettings.au32TransducerSelect[1];
  const BOOLEAN bSide = (imaging == 5 || imaging == 9 || imaging == 10) ? TRUE : FALSE;
  const float f120 = fDepth(120.0, 36.0, bDomestic);
  const float fSide = bSide ? f120 : fDepth(130.0, 40.0, bDomestic);
  // Only SSSR and YSSR follow the imaging type. With type 7 on a domestic model they get 130 ft
  // while the other three stay at 120 ft; with type 9 all five are 120 ft.
  w.f(FCID("SSSR"), fSide, D_DEPTH, FK_Range, CHG);
  w.f(FCID("SSDR"), f120, D_DEPTH, FK_Range, NO);
  w.f(FCID("YSSR"), fSide, D_DEPTH, FK_Range, CHG);
  w.f(FCID("SASR"), f120, D_DEPTH, Range_360, NO);
  w.f(FCID("YASR"), f120, D_DEPTH, Range_360, CHG);
}

}  // namespace

// The limits are close but not equal: 10 ft is about 3.05 m and 2 fathoms about 3.66 m. Metres are
// the internal unit and need no conversion.
float T_N_HISTORY_fMinDepthRangeDifference(UNIT_TYPE eUnits) {
  switch (eUnits) {
    case U_METRES: return 3.0f;
    case U_FEET: return static_cast<float>(dConvertToInternal(10.0, D_DEPTH, U_FEET));
    case U_FATHOMS: return static_cast<float>(dConvertToInternal(2.0, D_DEPTH, U_FATHOMS));
    default:
      ERROR_error(__FILE__, __LINE__, "Invalid units");
      U_RESET_vReset(FALSE, FALSE);
      return 3.0f;
  }
}

// Both kinds of run share one list. A forced run differs in the writer priority, the item the
// transducer type comes from, the cleared terrain flags and in accepting a TSMG that already
// exists.
void vRegisterDatabaseItems(BOOLEAN bForceFactoryDefaults) {
  // The wait has no time limit: nothing is written until CCST can be read. The state steers
  // vTransducerDefaults and is copied to h near the end.
  S32 state = 0;
  while (!H_DATABASE_bFetchS32(FCID("CCST"), &state, nullptr, nullptr)) L_CLOCK_Sleep(1);

  HISTORY_SETTINGS& h = g_sHistorySettings;
  const ItemWriter w(bForceFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING);
  const BOOLEAN bDomestic = MODEL_bDomesticModel();

  w.b(FCID("SVSO"), TRUE, Sonar_View, NO);
  w.b(FCID("SVDO"), TRUE, Plumbscan_View, NO);
  w.b(FCID("SVSS"), FALSE, Split_Sonar_View, NO);
  w.b(FCID("SVSZ"), TRUE, Sonar_Zoom_View, NO);
  w.b(FCID("SVBD"), TRUE, Big_Digits_View, NO);
  w.b(FCID("SVSB"), TRUE, Side_Beam_View, NO);
  w.b(FCID("SSVL"), FALSE, FK_Range_Lines, CHG | UPD);
  w.b(FCID("SFKN"), TRUE, FK_Navigation, CHG | UPD);
  w.b(FCID("SVSV"), TRUE, Flankscan_View, NO);
  w.b(FCID("FKRO"), TRUE, FK_Readouts, CHG | UPD);
  w.f(FCID("CFKR"), 0.0f, D_DEPTH, nullptr, CHG, P_NORMAL);
  w.b(FCID("SVDZ"), TRUE, Down_Side_Sonar_Combo_View, NO);
  w.u(FCID("ICFK"), 0, nullptr, NO);
  ItemWriter::valueU32(FCID("SSBD"), 0, P_NORMAL, NO);
  w.u(FCID("SFKE"), 0, nullptr, NO);
  ItemWriter::sub(FCID("YSSF"), CHG);
  ItemWriter::sub(FCID("SSSL"), CHG);
  w.u(FCID("SDSL"), 0, nullptr, CHG);
  h.u32PlumbscanFilter = 0;
  ItemWriter::sub(FCID("SPAL"), CHG);
  w.u(FCID("SSPL"), 1, Startup_Sonar, CHG);
  w.b(FCID("SSCI"), TRUE, Color_Bar, CHG);
  h.bColorIntensityBar = TRUE;
  w.b(FCID("SSTO"), TRUE, Temperature, CHG);
  h.bTemperatureOverlay = h.bInitialTemperatureCycle = TRUE;
  w.u(FCID("SSBV"), 0, Bottom_View, CHG);
  h.BottomView = 0;
  H_DATABASE_bUpdateValueBoolean(FCID("ISEN"), TRUE, P_UNOWNED);
  ItemWriter::sub(FCID("ISEN"), CHG);
  h.bSonarEnabled = TRUE;
  ItemWriter::sub(FCID("SSEN"), CHG);
  w.f(FCID("SSLD"), 0.0f, D_DEPTH, nullptr, NO);
  // SSLD and YSLD start alike, but only YSLD is subscribed. The same split recurs with SUDP and
  // YUDP, SSSV and YSSV, SSFI and YSFI, SSFA and YSFA, SMHL and YMHL: the task follows the Y item
  // of the pair.
  w.f(FCID("YSLD"), 0.0f, D_DEPTH, nullptr, CHG);
  w.f(FCID("SSUD"), 0.0f, D_DEPTH, nullptr, CHG);
  w.u(FCID("SSS2"), 10, Sensitivity, CHG);
  h.u8FullScreenSensitivity200kHz = 10;
  w.s(FCID("SSS8"), 0, Balance_83kHz, CHG, D_SIGNED32);
  w.s(FCID("SSS5"), 0, Sensitivity_50kHz, CHG, D_SIGNED32);
  w.s(FCID("SSS4"), 0, Balance_455kHz, CHG, D_SIGNED32);
  // The items are S32 but these two copies are S8, so a value outside -128 to 127 would not fit in
  // them.
  h.s8RelativeGainSetting83kHz = h.s8RelativeGainSetting50kHz = 0;
  h.s32SidebeamSensitivity = 0;
  w.u(FCID("SDSC"), 6, nullptr, CHG);
  w.u(FCID("SSSC"), 6, nullptr, CHG);
  w.s(FCID("SSST"), 256, TVG_Adjust, NO, D_SIGNED32);
  w.u(FCID("SSSS"), 10, nullptr, CHG);
  h.u32SideScanSensitivity = 10;
  w.u(FCID("SSSN"), 10, nullptr, CHG);
  // The copy has to be set first, because SSSG is written from it. SMSG and SDSG below depend on
  // the same order.
  h.u32SideScanContrast = h.u32SideScanGamma = 10;
  w.u(FCID("SSSG"), h.u32SideScanGamma, nullptr, NO);
  w.u(FCID("SMSC"), 6, nullptr, CHG);
  w.b(FCID("SNIM"), FALSE, nullptr, CHG);
  w.u(FCID("SMSS"), 10, nullptr, CHG);
  h.u32SweepSensitivity = 10;
  w.u(FCID("SMSN"), 10, nullptr, CHG);
  h.u32SweepContrast = h.u32SweepGamma = 10;
  w.u(FCID("SMSG"), h.u32SweepGamma, nullptr, CHG);
  w.u(FCID("SMSL"), 0, nullptr, CHG);
  w.u(FCID("SDSS"), 10, nullptr, CHG);
  h.u32PlumbscanSensitivity = 10;
  w.u(FCID("SDSN"), 10, nullptr, CHG);
  h.u32PlumbscanContrast = h.u32PlumbscanGamma = 10;
  w.u(FCID("SDSG"), h.u32PlumbscanGamma, nullptr, NO);
  w.u(FCID("SSWV"), SIDE_BEAM_BOTH, nullptr, CHG);
  w.u(FCID("SSZL"), 0, Zoom_Level, CHG);
  h.u32ZoomLevel = 0;
  w.b(FCID("SSBL"), FALSE, Bottom_Lock, CHG);
  h.bBottomLockZoom = FALSE;
  h.fBottomRange = fDepth(15.0, 5.0, bDomestic);
  w.f(FCID("SSBR"), h.fBottomRange, D_DEPTH, Bottom_Range, CHG);
  w.s(FCID("SSZB"), 25, nullptr, CHG, D_PERCENT);
  h.s32ZoomBias = 25;
  w.u(FCID("SSWF"), 140, Pallorbar_Level, CHG);
  h.u8PallorbarLevel = 140;
  // This copy later goes to T_N_HISTORY_fMinDepthRangeDifference, so a model default other than
  // metres, feet or fathoms would end in a reset.
  h.unitsDepth = (UNIT_TYPE)MODEL_u32DefaultDepthUnit();
  w.u(FCID("SUDP"), h.unitsDepth, Units_Depth, NO, D_UNITS);
  w.u(FCID("YUDP"), h.unitsDepth, Units_Depth, CHG, D_UNITS);
  static const UNIT_TYPE kDomesticDepthUnits[] = {U_FEET, U_FATHOMS};
  H_DATABASE_vCheckForValidUnits(FCID("YUDP"), kDomesticDepthUnits, 2, U_FEET);
  w.u(FCID("SSSP"), 5, Chart_Speed, CHG);
  h.u32ChartSpeed = 5;
  w.u(FCID("SSRW"), 66, nullptr, CHG);
  h.u32RTSWidth = 66;
  w.u(FCID("SSQL"), QUAD_LAYOUT_HORIZONTAL, nullptr, CHG);
  h.eQuadLayout = QUAD_LAYOUT_HORIZONTAL;
  // IDEP is the one item subscribed with INV, so the task also hears when its value becomes
  // invalid.
  ItemWriter::sub(FCID("IDEP"), CHG | INV);
  ItemWriter::valueU32(FCID("CSCH"), 600, P_UNOWNED, CHG);
  h.u32ComboViewSonarWindowHeight = 600;
  ItemWriter::valueU32(FCID("CSCW"), 400, P_UNOWNED, CHG);
  ItemWriter::valueU32(FCID("YSWA"), 0, P_UNOWNED, CHG);
  ItemWriter::valueU32(FCID("SDBW"), 2, P_UNOWNED, CHG);
  h.u32PlumbscanBeamWidth = 2;
  // TRUE serves as the default when YTVG cannot be fetched; the result of the fetch is not tested.
  h.bSelectTvgView = TRUE;
  H_DATABASE_bFetchBoolean(FCID("YTVG"), &h.bSelectTvgView, nullptr, nullptr);
  ItemWriter::sub(FCID("YTVG"), CHG);
  ItemWriter::sub(FCID("ISPD"), CHG);
  h.fSpeedAlarm = static_cast<float>(dConvertToInternal(8.0, D_SPEED, U_MPH));
  w.f(FCID("SSAS"), h.fSpeedAlarm, D_SPEED, nullptr, CHG, P_NORMAL);
  w.u(FCID("SSSV"), 1, Beam_Select, NO);
  w.u(FCID("YSSV"), 1, Beam_Select, CHG);

  // Has to stay ahead of vRangeDefaults. It also holds this task up for two seconds, so the items
  // after it are written that much later.
  vTransducerDefaults(w, bForceFactoryDefaults, static_cast<U32>(state));

  w.u(FCID("YSPL"), 1, nullptr, CHG);
  ItemWriter::sub(FCID("YMSC"), CHG);
  vRangeDefaults(w, bDomestic);
  w.u(FCID("SSDL"), 3, Depth_Lines, CHG);
  h.u32DepthLines = 3;
  w.b(FCID("SSFI"), FALSE, Fishmark_Plus, NO);
  h.bFishmark = FALSE;
  w.b(FCID("YSFI"), h.bFishmark, Fishmark_Plus, CHG);
  w.u(FCID("SSFA"), 0, Fish_Alarm, NO);
  h.u32FishAlarmSize = 0;
  w.u(FCID("YSFA"), h.u32FishAlarmSize, Fish_Alarm, CHG);
  // 30.0 needs no conversion, because metres are the internal depth unit; the copy below takes the
  // same number.
  w.f(FCID("CSPD"), 30.0f, D_DEPTH, nullptr, CHG, P_UNOWNED);
  h.fCurrentPingDepthMetres = 30.0f;
  w.u(FCID("SSZW"), 400, nullptr, CHG);
  h.u32UnZoomedWidth = 400;
  ItemWriter::sub(FCID("CVEW"), CHG);
  ItemWriter::sub(FCID("CVAS"), CHG);
  w.s(FCID("SZS2"), 50, nullptr, CHG);
  w.b(FCID("SVS2"), TRUE, Side_Sonar_Combo_View, NO);
  w.s(FCID("SZDS"), 30, nullptr, CHG);
  w.b(FCID("SVDS"), TRUE, Down_Side_Combo_View, NO);
  w.s(FCID("SZD2"), 50, nullptr, CHG);
  w.b(FCID("SV2D"), TRUE, Down_Sonar_Combo_View, NO);
  w.s(FCID("SZDZ"), 30, nullptr, CHG);
  w.b(FCID("SVDZ"), TRUE, Down_Side_Sonar_Combo_View, NO);
  ItemWriter::sub(FCID("SZCS"), CHG);
  // CCST was only polled at the start; from here on a change of state arrives through the mailbox.
  for (FOURCHARID id : {FCID("CSBP"), FCID("CCST"), FCID("CPTS"), FCID("CPFL"), FCID("CPF2"), FCID("CPFS")})
    ItemWriter::sub(id, CHG);
  w.b(FCID("SVPD"), TRUE, View_360, NO);
  w.b(FCID("SVPH"), TRUE, View_360, NO);
  w.b(FCID("MSSC"), FALSE, View_360, CHG | UPD);
  w.b(FCID("MSSD"), FALSE, View_360, CHG | UPD);
  // SMVW bypasses w, so both runs treat it alike: a full write at P_NORMAL sets its attributes,
  // then a value-only write repeats FALSE at priority 0.
  H_DATABASE_bUpdateEverythingBoolean(FCID("SMVW"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateValueBoolean(FCID("SMVW"), FALSE, 0);
  L_SEMA_Signal(SEMA_NVRAM_UPDATE);
  w.u(FCID("IMSS"), 0, nullptr, NO);
  w.u(FCID("YMSE"), 0, nullptr, CHG);
  w.u(FCID("SSPB"), 3, nullptr, CHG);
  w.u(FCID("YSPS"), 4, nullptr, CHG);
  w.u(FCID("SSPS"), 4, nullptr, CHG);
  w.u(FCID("SSPO"), 1, nullptr, CHG);
  w.u(FCID("PPIZ"), 0, nullptr, NO);
  w.f(FCID("SADS"), 0.0f, D_SPEED, nullptr, CHG | UPD);
  w.f(FCID("YADS"), 0.0f, D_SPEED, nullptr, CHG | UPD);
  w.u(FCID("SMDD"), 8, Depth_360, CHG);
  w.b(FCID("SRNG"), TRUE, nullptr, CHG);
  w.b(FCID("SMSB"), TRUE, nullptr, CHG);
  w.s(FCID("SMHL"), 0, nullptr, NO, D_SIGNED32);
  w.s(FCID("YMHL"), 0, nullptr, CHG, D_SIGNED32);
  w.u(FCID("MHLE"), 0, nullptr, CHG, D_UNSIGNED32);
  w.b(FCID("SARM"), FALSE, nullptr, CHG | UPD);
  for (FOURCHARID id : {FCID("YASS"), FCID("YMSS"), FCID("MSSS"), FCID("YQSS"), FCID("YISS"), FCID("YISR"),
                        FCID("YQSO"), FCID("YQSR")})
    ItemWriter::sub(id, CHG | UPD);
  for (FOURCHARID id : {FCID("YMRR"), FCID("YBMT"), FCID("YMSM"), FCID("YBT2"), FCID("YMSO"), FCID("MBMS"),
                        FCID("SLNG")})
    ItemWriter::sub(id, CHG);
  // T_N_HISTORY_CONF_vDivideStatement reads SZP2 and SZPC as the split position in percent. The
  // default of 30 leaves 70 percent, 560 of 800 pixels, to the part in which a box is centred.
  w.s(FCID("SZP2"), 30, nullptr, CHG);
  w.b(FCID("SVP2"), TRUE, Sonar_360_Combo_View, NO);
  w.s(FCID("SZPC"), 30, nullptr, CHG);
  w.b(FCID("SVP3"), TRUE, Chart_360_Combo_View, NO);
  // On an ordinary start the flags keep what they hold, which is FALSE the first time because a
  // global starts out zeroed. A forced run clears them before they are written.
  if (bForceFactoryDefaults) h.bTerrainMode = h.bSweepTerrainMode = FALSE;
  w.b(FCID("FKTM"), h.bTerrainMode, nullptr, CHG);
  w.b(FCID("SMTM"), h.bSweepTerrainMode, nullptr, CHG);

  h.fMinDepthRangeDifference = T_N_HISTORY_fMinDepthRangeDifference(h.unitsDepth);
  h.u32SystemState = static_cast<U32>(state);

  // The write stands first in the condition, so a forced run performs it too. A TRUE result is
  // taken as a sign of another owner and is fatal only on an ordinary start; on a forced run the
  // task's own earlier registration may be the cause.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TSMG"), M_HISTORY, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER) &&
      !bForceFactoryDefaults) {
    ERROR_error(__FILE__, __LINE__, "Somebody else registered the Sonar History Task Mailbox");
    U_RESET_vReset(FALSE, FALSE);
  }
  // Has to follow the subscriptions above, or the request would leave some of them out.
  H_DATABASE_vSendMailboxAllRegisteredItems(M_HISTORY);
}
