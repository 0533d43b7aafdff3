// The engine's fixed English system texts: 0 the error text, 1 "Data not
// available", 2 "Unknown", from 3 the value texts of the enumerated and
// listed attributes (first text index of the attribute + value - 1), from
// 2499 the object class descriptions. Empty entries are null.
#pragma once

constexpr int CH2_SYSTEM_TEXTS = 2857;
// The last entry the engine reads (the last value text).
constexpr int CH2_LAST_VALUE_TEXT = 2498;

extern const char* const cglSystemTextResourcesEnglish[CH2_SYSTEM_TEXTS];
