// Installation of the kit's patterns and icon tables (their data is
// generated, see the header). The raster library keeps the pointers for
// the life of the process.
#include "chartkit/plt_install.h"

// Describes the kit's icon and pattern tables and registers them one by one with the raster
// library. The calls pass no item count, so the size and bytes per item in a row must agree with
// its data: an 18 pixel icon row takes 9 bytes, padded to 12, and 18 rows make 216.
const PLT_TABLE plt_Tables[PLT_TABLES] = {
    {"Icon_Table_Lights", TRUE, PLT_SLOT_LIGHTS, 18, 18, 216, 14, Icon_Table_Lights, Pivot_Table_Lights},
    {"Icon_Table_Small_Lights", TRUE, PLT_SLOT_SMALL_LIGHTS, 21, 33, 396, 25, Icon_Table_Small_Lights,
     Pivot_Table_Small_Lights},
    {"Icon_Table_Navaids", TRUE, PLT_SLOT_NAVAIDS, 32, 28, 448, 179, Icon_Table_Navaids, Pivot_Table_Navaids},
    {"Icon_Table_Point", TRUE, PLT_SLOT_POINT, 29, 33, 528, 54, Icon_Table_Point, Pivot_Table_Point_PLTK},
    {"Icon_Table_SmallWRO", TRUE, PLT_SLOT_SMALL_WRO, 14, 12, 96, 12, Icon_Table_SmallWRO, Pivot_Table_SmallWRO},
    {"Icon_Table_SMNavaids", TRUE, PLT_SLOT_SM_NAVAIDS, 24, 15, 180, 156, Icon_Table_SMNavaids,
     Pivot_Table_SMNavaids},
    {"Icon_Table_TrackRoute", TRUE, PLT_SLOT_TRACK_ROUTE, 30, 29, 464, 26, Icon_Table_TrackRoute,
     Pivot_Table_TrackRoute},
    {"Icon_Table_WRO", TRUE, PLT_SLOT_WRO, 28, 21, 336, 13, Icon_Table_WRO, Pivot_Table_WRO},
    {"Icon_Table_Panoromic", TRUE, PLT_SLOT_PANORAMIC, 23, 23, 276, 16, Icon_Table_Panoromic, Pivot_Table_Panoromic},
    {"Icon_Table_PSGII", TRUE, PLT_SLOT_PSGII, 20, 20, 240, 29, Icon_Table_PSGII, Pivot_Table_PSGII},
    {"PL_Pattern_Table8x8", FALSE, 0, 8, 8, 8, 16, PL_Pattern_Table8x8, nullptr},
    {"PL_Pattern_Table16x16", FALSE, 1, 16, 16, 32, 12, PL_Pattern_Table16x16, nullptr},
    {"PL_Pattern_Table64x64", FALSE, 3, 64, 64, 512, 3, PL_Pattern_Table64x64, nullptr},
    {"PL_Pattern_Table104x104", FALSE, 4, 104, 104, 1352, 3, PL_Pattern_Table104x104, nullptr},
    {"PL_Pattern_Table105x105", FALSE, 5, 105, 105, 1470, 34, PL_Pattern_Table105x105, nullptr},
};

ERRORCODE plt_InstallPatternsAndBitmaps(void) {
  for (const PLT_TABLE& t : plt_Tables) {
    // Icon and pattern slots are numbered apart, and bIcons picks the call that gives nSlot its
    // meaning. The pivot table is not handed over here; it stays reachable through plt_Tables.
    const ERRORCODE e = t.bIcons ? gr_InitBitmap(nullptr, t.pData, t.nSlot, t.nWidth, t.nHeight, t.u32Bytes)
                                 : gr_InitPattern(t.pData, t.nSlot, (UINT32)t.nWidth, (UINT32)t.nHeight, t.u32Bytes);
    // A failure ends the loop at once: the tables before it stay registered and those after it are
    // not tried.
    if (!ch2_bOk(e)) return e;
  }
  return ERR_SUCCESS;
}
