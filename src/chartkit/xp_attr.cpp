// Attribute values of described objects. Every helper reads the
// description only within its entry count (at most 100) and writes texts
// within the 1024 bytes its caller holds.
#include "chartkit/xp_attr.h"

#include <cmath>
#include <cstring>

#include "chartkit/ut_string.h"

namespace {

// Indexed by the unit number. Entries 2 to 4 must stay metres, feet and fathoms in this order,
// because xp_ConvertUnits computes its label index from the depth setting.
const char* const s_apcUnitLabels[13] = {"", "'", "m", "ft", "fms", "\260", "", "NM", "kt", "t", "s", "mm", "Hz"};

// Each factor is the nearest float of its decimal, applied in double.
constexpr double kMetreToFeet = (double)3.28084f, kMetreToFathoms = (double)0.54702f, kFeetToMetre = (double)0.3048f,
                 kFeetToFathoms = (double)0.16667f, kFathomToMetre = (double)1.8288f, kFathomToFeet = (double)6.0f;

SINT nEntries(const XP_OBJ_DESCR* d) {
  return d->iMaxLines < 0 ? 0 : d->iMaxLines > XP_MAX_ENTRIES ? XP_MAX_ENTRIES : d->iMaxLines;
}

// A number as the descriptions write it: whole numbers plain, others with
// two decimals.
void vNumberText(double d, char* pcOut) {
  // The bound keeps the cast to S32 below within range; a value that fails it gives an empty text.
  if (!std::isfinite(d) || std::fabs(d) > 2.0e9) {
    pcOut[0] = 0;
    return;
  }
  if (d == std::floor(d)) {
    ut_itoa((S32)d, pcOut, 10);
    return;
  }
  // The format asks for blank fill, width 4 and two decimals, so 0.5 gives "0.50".
  const S32 n = ut_sprintf(pcOut, "% 4.2f", d);
  // ut_sprintf gives 0 for a value it refuses and may leave no terminator, so the text is ended
  // here in either case.
  pcOut[n < 0 ? 0 : n] = 0;
}

}  // namespace

const char* xp_GetsPlUnitLabel(SINT nUnit) { return nUnit >= 0 && nUnit < 13 ? s_apcUnitLabels[nUnit] : ""; }

double xp_ConvertMetertoFeet(double d) { return d * kMetreToFeet; }
double xp_ConvertMetertoFathoms(double d) { return d * kMetreToFathoms; }
double xp_ConvertFeetToMeter(double d) { return d * kFeetToMetre; }
double xp_ConvertFeetToFathoms(double d) { return d * kFeetToFathoms; }
double xp_ConvertFathomsToMeters(double d) { return d * kFathomToMetre; }
double xp_ConvertFathomsToFeet(double d) { return d * kFathomToFeet; }

// Classes outside 1 .. 215 and those from 160 to 200 give 255. Clearing the low two bits of a real
// layer code keeps it distinct from that value.
U8 xp_GetLayerCodeFromS57Code(SINT nClass) {
  if (nClass < 1 || nClass > 215 || (nClass >= 160 && nClass <= 200)) return 255;
  return (U8)(ch2_u8LayerIdOfClass(nClass) & 0xFC);
}

// Looks for an attribute among the entries that follow the object's own. The index names the match
// only when the found flag is 1; otherwise it is -1 or the last entry reached. With the entries
// object 75, attribute 107, object 71, a search of class 75 for 142 gives index 1 and not found.
void xp_search_attrib_code(SINT nClass, U16 usAttribute, const XP_OBJ_DESCR* d, S32* pIndex, S32* pFound) {
  *pFound = 0;
  *pIndex = -1;
  const SINT n = nEntries(d);
  if (n == 0) return;
  // The object's own entry: an attribute numbered like the class (a
  // wreck's VALSOU 143 before its topmark, class 143) is not the object.
  SINT i = 0;
  while (i < n && (d->uiObjCode[i] != nClass || (d->ucObjType[i] & 0x0F) != XP_OBJECT_ENTRY)) i++;
  // Either the object is absent (i equals n) or it is the last entry and has no attributes after
  // it.
  if (i >= n - 1) {
    *pIndex = i < n ? i : n - 1;
    return;
  }
  // The next object entry ends the search, so an attribute of a following object is not taken for
  // this one's.
  for (i++; i < n && (d->ucObjType[i] & 0x0F) != XP_OBJECT_ENTRY; i++) {
    *pIndex = i;
    if (d->uiObjCode[i] == usAttribute) {
      *pFound = 1;
      return;
    }
  }
}

