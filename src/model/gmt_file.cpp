/*
 * Reads GMT 1.00 files whole and decodes them. When loading into a LoadedGMTModel, it also records
 * a stamp of the file: path, size, content hash, material offset and material section length.
 * WriteBackMaterials overwrites only the material section, and only when the stamp, the model and
 * the file on disk still agree. It must therefore follow a successful stamped load. After a write
 * it updates the stamp's hash, so that further write-backs to the same file still pass the checks.
 * HashBytes is the content hash used for those checks.
 */
#include "model/gmt_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

#include "archive/file_io.h"

namespace arvenor {

namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ull;
constexpr std::uint64_t kPrime4 = 0x85EBCA77C2B2AE63ull;
constexpr std::uint64_t kPrime5 = 0x27D4EB2F165667C5ull;

std::uint64_t Load64(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

std::uint64_t Round(std::uint64_t acc, std::uint64_t input) {
  acc += input * kPrime2;
  acc = std::rotl(acc, 31);
  return acc * kPrime1;
}

std::uint64_t Merge(std::uint64_t acc, std::uint64_t lane) {
  acc ^= Round(0, lane);
  return acc * kPrime1 + kPrime4;
}

// The whole file at `path`, read with one read. Raises FileError.
std::vector<unsigned char> ReadWholeFile(File& file) {
  const std::int64_t size = file.Size();
  // A negative size is turned into a FileError, so the one handler in ReadModelFile covers it.
  if (size < 0) throw FileError("Cannot read file \"" + file.path() + "\"", 0);
  std::vector<unsigned char> buffer(static_cast<std::size_t>(size));
  file.ReadExact(buffer.data(), buffer.size());
  return buffer;
}

// Reads the file; shows the input/output error alone and gives false on failure.
bool ReadModelFile(const std::string& path, std::vector<unsigned char>& buffer, UserMessages& messages) {
  try {
    File file(path, File::Mode::Read);
    buffer = ReadWholeFile(file);
    return true;
  } catch (const FileError& e) {
    messages.ShowError(e.what());
  } catch (const std::bad_alloc&) {
    messages.ShowError("Out of memory");
  }
  return false;
}

}  // namespace

std::uint64_t HashBytes(const unsigned char* data, std::size_t size) {
  const unsigned char* p = data;
  const unsigned char* const end = data + size;
  std::uint64_t h;
  // Inputs of 32 bytes or more go through four lanes, each taking one 8-byte word of every 32-byte
  // stripe. The loop repeats while a whole stripe remains.
  if (size >= 32) {
    std::uint64_t v1 = kPrime1 + kPrime2, v2 = kPrime2, v3 = 0, v4 = 0 - kPrime1;
    const unsigned char* const limit = end - 32;
    do {
      v1 = Round(v1, Load64(p));
      v2 = Round(v2, Load64(p + 8));
      v3 = Round(v3, Load64(p + 16));
      v4 = Round(v4, Load64(p + 24));
      p += 32;
    } while (p <= limit);
    h = std::rotl(v1, 1) + std::rotl(v2, 7) + std::rotl(v3, 12) + std::rotl(v4, 18);
    h = Merge(h, v1);
    h = Merge(h, v2);
    h = Merge(h, v3);
    h = Merge(h, v4);
  } else {
    h = kPrime5;
  }
  // Adding the length makes inputs that differ only in length hash apart.
  h += static_cast<std::uint64_t>(size);
  // The bytes left after the stripes, fewer than 32, are folded in as 8-byte words and then one
  // byte at a time.
  for (; p + 8 <= end; p += 8) {
    h ^= Round(0, Load64(p));
    h = std::rotl(h, 27) * kPrime1 + kPrime4;
  }
  for (; p < end; ++p) {
    h ^= static_cast<std::uint64_t>(*p) * kPrime5;
    h = std::rotl(h, 11) * kPrime1;
  }
  // The final shifts and multiplies spread every input bit over the whole result.
  h ^= h >> 33;
  h *= kPrime2;
  h ^= h >> 29;
  h *= kPrime3;
  h ^= h >> 32;
  return h;
}

bool LoadGMT100File(const std::string& path, TGMT100& model, UserMessages& messages) {
  std::vector<unsigned char> buffer;
  if (!ReadModelFile(path, buffer, messages)) return false;
  return DecodeGMT100(buffer.data(), buffer.size(), model, messages);
}

bool LoadGMT100File(const std::string& path, LoadedGMTModel& loaded, UserMessages& messages) {
  std::vector<unsigned char> buffer;
  if (!ReadModelFile(path, buffer, messages)) return false;
  // The stamp is reset before decoding, so a failed decode never leaves the stamp of an earlier
  // file behind.
  loaded.Source = GMTFileStamp{};
  if (!DecodeGMT100(buffer.data(), buffer.size(), loaded.GMTModel, messages)) return false;
  GMTFileStamp stamp;
  stamp.Path = path;
  stamp.Size = static_cast<std::int64_t>(buffer.size());
  stamp.Hash = HashBytes(buffer.data(), buffer.size());
  stamp.MaterialOffset = loaded.GMTModel.MaterialOffset;
  stamp.SectionLength = MaterialSectionLength(loaded.GMTModel);
  // The stamp is valid only when the counts agree with the arrays; MaterialSectionLength gives -1
  // otherwise.
  stamp.Valid = stamp.SectionLength >= 0;
  loaded.Source = std::move(stamp);
  return true;
}

WriteBackResult WriteBackMaterials(LoadedGMTModel& loaded, const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(ToPath(path), ec)) return WriteBackResult::NoFile;
  GMTFileStamp& stamp = loaded.Source;
  const TGMT100& model = loaded.GMTModel;
  // A stamp taken from another path, or a model whose MaterialOffset has changed, is refused.
  if (!stamp.Valid || stamp.Path != path || model.MaterialOffset != stamp.MaterialOffset) {
    return WriteBackResult::NotDecodedFromFile;
  }
  std::vector<unsigned char> section;
  // The new section must have the decoded length, so writing it replaces exactly the old bytes and
  // moves nothing after it.
  if (!EncodeMaterialSection(model, section) || static_cast<std::int64_t>(section.size()) != stamp.SectionLength) {
    return WriteBackResult::NotDecodedFromFile;
  }
  const std::int64_t at = kGMTBaseOffset + static_cast<std::int64_t>(model.MaterialOffset);

  try {
    File file(path, File::Mode::ReadWrite);
    // The file size must match the stamp, and the section must lie inside the file.
    if (file.Size() != stamp.Size || at < 0 || stamp.SectionLength > stamp.Size - at) {
      return WriteBackResult::NotDecodedFromFile;
    }
    std::vector<unsigned char> content = ReadWholeFile(file);
    // A matching hash shows the file is unchanged since it was decoded.
    if (HashBytes(content.data(), content.size()) != stamp.Hash) return WriteBackResult::NotDecodedFromFile;

    std::copy(section.begin(), section.end(), content.begin() + at);
    // The new hash is taken from the patched copy before writing, so the stamp can describe the
    // file afterwards.
    const std::uint64_t newHash = HashBytes(content.data(), content.size());
    // If the seek or write throws, the stamp stays invalid and later write-backs are refused.
    stamp.Valid = false;  // until the section is written in full
    file.Seek(at);
    file.WriteAll(section.data(), section.size());
    file.Close();
    stamp.Hash = newHash;
    stamp.Valid = true;
    return WriteBackResult::Written;
  } catch (const FileError&) {
    return WriteBackResult::Failed;
  } catch (const std::bad_alloc&) {
    return WriteBackResult::Failed;
  }
}

}  // namespace arvenor
