// iconconv: converts the icon and picture sources of src/graphics/icons into
// the C++ source of the ICON, IMAGE and IMAGE32 records of the drawing
// library, checking them against the declarations of graphics/g_icons.h.
//
//   iconconv --header g_icons.h [--backdrops backdrops.list]
//            --output g_icons_data.cpp SOURCE...
//
// Exits with status 1 and a message on any fault: an unreadable or malformed
// source, a picture without a declaration or a declaration without a
// picture, a declaration of another record type, a coded stream that does
// not read back, or a picture with transparency that becomes a 16-bit image
// without a backdrop to be laid over (see icon_source.h).
#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "icon_source.h"

using namespace iconconv;

namespace {

enum class KIND { ICON16, ICON_IMAGE, IMAGE16, IMAGE32 };

struct ENTRY {
  std::string name;
  std::string source;
  KIND kind;
  std::string cpp;  // the data and the record
};

[[noreturn]] void vFail(const std::string& s) {
  std::fprintf(stderr, "iconconv: %s\n", s.c_str());
  std::exit(1);
}

std::string sReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) vFail("cannot read " + path);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string sBaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool bEndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

template <class T>
std::string sArray(const char* pcType, const std::string& name, const std::vector<T>& v, int nPerLine, int nDigits) {
  std::ostringstream out;
  out << "const " << pcType << " " << name << "[] = {";
  for (size_t k = 0; k < v.size(); k++) {
    if (k % nPerLine == 0) out << "\n   ";
    char buf[32];
    std::snprintf(buf, sizeof buf, " 0x%0*X,", nDigits, (unsigned)v[k]);
    out << buf;
  }
  if (v.empty()) out << "0";
  out << "\n};\n";
  return out.str();
}

RGBA_PICTURE picReadPng(const std::string& path, const std::string& name) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) vFail(path + ": " + image.message);
  image.format = PNG_FORMAT_RGBA;
  RGBA_PICTURE pic;
  pic.name = name;
  pic.width = (int)image.width;
  pic.height = (int)image.height;
  pic.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pic.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    vFail(path + ": " + image.message);
  }
  if (pic.width <= 0 || pic.height <= 0) vFail(path + ": empty picture");
  return pic;
}

ENTRY entryFromText(const std::string& path) {
  std::string base = sBaseName(path);
  ICON_PICTURE pic;
  std::string sError;
  if (!bParseIconText(sReadFile(path), base.substr(0, base.size() - 4), &pic, &sError)) vFail(path + ": " + sError);
  ICON_DATA data;
  if (!bEncodeIcon(pic, &data, &sError)) vFail(path + ": " + sError);
  if (vDecodeIcon(data, pic.width, pic.height) != pic.pixels) vFail(path + ": the converted icon does not read back");

  static const char* const apcForm[] = {"ICON_PADDED_BITMAPS", "ICON_UNPADDED_BUFFERS", "ICON_TRANSPARENT_COLOR",
                                        "ICON_RLE_BUFFERS", "ICON_RLE_TRANSPARENT_COLOR"};
  const std::string n = pic.name;
  std::ostringstream out;
  out << "// " << base << ": " << pic.width << " x " << pic.height << "\n";
  std::string sPixels = "nullptr", sMask = "nullptr";
  if (data.form == 0) {
    out << "U32 s_" << n << "_pixel_words[] = {";
    for (size_t k = 0; k < data.wordsPixels.size(); k++) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%s0x%08X,", k % 8 == 0 ? "\n    " : " ", data.wordsPixels[k]);
      out << buf;
    }
    out << "\n};\n";
    U32 rows = (U32)pic.height;
    out << "const BITMAP s_" << n << "_pixels = {s_" << n << "_pixel_words, " << pic.width << ", " << pic.height
        << ", 0, " << pic.height - 1 << ", " << pic.width - 1 << ", 0, " << pic.width << ", " << pic.height << ", 0, "
        << pic.height - 1 << ", " << pic.width - 1 << ", 0, " << data.strideNibbles << ", " << rows << "};\n";
    sPixels = "&s_" + n + "_pixels";
    if (!data.wordsMask.empty()) {
      out << "U32 s_" << n << "_mask_words[] = {";
      for (size_t k = 0; k < data.wordsMask.size(); k++) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s0x%08X,", k % 8 == 0 ? "\n    " : " ", data.wordsMask[k]);
        out << buf;
      }
      out << "\n};\n";
      out << "const BITMAP s_" << n << "_mask = {s_" << n << "_mask_words, " << pic.width << ", " << pic.height
          << ", 0, " << pic.height - 1 << ", " << pic.width - 1 << ", 0, " << pic.width << ", " << pic.height
          << ", 0, " << pic.height - 1 << ", " << pic.width - 1 << ", 0, " << data.strideNibbles << ", " << rows
          << "};\n";
      sMask = "&s_" + n + "_mask";
    }
  } else {
    out << sArray("U8", "s_" + n + "_pixels", data.pixels, 16, 2);
    sPixels = "s_" + n + "_pixels";
    if (data.form == 2 || data.form == 4) {
      out << "const U8 s_" << n << "_transparent = " << data.transparentIndex << ";\n";
      sMask = "&s_" + n + "_transparent";
    } else if (!data.mask.empty()) {
      out << sArray("U8", "s_" + n + "_mask", data.mask, 16, 2);
      sMask = "s_" + n + "_mask";
    }
  }
  std::ostringstream rec;
  rec << "const ICON " << n << " = {" << sPixels << ", " << sMask << ", " << pic.width << ", " << pic.height << ", "
      << apcForm[data.form] << "};\n";
  return {n, path, KIND::ICON16, out.str() + "}  // namespace\n" + rec.str() + "namespace {\n"};
}

