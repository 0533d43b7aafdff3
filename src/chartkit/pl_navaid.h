// Navigation aids and lights of the presentation: the codes their rules
// read, the group members' symbols and the light sectors.
//
// A navaid group is the buoy or beacon at one position with its topmark,
// daymark, lights and fog signal, read one after another from the Navaids
// layer (pl_DrawNavaids in pltr_draw.h). Each member gets its symbol as it
// arrives; the member without the group flag closes the group: its light
// sectors are drawn and both group records cleared.
//
// An anchor (SINT* pAnchor of every entry here and in pltr_draw.h) is two
// SINTs: the x and y offset of the icon's anchor from its bottom-left pixel.
#pragma once

#include "chartkit/pl_codes.h"
#include "chartkit/pltr_draw.h"

// The carrier class pl_DrawNavaids gives a light on a buoy or beacon.
constexpr SINT PL_NAV_CARRIER_FLOATING = 16;
// Sector limits not given.
constexpr double PL_SECTOR_UNSET = -1.0;
// Radii of the sector arcs and the full-circle light, and the limit line.
constexpr SINT PL_SECTOR_RADIUS = 60;
constexpr SINT PL_SECTOR_RADIUS_INNER = 90;
constexpr SINT PL_SECTOR_RADIUS_ALL_ROUND = 30;
constexpr SINT PL_SECTOR_BEAM_GAP = 5;
constexpr SINT PL_SECTOR_BEAM_LENGTH = 140;

// No symbol: slot and icon 255.
constexpr U32 PL_NO_SYMBOL = pl_u32PackSymbol(255, 255);

// The navaid symbol of one member copied into *pSymbol and its anchor:
// 0x80000000.
ERRORCODE pl_DrawNavaidGroup(MAPCONTEXT2* pMap, U32* pSymbol, SINT* pAnchor, SINT nClass, const NAVAID_DATA* pNavaid,
                             const char* pcText, PL_PRESENTATION ePresentation);
// The light symbol of one light: 0x80000000.
ERRORCODE pl_DrawLightGroup(MAPCONTEXT2* pMap, U32* pSymbol, SINT* pAnchor, SINT nCarrierClass,
                            const LIGHT_DATA* pLight, const char* pcText, PL_PRESENTATION ePresentation,
                            BOOLEAN bObjectInformation);
// The symbol of a light whose sector is drawn.
U32 pl_u32SectorLightSymbol(MAPCONTEXT2* pMap, SINT nCarrierClass, SINT* pAnchor, PL_PRESENTATION ePresentation);
// The anchor of an icon: its row of the slot's pivot table, (0, 0) when the
// slot has none or the icon lies outside it.
void pl_IconAnchor(U32 u32Slot, U32 u32Icon, SINT* pAnchor);

// The sectors of lights 0 to the group's iIndex whose sector is present,
// about pixel (x, y) (y upwards) of a chart turned by dRotation radians.
void pl_DrawLightSectors(GR_CONTEXT* pGC, const LIGHT_GROUPDATA* pLights, SINT x, SINT y, double dRotation);
// The radius of light i's arc: 90 when it overlaps a wider sector of the
// group, else 60 (30 for a light without limits or with equal ones).
SINT pl_nSectorRadius(const LIGHT_GROUPDATA* pLights, SINT i);
// One sector limit line from (x, y) at dAngle radians (counterclockwise
// from east): 5 pixels out, 140 long, long dashes in colour 8.
void plr_DrawOrientedBeam(GR_CONTEXT* pGC, SINT x, SINT y, double dAngle);
