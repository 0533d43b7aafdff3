// Attribute readers and the S-57 tables. The attribute data of a feature
// lie between its attribute start and start + length: no value is read
// beyond, and a text or list is copied only up to its field's size.
#include "chartkit/ch2_attr.h"

#include <string.h>

#include <mutex>

#include "chartkit/ch2_s57lists.h"
#include "chartkit/ch2_systext.h"

namespace {

// One row for each attribute code, in code order with no gaps: ch2_pAttributeRow finds a row at
// index code - 1, so a row put in the middle or left out would shift the ones after it. The
// storage letter picks the byte layout in both eDecode and eSkip. The last number has two uses.
// For storage E and L it is the index of the attribute's first text in
// cglSystemTextResourcesEnglish, which ch2_GetAttributeEnumText uses. For the number storages it
// is the divisor of the stored value.
const CH2_ATTRIBUTE_ROW s_aAttributeRows[] = {
    {"BCNSHP", 1, 'E', 0, 0, 3},
    {"BOYSHP", 2, 'E', 0, 0, 10},
    {"BUISHP", 3, 'E', 0, 0, 18},
    {"BURDEP", 4, 'J', 2, 1, 10},
    {"CALSGN", 5, 'T', 0, 0, 0},
    {"CAT_TS", 6, 'E', 0, 0, 105},
    {"CATACH", 7, 'L', 0, 0, 110},
    {"CATAIR", 8, 'L', 0, 0, 119},
    {"CATBRG", 9, 'L', 0, 0, 142},
    {"CATBUA", 10, 'E', 0, 0, 177},
    {"CATCAM", 11, 'E', 0, 0, 191},
    {"CATCAN", 12, 'E', 0, 0, 195},
    {"CATCBL", 13, 'E', 0, 0, 199},
    {"CATCHP", 14, 'E', 0, 0, 205},
    {"CATCOA", 15, 'E', 0, 0, 206},
    {"CATCON", 16, 'E', 0, 0, 216},
    {"CATCOV", 17, 'E', 0, 0, 226},
    {"CATCRN", 18, 'E', 0, 0, 228},
    {"CATCTR", 19, 'E', 0, 0, 233},
    {"CATDAM", 20, 'E', 0, 0, 251},
    {"CATDIS", 21, 'E', 0, 0, 254},
    {"CATDOC", 22, 'E', 0, 0, 258},
    {"CATDPG", 23, 'L', 0, 0, 260},
    {"CATFIF", 24, 'E', 0, 0, 266},
    {"CATFNC", 25, 'E', 0, 0, 270},
    {"CATFOG", 26, 'E', 0, 0, 274},
    {"CATFOR", 27, 'E', 0, 0, 284},
    {"CATFRY", 28, 'E', 0, 0, 289},
    {"CATGAT", 29, 'E', 0, 0, 292},
    {"CATHAF", 30, 'L', 0, 0, 297},
    {"CATHLK", 31, 'L', 0, 0, 308},
    {"CATICE", 32, 'E', 0, 0, 313},
    {"CATINB", 33, 'E', 0, 0, 321},
    {"CATLAM", 34, 'E', 0, 0, 323},
    {"CATLIT", 35, 'L', 0, 0, 327},
    {"CATLMK", 36, 'L', 0, 0, 347},
    {"CATLND", 37, 'L', 0, 0, 368},
    {"CATMFA", 38, 'E', 0, 0, 389},
    {"CATMOR", 39, 'E', 0, 0, 393},
    {"CATMPA", 40, 'L', 0, 0, 400},
    {"CATNAV", 41, 'E', 0, 0, 406},
    {"CATOBS", 42, 'E', 0, 0, 409},
    {"CATOFP", 43, 'L', 0, 0, 418},
    {"CATOLB", 44, 'E', 0, 0, 428},
    {"CATPIL", 45, 'E', 0, 0, 430},
    {"CATPIP", 46, 'E', 0, 0, 433},
    {"CATPLE", 47, 'E', 0, 0, 440},
    {"CATPRA", 48, 'E', 0, 0, 444},
    {"CATPYL", 49, 'E', 0, 0, 453},
    {"CATQUA", 50, 'E', 0, 0, 458},
    {"CATRAS", 51, 'E', 0, 0, 464},
    {"CATREA", 52, 'L', 0, 0, 466},
    {"CATROS", 53, 'L', 0, 0, 491},
    {"CATRSC", 54, 'L', 0, 0, 505},
    {"CATRTB", 55, 'E', 0, 0, 511},
    {"CATRUN", 56, 'E', 0, 0, 514},
    {"CATSCF", 57, 'L', 0, 0, 516},
    {"CATSEA", 58, 'E', 0, 0, 547},
    {"CATSIL", 59, 'E', 0, 0, 600},
    {"CATSIT", 60, 'L', 0, 0, 604},
    {"CATSIW", 61, 'L', 0, 0, 613},
    {"CATSLC", 62, 'E', 0, 0, 627},
    {"CATSLO", 63, 'E', 0, 0, 643},
    {"CATSPM", 64, 'L', 0, 0, 650},
    {"CATTRK", 65, 'E', 0, 0, 702},
    {"CATTSS", 66, 'E', 0, 0, 108},
    {"CATVEG", 67, 'L', 0, 0, 704},
    {"CATWAT", 68, 'E', 0, 0, 781},
    {"CATWED", 69, 'E', 0, 0, 786},
    {"CATWRK", 70, 'E', 0, 0, 790},
    {"CATZOC", 71, 'E', 0, 0, 795},
    {"COLOUR", 72, 'L', 0, 0, 801},
    {"COLPAT", 73, 'L', 0, 0, 814},
    {"COMCHA", 74, 'B', 0, 0, 0},
    {"CONDTN", 75, 'E', 0, 0, 820},
    {"CONRAD", 76, 'E', 0, 0, 825},
    {"CONVIS", 77, 'E', 0, 0, 828},
    {"CSCALE", 78, 'P', 0, 0, 1},
    {"CURVEL", 79, 'J', 8, 0, 10},
    {"DATEND", 80, 'A', 0, 0, 0},
    {"DATSTA", 81, 'A', 0, 0, 0},
    {"DRVAL1", 82, 'M', 2, 2, 10},
    {"DRVAL2", 83, 'M', 2, 2, 10},
    {"DUNITS", 84, 'E', 0, 0, 830},
    {"ELEVAT", 85, 'K', 2, 1, 10},
    {"ESTRNG", 86, 'J', 7, 0, 10},
    {"EXCLIT", 87, 'E', 0, 0, 834},
    {"EXPSOU", 88, 'E', 0, 0, 838},
    {"FUNCTN", 89, 'L', 0, 0, 841},
    {"HEIGHT", 90, 'J', 2, 1, 10},
    {"HORACC", 91, 'J', 2, 1, 10},
    {"HORCLR", 92, 'J', 2, 1, 10},
    {"HORDAT", 93, 'E', 0, 0, 998},
    {"HORLEN", 94, 'J', 2, 1, 10},
    {"HORWID", 95, 'J', 2, 1, 10},
    {"HUNITS", 96, 'E', 0, 0, 1129},
    {"ICEFAC", 97, 'J', 2, 1, 10},
    {"INFORM", 98, 'T', 0, 0, 0},
    {"JRSDTN", 99, 'E', 0, 0, 1131},
    {"LIFCAP", 100, 'J', 9, 0, 10},
    {"LITCHR", 101, 'E', 0, 0, 1134},
    {"LITVIS", 102, 'L', 0, 0, 1163},
    {"MARSYS", 103, 'E', 0, 0, 1171},
    {"MLTYLT", 104, 'O', 0, 0, 1},
    {"NATCON", 105, 'L', 0, 0, 1181},
    {"NATION", 106, 'A', 0, 0, 0},
    {"NATQUA", 107, 'L', 0, 0, 1307},
    {"NATSUR", 108, 'L', 0, 0, 1317},
    {"OBJNAM", 109, 'T', 0, 0, 0},
    {"ORIENT", 110, 'J', 5, 0, 100},
    {"PEREND", 111, 'A', 0, 0, 0},
    {"PERSTA", 112, 'A', 0, 0, 0},
    {"PILDST", 113, 'T', 0, 0, 0},
    {"POSACC", 114, 'K', 11, 3, 10},
    {"PRODCT", 115, 'L', 0, 0, 1415},
    {"PUNITS", 116, 'E', 0, 0, 1568},
    {"QUASOU", 117, 'L', 0, 0, 1572},
    {"RADIUS", 118, 'J', 2, 1, 10},
    {"RADWAL", 119, 'A', 0, 0, 0},
    {"RESTRN", 120, 'L', 0, 0, 1583},
    {"RYRMGV", 121, 'A', 0, 0, 0},
    {"SECTR1", 122, 'J', 5, 0, 100},
    {"SECTR2", 123, 'J', 5, 0, 100},
    {"SHIPAM", 124, 'A', 0, 0, 0},
    {"SIGFRQ", 125, 'P', 12, 0, 1},
    {"SIGGEN", 126, 'E', 0, 0, 1598},
    {"SIGGRP", 127, 'B', 0, 0, 0},
    {"SIGPER", 128, 'J', 10, 0, 100},
    {"SIGSEQ", 129, 'B', 10, 0, 0},
    {"SOUACC", 130, 'J', 2, 0, 10},
    {"STATUS", 131, 'L', 0, 0, 1602},
    {"SURSTA", 132, 'A', 0, 0, 0},
    {"SUREND", 133, 'A', 0, 0, 0},
    {"TECSOU", 134, 'L', 0, 0, 1628},
    {"TOPSHP", 135, 'E', 0, 0, 1642},
    {"TRAFIC", 136, 'E', 0, 0, 1675},
    {"VALACM", 137, 'H', 1, 0, 10},
    {"VALDCO", 138, 'M', 2, 2, 10},
    {"VALLMA", 139, 'J', 1, 0, 10},
    {"VALMAG", 140, 'H', 5, 0, 100},
    {"VALMXR", 141, 'J', 7, 0, 10},
    {"VALNMR", 142, 'J', 7, 0, 10},
    {"VALSOU", 143, 'M', 2, 2, 100},
    {"VERACC", 144, 'J', 2, 1, 10},
    {"VERCCL", 145, 'J', 2, 1, 10},
    {"VERCLR", 146, 'J', 2, 1, 10},
    {"VERCOP", 147, 'J', 2, 1, 10},
    {"VERCSA", 148, 'J', 2, 1, 10},
    {"VERDAT", 149, 'E', 0, 0, 1679},
    {"VERLEN", 150, 'J', 2, 1, 10},
    {"WATLEV", 151, 'E', 0, 0, 1708},
    {"abrchr", 152, 'T', 0, 0, 0},
    {"admnam", 153, 'T', 0, 0, 0},
    {"admtyp", 154, 'E', 0, 0, 1714},
    {"avrspd", 155, 'O', 0, 0, 1},
    {"catbld", 156, 'E', 0, 0, 1727},
    {"catman", 157, 'E', 0, 0, 1787},
    {"catroa", 158, 'E', 0, 0, 1792},
    {"catrwy", 159, 'E', 0, 0, 1802},
    {"catstt", 160, 'E', 0, 0, 1820},
    {"cattrn", 161, 'E', 0, 0, 1829},
    {"cldend", 162, 'L', 0, 0, 1838},
    {"cldstr", 163, 'L', 0, 0, 1843},
    {"dspcnt", 164, 'D', 0, 0, 0},
    {"fertyp", 165, 'E', 0, 0, 1848},
    {"frclas", 166, 'E', 0, 0, 1850},
    {"fropen", 167, 'S', 0, 0, 0},
    {"grnend", 168, 'N', 0, 0, 1},
    {"grnmai", 169, 'N', 0, 0, 1},
    {"grnstr", 170, 'N', 0, 0, 1},
    {"istoll", 171, 'E', 0, 0, 1860},
    {"lftfnr", 172, 'S', 0, 0, 0},
    {"lftlnr", 173, 'S', 0, 0, 0},
    {"lfttpe", 174, 'E', 0, 0, 1862},
    {"lftzip", 175, 'P', 0, 0, 1},
    {"lftzp4", 176, 'P', 0, 0, 1},
    {"negrst", 177, 'L', 0, 0, 1868},
    {"netcls", 178, 'E', 0, 0, 1873},
    {"posrst", 179, 'L', 0, 0, 1877},
    {"rdopen", 180, 'S', 0, 0, 0},
    {"rdunit", 181, 'E', 0, 0, 1882},
    {"realen", 182, 'F', 0, 0, 1000},
    {"rghfnr", 183, 'S', 0, 0, 0},
    {"rghlnr", 184, 'S', 0, 0, 0},
    {"rghtpe", 185, 'E', 0, 0, 1885},
    {"rghzip", 186, 'P', 0, 0, 1},
    {"rghzp4", 187, 'P', 0, 0, 1},
    {"sourid", 188, 'O', 0, 0, 1},
    {"spcrst", 189, 'E', 0, 0, 1891},
    {"spdlim", 190, 'O', 0, 0, 1},
    {"uniqid", 191, 'P', 0, 0, 1},
    {"wayfrm", 192, 'E', 0, 0, 1893},
    {"atrb1", 193, 'G', 0, 0, 0},
    {"atrb2", 194, 'G', 0, 0, 0},
    {"gpsacc", 195, 'T', 0, 0, 0},
    {"gpsqty", 196, 'T', 0, 0, 0},
    {"gpssou", 197, 'T', 0, 0, 0},
    {"navpur", 198, 'E', 0, 0, 1919},
    {"subcat", 199, 'E', 0, 0, 1923},
    {"yrsunk", 200, 'T', 0, 0, 0},
    {"surnam", 201, 'T', 0, 0, 0},
    {"zipcde", 202, 'A', 0, 0, 0},
    {"brands", 203, 'T', 0, 0, 0},
    {"catser", 204, 'E', 0, 0, 1924},
    {"catsub", 205, 'L', 0, 0, 2018},
    {"celnum", 206, 'S', 0, 0, 0},
    {"cloday", 207, 'L', 0, 0, 2045},
    {"close1", 208, 'P', 0, 0, 1},
    {"close2", 209, 'P', 0, 0, 1},
    {"e_mail", 210, 'S', 0, 0, 0},
    {"faxnum", 211, 'S', 0, 0, 0},
    {"frenum", 212, 'S', 0, 0, 0},
    {"imgfil", 213, 'P', 0, 0, 1},
    {"flpath", 214, 'T', 0, 0, 0},
    {"ofsetx", 215, 'I', 0, 0, 1},
    {"ofsety", 216, 'I', 0, 0, 1},
    {"open_1", 217, 'P', 0, 0, 1},
    {"open_2", 218, 'P', 0, 0, 1},
    {"prclst", 219, 'T', 0, 0, 0},
    {"refnam", 220, 'T', 0, 0, 0},
    {"telnum", 221, 'S', 0, 0, 0},
    {"websit", 222, 'S', 0, 0, 0},
    {"strnam", 223, 'T', 0, 0, 0},
    {"citynm", 224, 'T', 0, 0, 0},
    {"county", 225, 'T', 0, 0, 0},
    {"stanam", 226, 'T', 0, 0, 0},
    {"onstrn", 227, 'T', 0, 0, 0},
    {"onstrd", 228, 'P', 0, 0, 1},
    {"onstdr", 229, 'P', 0, 0, 1},
    {"onstrt", 230, 'L', 0, 0, 2052},
    {"onstry", 231, 'L', 0, 0, 2073},
    {"onsnm2", 232, 'T', 0, 0, 0},
    {"onsnm3", 233, 'T', 0, 0, 0},
    {"onsnm4", 234, 'T', 0, 0, 0},
    {"onslng", 235, 'E', 0, 0, 2086},
    {"onslg2", 236, 'E', 0, 0, 2086},
    {"onslg3", 237, 'E', 0, 0, 2086},
    {"onslg4", 238, 'E', 0, 0, 2086},
    {"onsexs", 239, 'L', 0, 0, 2104},
    {"onswtc", 240, 'E', 0, 0, 2184},
    {"onsuse", 241, 'L', 0, 0, 2191},
    {"rounit", 242, 'E', 0, 0, 1882},
    {"roalen", 243, 'K', 2, 4, 1000},
    {"onsnos", 244, 'N', 0, 0, 1},
    {"onsohc", 245, 'H', 2, 0, 10},
    {"onstuc", 246, 'L', 0, 0, 2377},
    {"onswid", 247, 'H', 2, 0, 10},
    {"onslen", 248, 'H', 2, 0, 10},
    {"onswft", 249, 'E', 0, 0, 2419},
    {"onsscc", 250, 'E', 0, 0, 2428},
    {"onsftc", 251, 'L', 0, 0, 2439},
    {"onsmin", 252, 'E', 0, 0, 2451},
    {"onsltn", 253, 'N', 0, 0, 1},
    {"onsfau", 254, 'L', 0, 0, 2463},
    {"onsrtn", 255, 'T', 0, 0, 0},
    {"onstri", 256, 'E', 0, 0, 2476},
    {"catmrk", 257, 'E', 0, 0, 2496},
};

// One object class: its six-letter acronym, a flag for each geometry it may have (point, line,
// area) and its layer id. The row carries no class number, as its place in s_aClassRows is the
// number.
struct ClassRow {
  const char* pcAcronym;
  U8 point, line, area;
  U8 layer;
};

// Indexed by the class number, so unused numbers keep an "undef " row as a placeholder. With 256
// rows, a type masked with 0xFF will find a row whatever its value. "undef " ends in a blank
// because rEngineTables copies six characters from each acronym.
const ClassRow s_aClassRows[256] = {
    {"undef ", 0, 0, 0, 0},  // 0
    {"ACHARE", 1, 1, 1, 12},  // 1
    {"ACHBRT", 1, 0, 1, 12},  // 2
    {"ADMARE", 0, 0, 1, 8},  // 3
    {"AIRARE", 1, 0, 1, 32},  // 4
    {"BCNCAR", 1, 0, 0, 88},  // 5
    {"BCNISD", 1, 0, 0, 88},  // 6
    {"BCNLAT", 1, 0, 0, 88},  // 7
    {"BCNSAW", 1, 0, 0, 88},  // 8
    {"BCNSPP", 1, 0, 0, 88},  // 9
    {"BERTHS", 1, 1, 1, 104},  // 10
    {"BOYCAR", 1, 0, 0, 88},  // 11
    {"BOYINB", 1, 0, 0, 88},  // 12
    {"BOYISD", 1, 0, 0, 88},  // 13
    {"BOYLAT", 1, 0, 0, 88},  // 14
    {"BOYSAW", 1, 0, 0, 88},  // 15
    {"BOYSPP", 1, 0, 0, 88},  // 16
    {"BRIDGE", 1, 1, 1, 32},  // 17
    {"BUAARE", 1, 0, 1, 32},  // 18
    {"BUISGL", 1, 0, 1, 64},  // 19
    {"C_ASSO", 0, 0, 0, 52},  // 20
    {"C_AGGR", 0, 0, 0, 52},  // 21
    {"CANALS", 1, 1, 1, 172},  // 22
    {"CAUSWY", 0, 1, 1, 104},  // 23
    {"CBLARE", 0, 0, 1, 24},  // 24
    {"CBLOHD", 0, 1, 0, 24},  // 25
    {"CBLSUB", 0, 1, 0, 24},  // 26
    {"CGUSTA", 1, 0, 0, 128},  // 27
    {"CHKPNT", 1, 0, 1, 128},  // 28
    {"COALNE", 0, 1, 0, 60},  // 29
    {"CONVYR", 0, 1, 1, 24},  // 30
    {"CONZNE", 0, 0, 1, 8},  // 31
    {"COSARE", 0, 0, 1, 8},  // 32
    {"CRANES", 1, 0, 1, 104},  // 33
    {"CTNARE", 1, 0, 1, 148},  // 34
    {"CTRPNT", 1, 0, 0, 28},  // 35
    {"CTSARE", 1, 0, 1, 160},  // 36
    {"CURENT", 1, 0, 0, 144},  // 37
    {"CUSZNE", 0, 0, 1, 8},  // 38
    {"DAMCON", 1, 1, 1, 172},  // 39
    {"DAYMAR", 1, 0, 0, 88},  // 40
    {"DEPARE", 0, 1, 1, 36},  // 41
    {"DEPCNT", 0, 1, 0, 36},  // 42
    {"DISMAR", 1, 0, 0, 172},  // 43
    {"DMPGRD", 1, 1, 1, 168},  // 44
    {"DOCARE", 1, 0, 1, 104},  // 45
    {"DRGARE", 0, 0, 1, 36},  // 46
    {"DRYDOC", 0, 0, 1, 104},  // 47
    {"DWRTCL", 0, 1, 0, 148},  // 48
    {"DWRTPT", 0, 0, 1, 148},  // 49
    {"DYKCON", 0, 1, 1, 104},  // 50
    {"EXEZNE", 0, 0, 1, 8},  // 51
    {"FAIRWY", 0, 0, 1, 148},  // 52
    {"FERYRT", 0, 1, 1, 44},  // 53
    {"FLODOC", 0, 1, 1, 104},  // 54
    {"FNCLNE", 0, 1, 0, 160},  // 55
    {"FOGSIG", 1, 0, 0, 88},  // 56
    {"FORSTC", 1, 1, 1, 64},  // 57
    {"FRPARE", 0, 0, 1, 104},  // 58
    {"FSHFAC", 1, 1, 1, 48},  // 59
    {"FSHGRD", 0, 0, 1, 48},  // 60
    {"FSHZNE", 0, 0, 1, 48},  // 61
    {"GATCON", 1, 1, 1, 172},  // 62
    {"GRIDRN", 1, 0, 1, 104},  // 63
    {"HRBARE", 0, 0, 1, 8},  // 64
    {"HRBFAC", 1, 0, 1, 104},  // 65
    {"HULKES", 1, 0, 1, 104},  // 66
    {"ICEARE", 0, 0, 1, 160},  // 67
    {"ICNARE", 1, 0, 1, 168},  // 68
    {"ISTZNE", 0, 0, 1, 148},  // 69
    {"LAKARE", 1, 0, 1, 56},  // 70
    {"LIGHTS", 1, 0, 0, 88},  // 71
    {"LITFLT", 1, 0, 0, 88},  // 72
    {"LITVES", 1, 0, 0, 88},  // 73
    {"LNDARE", 1, 1, 1, 60},  // 74
    {"LNDELV", 1, 1, 0, 112},  // 75
    {"LNDMRK", 1, 1, 1, 64},  // 76
    {"LNDRGN", 1, 0, 1, 60},  // 77
    {"LOCMAG", 1, 1, 1, 68},  // 78
    {"LOGPON", 1, 0, 1, 160},  // 79
    {"LOKBSN", 1, 1, 1, 104},  // 80
    {"M_ACCY", 0, 0, 1, 76},  // 81
    {"M_COVR", 0, 0, 1, 76},  // 82
    {"M_CSCL", 0, 0, 1, 76},  // 83
    {"M_HDAT", 0, 0, 1, 76},  // 84
    {"M_HOPA", 0, 0, 1, 76},  // 85
    {"M_NSYS", 0, 0, 1, 76},  // 86
    {"M_QUAL", 0, 0, 1, 76},  // 87
    {"M_SDAT", 0, 0, 1, 76},  // 88
    {"M_UNIT", 0, 0, 1, 76},  // 89
    {"M_VDAT", 0, 0, 1, 76},  // 90
    {"MAGVAR", 1, 1, 1, 68},  // 91
    {"MARCUL", 1, 1, 1, 48},  // 92
    {"MIPARE", 1, 0, 1, 80},  // 93
    {"MORFAC", 1, 1, 1, 104},  // 94
    {"NAVLNE", 0, 1, 0, 148},  // 95
    {"OBSTRN", 1, 1, 1, 92},  // 96
    {"OFSPLF", 1, 0, 1, 96},  // 97
    {"OILBAR", 0, 1, 0, 96},  // 98
    {"OSPARE", 0, 0, 1, 96},  // 99
    {"PILBOP", 1, 0, 1, 128},  // 100
    {"PILPNT", 1, 0, 0, 104},  // 101
    {"PIPARE", 1, 0, 1, 100},  // 102
    {"PIPOHD", 0, 1, 0, 100},  // 103
    {"PIPSOL", 1, 1, 0, 100},  // 104
    {"PONTON", 0, 1, 1, 104},  // 105
    {"PRCARE", 1, 0, 1, 148},  // 106
    {"PRDARE", 1, 0, 1, 64},  // 107
    {"PYLONS", 1, 0, 1, 32},  // 108
    {"RADLNE", 0, 1, 0, 88},  // 109
    {"RADRFL", 1, 0, 0, 88},  // 110
    {"RADRNG", 0, 0, 1, 88},  // 111
    {"RADSTA", 1, 0, 0, 88},  // 112
    {"RAILWY", 0, 1, 0, 108},  // 113
    {"RAPIDS", 1, 1, 1, 172},  // 114
    {"RCRTCL", 0, 1, 0, 148},  // 115
    {"RCTLPT", 1, 0, 1, 148},  // 116
    {"RDOCAL", 1, 1, 0, 148},  // 117
    {"RDOSTA", 1, 0, 0, 88},  // 118
    {"RECTRC", 0, 1, 1, 148},  // 119
    {"RESARE", 1, 0, 1, 116},  // 120
    {"RETRFL", 1, 1, 1, 88},  // 121
    {"RIVERS", 1, 1, 1, 172},  // 122
    {"RSCSTA", 1, 0, 0, 128},  // 123
    {"RTPBCN", 1, 0, 0, 88},  // 124
    {"RUNWAY", 1, 1, 1, 32},  // 125
    {"SBDARE", 1, 1, 1, 84},  // 126
    {"SEAARE", 1, 1, 1, 160},  // 127
    {"SILTNK", 1, 0, 1, 64},  // 128
    {"SISTAT", 1, 0, 0, 128},  // 129
    {"SISTAW", 1, 0, 0, 128},  // 130
    {"SLCONS", 1, 1, 1, 136},  // 131
    {"SLOGRD", 1, 0, 1, 60},  // 132
    {"SLOTOP", 1, 1, 0, 60},  // 133
    {"SMCFAC", 1, 0, 1, 128},  // 134
    {"SNDWAV", 1, 1, 1, 84},  // 135
    {"SOUNDG", 1, 0, 0, 140},  // 136
    {"SPLARE", 1, 0, 1, 12},  // 137
    {"SPRING", 1, 0, 0, 84},  // 138
    {"STSLNE", 0, 1, 0, 8},  // 139
    {"SUBTLN", 0, 0, 1, 148},  // 140
    {"SWPARE", 0, 0, 1, 180},  // 141
    {"TESARE", 0, 0, 1, 8},  // 142
    {"TOPMAR", 1, 0, 0, 88},  // 143
    {"TS_FEB", 1, 0, 1, 144},  // 144
    {"TSELNE", 0, 1, 0, 148},  // 145
    {"TSEZNE", 0, 0, 1, 148},  // 146
    {"TSSBND", 0, 1, 0, 148},  // 147
    {"TSSCRS", 0, 0, 1, 148},  // 148
    {"TSSLPT", 0, 0, 1, 148},  // 149
    {"TSSRON", 0, 0, 1, 148},  // 150
    {"TUNNEL", 1, 1, 1, 32},  // 151
    {"TWRTPT", 0, 0, 1, 148},  // 152
    {"UNSARE", 0, 0, 1, 156},  // 153
    {"UWTROC", 1, 0, 0, 124},  // 154
    {"VEGATN", 1, 1, 1, 164},  // 155
    {"WATFAL", 1, 1, 0, 172},  // 156
    {"WATTUR", 1, 1, 1, 144},  // 157
    {"WEDKLP", 1, 0, 1, 84},  // 158
    {"WRECKS", 1, 0, 1, 176},  // 159
    {"undef ", 0, 0, 0, 0},  // 160
    {"undef ", 0, 0, 0, 0},  // 161
    {"undef ", 0, 0, 0, 0},  // 162
    {"undef ", 0, 0, 0, 0},  // 163
    {"undef ", 0, 0, 0, 0},  // 164
    {"undef ", 0, 0, 0, 0},  // 165
    {"undef ", 0, 0, 0, 0},  // 166
    {"undef ", 0, 0, 0, 0},  // 167
    {"undef ", 0, 0, 0, 0},  // 168
    {"undef ", 0, 0, 0, 0},  // 169
    {"undef ", 0, 0, 0, 0},  // 170
    {"undef ", 0, 0, 0, 0},  // 171
    {"undef ", 0, 0, 0, 0},  // 172
    {"undef ", 0, 0, 0, 0},  // 173
    {"undef ", 0, 0, 0, 0},  // 174
    {"undef ", 0, 0, 0, 0},  // 175
    {"undef ", 0, 0, 0, 0},  // 176
    {"undef ", 0, 0, 0, 0},  // 177
    {"undef ", 0, 0, 0, 0},  // 178
    {"undef ", 0, 0, 0, 0},  // 179
    {"undef ", 0, 0, 0, 0},  // 180
    {"undef ", 0, 0, 0, 0},  // 181
    {"undef ", 0, 0, 0, 0},  // 182
    {"undef ", 0, 0, 0, 0},  // 183
    {"undef ", 0, 0, 0, 0},  // 184
    {"undef ", 0, 0, 0, 0},  // 185
    {"undef ", 0, 0, 0, 0},  // 186
    {"undef ", 0, 0, 0, 0},  // 187
    {"undef ", 0, 0, 0, 0},  // 188
    {"undef ", 0, 0, 0, 0},  // 189
    {"undef ", 0, 0, 0, 0},  // 190
    {"undef ", 0, 0, 0, 0},  // 191
    {"undef ", 0, 0, 0, 0},  // 192
    {"undef ", 0, 0, 0, 0},  // 193
    {"undef ", 0, 0, 0, 0},  // 194
    {"undef ", 0, 0, 0, 0},  // 195
    {"undef ", 0, 0, 0, 0},  // 196
    {"undef ", 0, 0, 0, 0},  // 197
    {"undef ", 0, 0, 0, 0},  // 198
    {"undef ", 0, 0, 0, 0},  // 199
    {"addare", 0, 0, 1, 4},  // 200
    {"annota", 1, 0, 0, 16},  // 201
    {"builds", 1, 0, 0, 20},  // 202
    {"c_mast", 0, 0, 0, 52},  // 203
    {"enctrf", 0, 0, 1, 40},  // 204
    {"gennav", 1, 0, 0, 88},  // 205
    {"manvre", 0, 0, 0, 72},  // 206
    {"restrc", 0, 1, 0, 116},  // 207
    {"roaedg", 1, 1, 0, 120},  // 208
    {"setlmt", 1, 0, 0, 132},  // 209
    {"trflne", 0, 1, 0, 148},  // 210
    {"trnspr", 1, 0, 0, 152},  // 211
    {"m_nvpr", 0, 0, 0, 78},  // 212
    {"poiwrk", 0, 0, 0, 176},  // 213
    {"psgiio", 1, 1, 1, 188},  // 214
    {"panpho", 1, 1, 1, 184},  // 215
    {"rutmrk", 1, 0, 0, 192},  // 216
    {"vlybot", 1, 1, 0, 196},  // 217
    {"undef ", 0, 0, 0, 0},  // 218
    {"undef ", 0, 0, 0, 0},  // 219
    {"undef ", 0, 0, 0, 0},  // 220
    {"undef ", 0, 0, 0, 0},  // 221
    {"undef ", 0, 0, 0, 0},  // 222
    {"undef ", 0, 0, 0, 0},  // 223
    {"undef ", 0, 0, 0, 0},  // 224
    {"undef ", 0, 0, 0, 0},  // 225
    {"undef ", 0, 0, 0, 0},  // 226
    {"undef ", 0, 0, 0, 0},  // 227
    {"undef ", 0, 0, 0, 0},  // 228
    {"undef ", 0, 0, 0, 0},  // 229
    {"undef ", 0, 0, 0, 0},  // 230
    {"undef ", 0, 0, 0, 0},  // 231
    {"undef ", 0, 0, 0, 0},  // 232
    {"undef ", 0, 0, 0, 0},  // 233
    {"undef ", 0, 0, 0, 0},  // 234
    {"undef ", 0, 0, 0, 0},  // 235
    {"undef ", 0, 0, 0, 0},  // 236
    {"undef ", 0, 0, 0, 0},  // 237
    {"undef ", 0, 0, 0, 0},  // 238
    {"undef ", 0, 0, 0, 0},  // 239
    {"undef ", 0, 0, 0, 0},  // 240
    {"undef ", 0, 0, 0, 0},  // 241
    {"undef ", 0, 0, 0, 0},  // 242
    {"undef ", 0, 0, 0, 0},  // 243
    {"undef ", 0, 0, 0, 0},  // 244
    {"undef ", 0, 0, 0, 0},  // 245
    {"undef ", 0, 0, 0, 0},  // 246
    {"undef ", 0, 0, 0, 0},  // 247
    {"undef ", 0, 0, 0, 0},  // 248
    {"undef ", 0, 0, 0, 0},  // 249
    {"undef ", 0, 0, 0, 0},  // 250
    {"undef ", 0, 0, 0, 0},  // 251
    {"undef ", 0, 0, 0, 0},  // 252
    {"undef ", 0, 0, 0, 0},  // 253
    {"undef ", 0, 0, 0, 0},  // 254
    {"undef ", 0, 0, 0, 0},  // 255
};

// Gives the attribute codes a class may carry, in the order of the bits in the feature's present
// mask. The mask keeps the index within 0 to 255: type 300 reads list 44, and -1 reads list 255.
const U16* pList(SINT type) { return cglS57AttributeLists[type & 0xFF]; }

// Position 0 is the highest bit of the first mask word and position 31 its lowest; position 32
// starts again at the highest bit of the second word. So position 33 tests bit 30 of
// ulAttributeBitMask2. Positions outside 0 to 63 count as absent, which also keeps the shift
// counts in range.
bool bPresent(const ATTRIBUTESPRESENT2& m, SINT pos) {
  if (pos < 0 || pos >= 64) return false;
  return pos < 32 ? (m.ulAttributeBitMask1 >> (31 - pos)) & 1u : (m.ulAttributeBitMask2 >> (63 - pos)) & 1u;
}

// Bounded reads of the attribute data.
struct Reader {
  // Borrowed, not owned: the context lives in the caller, which can read c->Address afterwards to
  // learn where the data went on. The readers count on the ch2_Read calls moving that address past
  // the bytes they take.
  CHARTCONTEXT2* c;
  // First address after the attribute data. A read may end exactly here but not go beyond.
  U32 end;
  // Set by the first read that does not fit and not cleared again, so a caller can do several
  // reads and test once at the end. The failed read itself gives 0 and leaves the address where it
  // was.
  bool bad = false;
  U32 u8() {
    // The second test catches an address that wraps round to 0 when one is added in 32 bits. The
    // wider reads below get the same result by adding in 64 bits. The comma expression sets the
    // flag and then returns 0.
    if (c->Address + 1 > end || c->Address + 1 < c->Address) return bad = true, 0;
    return (U32)ch2_ReadByte(c);
  }
  U32 u16() {
    if ((U64)c->Address + 2 > end) return bad = true, 0;
    return (U32)ch2_ReadWord(c);
  }
  U32 u32() {
    if ((U64)c->Address + 4 > end) return bad = true, 0;
    return ch2_ReadLong(c);
  }
};

// A divisor of 0 means that the value is stored unscaled. The division is done in double, so
// fractions are kept: 125 with divisor 10 gives 12.5.
double dDivide(double v, S16 d) { return d == 0 ? v : v / d; }

// Moves past one attribute without keeping its value. It must take exactly as many bytes as
// eDecode does for the same storage letter, or ch2_GetSpecificAttribute would start the next
// attribute in the wrong place. A new storage letter therefore needs a case in both.
ERRORCODE eSkip(Reader& rd, char st, const FEATURECONTEXT2* f) {
  switch (st) {
    case 'A': case 'L': case 'S': {
      const U32 n = rd.u8();
      // A count of 254 or 255 is a marker in place of the value and has no bytes after it. Any
      // other count is followed by that many bytes, so a count of 3 takes 4 bytes in all.
      if (n != 254 && n != 255) {
        // The address is only moved when the whole text or list fits, and the sum is made in 64
        // bits so that it cannot wrap.
        if ((U64)rd.c->Address + n > rd.end) rd.bad = true;
        else rd.c->Address += n;
      }
      break;
    }
    case 'E': rd.u8(); break;
    case 'I': case 'K': case 'M': case 'P': rd.u32(); break;
    case 'D': {
      // One entry for each zoom level of the feature, both ends included. The count is not stored
      // with the data, so it has to come from the feature record. If the maximum lies below the
      // minimum, nothing is read.
      const SINT entries = f->sFeatureRecordInfo.cMaxZoomLevel - f->sFeatureRecordInfo.cMinZoomLevel + 1;
      for (SINT i = 0; i < entries && !rd.bad; i++) {
        const U32 b = rd.u8();
        // A full entry takes 5 bytes, while a later entry that starts with 255 takes only that
        // byte. For zoom levels 3 to 6 with full, 255, full, 255 this skips 5 + 1 + 5 + 1 = 12
        // bytes.
        if (i == 0 || b != 255) {
          rd.u16();
          rd.u8();
          rd.u8();
        }
      }
      break;
    }
    case 'B': case 'G': case 'H': case 'J': case 'N': case 'O': case 'T': rd.u16(); break;
    // Without a known layout the length is unknown too, so the walk cannot go on. Storage 0, which
    // ch2_GetAttributeStorageType gives for a code without a row, also ends here.
    default: return ERR_CH2_ATTRIBUTE_STORAGE;
  }
  return rd.bad ? ERR_CH2_ATTRIBUTE_NOT_MET : ERR_SUCCESS;
}

// Reads one attribute at the reader's address into out and leaves the address behind it. The
// return code says whether the value can be used: for a marker it is ERR_CH2_VALUE_UNKNOWN or
// ERR_CH2_VALUE_NOT_AVAILABLE, although the bytes were read properly. ucAttributeType tells which
// member of uAttributeValue was meant to be filled, and it stays 0 when the code or its storage is
// not known.
ERRORCODE eDecode(Reader& rd, U16 code, const FEATURECONTEXT2* f, ATTRIBUTEINFO2* out) {
  out->usAttributeCode = code;
  out->ucAttributeType = 0;
  if (code == 0) {
    out->usAttributeCode = 0;
    return ERR_CH2_ATTRIBUTE_STORAGE;
  }
  const CH2_ATTRIBUTE_ROW* row = ch2_pAttributeRow(code);
  if (row == nullptr) return ERR_CH2_ATTRIBUTE_CODE;
  // Unit 2 in the row gives way to the feature's own unit if that is set. Other row units stand,
  // whatever the feature says.
  out->ucUnitOfMeasure = row->ucUnit == 2 && f->ucUnitOfMeasure != 0 ? f->ucUnitOfMeasure : row->ucUnit;
  auto& v = out->uAttributeValue;
  ERRORCODE st = ERR_SUCCESS;
  // Compares a raw value with the two reserved ones of its storage and records the outcome in st.
  // It returns true if a marker was found, so the number cases can leave the value field alone. It
  // has to see the raw value, before any division.
  auto marker = [&](U32 value, U32 unknown, U32 na) {
    if (value == unknown) st = ERR_CH2_VALUE_UNKNOWN;
    else if (value == na) st = ERR_CH2_VALUE_NOT_AVAILABLE;
    return st != ERR_SUCCESS;
  };
  switch (row->cStorage) {
    case 'A': case 'S': {
      out->ucAttributeType = 7;
      const U32 n = rd.u8();
      // The count is stored before the marker test, so for a marker it holds 254 or 255 with no
      // text behind it. Callers must look at the return code before they use it.
      v.sString.iNoOfCharsInString = (SINT)n;
      if (n == 254 || n == 255) {
        marker(n, 255, 254);
        break;
      }
      // Here n is at most 253, so the terminator below lands at index n. If the data end early,
      // the failed read stores a 0 and the loop stops, which leaves the part already read as a
      // terminated text.
      for (U32 i = 0; i < n && !rd.bad; i++) v.sString.cString[i] = (char)rd.u8();
      v.sString.cString[n < 255 ? n : 255] = 0;
      break;
    }
    case 'L': {
      out->ucAttributeType = 2;
      const U32 n = rd.u8();
      // As with texts, a marker leaves 254 or 255 in the count while no list values are written.
      // The list gets no terminator; only this count says how many values belong to it.
      v.sList.iNoInList = (SINT)n;
      if (n == 254 || n == 255) {
        marker(n, 255, 254);
        break;
      }
      for (U32 i = 0; i < n && !rd.bad; i++) v.sList.ucAttributeListValue[i] = (U8)rd.u8();
      break;
    }
    case 'E':
      out->ucAttributeType = 1;
      // The byte is stored even if it is a marker, so ucEnum can hold 254 or 255.
      // ch2_GetAttributeEnumText has texts for both.
      v.ucEnum = (U8)rd.u8();
      marker(v.ucEnum, 255, 254);
      break;
    case 'B': case 'T':
      out->ucAttributeType = 8;
      v.ulResourceId = rd.u16();
      // For text resources the reserved values are the low ids 1 and 2, not the highest values of
      // the field as in the number storages.
      marker(v.ulResourceId, 1, 2);
      break;
    case 'G':
      out->ucAttributeType = 3;
      // No value is reserved in this storage, so the 16 bits are passed on as they are.
      v.ulResourceId = rd.u16();
      break;
    case 'H': {
      out->ucAttributeType = 4;
      const U32 w = rd.u16();
      if (!marker(w, 0x7FFF, 0x7FFE)) v.fFloat = dDivide(w, row->sDivisor);
      break;
    }
    case 'J': {
      out->ucAttributeType = 4;
      const U32 w = rd.u16();
      // The two highest 16-bit values are reserved, which leaves 0 to 65533 for data. With divisor
      // 10 a stored 253 becomes 25.3.
      if (!marker(w, 0xFFFF, 0xFFFE)) v.fFloat = dDivide(w, row->sDivisor);
      break;
    }
    case 'K': {
      out->ucAttributeType = 4;
      const U32 w = rd.u32();
      // Unsigned, unlike storage M: the markers are the two highest 32-bit values, and the rest is
      // taken as zero or positive.
      if (!marker(w, 0xFFFFFFFFu, 0xFFFFFFFEu)) v.fFloat = dDivide(w, row->sDivisor);
      break;
    }
    case 'M': {
      out->ucAttributeType = 4;
      const U32 w = rd.u32();
      // The cast to S32 comes before the division so that negative values survive. A raw
      // 0xFFFFFFE7 is -25, which gives -2.5 with divisor 10; without the cast it would become a
      // huge positive number. The markers are the two highest signed values.
      if (!marker(w, 0x7FFFFFFF, 0x7FFFFFFE)) v.fFloat = dDivide((S32)w, row->sDivisor);
      break;
    }
    case 'I': {
      out->ucAttributeType = 5;
      const U32 w = rd.u32();
      // Integer division drops the fraction, towards zero, and a divisor of 0 leaves the value as
      // stored.
      if (!marker(w, 0x7FFFFFFF, 0x7FFFFFFE)) v.slSignedInteger = row->sDivisor ? (S32)w / row->sDivisor : (S32)w;
      break;
    }
    case 'N': {
      out->ucAttributeType = 5;
      const U32 w = rd.u16();
      // No markers are looked for here, so each 16-bit value counts as data.
      v.slSignedInteger = row->sDivisor ? (S32)w / row->sDivisor : (S32)w;
      break;
    }
    case 'O': {
      out->ucAttributeType = 6;
      const U32 w = rd.u16();
      // The divisor is made unsigned so that both operands have the same type; 0 again means no
      // division.
      if (!marker(w, 0xFFFF, 0xFFFE)) v.ulUnsignedInteger = row->sDivisor ? w / (U32)row->sDivisor : w;
      break;
    }
    case 'P': {
      out->ucAttributeType = 6;
      const U32 w = rd.u32();
      if (!marker(w, 0xFFFFFFFFu, 0xFFFFFFFEu))
        v.ulUnsignedInteger = row->sDivisor > 0 ? w / (U32)row->sDivisor : w;
      break;
    }
    case 'D': {
      // Every stored entry is read, so that the next attribute starts
      // where it should; the first 16 are kept. A first entry is always
      // given in full, even when its byte is 255.
      out->ucAttributeType = 9;
      const SINT entries = f->sFeatureRecordInfo.cMaxZoomLevel - f->sFeatureRecordInfo.cMinZoomLevel + 1;
      // The count is limited to the 16 entries that the loop below keeps, and never goes below 0.
      // It is set before anything is read, so after a failed read it can be larger than the number
      // of entries filled.
      v.sDisplayControl.iNoInDisplayControl = entries < 0 ? 0 : entries > 16 ? 16 : entries;
      ATTRIBUTEDSPCNT2 last = {};
      for (SINT i = 0; i < entries && !rd.bad; i++) {
        // Each entry starts as a copy of the one before, and a byte of 255 leaves that copy
        // unchanged. If levels 3 and 5 have full entries and levels 4 and 6 have 255, level 4
        // repeats level 3 and level 6 repeats level 5.
        ATTRIBUTEDSPCNT2 e = last;
        const U32 b = rd.u8();
        if (i == 0 || b != 255) {
          e.ucDirectionAlignmentAndJustification = (U8)b;
          e.iSymbolSizeAndRotation = (SINT)rd.u16();
          e.cOffsetX = (S8)rd.u8();
          e.cOffsetY = (S8)rd.u8();
        }
        if (i < 16) v.sDisplayControl.sForZoomLevel[i] = e;
        // Also done for entries past the sixteenth, which are read but not kept.
        last = e;
      }
      break;
    }
    default:
      out->usAttributeCode = code;
      return ERR_CH2_ATTRIBUTE_STORAGE;
  }
  // A read past the end outranks the marker status. The fields of out may be partly filled in that
  // case.
  return rd.bad ? ERR_CH2_ATTRIBUTE_NOT_MET : st;
}

}  // namespace

