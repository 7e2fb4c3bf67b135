// Records of the GTR archive format and the table of the archive being edited.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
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

// The byte with the ASCII letters a to z upper-cased; other bytes are unchanged.
constexpr unsigned char UpperCaseAsciiByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 'a' && b <= 'z') ? static_cast<unsigned char>(b - 'a' + 'A') : b;
}

// Upper-cases the ASCII letters a to z; other bytes are unchanged.
inline std::string UpperCaseAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(UpperCaseAsciiByte(c));
  return out;
}

// Byte-wise order of a and b with ASCII letters upper-cased (a shorter string that
// begins the other comes first): negative, zero or positive.
inline int CompareIgnoringAsciiCase(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int d = int{UpperCaseAsciiByte(a[i])} - int{UpperCaseAsciiByte(b[i])};
    if (d != 0) return d;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// True when a and b are equal ignoring the case of ASCII letters.
inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareIgnoringAsciiCase(a, b) == 0;
}

// The entry's compressed size as a percentage of its uncompressed size; nothing
// for an entry with no uncompressed bytes.
inline std::optional<long double> CompressionPercent(const TGTREntry& e) {
  if (e.UncompressedSize <= 0) return std::nullopt;
  return static_cast<long double>(e.CompressedSize) / static_cast<long double>(e.UncompressedSize) * 100.0L;
}

}  // namespace arvenor
