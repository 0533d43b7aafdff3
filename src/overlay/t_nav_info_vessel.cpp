// The AIS vessel's lines of the cursor information window: the title
// becomes "Target Information" and every item of the target's AIS data
// takes one line, in a fixed order, "---" where the target has not
// reported the item. The AIS strings are copied bounded (each field is
// read to its array's end at most) and every line is built with snprintf
// in 184 bytes. The caller holds the AIS table's resource 68.
#include <stdio.h>
#include <string.h>

#include "common/ui_text.h"
#include "nav/t_nmea_ais.h"
#include "nav/u_nav.h"
#include "overlay/t_nav_info.h"
#include "ui/t_info_format.h"
#include "ui/t_info_texts.h"
#include "ui/u_texts.h"

// Turns one AIS target into the lines of the cursor window. T_NAV_INFO_vFillVessel sets the title
// and then builds one line after another in a shared buffer, choosing between the target's value
// and "---" mostly by the item's validity flag. It returns at the first line the window refuses,
// so the window then holds the beginning of the fixed sequence. The target is read in place
// throughout, which is why the caller has to keep holding the AIS table's resource until the
// function returns.
const char* const Target_Info[NUM_LANGUAGES] = UI_TEXT(Target_Info);

namespace {

const char* const Mgr_Name[NUM_LANGUAGES] = UI_TEXT(Mgr_Name);
const char* const Ship_Type[NUM_LANGUAGES] = UI_TEXT(Ship_Type);
const char* const Ship_Dimension[NUM_LANGUAGES] = UI_TEXT(Ship_Dimension);
const char* const Bow[NUM_LANGUAGES] = UI_TEXT(Bow);
const char* const Stern[NUM_LANGUAGES] = UI_TEXT(Stern);
const char* const Dimension_Port[NUM_LANGUAGES] = UI_TEXT(Dimension_Port);
const char* const Starboard[NUM_LANGUAGES] = UI_TEXT(Starboard);
const char* const Info_Course[NUM_LANGUAGES] = UI_TEXT(Info_Course);
const char* const Info_Position[NUM_LANGUAGES] = UI_TEXT(Info_Position);
const char* const MMSI[NUM_LANGUAGES] = UI_TEXT(MMSI);
const char* const Position_Accuracy[NUM_LANGUAGES] = UI_TEXT(Position_Accuracy);
const char* const Greater_Ten_Meters[NUM_LANGUAGES] = UI_TEXT(Greater_Ten_Meters);
const char* const Lower_Ten_Meters[NUM_LANGUAGES] = UI_TEXT(Lower_Ten_Meters);
const char* const Mid_Rate_of_Turn[NUM_LANGUAGES] = UI_TEXT(Mid_Rate_of_Turn);
const char* const Heading_True[NUM_LANGUAGES] = UI_TEXT(Heading_True);
const char* const Navigation_Status[NUM_LANGUAGES] = UI_TEXT(Navigation_Status);
const char* const TCPA[NUM_LANGUAGES] = UI_TEXT(TCPA);
const char* const IMO[NUM_LANGUAGES] = UI_TEXT(IMO);
const char* const Registration[NUM_LANGUAGES] = UI_TEXT(Registration);
const char* const Call_Sign[NUM_LANGUAGES] = UI_TEXT(Call_Sign);
const char* const Destination[NUM_LANGUAGES] = UI_TEXT(Destination);
const char* const Draught[NUM_LANGUAGES] = UI_TEXT(Draught);
const char* const Last_Message[NUM_LANGUAGES] = UI_TEXT(Last_Message);
const char* const Time_Stamp[NUM_LANGUAGES] = UI_TEXT(Time_Stamp);
const char* const Under_Way_Using_Engine[NUM_LANGUAGES] = UI_TEXT(Under_Way_Using_Engine);
const char* const At_Anchor[NUM_LANGUAGES] = UI_TEXT(At_Anchor);
const char* const Not_Under_Command[NUM_LANGUAGES] = UI_TEXT(Not_Under_Command);
const char* const Restricted_Man[NUM_LANGUAGES] = UI_TEXT(Restricted_Man);
const char* const Constrained_By_Draught[NUM_LANGUAGES] = UI_TEXT(Constrained_By_Draught);
const char* const Moored[NUM_LANGUAGES] = UI_TEXT(Moored);
const char* const Aground[NUM_LANGUAGES] = UI_TEXT(Aground);
const char* const Engaged_In_Fishing[NUM_LANGUAGES] = UI_TEXT(Engaged_In_Fishing);

// Indexed directly by NavStatus, so the order has to follow the status values 0 to 7. The range is
// tested before the table is used.
const char* const* const kNavStatus[8] = {Under_Way_Using_Engine, At_Anchor,  Not_Under_Command, Restricted_Man,
                                          Constrained_By_Draught, Moored,    Aground,         Engaged_In_Fishing};

constexpr const char* NONE = "---";

// A fixed-size AIS text field as a C string.
template <size_t N>
void vField(char (&out)[N + 1], const char (&field)[N]) {
  // The output is one byte longer than the field, and the template enforces that at compile time.
  // A field filled to its last byte is still terminated, and a shorter one ends at its own zero.
  memcpy(out, field, N);
  out[N] = '\0';
}

}  // namespace