// Null for code 0 and for codes past the table. The limit 257 is the number of rows, so a new row
// needs this number raised, and aEncodings must have room for its code.
const CH2_ATTRIBUTE_ROW* ch2_pAttributeRow(U16 usCode) {
  if (usCode == 0 || usCode > 257) return nullptr;
  return &s_aAttributeRows[usCode - 1];
}

// Returns 0 for a code without a row; eSkip turns that into ERR_CH2_ATTRIBUTE_STORAGE.
char ch2_GetAttributeStorageType(U16 usCode) {
  const CH2_ATTRIBUTE_ROW* r = ch2_pAttributeRow(usCode);
  return r != nullptr ? r->cStorage : 0;
}

// Never null, because the type is masked into the table; an unused class gives the "undef "
// acronym. The text lies in a static table, so callers must not free it.
const char* ch2_GetS57CodeTextPointer(SINT nObjectType) { return ch2_pS57Class(nObjectType)->acAcronym; }

// Reads the source rows directly, without building the engine tables. Unused classes give 0.
U8 ch2_u8LayerIdOfClass(SINT nObjectType) { return s_aClassRows[nObjectType & 0xFF].layer; }

// The index returned is also the bit position for bPresent, which links a code to the feature's
// mask. A 0 ends a list that has fewer than 64 codes. The result is -1 if the class does not list
// the code, and for code 0 as well.
SINT ch2_PositionOfAttributeInList(SINT nObjectType, U16 usCode) {
  const U16* l = pList(nObjectType);
  for (SINT i = 0; i < 64 && l[i] != 0; i++)
    if (l[i] == usCode) return i;
  return -1;
}

