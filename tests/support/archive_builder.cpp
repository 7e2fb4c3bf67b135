/*
 * Builds test inputs. BuildArchive assembles an archive as an encoded header, then one fixed-size
 * record per entry, then the entries' stored bytes back to back. Each entry can be compressed with
 * zlib, stored as it is, or given raw bytes, and its offset and sizes can be overridden to make
 * inconsistent archives. The remaining helpers read and write whole files, make repeatable byte
 * noise from a seed, and build a minimal DDS-tagged buffer.
 */
#include "support/archive_builder.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <zlib.h>

#include "archive/gtr_table.h"

namespace arvenor::test {

// Allocates zlib's worst-case size, then trims to the length compress2 reports. It throws instead
// of returning partial data.
std::string ZlibCompress(const std::string& data, int level) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), level) != Z_OK) {
    throw std::runtime_error("compress2 failed");
  }
  out.resize(size);
  return out;
}

// A signature longer than the header field is cut to fit. By default each record's offset is the
// data length so far, so entries sit back to back; the sizes default to the content and stored
// lengths.
std::string BuildArchive(const std::vector<FixtureEntry>& entries, const std::string& signature) {
  TGTRHeader header;
  std::memcpy(header.Signature.data(), signature.data(), std::min(signature.size(), header.Signature.size()));
  header.EntryCount = static_cast<std::int32_t>(entries.size());

  std::string table, data;
  for (const FixtureEntry& e : entries) {
    std::string stored;
    TGTREntry record;
    record.TypeCode = e.typeCode;
    record.Name = e.name;
    switch (e.storage) {
      case FixtureEntry::Storage::Compressed:
        stored = ZlibCompress(e.content);
        break;
      case FixtureEntry::Storage::Stored:
        stored = e.content;
        break;
      case FixtureEntry::Storage::Raw:
        stored = e.raw;
        break;
    }
    // Override values are written as they are, which lets tests point records outside the data or
    // give them false sizes.
    record.Offset = e.offset.value_or(static_cast<std::int32_t>(data.size()));
    record.UncompressedSize = e.uncompressedSize.value_or(static_cast<std::int32_t>(e.content.size()));
    record.CompressedSize = e.compressedSize.value_or(static_cast<std::int32_t>(stored.size()));
    unsigned char raw[kRecordSize];
    EncodeRecord(record, raw);
    // A name longer than the field can hold in a C string fills it completely.
    if (e.name.size() >= kNameFieldSize) std::memcpy(raw + 16, e.name.data(), kNameFieldSize);
    table.append(reinterpret_cast<const char*>(raw), sizeof raw);
    data += stored;
  }
  // DataSize covers only the concatenated stored bytes, not the header or the table.
  header.DataSize = static_cast<std::int32_t>(data.size());
  unsigned char rawHeader[kHeaderSize];
  EncodeHeader(header, rawHeader);
  return std::string(reinterpret_cast<const char*>(rawHeader), sizeof rawHeader) + table + data;
}

// Truncates any existing file, and throws if the write fails.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Reads the whole file in binary mode, and throws if it cannot be opened.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A linear congruential step, keeping the top byte because the low bits of such a generator repeat
// with short periods. The same size and seed always give the same bytes.
std::string PseudoRandomBytes(std::size_t size, std::uint32_t seed) {
  std::string s(size, '\0');
  for (char& c : s) {
    seed = seed * 1664525 + 1013904223;
    c = static_cast<char>(seed >> 24);
  }
  return s;
}

// At least 128 bytes long, so that the 4-byte code at offset 84 fits. Everything but the "DDS "
// magic and that code stays zero.
std::string MakeDDS(const std::string& fourcc, std::size_t size) {
  std::string dds(std::max<std::size_t>(size, 128), '\0');
  std::memcpy(dds.data(), "DDS ", 4);
  std::memcpy(dds.data() + 84, fourcc.data(), std::min<std::size_t>(fourcc.size(), 4));
  return dds;
}

}  // namespace arvenor::test
