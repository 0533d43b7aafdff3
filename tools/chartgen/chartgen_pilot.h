// Pilot-book pages (".pbp", HTML as the chart cards carry it) for tests,
// benchmarks and fuzz seeds: small pages made from a seed out of headings,
// FONT sizes, links and named anchors, images, preformatted lines, comments
// and known and unknown entities; pages that overflow the browser's stores;
// and a long page of ordinary text.
#pragma once

#include <string>

namespace chartgen {

// A small page of mixed content, different for each seed.
std::string PilotPage(unsigned seed);
// Pages past the browser's stores: nBytes of plain text in paragraphs; a
// comment "<!--->" among texts; nElements bold elements each with a word.
std::string PilotTextFloodPage(int nBytes);
std::string PilotShortCommentPage();
std::string PilotManyElementsPage(int nElements);
// About nBytes of a port description: headings, paragraphs, links, a
// centred line, an image and a preformatted table.
std::string PilotLongPage(int nBytes);
// Writes the text to the host path; false with a reason when it cannot.
bool WritePilotFile(const std::string& path, const std::string& text, std::string* pError);

}  // namespace chartgen