// The reverse of ch2_PositionOfAttributeInList. A result of 0 means that no attribute belongs to
// the position, either because it is outside 0 to 63 or because the list holds 0 there.
U16 ch2_AttributeAtPositionForS57(SINT nObjectType, SINT nPosition) {
  return nPosition >= 0 && nPosition < 64 ? pList(nObjectType)[nPosition] : 0;
}

namespace {

// The object class table and the attribute encoding table in their row
// layouts, made once from the rows above.
struct EngineTables {
  CH2_S57CLASS aClasses[256];
  // Indexed by the attribute code itself, not by code - 1 as in s_aAttributeRows. Rows 0 and 258
  // have no attribute and stay all zero.
  CH2_ATTRIBUTE_ENCODING aEncodings[259];
};

// Builds both tables on the first call and returns the same ones from then on. The language runs
// the initialiser of a static local once even if several threads arrive together, so no lock is
// needed. The tables are static inside the lambda, which keeps the returned address valid after it
// ends.
const EngineTables& rEngineTables() {
  static const EngineTables* s_pTables = [] {
    static EngineTables t = {};
    for (SINT n = 0; n < 256; n++) {
      CH2_S57CLASS& r = t.aClasses[n];
      const ClassRow& c = s_aClassRows[n];
      // Six characters are copied without a terminator. What follows them in the field is zero
      // only because t was cleared first.
      memcpy(r.acAcronym, c.pcAcronym, 6);
      r.ucPoint = c.point;
      r.ucLine = c.line;
      r.ucArea = c.area;
      // The class number equals the row number except in three rows: 20 gives 21, 21 gives 20, and
      // 138 gives 135. Row 135 gives 135 as well, so ucClassNumber is not unique and must not be
      // used as an index into this table.
      r.ucClassNumber = (U8)(n == 20 ? 21 : n == 21 ? 20 : n == 138 ? 135 : n);
      r.ucLayerId = c.layer;
      // Fills the whole field, so each row of cglS57AttributeLists must be at least as long as
      // ausAttributes.
      memcpy(r.ausAttributes, cglS57AttributeLists[n], sizeof r.ausAttributes);
    }
    for (const CH2_ATTRIBUTE_ROW& a : s_aAttributeRows) {
      CH2_ATTRIBUTE_ENCODING& r = t.aEncodings[a.usCode];
      // strncpy, not memcpy, because the acronyms differ in length: "atrb1" has only five letters.
      // The rest of the field is filled with zeros.
      strncpy(r.acAcronym, a.pcAcronym, sizeof r.acAcronym);
      r.usCode = a.usCode;
      r.cStorage = a.cStorage;
      r.ucUnit = a.ucUnit;
      r.ucClass = a.ucClass;
      r.sDivisor = a.sDivisor;
    }
    return &t;
  }();
  return *s_pTables;
}

// A run of layer codes, first and last included, that share one name. The runs fit the layer ids
// of the classes plus 0 for point, 1 for line, 2 for area and 3 for other: ADMARE is an area class
// with layer 8, and "Admin Area" covers code 10.
struct LayerName {
  U8 first, last;
  const char* pcName;
};

// Codes without a name are empty; some names cover two or three codes.
const LayerName s_aLayerNames[] = {
    {0, 0, "ILLEGAL Point"}, {1, 1, "ILLEGAL Line"}, {2, 2, "ILLEGAL Area"}, {3, 3, "ILLEGAL Other"},
    {6, 6, "Address Area"}, {9, 10, "Admin Area"}, {12, 14, "Anchorage Area"}, {16, 16, "Annotation"},
    {20, 20, "Buildings"}, {22, 22, "Buildings"}, {25, 26, "Cables"}, {28, 28, "Control Point"},
    {32, 34, "Cultural Feature"}, {37, 38, "Depth"}, {42, 42, "ENCtrf"}, {45, 46, "Ferry Way"},
    {48, 50, "Fish Area"}, {55, 55, "Group"}, {58, 58, "Lake"}, {60, 62, "Land"}, {64, 66, "Landmark"},
    {68, 70, "Magnetic Anomalies"}, {75, 75, "Manoeuvre"}, {78, 78, "Metadata"}, {80, 80, "Military areas"},
    {82, 82, "Military areas"}, {84, 86, "Nature of seabed"}, {88, 90, "Navaids"}, {92, 94, "Obstruction"},
    {96, 98, "Offshore struct."}, {100, 102, "Pipeline"}, {104, 106, "Port"}, {109, 109, "Railway"},
    {112, 113, "Relief"}, {117, 118, "Restricted Area"}, {121, 121, "Road"}, {124, 124, "Rocks"},
    {128, 128, "Services"}, {130, 130, "Services"}, {132, 132, "Settlement"}, {136, 138, "Shore line construction"},
    {140, 140, "Spot Sounding"}, {144, 146, "Tides and Current"}, {148, 150, "Track Routes"},
    {152, 152, "Transportation"}, {158, 158, "Unsurveyed Areas"}, {160, 162, "Various"}, {164, 166, "Vegetation"},
    {168, 168, "Waste Area"}, {170, 170, "Waste Area"}, {172, 174, "Water Lines"}, {176, 176, "Wrecks"},
    {178, 178, "Wrecks"}, {182, 182, "Swept Area"},
};

}  // namespace

