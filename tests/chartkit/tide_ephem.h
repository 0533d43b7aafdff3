// PyEphem, the outside reference of the tide tests (tide_ephem.py).
#pragma once

#include <cstdlib>
#include <string>

// The interpreter that has PyEphem (Debian's python3-ephem), empty when none.
inline std::string TideEphemPython() {
  for (const char* p : {"python3", "/usr/bin/python3"})
    if (std::system((std::string(p) + " -c 'import ephem' > /dev/null 2>&1").c_str()) == 0) return p;
  return "";
}
