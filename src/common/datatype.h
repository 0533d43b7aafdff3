// Data type descriptors and the standard serialiser: the wire form of every
// network message body.
//
// A descriptor (G_DATA_TYPE) names a value's format, its unit, its layout
// version and its size in memory, and points to the functions that measure,
// serialise, deserialise, release and align it. Descriptors are constant
// tables defined next to the structure they describe; nested values are
// always handled through their own descriptor's functions.
//
// The stream carries no type tags: numbers are little-endian, there are no
// alignment gaps, a struct begins with its 4-byte version, a buffer or a
// dynamic array with its 4-byte count, a pointer with a 4-byte marker (0 for
// NULL, else 0x87654321 followed by the pointee).
//
// In memory a struct is laid out as the compiler lays it out on this host:
// each member sits at the next multiple of its alignment (the struct
// descriptor's pfAlignment with ALIGN_STRUCT). Pointer-holding values
// (pointers, C_BUFFER, DYNAMIC_ARRAY) take the host's pointer size and
// alignment in memory; their stream is the same on every host.
//
// Deserialising reads outside input: every count, length and nested size is
// checked against the bytes that remain (*pnRemaining) and against the heap's
// largest block before anything is allocated or copied, so a short or
// malformed stream ends in a negative code, never in a read past the bytes
// received. New blocks are cleared before they are filled, so a value whose
// deserialisation failed can always be released with pfDeallocate. A
// G_DF_VOID_POINTER read from a stream is an opaque 32-bit number.
#pragma once

#include "kernel/l_types.h"

// ---------------------------------------------------------------------------
// Formats, dimensions, units
// ---------------------------------------------------------------------------

enum G_DATA_FORMAT : S32 {
  G_DF_UNDEFINED = 0,
  G_DF_UNSIGNED64 = 1,
  G_DF_SIGNED64 = 2,
  G_DF_DOUBLE = 3,
  G_DF_UNSIGNED32 = 4,
  G_DF_SIGNED32 = 5,
  G_DF_ENUM = 6,
  G_DF_FLOAT = 7,
  G_DF_VOID_POINTER = 8,
  G_DF_BOOLEAN = 9,
  G_DF_UNSIGNED16 = 10,
  G_DF_SIGNED16 = 11,
  G_DF_UNSIGNED8 = 12,
  G_DF_SIGNED8 = 13,
  G_DF_STRING = 14,
  G_DF_WSTRING = 15,
  G_DF_BUFFER = 16,
  G_DF_OPAQUE = 17,
  G_DF_EXCLUDED = 18,
  G_DF_FIXED_ARRAY = 19,
  G_DF_DYNAMIC_ARRAY = 20,
  G_DF_NULL_TERM_PTR_ARRAY = 21,
  G_DF_POINTER_TO_TYPE = 22,
  G_DF_STRUCT = 23,
  G_DF_CUSTOM = 24,
  G_DATA_FORMAT_COUNT = 25
};

enum G_DATA_DIMENSION : S32 {
  G_DD_SCALAR = 0,
  G_DD_DISTANCE_DEPTH_ALTITUDE = 1,
  G_DD_SPEED = 2,
  G_DD_TIME = 3,
  G_DD_PRESSURE = 4,
  G_DD_VOLUME = 5,
  G_DD_POTENTIAL = 6,
  G_DD_CURRENT = 7,
  G_DD_TEMPERATURE = 8,
  G_DD_HEADING = 9,
  G_DD_RATEOFTURN = 10,
  G_DD_LATITUDE = 11,
  G_DD_LONGITUDE = 12,
  G_DATA_DIMENSION_COUNT = 13
};