// Expands the name runs into a table with one entry for each of the 256 codes. call_once lets one
// thread fill it while others wait, so no caller sees it half done.
const char* const* ch2_pLayerTable() {
  static const char* s_apcTable[256];
  static std::once_flag s_once;
  std::call_once(s_once, [] {
    // Must come before the names are entered. It ensures that codes without a name give an empty
    // text and not a null pointer.
    for (const char*& p : s_apcTable) p = "";
    for (const LayerName& l : s_aLayerNames)
      for (SINT c = l.first; c <= l.last; c++) s_apcTable[c] = l.pcName;
  });
  return s_apcTable;
}

// The code is taken modulo 256, so the result is never null; it is empty for a code without a
// name.
const char* ch2_GetLayerTextDescription(SINT nLayerCode) { return ch2_pLayerTable()[nLayerCode & 0xFF]; }

// Never null. Types outside 0 to 255 wrap round as in pList, so the row and the attribute list of
// a type always match.
const CH2_S57CLASS* ch2_pS57Class(SINT nObjectType) { return &rEngineTables().aClasses[nObjectType & 0xFF]; }

// The row number is the attribute code. Rows 0 and 258 exist but are all zero, so a pointer that
// is not null does not yet mean a known attribute.
const CH2_ATTRIBUTE_ENCODING* ch2_pAttributeEncoding(SINT nRow) {
  return nRow >= 0 && nRow < 259 ? &rEngineTables().aEncodings[nRow] : nullptr;
}

