/*
 * Reads and writes the front of an archive: a 24-byte header, then one 256-byte record per entry,
 * all numbers little-endian. ReadArchiveTable checks that a file is there, that the signature
 * matches, and that the file is long enough for EntryCount records before it allocates anything.
 * It then decodes every record with its position as Index. WriteArchiveTable writes the header and
 * records as one block, works out DataSize from the file's size, and rewrites the header alone.
 * AppendEntry and DeleteEntry change only the in-memory vector and leave EntryCount to the caller.
 */
#include "archive/gtr_table.h"

#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <new>
#include <vector>

#include "archive/file_io.h"

namespace arvenor {

namespace {

// Error number reported when the file ends before a whole header was read.
constexpr int kShortHeaderError = 100;

// The low byte goes first whatever the host's byte order, so 0x01020304 is stored as 04 03 02 01.
// A negative value passes through uint32_t, so -1 becomes FF FF FF FF.
void PutInt32(unsigned char* p, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

// The bytes are put together as unsigned and then converted, so FF FF FF FF reads back as -1.
std::int32_t GetInt32(const unsigned char* p) {
  const std::uint32_t v = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                          (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  return static_cast<std::int32_t>(v);
}

// A folder, a missing path or any error from status gives false. The error stays in ec and is not
// raised.
bool IsExistingFile(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

std::string HeaderErrorText(int code) {
  return "Unable to open file to read header. This is probably not a valid GMOTOR 1.00 Arvenor file. (Error #" +
         std::to_string(code) + ")";
}

// The field is compared up to its first NUL and never beyond kSignatureLength characters, so bytes
// after the eleventh are ignored. A shorter field does not match.
bool SignatureMatches(const TGTRHeader& header) {
  const char* sig = header.Signature.data();
  std::size_t length = 0;
  while (length < header.Signature.size() && sig[length] != '\0') ++length;
  length = std::min(length, kSignatureLength);
  return std::string_view(sig, length) == std::string_view(kSignature, kSignatureLength);
}

}  // namespace

// Bytes 0 to 15 hold the signature, 16 to 19 the entry count and 20 to 23 the data size, filling
// all 24 bytes.
void EncodeHeader(const TGTRHeader& header, unsigned char out[kHeaderSize]) {
  std::memcpy(out, header.Signature.data(), header.Signature.size());
  PutInt32(out + 16, header.EntryCount);
  PutInt32(out + 20, header.DataSize);
}

TGTRHeader DecodeHeader(const unsigned char in[kHeaderSize]) {
  TGTRHeader header;
  std::memcpy(header.Signature.data(), in, header.Signature.size());
  header.EntryCount = GetInt32(in + 16);
  header.DataSize = GetInt32(in + 20);
  return header;
}

// The four numbers take bytes 0, 4, 8 and 12, and the name field starts at byte 16. The field is
// zeroed and at most 239 name bytes are copied into it, so a stored name always ends with a NUL.
void EncodeRecord(const TGTREntry& entry, unsigned char out[kRecordSize]) {
  PutInt32(out, entry.TypeCode);
  PutInt32(out + 4, entry.Offset);
  PutInt32(out + 8, entry.UncompressedSize);
  PutInt32(out + 12, entry.CompressedSize);
  std::memset(out + 16, 0, kNameFieldSize);
  std::memcpy(out + 16, entry.Name.data(), std::min(entry.Name.size(), kMaxStoredNameLength));
}

TGTREntry DecodeRecord(const unsigned char in[kRecordSize], std::int32_t index) {
  TGTREntry entry;
  entry.TypeCode = GetInt32(in);
  entry.Offset = GetInt32(in + 4);
  entry.UncompressedSize = GetInt32(in + 8);
  entry.CompressedSize = GetInt32(in + 12);
  const auto* name = reinterpret_cast<const char*>(in + 16);
  // strnlen stops at 240 bytes, so a field with no NUL in it still yields a bounded name.
  entry.Name.assign(std::string_view(name, ::strnlen(name, kNameFieldSize)));
  entry.Index = index;
  return entry;
}

bool ReadArchiveTable(ArchiveTable& table, const std::string& path, UserMessages& messages) {
  if (!IsExistingFile(path)) return false;

  // The archive is only ever read here: its permissions stay as the user set them.
  File file;
  int error = 0;
  if (!file.TryOpen(path, File::Mode::Read, error)) {
    messages.ShowError(HeaderErrorText(error));
    return false;
  }
  unsigned char raw[kHeaderSize];
  std::size_t got = 0;
  try {
    got = file.Read(raw, sizeof raw);
  } catch (const FileError& e) {
    messages.ShowError(HeaderErrorText(e.code()));
    return false;
  }
  // A file shorter than the header is reported with the fixed number 100 rather than a system
  // error.
  if (got < sizeof raw) {
    messages.ShowError(HeaderErrorText(kShortHeaderError));
    return false;
  }
  // The header is stored in table before the checks below. A signature or count failure therefore
  // leaves the new header in place with the old entries.
  table.GTRHeader = DecodeHeader(raw);
  if (!SignatureMatches(table.GTRHeader)) {
    messages.ShowError("This is not a valid GMOTOR 1.00 Arvenor file.");
    return false;
  }

  // A count that the file cannot hold fails before any memory is taken for it.
  const std::int32_t count = table.GTRHeader.EntryCount;
  // A negative count is refused here because converting it to size_t would give a huge size.
  if (count < 0) {
    throw FileError("The entry count of \"" + path + "\" is negative: the archive is damaged.", 0);
  }
  // DataAreaStart works in 64 bits, so even the largest count cannot overflow. For example, 3
  // entries need at least 24 + 3 × 256 = 792 bytes, and a shorter file fails here before the
  // vector is sized.
  if (file.Size() < DataAreaStart(count)) {
    throw FileError("The entry table of \"" + path + "\" runs past the end of the file: the archive is damaged.", 0);
  }
  std::vector<unsigned char> records(static_cast<std::size_t>(kRecordSize) * static_cast<std::size_t>(count));
  file.ReadExact(records.data(), records.size());

  std::vector<TGTREntry> entries(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    entries[static_cast<std::size_t>(i)] = DecodeRecord(records.data() + kRecordSize * i, i);
  }
  // The entries replace the old vector only after every record has been read, so a FileError from
  // ReadExact leaves GTREntries unchanged.
  table.GTREntries = std::move(entries);
  return true;
}

bool RequireArchiveFile(const std::string& path, UserMessages& messages) {
  if (IsExistingFile(path)) return true;
  messages.ShowError("There is no archive at \"" + path + "\".");
  return false;
}

bool WriteArchiveTable(ArchiveTable& table, const std::string& path, UserMessages& messages) {
  try {
    // A negative EntryCount writes no records. Entries beyond the count are not written.
    const std::int32_t count = std::max<std::int32_t>(table.GTRHeader.EntryCount, 0);
    if (static_cast<std::size_t>(count) > table.GTREntries.size()) {
      throw FileError("The entry table holds fewer entries than the header counts", 0);
    }
    // An existing file is opened without truncating it, so the data area after the table survives.
    // Only a missing file is created.
    File file(path, IsExistingFile(path) ? File::Mode::ReadWrite : File::Mode::CreateTruncate);

    std::vector<unsigned char> block(static_cast<std::size_t>(DataAreaStart(count)));
    EncodeHeader(table.GTRHeader, block.data());
    for (std::int32_t i = 0; i < count; ++i) {
      EncodeRecord(table.GTREntries[static_cast<std::size_t>(i)], block.data() + kHeaderSize + kRecordSize * i);
    }
    file.Seek(0);
    // This first write still carries the old DataSize, which is corrected below.
    file.WriteAll(block.data(), block.size());

    // For a file of 10,000 bytes with 3 entries, DataSize is 10,000 − 792 = 9,208. A file shorter
    // than its table gives a negative value, which is clamped to 0.
    const std::int64_t dataSize = file.Size() - DataAreaStart(count);
    if (dataSize > std::numeric_limits<std::int32_t>::max()) {
      throw FileError("The data of \"" + path + "\" exceed the 2 GB that an archive can address", 0);
    }
    table.GTRHeader.DataSize = static_cast<std::int32_t>(std::max<std::int64_t>(dataSize, 0));
    EncodeHeader(table.GTRHeader, block.data());
    file.Seek(0);
    file.WriteAll(block.data(), kHeaderSize);
    file.Close();
    return true;
  } catch (const std::bad_alloc&) {
    messages.ShowError(kOutOfMemoryText);
  } catch (const std::exception& e) {
    messages.ShowError(e.what());
  }
  return false;
}

bool AppendEntry(ArchiveTable& table, const TGTREntry& entry, UserMessages& messages) {
  try {
    // If push_back cannot allocate, it leaves the vector as it was, so the table is unchanged when
    // false is returned.
    table.GTREntries.push_back(entry);
    return true;
  } catch (const std::bad_alloc&) {
    messages.ShowError(kOutOfMemoryText);
    return false;
  }
}

bool DeleteEntry(ArchiveTable& table, std::int32_t position) {
  auto& entries = table.GTREntries;
  if (position < 0 || static_cast<std::size_t>(position) >= entries.size()) return false;
  entries.erase(entries.begin() + position);
  // Only entries after the removed one moved, so only they are renumbered. Removing position 1 of
  // 4 turns indexes 2 and 3 into 1 and 2.
  for (std::size_t i = static_cast<std::size_t>(position); i < entries.size(); ++i) {
    entries[i].Index = static_cast<std::int32_t>(i);
  }
  return true;
}

}  // namespace arvenor
