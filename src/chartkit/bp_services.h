// Port services of a site: its service tree and texts, its named values
// (the telephone), its external files (pilot-book page) and its
// photo/file entries.
//
// Least form: the formats of these records come with the port-services
// engine. Until then every call answers from a source that can be
// installed (tests do); without one a
// site has no services, values or files (0x10010004, ERR_BP_NO_SERVICE).
#pragma once

#include "chartkit/bp_table.h"

constexpr ERRORCODE ERR_BP_NO_SERVICE = 0x10010004u;

// A node of a service tree; node 0 is the root, whose children are the
// principal services.
typedef struct tag_PortServ {
  SINT ServCode;
  SINT ServType;  // 0 group, 1 item
  SINT Children;  // index of the first child, 0 none
  SINT Brothers;  // index of the next sibling, 0 none
} PORTSERV;

typedef struct {
  UINT32 uFirstHandle;
  UINT32 uEndHandle;
  UINT32 uNextHandle;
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
  UINT32 uFirstHandle;
  UINT32 uEndHandle;
  UINT32 uNextHandle;
  UINT32 uNextEntityIndex;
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
  UCHAR AttributeName[128];
  ATTRIBUTETYPE AttributeType;
  SINT NoOfAttributeValues;
  ATTRIBUTEVALUE AttribValue;
} OTHERDATA;

ERRORCODE bp_GetOtherDataByName(BPTABLE* pTable, SINT nSite, const char* pcName, OTHERDATA* pOut);
ERRORCODE bp_GetPortBPServices(BPTABLE* pTable, SINT nSite, PORTSERV* pTree, SINT nMaxNodes);
// The first level of a tree: (code, type) pairs in a counted buffer.
ERRORCODE bp_GetPortPrincipalServices(const PORTSERV* pTree, BUFFER* pOut, SINT nMax);
// The children of the node (code, type): (code, type) pairs.
ERRORCODE bp_GetPortSubServices(const PORTSERV* pTree, SINT nCode, SINT nType, BUFFER* pOut, SINT nMax);
// A service's text, at most nLength bytes with a NUL in the last byte.
ERRORCODE bp_GetToken(BPTABLE* pTable, SINT nCode, SINT nType, char* pcText, SINT nLength);
ERRORCODE bp_GetExternFileName(BPTABLE* pTable, SINT nSite, BOOLEAN bFirst, EXTERNALFILENAME_INFO* pOut);
ERRORCODE bp_GetXF2ServiceData(BPTABLE* pTable, SINT nSite, SINT nS57Code, BOOLEAN bFirst, SERVICEDATA_INFO* pOut);

// The installable source (all members may be null).
typedef struct {
  ERRORCODE (*pfTelephone)(BPTABLE* pTable, SINT nSite, char* pcText, SINT nLength);
  // The services of a site: nPairs (code, type) principal services; each
  // principal service's children by bp_GetPortSubServices of the tree.
  ERRORCODE (*pfServices)(BPTABLE* pTable, SINT nSite, PORTSERV* pTree, SINT nMaxNodes);
  ERRORCODE (*pfToken)(BPTABLE* pTable, SINT nCode, SINT nType, char* pcText, SINT nLength);
  ERRORCODE (*pfExternFile)(BPTABLE* pTable, SINT nSite, char* pcName, SINT nLength);
  ERRORCODE (*pfXF2)(BPTABLE* pTable, SINT nSite, SINT nS57Code, SERVICE_DATA* pOut);
} BP_SERVICE_SOURCE;
void bp_vInstallServiceSource(const BP_SERVICE_SOURCE* pSource);