const char* ch2_GetAttributeCodeTextPointer(U16 usCode) {
  const CH2_ATTRIBUTE_ROW* r = ch2_pAttributeRow(usCode);
  // The row lookup serves only as the range check; the text comes from the static encoding table
  // and stays valid for the whole run. Unknown codes give null, unlike the class acronyms.
  return r != nullptr ? rEngineTables().aEncodings[usCode].acAcronym : nullptr;
}

const char* ch2_GetAttributeTextDescription(U16 usCode) { return ch2_GetAttributeCodeTextPointer(usCode); }

// Returns 0 if the code is known. Otherwise it returns -1 and leaves the three outputs untouched,
// so callers must test the result before using them. For storage E and L the divisor is a text
// index and must not be used to scale a value.
SINT ch2_GetAttributeDetailsFromAttributeCode(U16 usCode, S16* pDivisor, U8* pUnit, U8* pClass) {
  const CH2_ATTRIBUTE_ROW* r = ch2_pAttributeRow(usCode);
  if (r == nullptr) return -1;
  *pDivisor = r->sDivisor;
  *pUnit = r->ucUnit;
  *pClass = r->ucClass;
  return 0;
}

// Turns one enum or list value into its English text. Null means that the attribute is not of
// storage E or L, that the value is 0, or that the index falls outside the text table. The caller
// has to pass a value that the attribute defines, as the length of its own run of texts is not
// known here.
const char* ch2_GetAttributeEnumText(U16 usCode, U8 ucValue) {
  const CH2_ATTRIBUTE_ROW* r = ch2_pAttributeRow(usCode);
  if (r == nullptr || r->sDivisor <= 0 || (r->cStorage != 'E' && r->cStorage != 'L')) return nullptr;
  // 254 and 255 are markers, not members of the attribute's run, so their texts come from fixed
  // places and must be handled before the index is worked out.
  if (ucValue == 254) return cglSystemTextResourcesEnglish[1];
  if (ucValue == 255) return cglSystemTextResourcesEnglish[2];
  if (ucValue == 0) return nullptr;
  // Values count from 1 while sDivisor points at the text for value 1, hence the - 1. BOYSHP
  // starts at 10, so its value 2 is text 11.
  const SINT i = r->sDivisor + ucValue - 1;
  return i < CH2_SYSTEM_TEXTS ? cglSystemTextResourcesEnglish[i] : nullptr;
}

