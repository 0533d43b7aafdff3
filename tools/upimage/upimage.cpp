// upimage: makes a software image for the card update from a body file.
//   upimage <body file> <image file> --model <code|all> --version <thousandths>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "upimage/upimage_lib.h"

// Checks the whole command line before touching a file, so exit code 2 leaves the disk as it was;
// 1 means that reading, building or writing failed.
int main(int argc, char** argv) {
  // Seven is the program name, two paths and two option pairs. --model given twice passes here but
  // leaves version empty, which is refused below.
  if (argc != 7) {
    fprintf(stderr, "usage: upimage <body file> <image file> --model <code|all> --version <thousandths>\n");
    return 2;
  }
  std::string model, version;
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--model") model = argv[i + 1];
    else if (a == "--version") version = argv[i + 1];
    else {
      fprintf(stderr, "upimage: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  // At most nine digits keep atol within a 32-bit long; 000 is refused as zero.
  if (model.empty() || model.size() > 63 || version.empty() || version.size() > 9 ||
      version.find_first_not_of("0123456789") != std::string::npos || std::atol(version.c_str()) == 0) {
    fprintf(stderr, "upimage: a model (1 to 63 characters) and a version (thousandths, not 0) are needed\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    fprintf(stderr, "upimage: %s cannot be read\n", argv[1]);
    return 1;
  }
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::vector<uint8_t> body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<uint8_t> image = upimage::Image({"model=" + model, "version=" + version}, body);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  // Flushing here brings out a late write error, which the destructor would swallow.
  if (image.empty() || !out.write(reinterpret_cast<const char*>(image.data()), (std::streamsize)image.size()) ||
      !out.flush()) {
    fprintf(stderr, "upimage: %s cannot be written\n", argv[2]);
    return 1;
  }
  printf("%s: %zu bytes of body, crc32=%08x\n", argv[2], body.size(), upimage::Crc32(body));
  return 0;
}
