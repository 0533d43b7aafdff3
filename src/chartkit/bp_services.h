// Port services of a site (bp_services.cpp): its service tree, the texts
// and icons of services in the selected language and graphics mode, the
// items mapped to data tables and a site's service data; and the three
// kinds of service data read as such (bp_files.cpp): external file names
// (the pilot-book pages), photo and file entries by S-57 object code
// (XF2) and named typed values (the telephone ...).
//
// Services are given as (type, code): type 0 a group, 1 an item; a
// BUFFER of services holds (type, code) pairs and counts pairs. The
// tables come from a card: every count, offset and link is checked
// against its table, and the tree is built only inside the caller's node
// array.
#pragma once

#include "chartkit/bp_table.h"

// A node of a service tree; node 0 is the root, whose children are the
// principal services.
typedef struct tag_PortServ {
  SINT ServCode;
  SINT ServType;  // 0 group, 1 item
  SINT Children;  // index of the first child, 0 none
  SINT Brothers;  // index of the next sibling, 0 none
} PORTSERV;

// The bytes of a station's or a common key's data (UC_BUFFER, tc_types.h).
constexpr SINT BP_UC_BUFFER_SIZE = TC_UC_BUFFER_SIZE;

// An icon as stored: its id and up to BP_ICON_BYTES of its bytes.
constexpr SINT BP_ICON_BYTES = 4096;
typedef struct tag_BpIcon {
  SINT IconId;
  SINT Count;
  UCHAR Data[BP_ICON_BYTES];
} BP_ICON;

typedef struct {
  UINT32 uFirstHandle;  // the site's first service entry
  UINT32 uEndHandle;    // after its last
  UINT32 uNextHandle;   // the next entry to look at
} SECTION_CONTEXT;

typedef struct {
  UCHAR ExtFileName[128];
  SECTION_CONTEXT ServiceContext;
} EXTERNALFILENAME_INFO;

typedef struct {
  UCHAR FileName[128];
  UCHAR S57Code;
  UINT32 UniqueID;
} XF2DATA;

typedef struct {
  SINT uNoOfEntites;
  XF2DATA XF2Data[10];
} SERVICE_DATA;

typedef struct {
  UINT32 uFirstHandle;      // the current group
  UINT32 uEndHandle;        // the section's end
  UINT32 uNextHandle;       // the next entry
  UINT32 uNextEntityIndex;  // entries of the group already delivered
  UINT32 uLastS57Code;
} XF2_SECTION_CONTEXT;

typedef struct {
  SERVICE_DATA ServiceData;
  XF2_SECTION_CONTEXT ServiceContext;
} SERVICEDATA_INFO;

typedef enum : S32 {
  ATTRIB_INTEGER = 0,
  ATTRIB_FLOAT = 1,
  ATTRIB_UNSIGNED = 2,
  ATTRIB_IDNUMBER = 3,
  ATTRIB_STRING = 4,
  ATTRIB_SCHAR = 5,
  ATTRIB_UCHAR = 6
} ATTRIBUTETYPE;

typedef union {
  SLONG SignedInteger;
  UINT32 UnSignedInteger;
  double Float;
  UCHAR UnSignedChar;
  signed char SignedChar;
  UCHAR String[128];
} ATTRIBUTEVALUE;

typedef struct {
  UCHAR AttributeName[128];  // in the selected language
  ATTRIBUTETYPE AttributeType;
  SINT NoOfAttributeValues;
  ATTRIBUTEVALUE AttribValue;
} OTHERDATA;

// Where a walk over a site's named values stands between calls.
typedef struct {
  UINT32 uNextMapRecord;  // the next record of the item map to look at (1-based)
  UINT32 uValueFirst, uValueEnd, uValueNext;
  UINT32 uDescFirst, uDescEnd;
  SLONG lDescNext;  // -1 after the last descriptor
} OTHERDATA_WALK;

// ---- The service tree and texts (bp_services.cpp) --------------------------------------