// Splits the packed fields of one display control entry, as stored by eDecode for storage D, and
// always returns success. All eight output pointers must be valid.
ERRORCODE ch2_DecodeAttributeDisplayControl(const ATTRIBUTEDSPCNT2* p, SINT* pDirection, SINT* pAlignment,
                                            SINT* pJustification, SINT* pFlag, SINT* pSize, SINT* pRotation,
                                            SINT* pOffsetX, SINT* pOffsetY) {
  // For a byte of 0xB5 (binary 1 01 1 0101) the flag is 1, the direction 1, the justification 1
  // and the alignment 5. The word holds the rotation in its low 9 bits and the size in the 5 bits
  // above: 6234 is 12 * 512 + 90, so size 12 and rotation 90.
  const SINT b = p->ucDirectionAlignmentAndJustification, w = p->iSymbolSizeAndRotation;
  *pDirection = (b >> 5) & 3;
  *pAlignment = b & 15;
  *pJustification = (b >> 4) & 1;
  *pFlag = b >> 7;
  *pSize = (w >> 9) & 31;
  *pRotation = w & 511;
  *pOffsetX = p->cOffsetX;
  *pOffsetY = p->cOffsetY;
  return ERR_SUCCESS;
}

// Finds one attribute by its code. Values are stored back to back without an index, so the ones in
// front have to be skipped one by one from the start. It works on a local context and leaves the
// position kept in f alone, so it can be called in the middle of a ch2_GetAttribute loop.
ERRORCODE ch2_GetSpecificAttribute(MAPCONTEXT2* pMap, FEATURECONTEXT2* f, ATTRIBUTEINFO2* out, U16 usCode) {
  out->usAttributeCode = 0;
  out->ucAttributeType = 0;
  if (f->usLengthOfAttributeData == 0) return ERR_CH2_NO_ATTRIBUTES;
  const SINT type = f->sFeatureRecordInfo.ucS57Type;
  const SINT p = ch2_PositionOfAttributeInList(type, usCode);
  // Two ways to be absent: the class does not list the code, or it does but this feature's bit is
  // not set. Testing both first avoids reading any chart data for a missing attribute.
  if (p < 0 || !bPresent(f->sAttributesPresentMask, p)) return ERR_CH2_ATTRIBUTE_ABSENT;
  CHARTCONTEXT2 c = {pMap->sMapHeader.iChartDeviceId, f->ulAddressOfStartOfAttributes, 3};
  Reader rd = {&c, f->ulAddressOfStartOfAttributes + f->usLengthOfAttributeData};
  for (SINT pos = 0; pos < 64; pos++) {
    // Only attributes whose bit is set take up space in the data, so the others must not be
    // skipped over.
    if (!bPresent(f->sAttributesPresentMask, pos)) continue;
    const U16 code = ch2_AttributeAtPositionForS57(type, pos);
    if (code == 0) continue;
    if (code == usCode) return eDecode(rd, code, f, out);
    const ERRORCODE e = eSkip(rd, ch2_GetAttributeStorageType(code), f);
    // After a failed skip the start of the next attribute is not known, so the search stops with
    // that error.
    if (!ch2_bOk(e)) return e;
  }
  return ERR_CH2_ATTRIBUTE_NOT_MET;
}