// Each value is written only when its flag comes back as 1, so a caller must test the flag or set
// a default beforehand.
void xp_get_light_attrib_values(S32* pLitchrFound, U8* pLitchr, S32* pColourFound, XP_OBJECT_VALUE* pColour,
                                S32* pSigperFound, double* pSigper, S32* pValnmrFound, double* pValnmr,
                                const XP_OBJ_DESCR* d) {
  S32 i = 0;
  xp_search_attrib_code(XP_CLASS_LIGHTS, 101, d, &i, pLitchrFound);
  if (*pLitchrFound) std::memcpy(pLitchr, &d->unObjValue[i].unAttributeValue, 1);
  xp_search_attrib_code(XP_CLASS_LIGHTS, ATTR_COLOUR, d, &i, pColourFound);
  // The whole value is copied with its type, so the caller can tell how the colour is stored.
  if (*pColourFound) *pColour = d->unObjValue[i];
  xp_search_attrib_code(XP_CLASS_LIGHTS, 128, d, &i, pSigperFound);
  if (*pSigperFound) *pSigper = d->unObjValue[i].unAttributeValue.fFloat;
  xp_search_attrib_code(XP_CLASS_LIGHTS, 142, d, &i, pValnmrFound);
  if (*pValnmrFound) *pValnmr = d->unObjValue[i].unAttributeValue.fFloat;
}

// The output must hold XP_TEXT_SIZE bytes. It is empty for an id above 16 bits, a missing context
// or a failed read.
void xp_GetResourceText(SINT nClass, U32 ulId, char* pcOut) {
  pcOut[0] = 0;
  if (ulId > 0xFFFF) return;
  char acText[XP_TEXT_SIZE];
  U16 len = XP_TEXT_SIZE - 1;
  if (ulId > 8) {
    // Chart texts come as 8-bit text whatever the chart's language stores.
    RESOURCECONTEXT2* pRes = xp_pResourceContextOfClass(nClass);
    if (pRes != nullptr && ch2_bOk(ch2_GetResourceText8((U16)ulId, pRes, pcOut, XP_TEXT_SIZE))) return;
    // A failed read may have written part of a text, so it is cleared again.
    pcOut[0] = 0;
    return;
  }
  if (!ch2_bOk(xp_ch2_GetResourceText((U16)ulId, xp_pResourceContextOfClass(nClass), acText, &len))) return;
  // The returned length is held to the last index, so the terminator stays inside the buffer.
  acText[len < XP_TEXT_SIZE ? len : XP_TEXT_SIZE - 1] = 0;
  ut_strcpy(pcOut, acText);
}

// Writes the value as text according to its stored type. An unknown type returns without touching
// the output, so a caller must have set it beforehand.
void xp_getstring_from_attrib_value(SINT nClass, const U16* pusCode, const XP_OBJECT_VALUE* v, char* pcOut) {
  const XP_ATTRIB_VALUE& u = v->unAttributeValue;
  const char* pc = nullptr;
  switch (v->ucAttributeType) {
    case 1:
      pc = xp_ch2_GetAttributeEnumText(*pusCode, u.ucEnum);
      ut_strncpy(pcOut, pc != nullptr ? pc : "", XP_TEXT_SIZE - 1);
      break;
    case 2:
      // Only the first value of a list is given; an empty list gives an empty text.
      pc = u.sList.iNoInList > 0 ? xp_ch2_GetAttributeEnumText(*pusCode, u.sList.ucAttributeListValue[0]) : nullptr;
      ut_strncpy(pcOut, pc != nullptr ? pc : "", XP_TEXT_SIZE - 1);
      break;
    case 4:
      vNumberText(u.fFloat, pcOut);
      break;
    case 5:
      ut_itoa(u.slSignedInteger, pcOut, 10);
      break;
    case 6:
      ut_itoa((S32)u.ulUnsignedInteger, pcOut, 10);
      break;
    case 7: {
      // The count comes from the description, so it is held to the array's size before the copy.
      const SINT n = u.sString.iNoOfCharsInString < 0              ? 0
                     : u.sString.iNoOfCharsInString > XP_MAX_CHARS ? XP_MAX_CHARS
                                                                   : u.sString.iNoOfCharsInString;
      std::memcpy(pcOut, u.sString.cString, (size_t)n);
      pcOut[n] = 0;
      break;
    }
    case 8:
      xp_GetResourceText(nClass, u.ulUnsignedInteger, pcOut);
      break;
    default:
      return;
  }
  if (nClass != XP_CLASS_PSGIIO) xp_MakeStringLowerCase(pcOut);
}

