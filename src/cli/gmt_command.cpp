/*
 * Loads one GMT 1.00 model, either from a file or from a named entry of an archive, and prints it
 * as indented text or as JSON. For an archive, ReadArchiveEntry finds the entry by name ignoring
 * ASCII case, collects its decoded bytes, and DecodeGMT100 parses that buffer. Loader messages go
 * to `err` through a ConsoleHost without a progress bar. Names are converted to UTF-8 and floats
 * share one formatter, so the text and JSON outputs show the same names and digits.
 */
#include "cli/gmt_command.h"

#include <cmath>
#include <cstdlib>
#include <fmt/format.h>
#include <new>
#include <type_traits>
#include <nlohmann/json.hpp>
#include <vector>

#include "archive/extract.h"
#include "archive/file_io.h"
#include "archive/gtr_table.h"
#include "cli/console_host.h"
#include "model/gmt_file.h"

namespace arvenor {

namespace {

// Names are 8-bit characters; they are printed as Latin-1 turned into UTF-8.
std::string NameUtf8(const TGMT_Name& name) {
  // Each byte of 0x80 or more becomes two UTF-8 bytes: 0xE9 gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 |
  // 0x29).
  std::string out;
  for (char c : NameText(name)) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

// The shortest text that reads back as the same float.
std::string FloatText(float v) { return fmt::format("{}", v); }

// A float as a JSON number with the digits of FloatText; NaN and infinities become null.
nlohmann::ordered_json FloatJson(float v) {
  // JSON has no NaN or infinity.
  if (!std::isfinite(v)) return nullptr;
  // Parsing the short text as a double keeps JSON at "0.1" instead of the 0.10000000149011612 a
  // widened float would print.
  return std::strtod(FloatText(v).c_str(), nullptr);
}

std::string BlendText(std::uint16_t value) {
  const std::string_view name = BlendModeName(value);
  // An unknown value 99 reads "99 (unknown)".
  return std::to_string(value) + " " + (name.empty() ? std::string("(unknown)") : std::string(name));
}

// Each value preceded by a space.
template <typename Range>
std::string Joined(const Range& values) {
  std::string s;
  for (const auto& v : values) {
    s += ' ';
    // decay strips the const reference so float elements get FloatText and integers get to_string.
    if constexpr (std::is_floating_point_v<std::decay_t<decltype(v)>>) {
      s += FloatText(v);
    } else {
      s += std::to_string(v);
    }
  }
  return s;
}

nlohmann::ordered_json ColorJson(const TGMT_Color& c) {
  nlohmann::ordered_json a = nlohmann::ordered_json::array();
  for (float v : c) a.push_back(FloatJson(v));
  return a;
}

}  // namespace

bool ReadArchiveEntry(const std::string& path, const std::string& entryName, std::vector<unsigned char>& bytes,
                      std::ostream& err) {
  ConsoleHost messages(err, false);
  ArchiveTable table;
  if (!RequireArchiveFile(path, messages) || !ReadArchiveTable(table, path, messages)) return false;
  const TGTREntry* found = nullptr;
  for (const TGTREntry& entry : table.GTREntries) {
    // The first entry that matches wins.
    if (EqualsIgnoringAsciiCase(entry.Name.view(), entryName)) {
      found = &entry;
      break;
    }
  }
  if (!found) {
    err << "No entry named \"" << entryName << "\" in \"" << path << "\"\n";
    return false;
  }
  File archive(path, File::Mode::Read);
  // Each decoded chunk is appended to `bytes`, which is not cleared first. A nonzero result is a
  // zlib status turned into text.
  const int result = DecodeEntry(*found, table.GTRHeader.EntryCount, archive,
                                 [&](const unsigned char* data, std::size_t size) { bytes.insert(bytes.end(), data, data + size); });
  if (result != 0) {
    err << "Entry \"" << found->Name.view() << "\" cannot be decoded: " << ZlibErrorText(result) << '\n';
    return false;
  }
  return true;
}

void PrintModelText(const TGMT100& model, std::ostream& out) {
  const TGMT_Cube& cube = model.Cube;
  // These are the header's counts; the loops below walk the vectors that are actually held.
  out << "Material offset: " << model.MaterialOffset << '\n'
      << "Objects: " << cube.ObjectCount << '\n'
      << "Faces: " << cube.FaceCount << '\n'
      << "Aux records: " << cube.AuxCount << '\n'
      << "Materials: " << model.MaterialCount << '\n';
  for (std::size_t i = 0; i < cube.Objects.size(); ++i) {
    const TGMT_ObjectHeader& o = cube.Objects[i];
    out << "Object " << i << ": " << o.VertexCount << " vertices, " << o.IndexCount << " indices\n";
  }
  for (std::size_t i = 0; i < model.Materials.size(); ++i) {
    const TGMT100_MatObject& m = model.Materials[i];
    out << "Material " << i << ": \"" << NameUtf8(m.Name) << "\"\n"
        << "  Flags: " << m.Flags << '\n'
        << "  Diffuse:" << Joined(m.Diffuse) << '\n'
        << "  Ambient:" << Joined(m.Ambient) << '\n'
        << "  Specular:" << Joined(m.Specular) << '\n'
        << "  Emissive:" << Joined(m.Emissive) << '\n'
        << "  Blend source: " << BlendText(m.BlendSource) << '\n'
        << "  Blend dest: " << BlendText(m.BlendDest) << '\n'
        << "  Specular power: " << FloatText(m.SpecularPower) << '\n'
        << "  Bitmaps: " << m.BitmapCount << '\n';
    for (std::size_t b = 0; b < m.Bitmaps.size(); ++b) {
      const TGMT100_Bitmap& bm = m.Bitmaps[b];
      out << "  Bitmap " << b << ": \"" << NameUtf8(bm.Name) << "\"\n"
          << "    Flags: " << bm.Flags << '\n'
          << "    Anim mode: " << bm.AnimMode << '\n'
          << "    Frame count: " << bm.FrameCount << '\n'
          << "    Frame numbers:" << Joined(bm.FrameNumbers) << '\n'
          << "    Params:" << Joined(bm.Params) << '\n';
    }
  }
}

void PrintModelJson(const TGMT100& model, std::ostream& out) {
  using json = nlohmann::ordered_json;
  const TGMT_Cube& cube = model.Cube;
  json objects = json::array();
  for (const TGMT_ObjectHeader& o : cube.Objects) {
    objects.push_back({{"vertex_count", o.VertexCount}, {"index_count", o.IndexCount}});
  }
  json materials = json::array();
  for (const TGMT100_MatObject& m : model.Materials) {
    json bitmaps = json::array();
    for (const TGMT100_Bitmap& b : m.Bitmaps) {
      bitmaps.push_back({{"name", NameUtf8(b.Name)},
                         {"flags", b.Flags},
                         {"anim_mode", b.AnimMode},
                         {"frame_count", b.FrameCount},
                         {"frame_numbers", b.FrameNumbers},
                         {"params", b.Params}});
    }
    materials.push_back({{"name", NameUtf8(m.Name)},
                         {"flags", m.Flags},
                         {"diffuse", ColorJson(m.Diffuse)},
                         {"ambient", ColorJson(m.Ambient)},
                         {"specular", ColorJson(m.Specular)},
                         {"emissive", ColorJson(m.Emissive)},
                         {"blend_source", m.BlendSource},
                         {"blend_dest", m.BlendDest},
                         {"specular_power", FloatJson(m.SpecularPower)},
                         {"bitmaps", std::move(bitmaps)}});
  }
  json doc = {{"material_offset", model.MaterialOffset},
              {"object_count", cube.ObjectCount},
              {"face_count", cube.FaceCount},
              {"aux_count", cube.AuxCount},
              {"objects", std::move(objects)},
              {"materials", std::move(materials)}};
  // NameUtf8 makes every name valid UTF-8, as dump's default strict error handler requires.
  out << doc.dump(2) << '\n';
}

int RunGmtCommand(const std::string& path, const std::optional<std::string>& entryName, bool json, std::ostream& out,
                  std::ostream& err) {
  ConsoleHost messages(err, false);
  TGMT100 model;
  try {
    if (entryName) {
      std::vector<unsigned char> bytes;
      if (!ReadArchiveEntry(path, *entryName, bytes, err)) return 1;
      if (!DecodeGMT100(bytes.data(), bytes.size(), model, messages)) return 1;
    } else if (!LoadGMT100File(path, model, messages)) {
      return 1;
    }
  } catch (const FileError& e) {
    err << e.what() << '\n';
    return 1;
  } catch (const std::bad_alloc&) {
    err << "Out of memory\n";
    return 1;
  }
  // Output is written only after the model has loaded completely, so a failed load prints nothing
  // to `out`.
  if (json) {
    PrintModelJson(model, out);
  } else {
    PrintModelText(model, out);
  }
  return 0;
}

}  // namespace arvenor
