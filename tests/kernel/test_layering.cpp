// The floor plan of src/ (src/README.md) holds: every folder stands on a
// floor, includes only the folders its entry names and of each only the
// headers of its face; a lower floor reaches up only where the plan allows
// that one include, with its reason. Any other include fails, named by file,
// line and header.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The header an #include line names ("" for another line).
std::string IncludedHeader(const std::string& line) {
  size_t p = line.find_first_not_of(" \t");
  if (p == std::string::npos || line[p] != '#') return "";
  p = line.find_first_not_of(" \t", p + 1);
  if (p == std::string::npos || line.compare(p, 7, "include") != 0) return "";
  p = line.find_first_of("\"<", p + 7);
  if (p == std::string::npos) return "";
  const size_t end = line.find_first_of("\">", p + 1);
  return end == std::string::npos ? "" : line.substr(p + 1, end - p - 1);
}

// The `quoted` words of a line, in order.
std::vector<std::string> Quoted(const std::string& line) {
  std::vector<std::string> out;
  for (size_t p = line.find('`'); p != std::string::npos;) {
    const size_t end = line.find('`', p + 1);
    if (end == std::string::npos) break;
    out.push_back(line.substr(p + 1, end - p - 1));
    p = line.find('`', end + 1);
  }
  return out;
}

struct Folder {
  int floor = -1;
  std::set<std::string> mayInclude;
  std::set<std::string> face;  // "*": every header
};

struct Plan {
  std::map<std::string, Folder> folders;
  // Allowed upward includes: "ui/t_view.cpp" -> {"nav/t_nav.h", ...}.
  std::map<std::string, std::set<std::string>> reachingUp;
  std::vector<std::string> faults;  // of the plan's own text
};

// Reads the plan: the floors table ("| 3 | `system` | ..."), one "### name"
// entry per folder with its "May include:" and "Face:" lines (a face may go
// on over the following lines up to a blank one), and the list of allowed
// upward includes ("- `ui/t_view.cpp` includes `nav/t_nav.h`: why").
Plan ReadPlan(std::istream& in) {
  Plan plan;
  std::string section, folder, field;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line.rfind("## ", 0) == 0) {
      section = line.substr(3);
      folder.clear();
      field.clear();
      continue;
    }
    if (section == "Floors" && line.rfind("| ", 0) == 0) {
      std::istringstream cells(line.substr(2));
      int floor = -1;
      if (!(cells >> floor)) continue;  // the heading and the rule
      const size_t bar = line.find('|', 2);
      const size_t bar2 = line.find('|', bar + 1);
      if (bar == std::string::npos || bar2 == std::string::npos) continue;
      for (const std::string& name : Quoted(line.substr(bar, bar2 - bar))) {
        if (plan.folders.count(name) != 0 && plan.folders[name].floor >= 0)
          plan.faults.push_back("README.md:" + std::to_string(number) + ": " + name + " stands on two floors");
        plan.folders[name].floor = floor;
      }
      continue;
    }
    if (section == "Folders") {
      if (line.rfind("### ", 0) == 0) {
        folder = line.substr(4);
        field.clear();
        continue;
      }
      if (line.empty()) {
        field.clear();
        continue;
      }
      if (folder.empty()) continue;
      if (line.rfind("May include:", 0) == 0) field = "may";
      else if (line.rfind("Face:", 0) == 0) field = "face";
      else if (field.empty()) continue;
      for (const std::string& word : Quoted(line)) {
        if (field == "may") plan.folders[folder].mayInclude.insert(word);
        else plan.folders[folder].face.insert(word);
      }
      continue;
    }
    if (section == "Reaching up" && line.rfind("- `", 0) == 0) {
      const std::vector<std::string> words = Quoted(line);
      if (words.size() < 2 || line.find(':', line.find(words[1]) + words[1].size()) == std::string::npos) {
        plan.faults.push_back("README.md:" + std::to_string(number) + ": an allowance names a file, a header and a reason");
        continue;
      }
      plan.reachingUp[words[0]].insert(words[1]);
    }
  }
  return plan;
}

struct Include {
  std::string file;  // relative to src/
  int line = 0;
  std::string header;
};

