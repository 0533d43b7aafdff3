// The 16-bit CRC register of the gateway broadcast reader, the waypoint hash,
// the serial file transfer and the network updater: polynomial 0x1021, MSB
// first, each data byte entering at the low end. Starting from 0, the
// register after the data followed by two zero bytes is CRC-16/XMODEM of the
// data; peers exchange the register as it stands after their bytes.
#pragma once

#include <array>

#include "kernel/l_types.h"

extern const std::array<U16, 256> s_CRCTab;

// Clears *u16_Crc first when bInitCrcFlag, then shifts the bytes in.
void U_CRC16_vCrc16(U16* u16_Crc, const U8* u8_DataPtr, U16 u16_NumberBytes, BOOLEAN bInitCrcFlag);
// The register after one more byte.
U16 U_CRC16_u16CrcByte(U8 u8_DataByte, U16 u16_Crc);
// Shifts the 16-bit value in, high byte first; with bInitCrcFlag the
// register becomes the value.
void U_CRC16_vCrcU16HighLow(U16* u16_Crc, const U16* u16_DataPtr, BOOLEAN bInitCrcFlag);