// Steps through the attributes of a feature, one for each call, in the order of the class's list.
// The place is kept in f, so the first call for a feature needs bFirst set, and later calls must
// pass the same f with bFirst zero. Marker results and ERR_CH2_NO_MORE_ATTRIBUTES are different
// codes: after a marker there may be more attributes to come.
ERRORCODE ch2_GetAttribute(MAPCONTEXT2* pMap, FEATURECONTEXT2* f, ATTRIBUTEINFO2* out, SINT bFirst) {
  out->usAttributeCode = 0;
  out->ucAttributeType = 0;
  if (bFirst) {
    f->ulAddressOfNextAttribute = f->ulAddressOfStartOfAttributes;
    // One before the first position, since the loop starts at the stored position plus 1.
    f->slCurrentAttributePosition = -1;
  }
  const SINT type = f->sFeatureRecordInfo.ucS57Type;
  const U32 end = f->ulAddressOfStartOfAttributes + f->usLengthOfAttributeData;
  for (SINT pos = f->slCurrentAttributePosition + 1; pos < 64; pos++) {
    if (!bPresent(f->sAttributesPresentMask, pos)) continue;
    // Stored before anything can fail, so a call after an error goes on with the next position and
    // does not repeat this one.
    f->slCurrentAttributePosition = pos;
    const U16 code = ch2_AttributeAtPositionForS57(type, pos);
    // A bit is set for which the class lists no attribute. Its storage is unknown, and the address
    // of the next attribute is left unchanged.
    if (code == 0) return ERR_CH2_ATTRIBUTE_POSITION;
    // The mask still has a bit set but the data are used up. A feature with attribute length 0
    // also ends here on its first set bit, as start and end are then equal.
    if (f->ulAddressOfNextAttribute >= end) return ERR_CH2_NO_MORE_ATTRIBUTES;
    CHARTCONTEXT2 c = {pMap->sMapHeader.iChartDeviceId, f->ulAddressOfNextAttribute, 3};
    Reader rd = {&c, end};
    const ERRORCODE e = eDecode(rd, code, f, out);
    // Carries the address over to the next call, whatever eDecode returned. After a marker it lies
    // behind the marker, so the loop can go on; after ERR_CH2_ATTRIBUTE_NOT_MET it lies where
    // reading stopped.
    f->ulAddressOfNextAttribute = c.Address;
    return e;
  }
  // Parks the position past the last bit, so further calls keep giving ERR_CH2_NO_MORE_ATTRIBUTES
  // until bFirst is set again.
  f->slCurrentAttributePosition = 64;
  return ERR_CH2_NO_MORE_ATTRIBUTES;
}
