/*
 * Tests the mapping from a file to an entry type code and from a code to its display text.
 * ClassifyFile decides by extension, and for .dds files it also reads the file, so the DDS cases
 * write real files first. EntryTypeName is checked against codes that include values ClassifyFile
 * never returns.
 */
#include "archive/entry_types.h"

#include <climits>
#include <gtest/gtest.h>

#include "archive/file_io.h"
#include "support/archive_builder.h"
#include "support/test_folder.h"

namespace arvenor {
namespace {

TEST(ClassifyFile, ByExtension) {
  struct Case {
    const char* path;
    std::int32_t code;
  };
  // Only an extension in the final name counts, ignoring case. A.JPEG, a trailing dot, no
  // extension and a dot only in a folder name all fall to 31, while archive.tar.tga takes its last
  // extension.
  const Case cases[] = {
      {"a.gmt", 17},     {"A.GMT", 17},  {"x.bmp", 18},  {"x.Tga", 20},      {"x.jpg", 22},
      {"A.JPEG", 31},    {"A.ANM", 31},  {"README", 31}, {"A.", 31},         {"/data/A.B/FILE", 31},
      {"dir.x/a.gmt", 17}, {"C:\\A.B\\FILE", 31}, {"archive.tar.tga", 20},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyFile(c.path), c.code) << c.path;
  }
}

TEST(ClassifyFile, DDSByFourCC) {
  test::TestFolder dir;
  struct Case {
    std::string name;
    std::string bytes;
    std::int32_t code;
  };
  // MakeDDS gets the FourCC and, in two cases, a byte size. Only upper-case DXT1, DXT3 and DXT5
  // move the code off 23, and only when the file is longer than 128 bytes; 129 is enough.
  const Case cases[] = {
      {"dxt1.dds", test::MakeDDS("DXT1"), 535},
      {"dxt3.DDS", test::MakeDDS("DXT3"), 2071},
      {"dxt5.dds", test::MakeDDS("DXT5"), 8215},
      {"dxt2.dds", test::MakeDDS("DXT2"), 23},
      {"plain.dds", test::MakeDDS(std::string(4, '\0')), 23},
      {"lower.dds", test::MakeDDS("dxt5"), 23},
      {"smallest.dds", test::MakeDDS("DXT5", 129), 8215},
      {"header-only.dds", test::MakeDDS("DXT5", 128), 23},
      {"empty.dds", "", 23},
  };
  for (const Case& c : cases) {
    test::WriteFile(dir / c.name, c.bytes);
    EXPECT_EQ(ClassifyFile(dir / c.name), c.code) << c.name;
  }
  // A .dds file is opened to be read, so a missing one raises FileError.
  EXPECT_THROW(ClassifyFile(dir / "missing.dds"), FileError);
  EXPECT_EQ(ClassifyFile(dir / "missing.tga"), 20);  // only textures are opened
}

TEST(EntryTypeName, FirstMatchingRowWins) {
  struct Case {
    std::int32_t code;
    const char* text;
  };
  // Because the first matching row wins, codes other than the exact ones ClassifyFile returns
  // still get a DDS text; for example 0x2200 reads as DXT5, while 0 and INT_MIN fall through to
  // "Other File" with the number.
  const Case cases[] = {
      {17, "gMotor MultiTriStrip"},
      {18, "BMP Image"},
      {20, "TGA Image"},
      {22, "JPG Image"},
      {31, "ANM File"},
      {535, "DDS Image (DXT1)"},
      {2071, "DDS Image (DXT3)"},
      {8215, "DDS Image (DXT5)"},
      {0x2200, "DDS Image (DXT5)"},
      {0x1000, "DDS Image (DXT4)"},
      {0x400, "DDS Image (DXT2)"},
      {0x20, "DDS Image (DXT1)"},
      {23, "Other File (23)"},
      {0, "Other File (0)"},
      {-7, "DDS Image (DXT5)"},  // -7 has every bit above the third set
      {INT_MIN, "Other File (-2147483648)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EntryTypeName(c.code), c.text) << c.code;
  }
}

}  // namespace
}  // namespace arvenor
