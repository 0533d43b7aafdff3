// The kernel is the ground floor: none of its files includes a header of
// another folder of src/, so the kernel builds and runs without them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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

}  // namespace

TEST(KernelFloor, IncludesNothingOfTheFloorsAbove) {
  const std::filesystem::path src = std::filesystem::path(PELVAR_SOURCE_DIR) / "src";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(src / "kernel")) {
    if (!entry.is_regular_file()) continue;
    ++files;
    std::ifstream in(entry.path());
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      const std::string header = IncludedHeader(line);
      const size_t slash = header.find('/');
      if (slash == std::string::npos) continue;
      const std::string folder = header.substr(0, slash);
      // A system header such as <sys/time.h> is no folder of src/.
      if (folder == "kernel" || !std::filesystem::is_directory(src / folder)) continue;
      ADD_FAILURE() << entry.path().filename().string() << ":" << number << " includes " << header;
    }
  }
  EXPECT_GT(files, 20);
}
