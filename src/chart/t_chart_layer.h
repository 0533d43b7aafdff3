// Chart layers: the custom layer selection ("SLAY" and its 28 on/off items
// "JL00".."JL27"), the "Custom Chart Layers" menu, and the two lists (group
// numbers, layer codes) a detail level turns into for the chart kit's
// layer switch.
#pragma once

#include "common/datadict.h"
#include "kernel/l_types.h"

typedef unsigned char UCHAR;

// The selections a render asks lists for.
enum LAYER_TOKENS : S32 {
  GRP_NOT_INITIALIZED = 1,
  GRP_WEATHER = 2,
  GRP_UNDERWATER = 3,
  GRP_NAVIGATION = 4,
  GRP_BASIC = 5,
  GRP_CUSTOM = 6,
};

// Every custom group on but "Nature Of Seabed".
constexpr U32 CHART_LAYER_DEFAULT_MASK = 0xFFFDFFFFu;
constexpr U32 CHART_LAYER_CUSTOM_ENTRIES = 28;
// Entries that switch a drawing of the chart kit rather than groups.
constexpr U32 CHART_LAYER_CREEK_BEDS = 16;
constexpr U32 CHART_LAYER_NATURE_OF_SEABED = 17;
// The sizes of the two output lists.
constexpr U32 CHART_LAYER_GROUP_LIST_BYTES = 32;
constexpr U32 CHART_LAYER_LAYER_LIST_BYTES = 200;

// Subscribes the mailbox to the 28 items "JL00".."JL27".
void T_CHART_LAYER_vRegisterForDatabaseItems(MBOX mailBox);
// Settles "SLAY" (the default when missing, not valid or bForce) and writes
// the 28 items and the kit's creek-bed and seabed drawings from it.
void T_CHART_LAYER_vSetupDatabaseItems(BOOLEAN bForce);
// One of the 28 items changed: its bit of "SLAY" follows; an id of no entry
// changes nothing.
void T_CHART_LAYER_vProcessLayerChange(FOURCHARID fcid, BOOLEAN bNewState);

// FALSE when the chart source of "SCSL" is a lake chart card (a chart card
// the lake chart library opens from its base folder): its detail is its
// own. TRUE otherwise (the internal charts, other card charts, no card).
// "SCSL" 0 (automatic) asks slot 0 first, then slot 1; 2 and 3 slot 0; 4
// and 5 slot 1; 1 and any other value: TRUE.
BOOLEAN T_CHART_LAYER_bIsCustomNeeded(void);

// Shows (TRUE) or withdraws (FALSE) the custom layer menu; each once.
void T_CHART_LAYER_vSetupCustomChartLayerMenu(BOOLEAN bAddMenu);
// Whether the custom layer menu is shown (for the tests).
BOOLEAN T_CHART_LAYER_bCustomMenuShown(void);

// Builds the lists for a selection; nothing when it is the one of the last
// build and no change marked them since.
void T_CHART_LAYERS_vSetupLayers(LAYER_TOKENS eLayerToken);
// The declutter lists (coastline only); the remembered selection stays.
void T_CHART_LAYERS_vSetupChartDeclutterLayer(void);
// {group list, null} and {layer list, null}: group numbers ended by 0xFF,
// layer codes ended by 0.
const UCHAR** T_CHART_LAYERS_pu8GetGroupListPointer(void);
const UCHAR** T_CHART_LAYERS_pu8GetLayerListPointer(void);
// How many times the lists were built (for the tests).
U32 T_CHART_LAYERS_u32Builds(void);