// Gives a value and its unit label in the depth unit now set; the return is ERR_SUCCESS even for
// an index out of range, which leaves both texts empty. A stored 10.0 with unit 2 shown in feet
// becomes 32.8084, written as "32.81" and "ft".
ERRORCODE xp_ConvertUnits(const XP_OBJ_DESCR* d, SINT i, char* pcValue, char* pcLabel) {
  pcValue[0] = 0;
  pcLabel[0] = 0;
  if (i < 0 || i >= nEntries(d)) return ERR_SUCCESS;
  double v = d->unObjValue[i].ucAttributeType == 4 ? d->unObjValue[i].unAttributeValue.fFloat : 0.0;
  // The high four bits of the type byte hold the unit, the low four the kind of entry.
  const SINT unit = d->ucObjType[i] >> 4;
  const PL_DEPTHUNIT depth = xp_eGetDepthUnit();
  SINT label = unit;
  if (unit >= 2 && unit <= 4) {
    // Rows are the stored unit and columns the unit shown, both in the order metres, feet,
    // fathoms.
    static const double kFactor[3][3] = {{1.0, kMetreToFeet, kMetreToFathoms},
                                         {kFeetToMetre, 1.0, kFeetToFathoms},
                                         {kFathomToMetre, kFathomToFeet, 1.0}};
    if (depth >= PL_METERS && depth <= PL_FATHOMS) {
      v *= kFactor[unit - 2][depth - PL_METERS];
      label = 2 + (depth - PL_METERS);
    } else {
      // With any other depth setting the value is written as 0 with an empty label.
      v = 0.0;
      label = 0;
    }
  }
  ut_strcpy(pcLabel, xp_GetsPlUnitLabel(label));
  vNumberText(v, pcValue);
  return ERR_SUCCESS;
}

// Builds indent, label and value within nMax bytes, terminator included. Indent 1, label "Colour"
// and value "red" give two blanks and then "Colour: red".
void xp_FormatLineString(const char* pcLabel, const char* pcValue, S32 nIndent, char* pcLine, SINT nMax) {
  pcLine[0] = 0;
  // The 3 covers the blank before the label and the colon and blank after it. A value that would
  // not fit even with an empty label leaves the line empty.
  if (nIndent + 3 + ut_strlen(pcValue) >= nMax) return;
  SINT k = 0;
  for (S32 i = 0; i < nIndent; i++) pcLine[k++] = ' ';
  pcLine[k] = 0;
  if (pcLabel != nullptr) {
    ut_strcat(pcLine, " ");
    // The label is cut to leave room for ": " and the terminator; it is placed first, so a long
    // one shortens the value.
    ut_strncat(pcLine, pcLabel, nMax - 3 - ut_strlen(pcLine));
    ut_strcat(pcLine, ": ");
  }
  const SINT used = ut_strlen(pcLine);
  ut_strncat(pcLine, pcValue, nMax - 1 - used);
}

// Changes only the first character, and only A-Z.
ERRORCODE xp_MakeStringLowerCase(char* pcText) {
  if (pcText[0] >= 'A' && pcText[0] <= 'Z') pcText[0] = (char)(pcText[0] - 'A' + 'a');
  return ERR_SUCCESS;
}

SINT xp_SearchMasterObjectInList(SINT nClass) {
  for (U8 c : xp_MasterObjectsList)
    if (c == nClass) return 1;
  return 0;
}

SINT xp_SearchSlaveObjectInList(SINT nClass) {
  return nClass == XP_CLASS_FOGSIG || nClass == XP_CLASS_LIGHTS || nClass == XP_CLASS_TOPMAR ||
                 nClass == XP_CLASS_POIWRK
             ? 1
             : 0;
}