enum G_DATA_UNIT : S32 {
  G_DU_NONE = 0,
  G_DU_METERS = 1,
  G_DU_STAT_MILES = 2,
  G_DU_NAUT_MILES = 3,
  G_DU_KM = 4,
  G_DU_INCH = 5,
  G_DU_FEET = 6,
  G_DU_FATHOMS = 7,
  G_DU_MPS = 8,
  G_DU_KNOTS = 9,
  G_DU_MPH = 10,
  G_DU_KPH = 11,
  G_DU_SECONDS = 12,
  G_DU_MINUTES = 13,
  G_DU_HOURS = 14,
  G_DU_DAYS = 15,
  G_DU_HECTOPASCALS = 16,
  G_DU_MILLIBAR = 17,
  G_DU_INCHESHG = 18,
  G_DU_MMHG = 19,
  G_DU_M3 = 20,
  G_DU_LITERS = 21,
  G_DU_USGALLONS = 22,
  G_DU_UKGALLONS = 23,
  G_DU_VOLTS = 24,
  G_DU_AMPERES = 25,
  G_DU_MILLIAMPERES = 26,
  G_DU_CELSIUS = 27,
  G_DU_FAHRENHEIT = 28,
  G_DU_DEG_TRUE = 29,
  G_DU_DEG_PER_MINUTE = 30,
  G_DU_DEG_LATITUDE = 31,
  G_DU_DEG_LONGITUDE = 32,
  G_DATA_UNIT_COUNT = 33
};

enum ALIGN_TYPE : S32 {
  ALIGN_MEMORY = 0,  // a value on its own: a heap block, a pointee, a message body
  ALIGN_STRUCT = 1   // a value as a member inside a struct
};

// Value in the base unit of its dimension = value x dConversionRatio + dConversionOffset.
typedef struct {
  double dConversionRatio;
  double dConversionOffset;
} DATA_UNIT_CONVERSION_INFO;

extern const char* const gDATATYPE_DataFormatString[G_DATA_FORMAT_COUNT];
extern const char* const gDATATYPE_DataDimensionString[G_DATA_DIMENSION_COUNT];
extern const G_DATA_UNIT gDATATYPE_BaseDataUnit[G_DATA_DIMENSION_COUNT];
extern const char* const gDATATYPE_DataUnitString[G_DATA_UNIT_COUNT];

// ---------------------------------------------------------------------------
// Results
// ---------------------------------------------------------------------------

enum : int {
  DATATYPE_ERR_LENGTH = -1,       // bytes written differ from the computed length
  DATATYPE_ERR_VERSION = -2,      // a struct's stream version is neither the descriptor's nor an older one's
  DATATYPE_ERR_MEMORY = -3,       // no heap block
  DATATYPE_ERR_FORMAT = -4,       // format the standard functions do not handle, or no value
  DATATYPE_ERR_XML_WRITE = -6,    // XML form not provided
  DATATYPE_ERR_XML_READ = -7,     // XML form not provided
  DATATYPE_ERR_ALIGNMENT = -8,    // value not aligned to its ALIGN_MEMORY alignment
  DATATYPE_ERR_SHORT = -10,       // output buffer smaller than the stream, or stream shorter than its value
  DATATYPE_ERR_NESTING = -11      // values nested deeper than DATATYPE_MAX_NESTING
};

// Values nested deeper than this (pointers, arrays and structs inside one
// another) are refused when read, so that no stream can exhaust a stack.
constexpr int DATATYPE_MAX_NESTING = 24;

// The pointer marker of the stream: 0x87654321, bytes 21 43 65 87.
constexpr U32 DATATYPE_POINTER_MARKER = 0x87654321u;

// ---------------------------------------------------------------------------
// The descriptor
// ---------------------------------------------------------------------------

struct GXML_WRITER;  // the XML form is not provided
struct GXML_READER;
struct tagG_DATA_TYPE;
typedef struct tagG_DATA_TYPE G_DATA_TYPE;

typedef int (*DATA_SERIALIZE_FP)(void* pvStruct, void** ppvSerialized, int* pnRemaining, int* pnSize,
                                 const G_DATA_TYPE* pDataType);
typedef int (*DATA_DESERIALIZE_FP)(void** ppvStruct, void* pvSerialized, int* pnRemaining, int* pnSize,
                                   const G_DATA_TYPE* pDataType);
typedef int (*DATA_LENGTH_FP)(void* pvStruct, const G_DATA_TYPE* pDataType);
typedef int (*DATA_DEALLOCATE_FP)(void* pvStruct, BOOLEAN bTypeAllocated, const G_DATA_TYPE* pDataType);
typedef int (*DATA_ALIGNMENT_FP)(ALIGN_TYPE eAlignType, const G_DATA_TYPE* pDataType);
typedef int (*DATA_XML_WRITE_FP)(void* pvStruct, GXML_WRITER* pWriter, const char* pcName,
                                 const G_DATA_TYPE* pDataType);
