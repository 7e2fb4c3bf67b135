// Records of the GTR archive format and the table of the archive being edited.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace arvenor {

// Size of the archive header on disk.
inline constexpr std::int64_t kHeaderSize = 24;
// Size of one entry record on disk.
inline constexpr std::int64_t kRecordSize = 256;
// Size of the name field of a record on disk; a stored name has at most one byte less.
inline constexpr std::size_t kNameFieldSize = 240;
inline constexpr std::size_t kMaxStoredNameLength = kNameFieldSize - 1;
inline constexpr char kSignature[] = "GMOTORMAS10";
inline constexpr std::size_t kSignatureLength = 11;

// File offset at which the data area of an archive with `entryCount` entries begins.
constexpr std::int64_t DataAreaStart(std::int32_t entryCount) {
  return kHeaderSize + kRecordSize * static_cast<std::int64_t>(entryCount);
}

// A length-prefixed 8-bit string of at most 255 characters, stored inline so that
// the records holding it stay plain fixed-size values.
class ShortString {
 public:
  static constexpr std::size_t kCapacity = 255;

  ShortString() = default;
  ShortString(std::string_view s) { assign(s); }  // NOLINT: converts like a string

  // Keeps the first 255 characters of `s`.
  void assign(std::string_view s) {
    length_ = static_cast<std::uint8_t>(std::min(s.size(), kCapacity));
    std::memcpy(chars_.data(), s.data(), length_);
    std::fill(chars_.begin() + length_, chars_.end(), '\0');
  }
  ShortString& operator=(std::string_view s) {
    assign(s);
    return *this;
  }

  std::size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }
  const char* data() const { return chars_.data(); }
  std::string_view view() const { return {chars_.data(), length_}; }
  std::string str() const { return std::string(view()); }
  operator std::string_view() const { return view(); }  // NOLINT

  friend bool operator==(const ShortString& a, const ShortString& b) { return a.view() == b.view(); }
  friend bool operator==(const ShortString& a, std::string_view b) { return a.view() == b; }

 private:
  std::uint8_t length_ = 0;
  std::array<char, kCapacity> chars_{};
};

// The 24-byte archive header, fields as on disk.
struct TGTRHeader {
  std::array<char, 16> Signature{};
  std::int32_t EntryCount = 0;
  std::int32_t DataSize = 0;
};

// One entry record. `Index` exists only in memory: the entry's position in the table.
struct TGTREntry {
  std::int32_t TypeCode = 0;
  std::int32_t Offset = 0;  // -1 for an imported entry not yet packed
  std::int32_t UncompressedSize = 0;
  std::int32_t CompressedSize = 0;
  ShortString Name;
  std::int32_t Index = 0;
};

static_assert(std::is_trivially_copyable_v<TGTRHeader>);
static_assert(std::is_trivially_copyable_v<TGTREntry>);
static_assert(sizeof(TGTRHeader) == 24);

// Header and entry table of one archive: the one being edited, or the one a
// worker reads or writes.
//
// Invariants after every complete operation: GTREntries[i].Index == i and
// GTRHeader.EntryCount == GTREntries.size().
struct ArchiveTable {
  TGTRHeader GTRHeader;
  std::vector<TGTREntry> GTREntries;
};

// Upper-cases the ASCII letters a to z; other bytes are unchanged.
inline std::string UpperCaseAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// True when a and b are equal ignoring the case of ASCII letters.
inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

}  // namespace arvenor