// Every include of a header of another folder of src/, in every file of src/.
std::vector<Include> IncludesAcrossFolders(const fs::path& src) {
  std::vector<Include> out;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const std::string file = fs::relative(entry.path(), src).generic_string();
    const size_t slash = file.find('/');
    if (slash == std::string::npos) continue;  // src/README.md and the like
    const std::string own = file.substr(0, slash);
    std::ifstream in(entry.path());
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      const std::string header = IncludedHeader(line);
      const size_t cut = header.find('/');
      if (cut == std::string::npos) continue;
      const std::string folder = header.substr(0, cut);
      // A system header such as <sys/time.h> is no folder of src/.
      if (folder == own || !fs::is_directory(src / folder)) continue;
      out.push_back({file, number, header});
    }
  }
  std::sort(out.begin(), out.end(), [](const Include& a, const Include& b) {
    return a.file != b.file ? a.file < b.file : a.line < b.line;
  });
  return out;
}

// What the plan says of each include it does not allow; empty: all allowed.
// Also what the plan says that no longer holds (an allowance not used, a
// folder missing).
std::vector<std::string> Breaches(const Plan& plan, const std::vector<Include>& includes,
                                  const std::set<std::string>& srcFolders) {
  std::vector<std::string> out = plan.faults;
  for (const std::string& name : srcFolders) {
    auto it = plan.folders.find(name);
    if (it == plan.folders.end() || it->second.floor < 0) out.push_back("src/" + name + " has no floor in the plan");
  }
  std::set<std::pair<std::string, std::string>> used;
  for (const Include& inc : includes) {
    const std::string own = inc.file.substr(0, inc.file.find('/'));
    const std::string folder = inc.header.substr(0, inc.header.find('/'));
    const std::string name = inc.header.substr(inc.header.find('/') + 1);
    const std::string where = "src/" + inc.file + ":" + std::to_string(inc.line) + " includes " + inc.header;
    auto mine = plan.folders.find(own);
    auto theirs = plan.folders.find(folder);
    if (mine == plan.folders.end() || theirs == plan.folders.end()) continue;  // named above
    auto allowed = plan.reachingUp.find(inc.file);
    const bool bAllowedUp = allowed != plan.reachingUp.end() && allowed->second.count(inc.header) != 0;
    if (bAllowedUp) used.insert({inc.file, inc.header});
    if (theirs->second.floor > mine->second.floor && !bAllowedUp) {
      out.push_back(where + ": reaches up from floor " + std::to_string(mine->second.floor) + " (" + own +
                    ") to floor " + std::to_string(theirs->second.floor) + " (" + folder + ")");
      continue;
    }
    if (!bAllowedUp && mine->second.mayInclude.count(folder) == 0)
      out.push_back(where + ": " + own + " may not include " + folder);
    if (theirs->second.face.count("*") == 0 && theirs->second.face.count(name) == 0)
      out.push_back(where + ": " + name + " is not in the face of " + folder);
  }
  for (const auto& [file, headers] : plan.reachingUp)
    for (const std::string& header : headers)
      if (used.count({file, header}) == 0)
        out.push_back("the plan allows src/" + file + " to include " + header + ", which it no longer does");
  return out;
}

std::set<std::string> FoldersOf(const fs::path& src) {
  std::set<std::string> out;
  for (const auto& entry : fs::directory_iterator(src))
    if (entry.is_directory()) out.insert(entry.path().filename().string());
  return out;
}

const fs::path kSrc = fs::path(PELVAR_SOURCE_DIR) / "src";

Plan ThePlan() {
  std::ifstream in(kSrc / "README.md");
  return ReadPlan(in);
}

}  // namespace

TEST(FloorPlan, EveryIncludeOfSrcIsOneThePlanAllows) {
  const Plan plan = ThePlan();
  ASSERT_GE(plan.folders.size(), 20u) << "src/README.md: the floors table and the folders' entries";
  const std::vector<Include> includes = IncludesAcrossFolders(kSrc);
  ASSERT_GT(includes.size(), 1000u);
  for (const std::string& breach : Breaches(plan, includes, FoldersOf(kSrc))) ADD_FAILURE() << breach;
}