typedef int (*DATA_XML_READ_FP)(void** ppvStruct, GXML_READER* pReader, const G_DATA_TYPE* pDataType);
typedef int (*DATA_VERSION_CONVERT_FP)(void* pvNewStruct, void* pvOldStruct, const G_DATA_TYPE* pNewType,
                                       const G_DATA_TYPE* pOldType);

struct tagG_DATA_TYPE {
  const char* pTypeId;                      // the descriptor's name, for diagnostics
  G_DATA_FORMAT eDataFormat;
  G_DATA_UNIT eDataUnit;                    // unit of a scalar, G_DU_NONE otherwise
  int nVersion;                             // layout version of a struct (1), 0 elsewhere
  const G_DATA_TYPE* pPreviousVersionType;  // older layout of the same struct, or NULL
  DATA_VERSION_CONVERT_FP pfVersionConvert; // on an older layout: converts it into the newest
  int nSizeofType;                          // size in memory
  int nAlignment;                           // alignment of G_DF_OPAQUE and G_DF_EXCLUDED values
  DATA_SERIALIZE_FP pfSerialize;
  DATA_DESERIALIZE_FP pfDeserialize;
  DATA_LENGTH_FP pfLength;
  DATA_DEALLOCATE_FP pfDeallocate;
  DATA_ALIGNMENT_FP pfAlignment;
  DATA_XML_WRITE_FP pfXmlWrite;
  DATA_XML_READ_FP pfXmlRead;
  const char** pcXmlNames;                  // NULL in every descriptor
  const G_DATA_TYPE* const* DataTypes;      // NULL-ended: members of a struct, or the one element type
};

// A counted byte buffer owned by the value.
typedef struct {
  int nSize;
  void* pData;
} C_BUFFER;

// A heap array of nMembers elements owned by the value.
typedef struct {
  int nMembers;
  void* pData;
} DYNAMIC_ARRAY;

// ---------------------------------------------------------------------------
// The standard functions
// ---------------------------------------------------------------------------

// Writes the stream of the value at pvStruct at *ppvSerialized. A NULL
// *ppvSerialized gets a heap block of exactly the stream length (then
// *pnRemaining = that length and *pnSize = 0). *ppvSerialized is not
// advanced; *pnRemaining drops and *pnSize grows by every byte written.
// Returns the bytes written or a negative code; after a failure a block this
// call allocated is released again.
int DATATYPE_nStandardSerializer(void* pvStruct, void** ppvSerialized, int* pnRemaining, int* pnSize,
                                 const G_DATA_TYPE* pDataType);
// Reads one value from pvSerialized (*pnRemaining bytes left) into
// *ppvStruct; a NULL *ppvStruct gets a fresh cleared block of nSizeofType
// bytes. *pnRemaining drops and *pnSize grows by every byte consumed.
// Returns the bytes consumed or a negative code; what was filled before a
// failure stays (release it with pfDeallocate; a block this call allocated
// is left in *ppvStruct for that).
int DATATYPE_nStandardDeserializer(void** ppvStruct, void* pvSerialized, int* pnRemaining, int* pnSize,
                                   const G_DATA_TYPE* pDataType);
// The exact stream length of the value, or a negative code.
int DATATYPE_nStandardSerializedLength(void* pvStruct, const G_DATA_TYPE* pDataType);
// Releases everything the value owns and, with bTypeAllocated, its own block.
int DATATYPE_nStandardDeallocator(void* pvStruct, BOOLEAN bTypeAllocated, const G_DATA_TYPE* pDataType);
// The alignment in bytes of a value of the descriptor (negative: not handled).
int DATATYPE_nStandardAlignment(ALIGN_TYPE eAlignType, const G_DATA_TYPE* pDataType);
int DATATYPE_nStandardXmlWriter(void* pvStruct, GXML_WRITER* pWriter, const char* pcName,
                                const G_DATA_TYPE* pDataType);