void T_NAV_INFO_vFillVessel(ais_DeviceInfo* pAisInfo) {
  // With no target or no active window nothing is changed, not even the title.
  if (pAisInfo == nullptr || !T_NAV_INFO_bActive()) return;
  T_NAV_INFO_vSetTitle(Target_Info);
  const aisTargetINFO& t = pAisInfo->aisInfo;
  const auto valid = [&](enValFlagIndex i) { return t.validityFlag[i] != FALSE; };
  const U32 nLang = T_NAV_INFO_u32Language();
  const NAV_FORMAT_ENUM eFormat = T_NAV_INFO_ePositionFormat();

  char line[NAV_INFO_VESSEL_LINE];
  // Reused by the numeric items below: a number is formatted here even when its flag is not set,
  // and the flag then decides whether it or NONE is shown.
  char value[NAV_INFO_VESSEL_LINE];
  // Lines are added at indent 0, so the sub-items of dimension and position start with a blank in
  // their own text.
  auto add = [&]() { return T_NAV_INFO_bAddLine(line, FALSE, 0) != FALSE; };
  // A line longer than its 184 bytes is cut there.
  auto labelled = [&](LANG_TEXT label, const char* v) {
    // The text passed as v must not lie in line, because snprintf does not allow its source and
    // destination to overlap. A formatting failure leaves an empty line.
    if (snprintf(line, sizeof line, "%s: %s", label[nLang], v) < 0) line[0] = '\0';
    return add();
  };

  snprintf(line, sizeof line, "%s", Target_Info[nLang]);
  if (!add()) return;
  char name[sizeof t.Name + 1];
  vField(name, t.Name);
  // A name that is flagged valid but empty also shows "---"; the call sign and destination below
  // are tested by flag alone.
  if (!labelled(Mgr_Name, valid(NAME_FLAG_INDEX) && name[0] != '\0' ? name : NONE)) return;
  if (valid(SHIPTYPE_FLAG_INDEX)) {
    char type[NAV_INFO_VESSEL_LINE] = {};
    T_NMEA_vGetShipTypeStr(t.ShipType, nLang, type);
    // The last byte is forced to zero so that the type text ends inside its block whatever was
    // written to it.
    type[sizeof type - 1] = '\0';
    if (!labelled(Ship_Type, type)) return;
  } else if (!labelled(Ship_Type, NONE)) {
    return;
  }
  if (valid(SHIPDIM_FLAG_INDEX)) {
    // The label stands alone as a heading, and the four distances follow on lines of their own.
    // Without valid dimensions a single line with "---" replaces all five.
    if (!labelled(Ship_Dimension, "")) return;
    const struct {
      LANG_TEXT label;
      U32 metres;
    } dims[] = {{Bow, t.ShipDimension.DimBow_A},
                {Stern, t.ShipDimension.DimStern_B},
                {Dimension_Port, t.ShipDimension.DimPort_C},
                {Starboard, t.ShipDimension.DimStarboard_D}};
    for (const auto& d : dims) {
      snprintf(line, sizeof line, " %s %d", d.label[nLang], (int)d.metres);
      if (!add()) return;
    }
  } else if (!labelled(Ship_Dimension, NONE)) {
    return;
  }
  // The number is printed as the target record holds it, with no unit and six decimals: 7.5
  // appears as "7.500000". Course, TCPA and draught are printed the same way.
  snprintf(value, sizeof value, "%f", t.Sog);
  if (!labelled(Info_Speed, valid(SOG_FLAG_INDEX) ? value : NONE)) return;
  snprintf(value, sizeof value, "%f", t.Cog);
  if (!labelled(Info_Course, valid(COG_FLAG_INDEX) ? value : NONE)) return;
  if (!labelled(Info_Position, "")) return;
  char pos[U_NAV_POSITION_TEXT_SIZE] = {};
  // The position is written without a validity test, as are the MMSI, TCPA and time stamp. The pos
  // buffer is reused for the longitude, so the latitude line has to be added first.
  U_NAV_vFormatPosition(D_POSITION_LAT, t.Latitude, pos, eFormat, nLang, IPS_SPACE);
  snprintf(line, sizeof line, " %s: %s", Latitude[nLang], pos);
  if (!add()) return;
  U_NAV_vFormatPosition(D_POSITION_LON, t.Longitude, pos, eFormat, nLang, IPS_SPACE);
  snprintf(line, sizeof line, " %s: %s", Longitude[nLang], pos);
  if (!add()) return;
  snprintf(value, sizeof value, "%ld", (long)t.MMSI);
  if (!labelled(MMSI, value)) return;
  // With the flag set, any value other than GREATER_TEN_METERS shows the text for the better
  // accuracy.
  if (!labelled(Position_Accuracy, !valid(POSACC_FLAG_INDEX)                 ? NONE
                                   : t.PosAccuracy == GREATER_TEN_METERS ? Greater_Ten_Meters[nLang]
                                                                         : Lower_Ten_Meters[nLang]))
    return;
  // 0xBA is the font sets' degree sign.
  snprintf(value, sizeof value, "%6.2f\xBA %s", t.Rot.Value, t.Rot.Right ? Right[nLang] : Left[nLang]);
  if (!labelled(Mid_Rate_of_Turn, valid(ROT_FLAG_INDEX) ? value : NONE)) return;
  snprintf(value, sizeof value, "%d", (int)t.TrueHeading);
  if (!labelled(Heading_True, valid(TRUEHEAD_FLAG_INDEX) ? value : NONE)) return;
  // A valid flag alone is not enough, because the status indexes an eight-entry table: a value
  // such as 15 shows "---" instead of reading past its end.
  const bool bStatus = valid(NAVSTATUS_FLAG_INDEX) && t.NavStatus >= 0 && t.NavStatus <= 7;
  if (!labelled(Navigation_Status, bStatus ? kNavStatus[t.NavStatus][nLang] : NONE)) return;
  snprintf(value, sizeof value, "%f", t.TCPA);
  if (!labelled(TCPA, value)) return;
  snprintf(value, sizeof value, "%ld", (long)t.IMO);
  if (!labelled(IMO, valid(IMO_FLAG_INDEX) ? value : NONE)) return;
  // The registration is derived from the MMSI and not reported by the target, so a null result
  // takes the place of a validity flag.
  const char* country = GetRegInfoFromMMSI((S32)t.MMSI);
  if (!labelled(Registration, country != nullptr ? country : NONE)) return;
  char call[sizeof t.CallSign + 1];
  vField(call, t.CallSign);
  if (!labelled(Call_Sign, valid(CALLSIGN_FLAG_INDEX) ? call : NONE)) return;
  char dest[sizeof t.Destination + 1];
  vField(dest, t.Destination);
  if (!labelled(Destination, valid(DEST_FLAG_INDEX) ? dest : NONE)) return;
  snprintf(value, sizeof value, "%f", t.Draught);
  if (!labelled(Draught, valid(DRAUGHT_FLAG_INDEX) ? value : NONE)) return;
  snprintf(value, sizeof value, "%d", (int)t.LastMsg);
  if (!labelled(Last_Message, valid(LASTMSG_FLAG_INDEX) ? value : NONE)) return;
  const U32 heard = pAisInfo->ReceiveLastTime;
  // The target reports only the second within the minute, so the minute is taken from the time of
  // reception. With heard = 1000045 the minute starts at 1000020, and a reported second of 22
  // gives 1000042.
  const U32 stamp = heard - heard % 60 + t.TimeStamp_UTCsec;
  char sTime[INFO_TIME_TEXT_SIZE] = {};
  T_INFO_vFormatTime((time_t)stamp, TRUE, TRUE, sTime, nullptr, nullptr);
  // This is the last line, so nothing is left to stop and the result is not checked.
  labelled(Time_Stamp, sTime);
}
