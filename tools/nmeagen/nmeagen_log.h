// The demonstration boat's NMEA 0183 log: one loop of a boat driving round
// the test chart card's island (tools/chartgen) at 5.5 to 7.5 knots, with
// the sentences of its GPS receiver once a second (RMC, GGA, GSA, three GSV,
// VTG) and the AIS reports (VDM) of four vessels around it: a ferry
// shuttling south of the island, a yacht sailing up and down west of it, a
// boat moored at the island's harbour and a cargo ship that comes from the
// east on a collision course, passes the boat close at seven minutes in and
// goes on west. The log's end joins its start: played in a loop, the boat
// drives round and round.
//
// Everything here is worked out from the card's own map positions (Mercator
// metres of the unit's projection), so the boat stays in the island's deep
// water whatever the card draws there.
#pragma once

#include <string>
#include <vector>

namespace nmeagen {

// One sentence of the log (without CR LF) and the second of the loop it
// belongs to.
struct Line {
  int second;
  std::string text;
};

// What the boat's receiver reports at a second of the loop: degrees (north
// and east positive), knots and degrees true as the sentences carry them.
struct Fix {
  int second;
  double lat, lon;
  double knots, course;
};

// The AIS vessels of the log.
struct Vessel {
  unsigned mmsi;
  const char* name;
  bool classB;
  unsigned shiptype;
  unsigned status;  // navigational status of a class A vessel (0 under way, 5 moored)
};

// One AIS report the log carries, as its sentences say it: a position
// report (message 1 or 18) or a static report (5, or 24 part A or B).
struct Report {
  int second;
  unsigned mmsi;
  int type;
  double lat, lon;  // position reports: the encoded position
  double knots, course;
  std::string name;  // static reports (5 and 24 A)
};

// The loop's length in seconds.
int LoopSeconds();
// The second of the loop at which the cargo ship passes the boat closest.
int MeetingSecond();
// The UTC of the log's first second (its own clock; a player may stamp the
// sentences afresh): year, month, day, hour, minute, second.
void LogStart(int* year, int* month, int* day, int* hour, int* minute, int* second);

// The boat's fix at a second of the loop (taken modulo the loop).
Fix BoatAt(int second);
const std::vector<Vessel>& Vessels();
// Every AIS report of the loop, in the order of the log.
std::vector<Report> Reports();
// The whole loop's sentences, in order.
std::vector<Line> Log();

// "*hh" of a sentence's body (between the "$" or "!" and the "*").
std::string Checksum(const std::string& body);
// A sentence whose time (hhmmss.ss of RMC, GGA, GLL and ZDA) and date (RMC's
// ddmmyy, ZDA's fields) stand for the given UTC (seconds since 1970), with
// its checksum worked out again; other sentences come back as they are.
std::string Restamped(const std::string& sentence, long long utc);

}  // namespace nmeagen
