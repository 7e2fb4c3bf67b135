// Writes the seed corpora of the fuzz targets: small valid and damaged inputs
// made by our own builders. Usage: fuzz_make_seeds FOLDER
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>
#include <zlib.h>

#include "archive/gtr_table.h"
#include "model/gmt_builder.h"

namespace fs = std::filesystem;
using namespace arvenor;

namespace {

void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Deflate(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
            static_cast<uLong>(data.size()), 9);
  out.resize(size);
  return out;
}

struct Entry {
  std::string name;
  std::string stored;
  std::int32_t uncompressed;
};

std::string Archive(const std::vector<Entry>& entries) {
  TGTRHeader header;
  std::memcpy(header.Signature.data(), kSignature, kSignatureLength);
  header.EntryCount = static_cast<std::int32_t>(entries.size());
  std::string table, data;
  for (const Entry& e : entries) {
    TGTREntry record;
    record.Name = e.name;
    record.TypeCode = 31;
    record.Offset = static_cast<std::int32_t>(data.size());
    record.UncompressedSize = e.uncompressed;
    record.CompressedSize = static_cast<std::int32_t>(e.stored.size());
    unsigned char raw[kRecordSize];
    EncodeRecord(record, raw);
    table.append(reinterpret_cast<const char*>(raw), sizeof raw);
    data += e.stored;
  }
  header.DataSize = static_cast<std::int32_t>(data.size());
  unsigned char rawHeader[kHeaderSize];
  EncodeHeader(header, rawHeader);
  return std::string(reinterpret_cast<const char*>(rawHeader), sizeof rawHeader) + table + data;
}

std::string DDS(const char* fourcc) {
  std::string dds(160, '\0');
  std::memcpy(dds.data(), "DDS ", 4);
  std::memcpy(dds.data() + 84, fourcc, 4);
  return dds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: fuzz_make_seeds FOLDER\n";
    return 2;
  }
  const fs::path root = argv[1];

  const std::string text = "texture texture texture";
  Write(root / "fuzz_archive/valid", Archive({{"A.GMT", Deflate(text), static_cast<std::int32_t>(text.size())},
                                              {"B.DDS", "stored", 6},
                                              {"C.TGA", Deflate(""), 0}}));
  Write(root / "fuzz_archive/corrupt", Archive({{"A", "not a stream", 40}, {"../B", Deflate("x"), 1}}));
  Write(root / "fuzz_archive/empty", Archive({}));

  Write(root / "fuzz_classify/dxt1", DDS("DXT1"));
  Write(root / "fuzz_classify/dxt5", DDS("DXT5"));
  Write(root / "fuzz_classify/dxt2", DDS("DXT2"));

  GeneratedModelOptions small;
  small.materialCount = 2;
  small.facesPerObject = 8;
  small.textures = {"A.DDS", ""};
  TGMT100 model = GenerateModel(small);
  Write(root / "fuzz_gmt/plain", BuildGMT100(model));
  model.Materials[1].Bitmaps.push_back(MakeAnimatedBitmap("ANIM.DDS", {0, 1, 2}));
  GMTBuildOptions reordered;
  reordered.order = {GMTSection::Materials, GMTSection::Faces, GMTSection::ObjectTable, GMTSection::Vertices};
  reordered.gap = 4;
  Write(root / "fuzz_gmt/reordered", BuildGMT100(model, reordered));
  Write(root / "fuzz_gmt/empty", BuildGMT100(TGMT100{}));
  return 0;
}
