// The rules by layer and object class that refine an area feature's style
// after its layer's table row: depth areas coloured against the safety
// depth, land regions, vegetation, seabed, ice and timber as layered fills,
// restriction and category symbols over anchorage, military and restricted
// areas, and a few classes in fixed styles.
#pragma once

#include <algorithm>
#include <initializer_list>

#include "chartkit/pltr_area.h"

// A rule reads at most this many values of a list attribute.
constexpr SINT PL_RULE_LIST_VALUES = 15;

// The values of an enumerated (one) or listed attribute, at most
// PL_RULE_LIST_VALUES of a list; none when the attribute is missing.
struct PL_RULE_VALUES {
  SINT n = 0;
  U8 v[PL_RULE_LIST_VALUES] = {};
  bool Has(U8 x) const { return std::find(v, v + n, x) != v + n; }
  U8 First() const { return n > 0 ? v[0] : 0; }
  // One value of the set, or exactly the pair in either order.
  bool OneOf(std::initializer_list<U8> singles) const {
    return n == 1 && std::find(singles.begin(), singles.end(), v[0]) != singles.end();
  }
  bool Pair(U8 a, U8 b) const { return n == 2 && ((v[0] == a && v[1] == b) || (v[0] == b && v[1] == a)); }
};

// Reads them; an error of the read is returned.
ERRORCODE pl_eRuleValues(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, U16 code, PL_RULE_VALUES* pOut);

// Applies the rule of the request's layer code and the feature's class to
// the style built from the table. An attribute read that fails with an
// error returns it; a missing attribute leaves the style as it is; a depth
// unit pair the conversion refuses returns 0x8104. Otherwise 0x80000000.
ERRORCODE pl_ApplyAreaRules(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, const PL_AREA_REQUEST* pRequest,
                            AREA_LAYER_DATA* pArea);
// The depth colouring of the Depth layer alone (no attribute is read).
ERRORCODE pl_ColourDepthArea(const PL_AREA_REQUEST* pRequest, AREA_LAYER_DATA* pArea);
// The chart's text resources of the render in progress, for the rules that
// compare a text attribute (null: such texts are not read).
void pl_SetRuleTextResources(RESOURCECONTEXT2* pRes);
