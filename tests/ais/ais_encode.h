// The AIS writer of tools/nmeagen for the tests, with gpsd's decoder as the
// outside judge of what it wrote.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "nmeagen/ais_encode.h"

namespace ais_test {

using namespace ais_encode;

// What gpsdecode -j (gpsd's decoder, the outside judge) reads of the
// sentences: its JSON lines, one a message; empty when it could not run.
// The sentences pass through a file in dir.
inline std::string GpsdecodeJson(const std::vector<std::string>& sentences, const std::string& dir) {
  const std::string in = dir + "/gpsdecode_in.aivdm";
  FILE* f = std::fopen(in.c_str(), "w");
  if (f == nullptr) return "";
  for (const auto& s : sentences) std::fprintf(f, "%s\r\n", s.c_str());
  std::fclose(f);
  FILE* p = popen(("gpsdecode -j < '" + in + "'").c_str(), "r");
  if (p == nullptr) return "";
  std::string json;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p) != nullptr) json += buf;
  pclose(p);
  return json;
}

// A field of those JSON lines, the first of its name: the text after
// "name": up to the next comma or brace, quotes taken off; empty when absent.
inline std::string JsonField(const std::string& json, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  size_t at = json.find(key);
  if (at == std::string::npos) return "";
  at += key.size();
  if (json[at] == '"') return json.substr(at + 1, json.find('"', at + 1) - at - 1);
  return json.substr(at, json.find_first_of(",}", at) - at);
}

}  // namespace ais_test