TEST(FloorPlan, TheGroundFloorsReachNoHigherAndTheTopIsTheProgram) {
  const Plan plan = ThePlan();
  // The kernel, the board layer, the common services, the system and the
  // graphics stand on the lowest five floors, in that order, and reach up
  // nowhere; the program's own folder is alone on the top floor.
  const char* ground[] = {"kernel", "platform", "common", "system", "graphics"};
  for (int i = 0; i < 5; i++) {
    ASSERT_EQ(plan.folders.count(ground[i]), 1u) << ground[i];
    EXPECT_EQ(plan.folders.at(ground[i]).floor, i) << ground[i];
  }
  for (const auto& [file, headers] : plan.reachingUp) {
    const std::string own = file.substr(0, file.find('/'));
    EXPECT_EQ(std::find(std::begin(ground), std::end(ground), own), std::end(ground))
        << "src/" << file << " is on a ground floor and may not reach up";
  }
  int top = -1;
  for (const auto& [name, folder] : plan.folders) top = std::max(top, folder.floor);
  for (const auto& [name, folder] : plan.folders)
    EXPECT_EQ(folder.floor == top, name == "app") << name << " on floor " << folder.floor;
  size_t allowed = 0;
  for (const auto& [file, headers] : plan.reachingUp) allowed += headers.size();
  EXPECT_LE(allowed, 40u) << "upward includes the plan allows";
}

// The check itself: a plan read from text, and includes made up, fail where
// they should, naming the file, the line and the header.
TEST(FloorPlan, AnIncludeThePlanDoesNotAllowIsNamed) {
  std::istringstream text(
      "## Floors\n"
      "| Floor | Folders | Room |\n"
      "|---|---|---|\n"
      "| 0 | `kernel` | tasks |\n"
      "| 1 | `ui` | menus |\n"
      "| 2 | `nav` `chart` | navigation |\n"
      "## Folders\n"
      "### kernel\n"
      "May include:\n"
      "Face: `*`\n"
      "\n"
      "### ui\n"
      "May include: `kernel`\n"
      "Face: `t_menu.h`\n"
      "\n"
      "### nav\n"
      "May include: `kernel` `ui` `chart`\n"
      "Face: `t_nav.h`\n"
      "  `u_nav.h`\n"
      "\n"
      "### chart\n"
      "May include: `kernel` `nav`\n"
      "Face: `t_chart.h`\n"
      "## Reaching up\n"
      "- `ui/t_view.cpp` includes `nav/t_nav.h`: the view task draws the navigation's views.\n");
  const Plan plan = ReadPlan(text);
  ASSERT_TRUE(plan.faults.empty());
  EXPECT_EQ(plan.folders.at("nav").face, (std::set<std::string>{"t_nav.h", "u_nav.h"}));
  const std::set<std::string> folders{"kernel", "ui", "nav", "chart"};

  struct Case {
    std::vector<Include> includes;
    std::vector<std::string> breaches;
  } cases[] = {
      // Down, across one floor, and the one allowed upward include.
      {{{"nav/a.cpp", 3, "kernel/l_mbox.h"},
        {"nav/a.cpp", 4, "chart/t_chart.h"},
        {"chart/b.cpp", 5, "nav/u_nav.h"},
        {"ui/t_view.cpp", 9, "nav/t_nav.h"}},
       {}},
      // A deliberate upward include, an inside of a folder, a folder not
      // named, an allowance no longer used.
      {{{"kernel/l_mbox.cpp", 12, "ui/t_menu.h"},
        {"nav/a.cpp", 7, "chart/ch_read.h"},
        {"chart/b.cpp", 2, "ui/t_menu.h"}},
       {"src/kernel/l_mbox.cpp:12 includes ui/t_menu.h: reaches up from floor 0 (kernel) to floor 1 (ui)",
        "src/nav/a.cpp:7 includes chart/ch_read.h: ch_read.h is not in the face of chart",
        "src/chart/b.cpp:2 includes ui/t_menu.h: chart may not include ui",
        "the plan allows src/ui/t_view.cpp to include nav/t_nav.h, which it no longer does"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Breaches(plan, c.includes, folders), c.breaches);

  // A folder of src/ the plan does not place.
  const std::vector<std::string> unplaced = Breaches(plan, {{"ui/t_view.cpp", 9, "nav/t_nav.h"}}, {"kernel", "ui", "nav", "chart", "radar"});
  EXPECT_EQ(unplaced, std::vector<std::string>{"src/radar has no floor in the plan"});
}
