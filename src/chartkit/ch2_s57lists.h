// The attribute list of each object class by its type number: attribute
// codes, uniqid first, a 0 ending the list; unused classes are all 0.
#pragma once

#include "kernel/l_types.h"

extern const U16 cglS57AttributeLists[256][64];
