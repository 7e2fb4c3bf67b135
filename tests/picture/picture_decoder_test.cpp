// PictureDecoder end to end: our fixtures through the helper process and DevIL.
#include <IL/il.h>  // DevIL's constants only; the test does not link DevIL
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "picture/picture_decoder.h"
#include "picture/picture_protocol.h"
#include "picture/picture_writer.h"
#include "support/test_folder.h"

namespace arvenor::picture {
namespace {

using Clock = std::chrono::steady_clock;

// Indexed so that i % 2 picks the column and i / 2 the row; MakeQuadrants paints from this table
// and ExpectQuadrants checks against it in the same order.
constexpr std::uint32_t kQuadrantColours[4] = {
    PackRgba(255, 0, 0, 255),    // top left: red
    PackRgba(0, 255, 0, 255),    // top right: green
    PackRgba(0, 0, 255, 255),    // bottom left: blue
    PackRgba(255, 255, 255, 255) // bottom right: white
};

// The stream is a temporary, so the file is flushed and closed before the function returns and the
// decoder can read it straight away.
void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Only the helper path is set, from the build's ARVENOR_PICTURE_HELPER, so every other limit and
// check keeps its default.
PictureDecoderOptions TestOptions() {
  PictureDecoderOptions options;
  options.helperPath = ARVENOR_PICTURE_HELPER;
  return options;
}

// Rows are packed with no padding at 4 bytes a pixel; for example, width 16 at (4, 2) reads bytes
// (2 * 16 + 4) * 4 = 144 to 147. y is widened before the multiply so that large pictures cannot
// overflow int.
std::uint32_t PixelAt(const DecodedPicture& p, int x, int y) {
  const std::uint8_t* q = p.rgba.data() + (static_cast<std::size_t>(y) * p.width + x) * 4;
  return PackRgba(q[0], q[1], q[2], q[3]);
}

// Each channel within `tolerance` (5-bit channels do not come back exactly).
::testing::AssertionResult Near(std::uint32_t expected, std::uint32_t actual, int tolerance) {
  // Compares the four bytes one at a time, so the check does not depend on which channel PackRgba
  // puts in which byte.
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = (expected >> shift) & 0xFF, b = (actual >> shift) & 0xFF;
    if (std::abs(a - b) > tolerance) {
      std::ostringstream text;
      text << std::hex << "expected 0x" << expected << ", got 0x" << actual;
      return ::testing::AssertionFailure() << text.str();
    }
  }
  return ::testing::AssertionSuccess();
}

// Samples the centre of each quadrant at the quarter points: for 64 x 32 these are x 16 and 48,
// and y 8 and 24. Because gtest's ASSERT only returns from this helper, the calling test goes on
// after a failure here.
void ExpectQuadrants(const DecodedPicture& p, int tolerance) {
  ASSERT_EQ(p.status, PictureStatus::Decoded) << p.message;
  ASSERT_EQ(p.rgba.size(), static_cast<std::size_t>(p.width) * p.height * 4);
  const int qx[2] = {p.width / 4, p.width * 3 / 4}, qy[2] = {p.height / 4, p.height * 3 / 4};
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(Near(kQuadrantColours[i], PixelAt(p, qx[i % 2], qy[i / 2]), tolerance)) << "quadrant " << i;
}

// Signal 0 only tests whether the process exists, and pid > 0 keeps kill away from process groups.
// A zombie still counts as running, so a false result also means the child was reaped.
bool Running(long pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0; }

// Members are built in order, folder before decoder, so the decoder is destroyed first and each
// test gets a fresh folder and a fresh decoder.
class PictureDecoderTest : public ::testing::Test {
 protected:
  std::string Fixture(const std::string& name, const std::string& bytes) {
    const std::string path = folder / name;
    Write(path, bytes);
    return path;
  }
  // A small, plain picture that is used after failures to show that the same decoder still works.
  std::string GoodPicture() {
    return Fixture("GOOD.TGA", EncodeTGA(MakeQuadrants(16, 8, kQuadrantColours), TgaOrigin::BottomLeft, false));
  }

