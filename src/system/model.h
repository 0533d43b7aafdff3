// The unit's model ("SMDL") and its feature bits.
#pragma once

#include "kernel/l_types.h"

typedef U32 MODEL_TYPE;
constexpr MODEL_TYPE MODEL_CODE_SPECIAL = 74;        // reached only by its own rule
constexpr MODEL_TYPE MODEL_CODE_DOMESTIC = 413;
constexpr MODEL_TYPE MODEL_CODE_INTERNATIONAL = 414; // default of "SMDL"

BOOLEAN MODEL_bInternationalModel1(void);
BOOLEAN MODEL_bInternationalModel2(void);
BOOLEAN MODEL_bInternationalModel3(void);
BOOLEAN MODEL_bInternationalModel4(void);
BOOLEAN MODEL_bDomesticModel(void);
// The depth unit a unit starts in: feet on a domestic model, metres on any
// other (a U_ value of common/datadict.h).
U32 MODEL_u32DefaultDepthUnit(void);
BOOLEAN MODEL_bFishFinderSeries(void);
BOOLEAN MODEL_bDisplay160x240(void);
BOOLEAN MODEL_bDisplay240x240(void);
BOOLEAN MODEL_bDisplay240x320(void);
BOOLEAN MODEL_bIsPlumbscan(void);
BOOLEAN MODEL_bIsColor(void);
BOOLEAN MODEL_bSupportsCartography(void);
BOOLEAN MODEL_bRegisterModel(MODEL_TYPE eModel);
char* MODEL_pcFetchModelText(MODEL_TYPE eModel);
// The model as the unit announces it on the network (a
// NETWORK_DEVICE_NAME_ENUM value, network/t_ethernet.h): the unit's
// hardware for both its codes; 71, a model not in the list, for any other.
U32 MODEL_u32NetworkDeviceName(void);
