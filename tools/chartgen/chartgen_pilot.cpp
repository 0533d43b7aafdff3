/*
 * Builds HTML pages as strings in memory and writes a finished string to a host file. Pages that
 * need variety keep a generator local to the call, seeded from the argument or a constant, so no
 * state passes between calls. Sizes are asked for in bytes or elements, and the page makers close
 * their markup after the last whole piece instead of cutting it to length.
 */
#include "chartgen/chartgen_pilot.h"

#include <stdint.h>
#include <stdio.h>

#include <filesystem>

namespace chartgen {

namespace {

// A small linear congruential generator: the same pages on every host.
struct Rng {
  uint32_t s;
  uint32_t Next() {
    // Unsigned arithmetic wraps, which makes this a generator modulo 2^32. The low bits of such a
    // generator repeat quickly, so the result drops eight of them and has 24 bits.
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  }
  // Gives 0 to n - 1; n must not be 0.
  uint32_t Below(uint32_t n) { return Next() % n; }
};

const char* const kWords[] = {"harbour", "entrance", "depth",  "fuel",   "marina", "quay",  "pontoon",  "buoy",
                              "channel", "north",    "south",  "berth",  "tide",   "water", "moorings", "light",
                              "visitor", "pilot",    "shelter", "anchor", "rocks",  "west",  "east",     "slipway"};

std::string Words(Rng& r, int n) {
  std::string s;
  for (int i = 0; i < n; i++) {
    if (i > 0) s += ' ';
    s += kWords[r.Below(sizeof kWords / sizeof kWords[0])];
  }
  return s;
}

}  // namespace

std::string PilotPage(unsigned seed) {
  // The odd multiplier spreads neighbouring seeds far apart, and the added 17 keeps seed 0 from
  // starting at state 0.
  Rng r{seed * 2654435761u + 17u};
  std::string p = "<html><head><title>Port " + std::to_string(seed) + "</title></head>\n<body>\n";
  const int parts = 6 + (int)r.Below(6);
  for (int i = 0; i < parts; i++) {
    // Cases 0 to 7 are listed and 8 falls to the paragraph in the default, so a new case needs a
    // larger bound here.
    switch (r.Below(9)) {
      case 0: {
        const std::string h = std::to_string(1 + r.Below(6));
        p += "<h" + h + ">" + Words(r, 2) + "</h" + h + ">";
        break;
      }
      case 1: p += "<font size=\"" + std::to_string(1 + r.Below(7)) + "\">" + Words(r, 3) + "</font> " + Words(r, 2); break;
      case 2: p += "<a href=\"" + std::to_string(1 + r.Below(5)) + ".pbp\">" + Words(r, 2) + "</a> " + Words(r, 1); break;
      case 3: p += "<a name=\"n" + std::to_string(i) + "\">" + Words(r, 1) + "</a>"; break;
      case 4:
        p += "<img src=\"p" + std::to_string(i) + ".jpg\"" + (r.Below(2) ? " width=\"40\"" : "") +
             (r.Below(2) ? " alt=\"" + Words(r, 1) + "\"" : "") + ">";
        break;
      case 5: p += "<pre>" + Words(r, 3) + "\n" + Words(r, 2) + "\n</pre>"; break;
      case 6: p += "<!-- " + Words(r, 2) + " -->" + Words(r, 2); break;
      case 7: p += Words(r, 1) + " &deg; &amp; &foo; " + Words(r, 1) + " R&D"; break;
      default:
        p += "<p" + std::string(r.Below(2) ? " align=\"center\"" : "") + ">" + Words(r, 4) + "<br>" + Words(r, 2) +
             "</p>";
        break;
    }
    p += "\n";
  }
  p += "</body></html>\n";
  return p;
}

std::string PilotTextFloodPage(int nBytes) {
  std::string p = "<html><body>\n";
  Rng r{7};
  std::string text;
  // Tests the size before adding a whole paragraph, so the text can pass nBytes by part of one.
  // The page's own tags are not counted, and nBytes of 0 gives an empty body.
  while ((int)text.size() < nBytes) {
    std::string para = "<p>" + Words(r, 40) + "</p>\n";
    text += para;
  }
  return p + text + "</body></html>\n";
}

std::string PilotShortCommentPage() {
  // A reader that looks for a full "-->" behind "<!--" runs from "<!--->" to the end of the next
  // comment and loses the word "after".
  return "<html><body>\n<p>before</p><!---->\n<!--->after<!-- closed -->\n<p>end</p></body></html>\n";
}

std::string PilotManyElementsPage(int nElements) {
  std::string p = "<html><body>\n";
  for (int i = 0; i < nElements; i++) p += "<b>w" + std::to_string(i) + "</b>";
  return p + "\n</body></html>\n";
}

std::string PilotLongPage(int nBytes) {
  Rng r{99};
  std::string p = "<html><head><title>Port guide</title></head><body>\n<h1>Alpha Harbour</h1>\n";
  int n = 0;
  // Here the head counts towards nBytes as well. Section 0 gets both extras below, and they next
  // meet at section 20.
  while ((int)p.size() < nBytes) {
    p += "<h3>" + Words(r, 2) + "</h3>\n<!-- section " + std::to_string(n) + " -->\n<p>" + Words(r, 30) +
         " <a href=\"" + std::to_string(1 + n % 3) + ".pbp\">" + Words(r, 2) + "</a> " + Words(r, 20) + "</p>\n";
    if (n % 4 == 0) p += "<center>" + Words(r, 4) + "</center>\n<img src=\"quay.jpg\" width=\"60\" height=\"30\">\n";
    if (n % 5 == 0) p += "<pre>berth  depth\n" + Words(r, 2) + "  4.5\n</pre>\n";
    n++;
  }
  return p + "</body></html>\n";
}

bool WritePilotFile(const std::string& path, const std::string& text, std::string* pError) {
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A bare file name has no parent to create. An error in ec is not looked at, because the open
  // that follows then fails and reports it.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  FILE* f = fopen(path.c_str(), "wb");
  // Buffered bytes may reach the disk no earlier than fclose, so its result counts as part of the
  // write.
  if (f == nullptr || fwrite(text.data(), 1, text.size(), f) != text.size() || fclose(f) != 0) {
    if (pError != nullptr) *pError = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace chartgen
