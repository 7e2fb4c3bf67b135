// Writes the seed corpora of the fuzz targets: small valid and damaged inputs
// made by our own builders. Usage: fuzz_make_seeds FOLDER
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>
#include <zlib.h>

#include "archive/gtr_table.h"
#include "model/gmt_builder.h"
#include "picture/picture_writer.h"

#include <IL/il.h>

namespace fs = std::filesystem;
using namespace arvenor;

namespace {

// Creates any missing parent folders first, so each target's corpus folder appears with its first
// seed.
void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Compresses at level 9 into a buffer of compressBound's worst-case size, then shrinks it to the
// length compress2 writes back through `size`.
std::string Deflate(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
            static_cast<uLong>(data.size()), 9);
  out.resize(size);
  return out;
}

// One entry as stored. `stored` is what goes into the data area, and `uncompressed` is what the
// table claims; the two need not agree, which lets damaged entries be made.
struct Entry {
  std::string name;
  std::string stored;
  std::int32_t uncompressed;
};

// Lays out the header, then one fixed-size record per entry, then the stored bytes back to back.
// Each record's Offset is the data length before it. For example, entries of 10 and 6 stored bytes
// get offsets 0 and 10, and DataSize 16.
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

// A 160-byte file that is all zero except the "DDS " magic and the four-character code at byte 84,
// where the DDS pixel format keeps it.
std::string DDS(const char* fourcc) {
  std::string dds(160, '\0');
  std::memcpy(dds.data(), "DDS ", 4);
  std::memcpy(dds.data() + 84, fourcc, 4);
  return dds;
}

// fuzz_picture's inputs: one byte naming the extension (0 DDS, 1 TGA, 2 BMP, 3 JPG; the
// bits above pick the mip level), then the file.
void WritePictureSeeds(const fs::path& folder) {
  using namespace arvenor::picture;
  // A 16 by 8 pattern; the JPEG writer below is given the same size.
  const RgbaImage image = MakePattern(16, 8);
  // Prepends the selector byte that fuzz_picture strips off before the file.
  auto seed = [&](const std::string& name, char kind, const std::string& bytes) {
    Write(folder / name, std::string(1, kind) + bytes);
  };
  seed("dxt1", 0, EncodeDDS(image, DdsFormat::DXT1));
  seed("dxt3", 0, EncodeDDS(image, DdsFormat::DXT3));
  // The selector 0 | (2 << 2) = 8 gives extension 8 % 4 = 0, which is DDS, and level (8 >> 2) % 4
  // = 2.
  seed("dxt5_mips", 0 | (2 << 2), EncodeDDS(image, DdsFormat::DXT5, 0));
  seed("rgba32_mips", 0 | (1 << 2), EncodeDDS(image, DdsFormat::RGBA32, 0));
  seed("tga_raw_bottom_up", 1, EncodeTGA(image, TgaOrigin::BottomLeft, false));
  seed("tga_rle_top_down", 1, EncodeTGA(image, TgaOrigin::TopLeft, true));
  seed("tga_rle_bottom_up", 1, EncodeTGA(image, TgaOrigin::BottomLeft, true));
  // The 8-bit BMP is built from four single-colour quadrants instead of the pattern.
  seed("bmp8", 2, EncodeBMP(MakeQuadrants(16, 8, std::array<std::uint32_t, 4>{0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF}.data()), 8));
  seed("bmp16", 2, EncodeBMP(image, 16));
  seed("bmp24", 2, EncodeBMP(image, 24));
  seed("bmp32", 2, EncodeBMP(image, 32));

  // JPEG through DevIL's own writer, from our pixels.
  ilInit();
  ILuint name = 0;
  ilGenImages(1, &name);
  ilBindImage(name);
  // Binds the pattern as 16 by 8, depth 1, four bytes per pixel; the const_cast only meets DevIL's
  // non-const parameter.
  ilTexImage(16, 8, 1, 4, IL_RGBA, IL_UNSIGNED_BYTE, const_cast<std::uint8_t*>(image.rgba.data()));
  // Drops alpha before saving, since JPEG stores none.
  ilConvertImage(IL_RGB, IL_UNSIGNED_BYTE);
  std::vector<char> jpeg(16384);
  // ilSaveL returns the bytes written into the 16 KB buffer, or 0 when it fails; in that case the
  // seed is skipped with a note instead of stopping the run.
  const ILuint size = ilSaveL(IL_JPG, jpeg.data(), static_cast<ILuint>(jpeg.size()));
  ilDeleteImages(1, &name);
  if (size > 0) seed("jpg", 3, std::string(jpeg.data(), size));
  else std::cerr << "no JPEG seed: DevIL could not write one\n";
}

}  // namespace

// Exits with 2 unless exactly one folder is given. Each seed goes into a subfolder named after its
// fuzz target.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: fuzz_make_seeds FOLDER\n";
    return 2;
  }
  const fs::path root = argv[1];

  const std::string text = "texture texture texture";
  // A valid archive with a deflated entry, an entry of six plain bytes whose size matches, and a
  // deflated empty stream of size 0.
  Write(root / "fuzz_archive/valid", Archive({{"A.GMT", Deflate(text), static_cast<std::int32_t>(text.size())},
                                              {"B.DDS", "stored", 6},
                                              {"C.TGA", Deflate(""), 0}}));
  // A damaged archive: bytes that are no zlib stream claiming 40 bytes, and a name that climbs out
  // of its folder.
  Write(root / "fuzz_archive/corrupt", Archive({{"A", "not a stream", 40}, {"../B", Deflate("x"), 1}}));
  // No entries at all, so only the header remains, with DataSize 0.
  Write(root / "fuzz_archive/empty", Archive({}));

  Write(root / "fuzz_classify/dxt1", DDS("DXT1"));
  Write(root / "fuzz_classify/dxt5", DDS("DXT5"));
  // A third code beside DXT1 and DXT5 for the classifier to meet.
  Write(root / "fuzz_classify/dxt2", DDS("DXT2"));

  GeneratedModelOptions small;
  small.materialCount = 2;
  small.facesPerObject = 8;
  // The second material gets an empty texture name.
  small.textures = {"A.DDS", ""};
  TGMT100 model = GenerateModel(small);
  Write(root / "fuzz_gmt/plain", BuildGMT100(model));
  // Material 1 gains an animated bitmap with frames 0, 1 and 2 before the reordered build, so only
  // that seed carries frame numbers.
  model.Materials[1].Bitmaps.push_back(MakeAnimatedBitmap("ANIM.DDS", {0, 1, 2}));
  GMTBuildOptions reordered;
  // Sections are written in this order with 4 bytes between them, so a decoder must follow the
  // stored offsets.
  reordered.order = {GMTSection::Materials, GMTSection::Faces, GMTSection::ObjectTable, GMTSection::Vertices};
  reordered.gap = 4;
  Write(root / "fuzz_gmt/reordered", BuildGMT100(model, reordered));
  // A model with nothing in it.
  Write(root / "fuzz_gmt/empty", BuildGMT100(TGMT100{}));
  WritePictureSeeds(root / "fuzz_picture");
  return 0;
}