// The backdrops named in the backdrop list, by picture, and the sources.
struct BACKDROPS {
  std::map<std::string, BACKDROP> byPicture;
  std::map<std::string, std::string> sourceByName;  // PNG sources
};

ENTRY entryFromPng(const std::string& path, const BACKDROPS& backdrops) {
  std::string base = sBaseName(path);
  KIND kind = KIND::ICON_IMAGE;
  std::string name;
  bool bTurned = false;
  bool bRaw32 = false;
  if (bEndsWith(base, ".image32.rot.png")) {
    kind = KIND::IMAGE32;
    bRaw32 = true;
    name = base.substr(0, base.size() - 16);
  } else if (bEndsWith(base, ".image32.png")) {
    kind = KIND::IMAGE32;
    name = base.substr(0, base.size() - 12);
  } else if (bEndsWith(base, ".image.png")) {
    kind = KIND::IMAGE16;
    name = base.substr(0, base.size() - 10);
  } else if (bEndsWith(base, ".rot.png")) {
    bTurned = true;
    name = base.substr(0, base.size() - 8);
  } else {
    name = base.substr(0, base.size() - 4);
  }
  RGBA_PICTURE pic = picReadPng(path, name);
  std::ostringstream out;
  out << "// " << base << ": " << pic.width << " x " << pic.height << "\n";
  const std::string data = "s_" + name + "_data";
  bool b16 = kind == KIND::IMAGE16 || (kind == KIND::ICON_IMAGE && !bTurned && pic.width >= 60 && pic.height >= 60);
  if (b16 && !bOpaque(pic)) {
    auto it = backdrops.byPicture.find(name);
    if (it == backdrops.byPicture.end())
      vFail(path + ": a 16-bit image cannot show its transparent pixels; name the backdrop it is shown on in "
                   "the backdrop list");
    auto src = backdrops.sourceByName.find(it->second.backdrop);
    if (src == backdrops.sourceByName.end()) vFail(path + ": the backdrop " + it->second.backdrop + " is no source");
    std::string sError;
    if (!bLayOver(&pic, picReadPng(src->second, it->second.backdrop), it->second.x, it->second.y, &sError))
      vFail(path + ": " + sError);
  }
  if (b16)
    out << sArray("U16", data, vRle16(pic), 12, 4);
  else if (kind == KIND::IMAGE32 && !bRaw32)
    out << sArray("U8", data, vRle32(pic), 16, 2);
  else
    out << sArray("U8", data, vRaw32(pic), 16, 2);
  const char* pcType = kind == KIND::IMAGE16 ? "IMAGE" : kind == KIND::IMAGE32 ? "IMAGE32" : "ICON";
  const char* pcForm = kind == KIND::ICON_IMAGE ? "ICON_PNG_IMAGE32" : "ICON_PNG_IMAGE32";
  std::ostringstream rec;
  rec << "const " << pcType << " " << name << " = {" << data << ", nullptr, " << pic.width << ", " << pic.height << ", "
      << pcForm << "};\n";
  return {name, path, kind, out.str() + "}  // namespace\n" + rec.str() + "namespace {\n"};
}

const char* pcTypeOf(KIND k) {
  return k == KIND::IMAGE16 ? "IMAGE" : k == KIND::IMAGE32 ? "IMAGE32" : "ICON";
}

}  // namespace