  test::TestFolder folder;
  PictureDecoder decoder{TestOptions()};
};

// The query holds the values DevIL reports for the stored format before conversion: BGRA for TGA,
// BGR at 3 bytes for 24-bit BMP, and RGBA for DDS even when it is DXT1. The sizes are width *
// height * bytes per pixel, for example 512 * 256 * 3 = 393216.
TEST_F(PictureDecoderTest, QueryValuesAreDevilsBeforeConversion) {
  struct Case {
    const char* name;
    std::string bytes;
    PictureQuery query;
  };
  const RgbaImage wide = MakePattern(512, 256), square = MakePattern(256, 256);
  const Case cases[] = {
      {"WIDE.DDS", EncodeDDS(wide, DdsFormat::DXT1), {IL_RGBA, IL_UNSIGNED_BYTE, 524288, 256, 512, 4, 0}},
      {"SQUARE.DDS", EncodeDDS(square, DdsFormat::RGBA32), {IL_RGBA, IL_UNSIGNED_BYTE, 262144, 256, 256, 4, 0}},
      {"MIPS.DDS", EncodeDDS(square, DdsFormat::DXT5, 0), {IL_RGBA, IL_UNSIGNED_BYTE, 262144, 256, 256, 4, 8}},
      {"WIDE.TGA", EncodeTGA(wide, TgaOrigin::TopLeft, false), {IL_BGRA, IL_UNSIGNED_BYTE, 524288, 256, 512, 4, 0}},
      {"WIDE.BMP", EncodeBMP(wide, 24), {IL_BGR, IL_UNSIGNED_BYTE, 393216, 256, 512, 3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodedPicture p = decoder.Decode(Fixture(c.name, c.bytes));
    ASSERT_EQ(p.status, PictureStatus::Decoded) << p.message;
    EXPECT_EQ(p.ilError, IL_NO_ERROR);
    EXPECT_EQ(p.query, c.query);
    EXPECT_EQ(p.width, c.query.width);
    EXPECT_EQ(p.height, c.query.height);
    // numMipmaps counts only the extra levels, so a file with no mipmaps has one level.
    EXPECT_EQ(p.mipLevels, 1 + c.query.numMipmaps);
    // The converted pixels are always 4 bytes each, even when the query reports 3.
    EXPECT_EQ(p.rgba.size(), static_cast<std::size_t>(p.width) * p.height * 4);
    EXPECT_TRUE(p.message.empty());
  }
}

// Every storage order and encoding must come back with its top row first. The tolerance of 8
// covers the 5-bit channels of 16-bit BMP and DXT1's widening of its colours.
TEST_F(PictureDecoderTest, PicturesComeUprightWhateverTheFileStores) {
  const RgbaImage quadrants = MakeQuadrants(64, 32, kQuadrantColours);
  struct Case {
    const char* name;
    std::string bytes;
    int tolerance;
  };
  const Case cases[] = {
      {"RAW_BOTTOM_UP.TGA", EncodeTGA(quadrants, TgaOrigin::BottomLeft, false), 0},
      {"RAW_TOP_DOWN.TGA", EncodeTGA(quadrants, TgaOrigin::TopLeft, false), 0},
      {"RLE_BOTTOM_UP.TGA", EncodeTGA(quadrants, TgaOrigin::BottomLeft, true), 0},
      {"RLE_TOP_DOWN.TGA", EncodeTGA(quadrants, TgaOrigin::TopLeft, true), 0},
      {"PALETTE.BMP", EncodeBMP(quadrants, 8), 0},
      {"RGB555.BMP", EncodeBMP(quadrants, 16), 8},
      {"RGB.BMP", EncodeBMP(quadrants, 24), 0},
      {"RGBA.BMP", EncodeBMP(quadrants, 32), 0},
      {"DXT1.DDS", EncodeDDS(quadrants, DdsFormat::DXT1), 8},  // DevIL widens DXT1 colours its own way
      {"DXT3.DDS", EncodeDDS(quadrants, DdsFormat::DXT3), 0},
      {"DXT5.DDS", EncodeDDS(quadrants, DdsFormat::DXT5), 0},
      {"RGBA32.DDS", EncodeDDS(quadrants, DdsFormat::RGBA32), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodedPicture p = decoder.Decode(Fixture(c.name, c.bytes));
    EXPECT_EQ(p.width, 64);
    EXPECT_EQ(p.height, 32);
    ExpectQuadrants(p, c.tolerance);
  }
}

// An empty extension leaves the decoder to find the format from the bytes. TGA needs the "tga"
// hint because it has no signature. The pixels, query and level count must match those of the same
// bytes read from a file.
TEST_F(PictureDecoderTest, PicturesInMemoryDecodeAsTheirFilesDo) {
  const RgbaImage quadrants = MakeQuadrants(64, 32, kQuadrantColours);
  struct Case {
    const char* name;
    std::string bytes;
    std::string extension;
    int tolerance;
  };
  const Case cases[] = {
      {"RGB555.BMP", EncodeBMP(quadrants, 16), "", 8},  // the kind found from the bytes
      {"RGB555.BMP", EncodeBMP(quadrants, 16), "bmp", 8},
      {"DXT5.DDS", EncodeDDS(quadrants, DdsFormat::DXT5, 0), "", 0},
      {"BOTTOM_UP.TGA", EncodeTGA(quadrants, TgaOrigin::BottomLeft, false), "tga", 0},  // TGA has no signature
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " hint '" + c.extension + "'");
    const DecodedPicture fromFile = decoder.Decode(Fixture(c.name, c.bytes));
    const DecodedPicture p = decoder.DecodeBytes(c.bytes.data(), c.bytes.size(), c.extension);
    ExpectQuadrants(p, c.tolerance);
    EXPECT_EQ(p.ilError, IL_NO_ERROR);
    EXPECT_EQ(p.query, fromFile.query);
    EXPECT_EQ(p.mipLevels, fromFile.mipLevels);
    EXPECT_TRUE(p.rgba == fromFile.rgba);
  }
  const std::string dds = EncodeDDS(quadrants, DdsFormat::DXT1, 0);
  // Each level halves both sides, so 64 x 32 becomes 16 x 8 at level 2.
  const DecodedPicture level2 = decoder.DecodeBytes(dds.data(), dds.size(), "dds", 2);
  ASSERT_EQ(level2.status, PictureStatus::Decoded) << level2.message;
  EXPECT_EQ(level2.width, 16);
  EXPECT_EQ(level2.height, 8);

  // Bytes that are no picture, nothing at all, and a header promising more than it holds.
  const std::string text = "just some text, not a picture";
  // Unrecognised bytes with no hint, and a null pointer with zero length, both end as LoadFailed
  // rather than any other status.
  EXPECT_EQ(decoder.DecodeBytes(text.data(), text.size()).status, PictureStatus::LoadFailed);
  EXPECT_EQ(decoder.DecodeBytes(nullptr, 0, "bmp").status, PictureStatus::LoadFailed);
  std::string damaged = EncodeDDS(quadrants, DdsFormat::DXT1);
  // Raises the second byte of the 32-bit fields at offsets 12 and 16, so the header claims
  // thousands of rows and columns while the data is still the size of a 64 x 32 picture.
  for (std::size_t at : {12u, 16u}) damaged[at + 1] = 0x20;  // 8192 rows and columns
  const DecodedPicture refused = decoder.DecodeBytes(damaged.data(), damaged.size(), "dds");
  EXPECT_EQ(refused.status, PictureStatus::Refused) << refused.message;
  // After the refusal, the same decoder still decodes the intact DXT1 from memory, with no hint.
  ExpectQuadrants(decoder.DecodeBytes(dds.data(), dds.size()), 8);
}

// A 256 x 128 DXT5 with a full chain has 9 levels: 256, 128, 64, 32, 16, 8, 4, 2 and 1. Only the
// top level carries the file's query values.
TEST_F(PictureDecoderTest, MipLevelsAreDecodedOneByOne) {
  const std::string path =
      Fixture("MIPS.DDS", EncodeDDS(MakeQuadrants(256, 128, kQuadrantColours), DdsFormat::DXT5, 0));
  const DecodedPicture top = decoder.Decode(path);
  ASSERT_EQ(top.status, PictureStatus::Decoded) << top.message;
  EXPECT_EQ(top.mipLevels, 9);
  EXPECT_EQ(top.query.numMipmaps, 8);

  const DecodedPicture level2 = decoder.Decode(path, 2);
  EXPECT_EQ(level2.level, 2);
  EXPECT_EQ(level2.width, 64);
  EXPECT_EQ(level2.height, 32);
  EXPECT_EQ(level2.query, top.query);  // the file's values, not the level's
  ExpectQuadrants(level2, 0);

  // Level 8 is the last; here the height has already stopped at 1 while the width shrinks down to
  // it.
  const DecodedPicture last = decoder.Decode(path, 8);
  ASSERT_EQ(last.status, PictureStatus::Decoded) << last.message;
  EXPECT_EQ(last.width, 1);
  EXPECT_EQ(last.height, 1);

  // 9 is one past the last level, and 100 and -1 lie further out. All of them report the level
  // count in the message and give no pixels.
  for (int level : {9, 100, -1}) {
    const DecodedPicture none = decoder.Decode(path, level);
    EXPECT_EQ(none.status, PictureStatus::NoSuchMipLevel) << level;
    EXPECT_NE(none.message.find("9 mip levels"), std::string::npos) << none.message;
    EXPECT_TRUE(none.rgba.empty());
  }
}

TEST_F(PictureDecoderTest, FilesDevilCannotReadFailWithTheFreshImageValues) {
  const std::string text = "This is not a picture at all.\n";
  for (const char* name : {"README.TXT", "NOTES.DDS", "NOTES.TGA", "NOTES.BMP", "EMPTY.DDS", "MISSING.DDS"}) {
    SCOPED_TRACE(name);
    // MISSING.DDS is never written, EMPTY.DDS is written with zero bytes, and the rest hold the
    // text.
    const std::string path = std::string(name) == "MISSING.DDS" ? folder / name
                             : std::string(name) == "EMPTY.DDS" ? Fixture(name, "")
                                                                : Fixture(name, text);
    const DecodedPicture p = decoder.Decode(path);
    EXPECT_EQ(p.status, PictureStatus::LoadFailed) << p.message;
    EXPECT_NE(p.ilError, IL_NO_ERROR);
    EXPECT_EQ(p.query, decoder.freshQuery());
    EXPECT_EQ(p.width, 0);
    EXPECT_TRUE(p.rgba.empty());
    EXPECT_FALSE(p.message.empty());
  }
  EXPECT_EQ(decoder.freshQuery(), (PictureQuery{IL_LUMINANCE, IL_UNSIGNED_BYTE, 1, 1, 1, 1, 0}));
  // After all these failures, the same decoder still decodes a good picture.
  EXPECT_EQ(decoder.Decode(GoodPicture()).status, PictureStatus::Decoded);
}

// Each damaged file must come back within 2 seconds with no pixels. With header checks on, it must
// be Refused. With them off, only the helper and its limits stand between the file and the caller,
// so any status except Decoded is accepted.
TEST_F(PictureDecoderTest, ImpossibleHeadersNeverTakeTheCallerDown) {
  std::string damagedDds = EncodeDDS(MakePattern(8, 8), DdsFormat::DXT1);
  // Padding to 200 bytes makes sure that both 32-bit size fields written below lie inside the
  // string.
  damagedDds.resize(200, '\0');
  damagedDds[12] = 0; damagedDds[13] = 0x20; damagedDds[14] = 0; damagedDds[15] = 0;  // height 8192
  damagedDds[16] = 0; damagedDds[17] = 0x20; damagedDds[18] = 0; damagedDds[19] = 0;  // width 8192
  std::string hugeTga = EncodeTGA(MakePattern(4, 4), TgaOrigin::BottomLeft, false);
  hugeTga[12] = hugeTga[13] = hugeTga[14] = hugeTga[15] = static_cast<char>(0xFF);  // 65535 × 65535
  const std::string dds = Fixture("DAMAGED.DDS", damagedDds), tga = Fixture("HUGE.TGA", hugeTga);

  for (bool checks : {true, false}) {
    SCOPED_TRACE(checks ? "with header checks" : "helper and its memory limit alone");
    PictureDecoderOptions options = TestOptions();
    options.headerChecks = checks;
    PictureDecoder own(options);
    for (const std::string& path : {dds, tga}) {
      SCOPED_TRACE(path);
      const Clock::time_point start = Clock::now();
      const DecodedPicture p = own.Decode(path);
      EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
      EXPECT_NE(p.status, PictureStatus::Decoded);
      if (checks) {
        EXPECT_EQ(p.status, PictureStatus::Refused);
      }
      EXPECT_TRUE(p.rgba.empty());
      EXPECT_FALSE(p.message.empty());
      // LoadFailed may carry DevIL's own values, so the fresh query is only required for the other
      // failures.
      if (p.status != PictureStatus::LoadFailed) {
        EXPECT_EQ(p.query, own.freshQuery());
      }
      // After each damaged file, a good picture must decode through the same decoder.
      const DecodedPicture next = own.Decode(GoodPicture());
      ExpectQuadrants(next, 0);
    }
  }
}

// The fault variable is set before this decoder is built. A file that starts with a marker then
// makes the helper crash or hang. A 700 ms time limit bounds the hang, and each call may take at
// most one second more.
TEST_F(PictureDecoderTest, HelperThatCrashesOrHangsIsReplaced) {
  ::setenv(protocol::kTestFaultsVariable, "1", 1);
  PictureDecoderOptions options = TestOptions();
  options.timeLimit = std::chrono::milliseconds(700);
  PictureDecoder own(options);
  const std::string good = GoodPicture();
  ExpectQuadrants(own.Decode(good), 0);

  struct Case {
    const char* marker;
    PictureStatus status;
  };
  for (const Case& c : {Case{protocol::kCrashMarker, PictureStatus::Crashed},
                        Case{protocol::kHangMarker, PictureStatus::TimedOut}}) {
    SCOPED_TRACE(c.marker);
    // The first decode above started the helper, so a live pid is present here.
    const long before = own.helperId();
    ASSERT_TRUE(Running(before));
    const Clock::time_point start = Clock::now();
    const DecodedPicture p = own.Decode(Fixture("FAULT.DDS", std::string(c.marker) + " and more bytes"));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(700 + 1000));
    EXPECT_EQ(p.status, c.status) << p.message;
    EXPECT_EQ(p.query, own.freshQuery());
    EXPECT_TRUE(p.rgba.empty());
    EXPECT_FALSE(p.message.empty());
    // A helperId of 0 means the decoder holds no helper until the next decode starts one.
    EXPECT_EQ(own.helperId(), 0);
    EXPECT_FALSE(Running(before));  // killed and reaped

    ExpectQuadrants(own.Decode(good), 0);
    EXPECT_NE(own.helperId(), before);

    // The same picture in memory.
    const std::string bytes = std::string(c.marker) + " in memory";
    const long again = own.helperId();
    EXPECT_EQ(own.DecodeBytes(bytes.data(), bytes.size(), "dds").status, c.status);
    EXPECT_FALSE(Running(again));
    ExpectQuadrants(own.Decode(good), 0);
  }
  ::unsetenv(protocol::kTestFaultsVariable);
}

// Relies on the variable being absent: the crash marker is then only bytes that DevIL cannot load.
TEST_F(PictureDecoderTest, FaultSwitchIsOffUnlessTheEnvironmentSaysSo) {
  ::unsetenv(protocol::kTestFaultsVariable);
  const DecodedPicture p = decoder.Decode(Fixture("FAULT.DDS", std::string(protocol::kCrashMarker) + "!"));
  EXPECT_EQ(p.status, PictureStatus::LoadFailed) << p.message;
}

// The helper is killed from outside. The 50 ms pause lets it die, and the next decode must notice
// this and start a new helper.
TEST_F(PictureDecoderTest, HelperKilledBetweenPicturesIsRestarted) {
  const std::string good = GoodPicture();
  ExpectQuadrants(decoder.Decode(good), 0);
  const long first = decoder.helperId();
  ASSERT_EQ(::kill(static_cast<pid_t>(first), SIGKILL), 0);
  ::usleep(50000);
  ExpectQuadrants(decoder.Decode(good), 0);
  EXPECT_NE(decoder.helperId(), first);
}

// Checks the helper's limits through /proc/<pid>/limits, which has fixed-width columns: the name
// takes 26 characters and the soft limit comes next. The address-space limit 1 << 30 is 1073741824
// bytes.
TEST_F(PictureDecoderTest, HelperRunsInASandbox) {
  ExpectQuadrants(decoder.Decode(GoodPicture()), 0);
  const std::string proc = "/proc/" + std::to_string(decoder.helperId());
  std::ifstream limitsFile(proc + "/limits");
  std::map<std::string, std::string> limits;
  for (std::string line; std::getline(limitsFile, line);) {
    if (line.size() > 26) limits[line.substr(0, 26)] = line.substr(26, 21);
  }
  auto soft = [&](const std::string& name) {
    // Pads the name to the 26-character column. A missing name is inserted as empty and so fails
    // the comparison instead of throwing.
    std::string value = limits[name + std::string(26 - name.size(), ' ')];
    return value.substr(0, value.find(' '));
  };
  EXPECT_EQ(soft("Max file size"), "0");
  EXPECT_EQ(soft("Max core file size"), "0");
  EXPECT_EQ(soft("Max address space"), std::to_string(std::uint64_t{1} << 30));

  std::error_code ec;
  EXPECT_EQ(std::filesystem::read_symlink(proc + "/cwd", ec), "/");
  std::vector<std::string> fds;
  for (const auto& entry : std::filesystem::directory_iterator(proc + "/fd", ec))
    fds.push_back(entry.path().filename().string());
  std::sort(fds.begin(), fds.end());
  // The helper may hold only standard input, output and error.
  EXPECT_EQ(fds, (std::vector<std::string>{"0", "1", "2"}));

  std::ifstream status(proc + "/status");
  std::string text((std::istreambuf_iterator<char>(status)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("NoNewPrivs:\t1"), std::string::npos);
}

// Leaving the scope destroys the decoder. Running then being false means its helper was killed and
// reaped.
TEST_F(PictureDecoderTest, HelperEndsWithItsDecoder) {
  long pid = 0;
  {
    PictureDecoder own(TestOptions());
    ExpectQuadrants(own.Decode(GoodPicture()), 0);
    pid = own.helperId();
    EXPECT_TRUE(Running(pid));
  }
  EXPECT_FALSE(Running(pid));
}

// Plain default options apart from a helper path that does not exist. The decode reports
// HelperUnavailable, names the path, and leaves no helper id.
TEST_F(PictureDecoderTest, MissingHelperIsReportedNotFatal) {
  PictureDecoderOptions options;
  options.helperPath = folder / "no-such-helper";
  PictureDecoder own(options);
  const DecodedPicture p = own.Decode(GoodPicture());
  EXPECT_EQ(p.status, PictureStatus::HelperUnavailable);
  EXPECT_NE(p.message.find("no-such-helper"), std::string::npos) << p.message;
  EXPECT_EQ(own.helperId(), 0);
}

// The mapping of this process that holds `address`, as /proc/self/maps names it.
std::string MappingOf(const void* address) {
  std::ifstream maps("/proc/self/maps");
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  for (std::string line; std::getline(maps, line);) {
    std::uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream fields(line);
    fields >> std::hex >> from >> dash >> to;
    if (at >= from && at < to) {
      const std::size_t name = line.find('/') != std::string::npos ? line.find('/') : line.find("memfd:");
      return name == std::string::npos ? "" : line.substr(name);
    }
  }
  return "";
}

// Counts the entries of /proc/self/fd, so it can be compared before and after a run.
std::size_t OpenDescriptors() {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                std::filesystem::directory_iterator()));
}

// The pixels must lie in the memfd block the helper wrote into, not in a copy. Of 12 decodes,
// those at i = 0, 4 and 8 are kept past the decoder's end. Once they are dropped, the descriptor
// count must be back where it started.
TEST_F(PictureDecoderTest, PixelsAreUsedInTheBlockTheHelperWroteThem) {
  const std::string path = GoodPicture();
  const std::size_t descriptors = OpenDescriptors();
  std::vector<DecodedPicture> kept;
  {
    PictureDecoder own(TestOptions());
    for (int i = 0; i < 12; ++i) {
      DecodedPicture p = own.Decode(path);
      ExpectQuadrants(p, 0);
      EXPECT_NE(MappingOf(p.rgba.data()).find("memfd:arvenor-picture"), std::string::npos) << MappingOf(p.rgba.data());
      if (i % 4 == 0) kept.push_back(std::move(p));  // the others go back at once
    }
  }
  // Pictures outlive their decoder; nothing is left open once they are gone.
  for (const DecodedPicture& p : kept) ExpectQuadrants(p, 0);
  kept.clear();
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

// CheckWritten returns an empty string when the header is sound. Here 16 x 8 pixels take 512 bytes
// with a 64-byte stride, so offset 3584 ends exactly at 4096 while 3585 runs one byte past. The
// offset near the top of the range tests offset plus size wrapping around.
TEST(PictureProtocol, WrittenPixelsMustLieInTheirBlock) {
  protocol::ResponseHeader response;
  response.status = static_cast<std::int32_t>(PictureStatus::Decoded);
  response.width = 16;
  response.height = 8;
  response.pixelBytes = 16 * 8 * 4;
  const auto written = [](std::uint64_t offset, std::uint32_t stride, std::uint32_t rows, std::uint64_t bytes) {
    protocol::WrittenHeader w;
    w.status = static_cast<std::int32_t>(PictureStatus::Decoded);
    w.layout = {offset, stride, rows};
    w.pixelBytes = bytes;
    return w;
  };
  struct Case {
    const char* what;
    protocol::WrittenHeader written;
    std::uint64_t block;
    bool sound;
  };
  // Built like a sound header and then changed only in its magic, so that field alone decides the
  // case.
  protocol::WrittenHeader badMagic = written(0, 64, 0, 512);
  badMagic.magic = 0;
  protocol::WrittenHeader refused;
  refused.status = static_cast<std::int32_t>(PictureStatus::Refused);
  protocol::WrittenHeader refusedWithPixels = refused;
  refusedWithPixels.pixelBytes = 512;
  const Case cases[] = {
      {"in place", written(0, 64, protocol::kTopRowFirst, 512), 4096, true},
      {"at the end of the block", written(3584, 64, protocol::kTopRowFirst, 512), 4096, true},
      {"past the end", written(3585, 64, protocol::kTopRowFirst, 512), 4096, false},
      {"offset beyond the block", written(~std::uint64_t{0} - 10, 64, protocol::kTopRowFirst, 512), 4096, false},
      {"block too small", written(0, 64, protocol::kTopRowFirst, 512), 511, false},
      {"padded rows", written(0, 68, protocol::kTopRowFirst, 512), 4096, false},
      {"bottom row first", written(0, 64, 1, 512), 4096, false},
      {"other size", written(0, 64, protocol::kTopRowFirst, 1024), 4096, false},
      {"no magic", badMagic, 4096, false},
      {"refused", refused, 4096, true},
      {"refused with pixels", refusedWithPixels, 4096, false},
  };
  for (const Case& c : cases) EXPECT_EQ(protocol::CheckWritten(c.written, response, c.block).empty(), c.sound) << c.what;
}

// Copies are deep, a move leaves the source empty, and growing keeps the existing bytes.
TEST(PixelBuffer, BehavesAsAByteVector) {
  PixelBuffer a;
  EXPECT_TRUE(a.empty());
  a.resize(5);
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<std::uint8_t>(i + 1);
  // 3 << 20 is 3 MiB, large enough to force a fresh allocation.
  a.resize(3 << 20);  // grows: the bytes there stay
  EXPECT_EQ(a[4], 5);
  a.resize(5);
  PixelBuffer b = a;  // deep
  b[0] = 9;
  EXPECT_EQ(a[0], 1);
  EXPECT_FALSE(a == b);
  b[0] = 1;
  EXPECT_TRUE(a == b);
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.end()), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
  PixelBuffer c = std::move(b);
  EXPECT_TRUE(b.empty());
  EXPECT_TRUE(c == a);

  // Memory of another owner is released with the buffer, once, also after a move.
  struct Counted : PixelBuffer::Owner {
    explicit Counted(int& n) : released(n) {}
    ~Counted() override { ++released; }
    int& released;
  };
  int released = 0;
  std::uint8_t bytes[4] = {7, 7, 7, 7};
  {
    PixelBuffer adopted = PixelBuffer::Adopt(bytes, sizeof bytes, std::make_unique<Counted>(released));
    PixelBuffer moved = std::move(adopted);
    EXPECT_EQ(moved.data(), bytes);
    EXPECT_EQ(released, 0);
    // Growing past 4 bytes cannot use the adopted memory, so the bytes are copied out and the
    // owner is released here instead of at the end of the scope.
    moved.resize(8);  // outgrows it: copied out, the owner let go
    EXPECT_EQ(released, 1);
    EXPECT_EQ(moved[3], 7);
  }
  EXPECT_EQ(released, 1);
}

// The default helper path is arvenor-picture-decoder in the directory of /proc/self/exe.
TEST(PictureHelperPath, DefaultIsBesideTheRunningProgram) {
  const std::string path = DefaultPictureHelperPath();
  EXPECT_EQ(std::filesystem::path(path).filename(), "arvenor-picture-decoder");
  EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::read_symlink("/proc/self/exe").parent_path());
}

}  // namespace
}  // namespace arvenor::picture