// Builds the site's service tree into nMaxNodes nodes (the later listed
// item first in each list); ERR_BP_OUTPUT_FULL when a path did not fit.
ERRORCODE bp_GetPortBPServices(BPTABLE* pTable, SINT nSite, PORTSERV* pTree, SINT nMaxNodes);
ERRORCODE bp_GetPortPrincipalServices(const PORTSERV* pTree, BUFFER* pOut, SINT nCapacity);
// The children of the first node (pre-order) with this type and code.
ERRORCODE bp_GetPortSubServices(const PORTSERV* pTree, SINT nType, SINT nCode, BUFFER* pOut, SINT nCapacity);
ERRORCODE bp_GetAllPrincipalServices(BPTABLE* pTable, BUFFER* pOut, SINT nCapacity);
ERRORCODE bp_GetAllSubServices(BPTABLE* pTable, SINT nType, SINT nCode, BUFFER* pOut, SINT nCapacity);
// A service's text (type 1 an item, any other a group), at most nLength
// bytes with a NUL in the last byte.
ERRORCODE bp_GetToken(BPTABLE* pTable, SINT nType, SINT nCode, char* pcText, SINT nLength);
ERRORCODE bp_GetTokenStringById(BPTABLE* pTable, SINT nToken, char* pcText, SINT nLength);
ERRORCODE bp_GetTokenCode(BPTABLE* pTable, SINT nType, SINT nCode, SINT* pnToken);
ERRORCODE bp_GetIconCode(BPTABLE* pTable, SINT nType, SINT nCode, SINT* pnIcon);
ERRORCODE bp_GetIcon(BPTABLE* pTable, SINT nType, SINT nCode, BP_ICON* pIcon);
ERRORCODE bp_GetStandardIcon(BPTABLE* pTable, SINT nIconId, BP_ICON* pIcon);

// ---- Service data (bp_services.cpp) -------------------------------------------------------

ERRORCODE bp_GetItemId(BPTABLE* pTable, SINT nTableId, SINT* pnItem);
ERRORCODE bp_GetServiceTableAddr(BPTABLE* pTable, SINT nItem, UINT32* pu32Address);
// The offset of the site's service data for the item (0, with success,
// when the site does not list the item).
ERRORCODE bp_CheckPortDataService(BPTABLE* pTable, SINT nSite, SINT nItem, UINT32* pu32Offset);
ERRORCODE bp_GetPortServiceDataInfo(BPTABLE* pTable, SINT nItem, UINT32 u32Offset, UINT32* pu32Format,
                                    SINT* pnLength, UINT32* pu32First, UINT32* pu32Second);
// Copies the data block's bytes from *pnPosition on, at most nCapacity and
// never past its length, into pOut; *pnPosition becomes the length.
ERRORCODE bp_GetPortServiceDataOffset(BPTABLE* pTable, SINT nItem, UINT32 u32Offset, SINT* pnPosition,
                                      UC_BUFFER* pOut, SINT nCapacity);
ERRORCODE bp_GetPortServiceData(BPTABLE* pTable, SINT nItem, UINT32 u32Offset, SINT* pnLength, UC_BUFFER* pOut,
                                SINT nCapacity);
ERRORCODE bp_GetCommonData(BPTABLE* pTable, SINT nKey, UC_BUFFER* pOut, SINT nCapacity);
ERRORCODE bp_GetnCommonData(BPTABLE* pTable, SINT nKey, SINT nFrom, SINT nCount, UCHAR* pOut);

// ---- Files, photos and named values (bp_files.cpp) --------------------------------------

// The site's next external file name: ERR_BP_MORE while more follow,
// success with the last, ERR_BP_NO_MORE after it (ERR_BP_NO_SERVICE when
// the first call finds none).
ERRORCODE bp_GetExternFileName(BPTABLE* pTable, SINT nSite, BOOLEAN bFirst, EXTERNALFILENAME_INFO* pOut);
// A name of table 16 by offset inside the table or by 1-based record.
ERRORCODE bp_GetExtFileName(BPTABLE* pTable, UINT32 u32Position, UCHAR* pName, BOOLEAN bByOffset);
// Up to 10 photo and file entries of the site (S-57 code 0: all);
// ERR_BP_MORE when 10 were delivered and more may follow.
ERRORCODE bp_GetXF2ServiceData(BPTABLE* pTable, SINT nSite, SINT nS57Code, BOOLEAN bFirst, SERVICEDATA_INFO* pOut);
// The site's next named value (the walk restarts with bFirst).
ERRORCODE bp_GetOtherData(BPTABLE* pTable, SINT nSite, BOOLEAN bFirst, OTHERDATA* pOut, OTHERDATA_WALK* pWalk);
// The site's value whose name in language 1 is pcName, named in the
// selected language.
ERRORCODE bp_GetOtherDataByName(BPTABLE* pTable, SINT nSite, const char* pcName, OTHERDATA* pOut);
// Section helpers of the named values.
ERRORCODE bp_FillDescSectionContext(BPTABLE* pTable, UINT32 u32TableAddr, UINT32 u32At, OTHERDATA_WALK* pWalk);
ERRORCODE bp_FillFieldSectionContext(BPTABLE* pTable, SINT nRecord, OTHERDATA_WALK* pWalk);
ERRORCODE bp_CheckValidDescTable(BPTABLE* pTable, UINT32 u32TableAddr, UINT32 u32Id, SINT* pnPosition);