int main(int argc, char** argv) {
  std::string sHeader, sOutput, sBackdrops;
  std::vector<std::string> vSources;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--header" && i + 1 < argc)
      sHeader = argv[++i];
    else if (a == "--backdrops" && i + 1 < argc)
      sBackdrops = argv[++i];
    else if (a == "--output" && i + 1 < argc)
      sOutput = argv[++i];
    else if (!a.empty() && a[0] == '-')
      vFail("unknown option " + a);
    else
      vSources.push_back(a);
  }
  if (sHeader.empty() || sOutput.empty())
    vFail("usage: iconconv --header g_icons.h [--backdrops backdrops.list] --output file.cpp SOURCE...");

  // Declarations of the header: name -> record type.
  std::map<std::string, std::string> mapDeclared;
  {
    std::istringstream words(sReadFile(sHeader));
    std::vector<std::string> v;
    for (std::string w; words >> w;) v.push_back(w);
    for (size_t k = 0; k + 3 < v.size(); k++) {
      if (v[k] != "extern" || v[k + 1] != "const") continue;
      const std::string& type = v[k + 2];
      std::string name = v[k + 3];
      if (type != "ICON" && type != "IMAGE" && type != "IMAGE32") continue;
      if (name.empty() || name.back() != ';') continue;
      name.pop_back();
      mapDeclared[name] = type;
    }
  }

  BACKDROPS backdrops;
  for (const std::string& path : vSources) {
    if (!bEndsWith(path, ".png")) continue;
    std::string base = sBaseName(path);
    for (const char* pcEnd : {".image32.rot.png", ".image32.png", ".image.png", ".rot.png", ".png"}) {
      if (bEndsWith(base, pcEnd)) {
        backdrops.sourceByName[base.substr(0, base.size() - std::strlen(pcEnd))] = path;
        break;
      }
    }
  }
  if (!sBackdrops.empty()) {
    std::vector<BACKDROP> list;
    std::string sError;
    if (!bParseBackdrops(sReadFile(sBackdrops), &list, &sError)) vFail(sBackdrops + ": " + sError);
    for (const BACKDROP& b : list) {
      if (!backdrops.sourceByName.count(b.picture)) vFail(sBackdrops + ": " + b.picture + " is no source");
      backdrops.byPicture[b.picture] = b;
    }
  }

  std::vector<ENTRY> vEntries;
  std::set<std::string> setNames;
  for (const std::string& path : vSources) {
    ENTRY e;
    if (bEndsWith(path, ".txt"))
      e = entryFromText(path);
    else if (bEndsWith(path, ".png"))
      e = entryFromPng(path, backdrops);
    else
      vFail(path + ": neither .txt nor .png");
    if (!setNames.insert(e.name).second) vFail(path + ": a second picture named " + e.name);
    auto it = mapDeclared.find(e.name);
    if (it == mapDeclared.end()) vFail(path + ": " + e.name + " is not declared in " + sHeader);
    if (it->second != pcTypeOf(e.kind))
      vFail(path + ": " + e.name + " is declared as " + it->second + " but converts to " + pcTypeOf(e.kind));
    vEntries.push_back(std::move(e));
  }
  for (const auto& [name, type] : mapDeclared) {
    if (!setNames.count(name)) vFail(sHeader + ": " + name + " has no picture");
  }

  std::ostringstream out;
  out << "// Generated by iconconv from the sources in src/graphics/icons: do not edit.\n"
         "#include \"graphics/g_icons.h\"\n#include \"graphics/g_image.h\"\n\nnamespace {\n\n";
  for (const ENTRY& e : vEntries) out << e.cpp << "\n";
  out << "}  // namespace\n\nconst G_ICONS_ENTRY G_ICONS_atAll[] = {\n";
  U32 nIcons = 0;
  for (const ENTRY& e : vEntries) {
    if (e.kind == KIND::IMAGE16 || e.kind == KIND::IMAGE32) continue;
    out << "    {\"" << e.name << "\", &" << e.name << "},\n";
    nIcons++;
  }
  if (nIcons == 0) out << "    {nullptr, nullptr},\n";
  out << "};\nconst U32 G_ICONS_u32Count = " << nIcons << ";\n";

  std::string sTemp = sOutput + ".tmp";
  {
    std::ofstream f(sTemp, std::ios::binary);
    f << out.str();
    if (!f) vFail("cannot write " + sTemp);
  }
  if (std::rename(sTemp.c_str(), sOutput.c_str()) != 0) vFail("cannot write " + sOutput);
  return 0;
}