int DATATYPE_nStandardXmlReader(void** ppvStruct, GXML_READER* pReader, const G_DATA_TYPE* pDataType);

// TRUE when the two descriptors describe the same stream (units, versions and
// fixed-array lengths are not compared).
BOOLEAN DATATYPE_bCompatibleTypes(const G_DATA_TYPE* pDataType1, const G_DATA_TYPE* pDataType2);

// Unit conversions within one dimension; across dimensions 0.0 and a log line.
double DATATYPE_dConvertUnitToUnit(double dValue, G_DATA_UNIT eUnitFrom, G_DATA_UNIT eUnitTo);
double DATATYPE_dConvertDataToUnit(double dValue, const G_DATA_TYPE* pDataTypeFrom, G_DATA_UNIT eUnitTo);
double DATATYPE_dConvertUnitToData(double dValue, G_DATA_UNIT eUnitFrom, const G_DATA_TYPE* pDataTypeTo);
G_DATA_DIMENSION DATATYPE_eDimension(G_DATA_UNIT eUnit);
const DATA_UNIT_CONVERSION_INFO* DATATYPE_pConversion(G_DATA_UNIT eUnit);

// The memory offset of member nMember (from 0) of a struct descriptor as the
// standard functions place it, or -1. With DATATYPE_nStructEnd it lets a
// test compare a descriptor with the struct it describes (offsetof, sizeof).
int DATATYPE_nMemberOffset(const G_DATA_TYPE* pDataType, int nMember);
// The end of the last member rounded up to the struct's alignment: the
// struct size the member list implies, or -1.
int DATATYPE_nStructEnd(const G_DATA_TYPE* pDataType);

// ---------------------------------------------------------------------------
// Making descriptors
// ---------------------------------------------------------------------------

// The seven standard functions and no XML names, as a descriptor's fields 9 to 16.
#define DATATYPE_STANDARD_FUNCTIONS                                                                  \
  DATATYPE_nStandardSerializer, DATATYPE_nStandardDeserializer, DATATYPE_nStandardSerializedLength, \
      DATATYPE_nStandardDeallocator, DATATYPE_nStandardAlignment, DATATYPE_nStandardXmlWriter,      \
      DATATYPE_nStandardXmlReader, nullptr

// A struct descriptor of version 1 with the standard functions:
//   const G_DATA_TYPE* const DT_MY_STRUCT_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_PTR_TO_STRING, nullptr};
//   const G_DATA_TYPE DT_MY_STRUCT = DATATYPE_STRUCT("DT_MY_STRUCT", MY_STRUCT, DT_MY_STRUCT_MEMBER_LIST);
#define DATATYPE_STRUCT(name, type, members) \
  G_DATA_TYPE { name, G_DF_STRUCT, G_DU_NONE, 1, nullptr, nullptr, (int)sizeof(type), 0, DATATYPE_STANDARD_FUNCTIONS, members }
// An older layout of a struct: version, its size, its members and the function
// that converts it into the newest layout.
#define DATATYPE_STRUCT_VERSION(name, version, size, members, previous, convert)                        \
  G_DATA_TYPE {                                                                                         \
    name, G_DF_STRUCT, G_DU_NONE, version, previous, convert, (int)(size), 0, DATATYPE_STANDARD_FUNCTIONS, \
        members                                                                                         \
  }
// An array, pointer or pointer-array descriptor of one element type (a
// NULL-ended list of one); size is the value's size in memory.
#define DATATYPE_OF_ELEMENT(name, format, size, element_list) \
  G_DATA_TYPE { name, format, G_DU_NONE, 0, nullptr, nullptr, (int)(size), 0, DATATYPE_STANDARD_FUNCTIONS, element_list }
// A block carried byte for byte (G_DF_OPAQUE), an enum of its size
// (G_DF_ENUM), or a field that does not travel (G_DF_EXCLUDED).
#define DATATYPE_BLOCK(name, format, size, alignment) \
  G_DATA_TYPE { name, format, G_DU_NONE, 0, nullptr, nullptr, (int)(size), alignment, DATATYPE_STANDARD_FUNCTIONS, nullptr }