// Writes one entry of a description as a line of text. Unlike xp_getstring_from_attrib_value it
// chooses the form by the attribute code's storage type, not by the type kept with the value.
ERRORCODE xp_GetDetailedLanguageStrings(const XP_OBJ_DESCR* d, SINT i, SINT nListPosition, char* pcLine) {
  pcLine[0] = 0;
  if (i < 0 || i >= nEntries(d)) return ERR_SUCCESS;
  // The class of the first entry stands for the whole description: it selects the resource context
  // and decides whether labels are shown.
  const SINT k = d->uiObjCode[0] & 0xFF;
  const U16 code = d->uiObjCode[i];
  const XP_ATTRIB_VALUE& u = d->unObjValue[i].unAttributeValue;
  const SINT kind = d->ucObjType[i] & 0x0F;
  if (kind == XP_OBJECT_ENTRY) {
    xp_FormatLineString(nullptr, xp_ch2_GetS57CodeTextShortDescription(code), 0, pcLine, XP_TEXT_SIZE);
    return ERR_SUCCESS;
  }
  const char* pcLabel = k == XP_CLASS_PSGIIO ? nullptr : xp_GetExtendS57AttributeEncodingText(code);
  char acValue[XP_TEXT_SIZE];
  acValue[0] = 0;
  // An entry that is neither object nor attribute carries the number of a system text as its
  // value.
  if (kind != XP_ATTRIBUTE_ENTRY) {
    ut_strcpy(acValue, xp_ch2_GetResourceTextSystem((SINT)u.ulUnsignedInteger));
    xp_FormatLineString(pcLabel, acValue, 1, pcLine, XP_TEXT_SIZE);
    return ERR_SUCCESS;
  }
  const char* pc = nullptr;
  switch (ch2_GetAttributeStorageType(code)) {
    case 'A':
    case 'S': {
      const SINT n = u.sString.iNoOfCharsInString < 0              ? 0
                     : u.sString.iNoOfCharsInString > XP_MAX_CHARS ? XP_MAX_CHARS
                                                                   : u.sString.iNoOfCharsInString;
      std::memcpy(acValue, u.sString.cString, (size_t)n);
      acValue[n] = 0;
      break;
    }
    case 'B':
    case 'T':
      xp_GetResourceText(k, u.ulUnsignedInteger, acValue);
      break;
    case 'E':
      pc = xp_ch2_GetAttributeEnumText(code, u.ucEnum);
      ut_strcpy(acValue, pc != nullptr ? pc : xp_GetLangSystemTextResourcesString(XP_TEXT_DATA_NOT_AVAILABLE));
      break;
    case 'L':
      // Position -99 asks for the label alone.
      if (nListPosition != -99) {
        // The position is checked against both the stored count and the array's size; outside
        // either, the "not available" text is shown.
        pc = nListPosition >= 0 && nListPosition < u.sList.iNoInList && nListPosition < XP_MAX_LIST
                 ? xp_ch2_GetAttributeEnumText(code, u.sList.ucAttributeListValue[nListPosition])
                 : nullptr;
        ut_strcpy(acValue, pc != nullptr ? pc : xp_GetLangSystemTextResourcesString(XP_TEXT_DATA_NOT_AVAILABLE));
      }
      break;
    case 'G':
      ut_strcpy(acValue, xp_GetLangSystemTextResourcesString(XP_TEXT_UNKNOWN));
      break;
    case 'H':
    case 'J':
    case 'K':
    case 'M': {
      // Eight bytes hold the longest unit label, "fms"; a longer one in s_apcUnitLabels may need
      // more room here.
      char acLabel[8];
      xp_ConvertUnits(d, i, acValue, acLabel);
      ut_strcat(acValue, " ");
      ut_strcat(acValue, acLabel);
      break;
    }
    case 'I':
    case 'N':
    case 'O':
    case 'P':
      ut_itoa(u.slSignedInteger, acValue, 10);
      break;
    default:
      ut_strcpy(acValue, xp_GetLangSystemTextResourcesString(XP_TEXT_DATA_NOT_AVAILABLE));
      break;
  }
  xp_FormatLineString(pcLabel, acValue, 1, pcLine, XP_TEXT_SIZE);
  return ERR_SUCCESS;
}