// ---------------------------------------------------------------------------
// Standard descriptors
// ---------------------------------------------------------------------------

extern const G_DATA_TYPE DT_DEFAULT;
extern const G_DATA_TYPE DT_UNSIGNED64, DT_SIGNED64, DT_DOUBLE;
extern const G_DATA_TYPE DT_UNSIGNED32, DT_SIGNED32, DT_FLOAT;
extern const G_DATA_TYPE DT_UNSIGNED16, DT_SIGNED16;
extern const G_DATA_TYPE DT_UNSIGNED8, DT_SIGNED8, DT_BOOLEAN;
extern const G_DATA_TYPE DT_POINTER;
extern const G_DATA_TYPE DT_STRING;
extern const G_DATA_TYPE DT_WSTRING;
extern const G_DATA_TYPE DT_BUFFER;

extern const G_DATA_TYPE* const DT_PTR_TO_UNSIGNED64_MEMBER_LIST[];
extern const G_DATA_TYPE* const DT_PTR_TO_UNSIGNED32_MEMBER_LIST[];
extern const G_DATA_TYPE* const DT_PTR_TO_UNSIGNED16_MEMBER_LIST[];
extern const G_DATA_TYPE* const DT_PTR_TO_UNSIGNED8_MEMBER_LIST[];
extern const G_DATA_TYPE* const DT_PTR_TO_SIGNED64_MEMBER_LIST[];
extern const G_DATA_TYPE* const DT_PTR_TO_SIGNED32_MEMBER_LIST[];
extern const G_DATA_TYPE* const DT_PTR_TO_SIGNED16_MEMBER_LIST[];
extern const G_DATA_TYPE* const DT_PTR_TO_SIGNED8_MEMBER_LIST[];
extern const G_DATA_TYPE* const DT_PTR_TO_DOUBLE_MEMBER_LIST[];
extern const G_DATA_TYPE* const DT_PTR_TO_FLOAT_MEMBER_LIST[];
extern const G_DATA_TYPE* const DT_PTR_TO_POINTER_MEMBER_LIST[];
extern const G_DATA_TYPE* const DT_PTR_TO_BOOLEAN_MEMBER_LIST[];
extern const G_DATA_TYPE* const DT_PTR_TO_STRING_MEMBER_LIST[];
extern const G_DATA_TYPE* const DT_PTR_TO_WSTRING_MEMBER_LIST[];
extern const G_DATA_TYPE* const DT_PTR_TO_BUFFER_MEMBER_LIST[];

extern const G_DATA_TYPE DT_PTR_TO_UNSIGNED64, DT_PTR_TO_UNSIGNED32, DT_PTR_TO_UNSIGNED16, DT_PTR_TO_UNSIGNED8;
extern const G_DATA_TYPE DT_PTR_TO_SIGNED64, DT_PTR_TO_SIGNED32, DT_PTR_TO_SIGNED16, DT_PTR_TO_SIGNED8;
extern const G_DATA_TYPE DT_PTR_TO_DOUBLE, DT_PTR_TO_FLOAT, DT_PTR_TO_POINTER, DT_PTR_TO_BOOLEAN;
extern const G_DATA_TYPE DT_PTR_TO_STRING, DT_PTR_TO_WSTRING, DT_PTR_TO_BUFFER;

extern const G_DATA_TYPE DT_DISTANCE, DT_DEPTH, DT_ALTITUDE;
extern const G_DATA_TYPE DT_SPEED;
extern const G_DATA_TYPE DT_TIME;
extern const G_DATA_TYPE DT_DATETIME;
extern const G_DATA_TYPE DT_PRESSURE;
extern const G_DATA_TYPE DT_VOLUME;
extern const G_DATA_TYPE DT_POTENTIAL;
extern const G_DATA_TYPE DT_CURRENT;
extern const G_DATA_TYPE DT_TEMPERATURE;
extern const G_DATA_TYPE DT_HEADING, DT_MAGVAR;
extern const G_DATA_TYPE DT_RATEOFTURN;
extern const G_DATA_TYPE DT_LATITUDE;
extern const G_DATA_TYPE DT_LONGITUDE;
