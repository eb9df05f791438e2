/*
 * Checks the BMP picture file against an independent reader, test::Bmp, and against the file
 * system. The calls go in a fixed order. choose_picture_name picks the first free ZENOPIC name in
 * the current directory. open_picture_file creates the file and writes the header and palette.
 * write_picture_row puts each row in its own fixed-size record. complete_picture_file publishes a
 * when_complete picture, and close_picture_file keeps or deletes the file. The PictureFile carries
 * the state between these calls: fd, path, picture_name, publication and published. Other tests
 * cover the last-resort name ZENOPIC_.BMP, the cases it refuses, and creation and write failures
 * thrown as FileError.
 */
#include "driver/picture_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "driver/case_rules.hpp"
#include "support/param_name.hpp"
#include "test_support.hpp"

namespace zeno {
namespace {

using test::Bmp;
using test::CurrentDirectory;
using test::TempDir;

// set_color_mode fills the colour fields, among them last_color_index; the tests count colours as
// last_color_index + 1.
CaseParameters case_of(int32_t width, int32_t height, bool sixteen) {
  CaseParameters p;
  p.width = width;
  p.height = height;
  set_color_mode(p, sixteen);
  return p;
}

// The palette as the program builds it for the mode; the file's colour table must hold these
// entries byte for byte.
Palette palette_of(bool sixteen) {
  Palette palette;
  build_palette(sixteen, palette);
  return palette;
}

// One expected layout. The table follows these formulas: header_records = ceil((54 + 4 * colours)
// / row_length), data_offset = header_records * row_length, and file_size = row_length *
// (header_records + height). Example at 640 x 480, 8 bits: 54 + 4 * 236 = 998 header bytes need
// two 640-byte records. Data then starts at 1280, and the file is 640 * 482 = 308480 bytes.
struct SizeRow {
  int32_t width;
  int32_t height;
  int bits;
  // Bytes per record, width * bits / 8: for example 640 * 4 / 8 = 320.
  int32_t row_length;
  int32_t header_records;
  uint32_t data_offset;
  uint32_t file_size;
};

inline void PrintTo(const SizeRow& t, std::ostream* os) {
  *os << t.width << "x" << t.height << ", " << t.bits << " bit";
}

class PictureFileSizes : public ::testing::TestWithParam<SizeRow> {};

// Every record written in row order: the file is exactly as large as its
// header says, and an independent reader finds each row where it belongs.
TEST_P(PictureFileSizes, HeaderAndRecords) {
  const SizeRow& t = GetParam();
  TempDir dir;
  CurrentDirectory cd(dir.path());
  // Only 4 and 8 bits occur in the table; 4 bits is the sixteen-colour mode.
  const bool sixteen = t.bits == 4;
  const CaseParameters p = case_of(t.width, t.height, sixteen);
  const Palette palette = palette_of(sixteen);

  // Name first, then open: open_picture_file creates the file under the name that
  // choose_picture_name left in f.
  PictureFile f;
  choose_picture_name(f);
  open_picture_file(f, p, palette);
  EXPECT_EQ(f.row_length, t.row_length);
  EXPECT_EQ(f.header_records, t.header_records);

  // Each pixel gets (3r + c) mod colours, so every index is in the palette and neighbouring rows
  // differ.
  const int colors = p.last_color_index + 1;
  std::vector<uint8_t> row(static_cast<std::size_t>(t.width));
  // Rows go from height-1 down to 0. Since the bottom row is the first record after the header,
  // this is ascending file order.
  for (int r = t.height - 1; r >= 0; --r) {
    for (int c = 0; c < t.width; ++c) row[static_cast<std::size_t>(c)] = static_cast<uint8_t>((3 * r + c) % colors);
    write_picture_row(f, p, r, row.data());
  }
  // keep = true, so the file stays for the reader below.
  close_picture_file(f, true);

  const auto bytes = test::read_bytes(dir / "ZENOPIC0.BMP");
  ASSERT_EQ(bytes.size(), t.file_size);
  const Bmp bmp = Bmp::parse(bytes);
  EXPECT_EQ(bmp.file_size_field, t.file_size);
  EXPECT_EQ(bmp.data_offset, t.data_offset);
  EXPECT_EQ(bmp.info_size, 40u);
  EXPECT_EQ(bmp.width, t.width);
  EXPECT_EQ(bmp.height, t.height);
  EXPECT_EQ(bmp.planes, 1);
  EXPECT_EQ(bmp.bits, t.bits);
  EXPECT_EQ(bmp.compression, 0u);
  EXPECT_EQ(bmp.colors_used, static_cast<uint32_t>(colors));
  EXPECT_EQ(bmp.colors_important, static_cast<uint32_t>(colors));
  // The reader works out its own stride from width and bits; it must match the writer's record
  // length.
  EXPECT_EQ(bmp.stride(), static_cast<std::size_t>(t.row_length));
  for (int i = 0; i < colors; ++i) EXPECT_EQ(bmp.palette[static_cast<std::size_t>(i)], palette.entries[i]) << i;
  // Filler between the header and the pixel data is zero.
  for (std::size_t k = 54 + 4 * static_cast<std::size_t>(colors); k < t.data_offset; ++k) ASSERT_EQ(bytes[k], 0) << k;
  // Samples every seventh row and third column, enough to catch a row or column out of place.
  for (int r = 0; r < t.height; r += 7)
    for (int c = 0; c < t.width; c += 3) ASSERT_EQ(bmp.index(c, r), (3 * r + c) % colors) << c << "," << r;
}

// More worked rows. At 1024 x 768, 8 bits, the 998 header bytes fit one 1024-byte record:
// data_offset is 1024 and the size is 1024 * 769 = 787456. At 4 bits, 54 + 64 = 118 bytes fit one
// 512-byte record, giving 512 * 769 = 393728.
INSTANTIATE_TEST_SUITE_P(StandardSizes, PictureFileSizes,
                         ::testing::Values(SizeRow{640, 480, 4, 320, 1, 320, 153920},
                                           SizeRow{640, 480, 8, 640, 2, 1280, 308480},
                                           SizeRow{800, 600, 4, 400, 1, 400, 240400},
                                           SizeRow{800, 600, 8, 800, 2, 1600, 481600},
                                           SizeRow{1024, 768, 4, 512, 1, 512, 393728},
                                           SizeRow{1024, 768, 8, 1024, 1, 1024, 787456},
                                           SizeRow{1280, 1024, 4, 640, 1, 640, 656000},
                                           SizeRow{1280, 1024, 8, 1280, 1, 1280, 1312000}),
                         test::ParamName());

// Row 0 (the top) lands in the last record, row height-1 in the first after
// the header; column 0 is the high nibble.
TEST(PictureFile, RecordPlacementAndNibbleOrder) {
  TempDir dir;
  CurrentDirectory cd(dir.path());
  const CaseParameters p = case_of(640, 480, true);
  PictureFile f;
  choose_picture_name(f);
  open_picture_file(f, p, palette_of(true));
  // Only two rows are written; every other record stays as the writer leaves unwritten rows.
  std::vector<uint8_t> top(640, 0), bottom(640, 0);
  top[0] = 0x1;
  top[1] = 0x2;
  top[639] = 0xE;
  bottom[0] = 0xA;
  bottom[1] = 0x5;
  bottom[2] = 0x13;  // only the low four bits are stored
  write_picture_row(f, p, 0, top.data());
  write_picture_row(f, p, 479, bottom.data());
  close_picture_file(f, true);

  const auto bytes = test::read_bytes(dir / "ZENOPIC0.BMP");
  ASSERT_EQ(bytes.size(), 153920u);  // the top row is the last record
  // 153920 - 320 = 153600, the start of the last record.
  const std::size_t last = 153920 - 320;
  // top[0] = 1 goes in the high nibble and top[1] = 2 in the low one, giving 0x12.
  EXPECT_EQ(bytes[last], 0x12);
  EXPECT_EQ(bytes[last + 319], 0x0E);
  EXPECT_EQ(bytes[320], 0xA5);  // first record after the header: the bottom row
  // bottom[2] = 0x13 keeps only its 3, in the high nibble; bottom[3] = 0 fills the low one.
  EXPECT_EQ(bytes[321], 0x30);
}

TEST(PictureFile, EightBitRowsAreBytesInColumnOrder) {
  TempDir dir;
  CurrentDirectory cd(dir.path());
  const CaseParameters p = case_of(640, 480, false);
  PictureFile f;
  choose_picture_name(f);
  open_picture_file(f, p, palette_of(false));
  std::vector<uint8_t> row(640);
  // c % 236 keeps each value a valid index into the 236-colour palette.
  for (int c = 0; c < 640; ++c) row[static_cast<std::size_t>(c)] = static_cast<uint8_t>(c % 236);
  write_picture_row(f, p, 240, row.data());
  close_picture_file(f, true);
  const auto bytes = test::read_bytes(dir / "ZENOPIC0.BMP");
  // Record header_records + height - r = 2 + 480 - 240 = 242, from byte 241 * 640.
  const std::size_t at = 241 * 640;
  for (int c = 0; c < 640; ++c) ASSERT_EQ(bytes[at + static_cast<std::size_t>(c)], c % 236) << c;
}

// A rotated palette rewritten into the header changes nothing before byte 54.
TEST(PictureFile, HeaderRewriteChangesOnlyThePalette) {
  TempDir dir;
  CurrentDirectory cd(dir.path());
  const CaseParameters p = case_of(800, 600, false);
  Palette palette = palette_of(false);
  PictureFile f;
  choose_picture_name(f);
  open_picture_file(f, p, palette);
  // Read right after open: the header and palette as first written, before any row.
  const auto before = test::read_bytes(dir / "ZENOPIC0.BMP");
  // Entries 1 to 234 each move down one place, and entry 1 goes to place 234. Entry 0 and the
  // entries from 235 on keep their places.
  std::rotate(palette.entries.begin() + 1, palette.entries.begin() + 2, palette.entries.begin() + 235);
  // Rewrites the header records in place with the new palette while the file is still open.
  write_header_records(f, palette);
  close_picture_file(f, true);
  const auto after = test::read_bytes(dir / "ZENOPIC0.BMP");
  ASSERT_EQ(before.size(), after.size());
  // Bytes 0 to 53 are the file and info headers; their sizes and offsets must not move.
  for (std::size_t k = 0; k < 54; ++k) ASSERT_EQ(before[k], after[k]) << k;
  const Bmp bmp = Bmp::parse(after);
  for (int i = 0; i < 236; ++i) ASSERT_EQ(bmp.palette[static_cast<std::size_t>(i)], palette.entries[i]) << i;
  // From byte 998 = 54 + 4 * 236 onward, the filler and any data stay as they were.
  for (std::size_t k = 998; k < after.size(); ++k) ASSERT_EQ(before[k], after[k]) << k;
}

// Indexes 0 to 35 into the 36 name characters: the digits, then the capital letters.
std::string name_char(int i) { return std::string(1, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[i]); }

struct NameCase {
  std::string name;
  std::vector<std::string> present;
  std::string expected;
};

inline void PrintTo(const NameCase& t, std::ostream* os) { *os << t.name; }

// The first n names in search order from ZENOPIC0.BMP; n = 36 takes every one of them.
std::vector<std::string> names_upto(int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back("ZENOPIC" + name_char(i) + ".BMP");
  return out;
}

class NameSearch : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameSearch, FirstFreeName) {
  TempDir dir;
  // One-byte placeholder files; only their names matter to the search.
  for (const auto& name : GetParam().present) test::write_text(dir / name, "x");
  // Entered only after the files exist, because the search looks in the current directory.
  CurrentDirectory cd(dir.path());
  PictureFile f;
  choose_picture_name(f);
  EXPECT_EQ(f.picture_name, GetParam().expected);
}

// The search runs 0 to 9, then A to Z, and takes the first gap, not the name after the highest one
// taken. A lowercase file does not block the capital name. With all 36 names taken, the search
// falls back to ZENOPIC_.BMP, whether or not that file already exists.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameSearch,
    ::testing::Values(NameCase{"empty", {}, "ZENOPIC0.BMP"},
                      NameCase{"digits_taken", names_upto(10), "ZENOPICA.BMP"},
                      NameCase{"gap_reused", {"ZENOPIC0.BMP", "ZENOPIC1.BMP", "ZENOPIC3.BMP"}, "ZENOPIC2.BMP"},
                      NameCase{"lowercase_is_another_name", {"zenopic0.bmp"}, "ZENOPIC0.BMP"},
                      NameCase{"all_but_z", names_upto(35), "ZENOPICZ.BMP"},
                      NameCase{"all_36_taken", names_upto(36), "ZENOPIC_.BMP"}),
    test::ParamName());

// With all names taken, ZENOPIC_.BMP is overwritten, and nothing of a longer
// older file survives.
TEST(PictureFile, LastResortNameTruncatesAnOlderLongerFile) {
  TempDir dir;
  for (const auto& name : names_upto(36)) test::write_text(dir / name, "x");
  // The old file is far larger than the 153920-byte picture, so any tail left behind would show in
  // the size.
  test::write_text(dir / "ZENOPIC_.BMP", std::string(2'000'000, '\xFF'));
  CurrentDirectory cd(dir.path());
  const CaseParameters p = case_of(640, 480, true);
  PictureFile f;
  choose_picture_name(f);
  ASSERT_EQ(f.picture_name, "ZENOPIC_.BMP");
  open_picture_file(f, p, palette_of(true));
  std::vector<uint8_t> row(640, 3);
  for (int r = 0; r < 480; ++r) write_picture_row(f, p, r, row.data());
  close_picture_file(f, true);
  const auto bytes = test::read_bytes(dir / "ZENOPIC_.BMP");
  // Exactly the new picture's size, so the old file was truncated, not just written over.
  ASSERT_EQ(bytes.size(), 153920u);
  EXPECT_EQ(Bmp::parse(bytes).index(5, 5), 3);
}

TEST(PictureFile, CloseKeepsOrDeletes) {
  TempDir dir;
  CurrentDirectory cd(dir.path());
  const CaseParameters p = case_of(640, 480, true);
  // Both passes share the directory. keep = true leaves ZENOPIC0.BMP behind, so the second pass
  // takes ZENOPIC1.BMP and then deletes it.
  for (bool keep : {true, false}) {
    PictureFile f;
    choose_picture_name(f);
    open_picture_file(f, p, palette_of(true));
    const std::string path = f.path;
    EXPECT_EQ(path, (dir / f.picture_name).string());
    close_picture_file(f, keep);
    // Closing sets fd to -1; the second close below must then do nothing.
    EXPECT_EQ(f.fd, -1);
    EXPECT_EQ(std::filesystem::exists(path), keep);
    close_picture_file(f, keep);  // closing again does nothing
  }
}

// A name someone else created after it was chosen is not touched: the next
// free name is taken instead, and picture_name says which.
TEST(PictureFile, NameTakenSinceItWasChosenMovesOnToTheNextFree) {
  TempDir dir;
  CurrentDirectory cd(dir.path());
  PictureFile f;
  choose_picture_name(f);
  ASSERT_EQ(f.picture_name, "ZENOPIC0.BMP");
  // Created after the choice but before open; open must not take over a file it did not create.
  test::write_text(dir / "ZENOPIC0.BMP", "theirs");
  open_picture_file(f, case_of(640, 480, true), palette_of(true));
  EXPECT_EQ(f.picture_name, "ZENOPIC1.BMP");
  EXPECT_EQ(f.path, (dir / "ZENOPIC1.BMP").string());
  close_picture_file(f, true);
  EXPECT_EQ(test::read_text(dir / "ZENOPIC0.BMP"), "theirs");
  // 320 bytes is the single header record of a 640 x 480 four-bit file; no row has been written
  // and no space is set aside for rows.
  EXPECT_EQ(std::filesystem::file_size(dir / "ZENOPIC1.BMP"), 320u);  // the header record
}

// With every other name taken, ZENOPIC_.BMP is overwritten only when it is a
// regular file of one name; anything else is refused with its path and the
// reason, and left as it was.
struct LastResortCase {
  std::string name;
  // Builds what sits at ZENOPIC_.BMP. It gets the test directory and a second directory, outside
  // it, that holds the file precious.
  std::function<void(const TempDir& dir, const TempDir& elsewhere)> make;
  // Part of the FileError message that gives the reason.
  std::string reason;
};

inline void PrintTo(const LastResortCase& t, std::ostream* os) { *os << t.name; }

}  // namespace

// Argument-dependent lookup searches Publication's own namespace, zeno, and ignores the unnamed
// namespace. So gtest's unqualified PrintTo call finds this overload only because it is declared
// out here.
inline void PrintTo(Publication p, std::ostream* os) {
  *os << (p == Publication::in_place ? "in_place" : "when_complete");
}

namespace {

// Every obstacle is tried under both publication modes.
class LastResortRefused : public ::testing::TestWithParam<std::tuple<LastResortCase, Publication>> {};

TEST_P(LastResortRefused, NamesThePathAndTouchesNothing) {
  const auto& [c, publication] = GetParam();
  TempDir dir, elsewhere;
  // All 36 ordinary names are taken, so the search falls through to ZENOPIC_.BMP.
  for (const auto& name : names_upto(36)) test::write_text(dir / name, "x");
  test::write_text(elsewhere / "precious", "precious");
  c.make(dir, elsewhere);
  CurrentDirectory cd(dir.path());
  PictureFile f;
  f.publication = publication;
  choose_picture_name(f);
  ASSERT_EQ(f.picture_name, "ZENOPIC_.BMP");
  // open_picture_file must throw; FAIL() flags the case where it returns normally.
  try {
    open_picture_file(f, case_of(640, 480, true), palette_of(true));
    FAIL() << "no error";
  } catch (const FileError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find((dir / "ZENOPIC_.BMP").string()), std::string::npos) << what;
    EXPECT_NE(what.find(c.reason), std::string::npos) << what;
  }
  EXPECT_EQ(f.fd, -1);
  // Neither kind of link was written through: the file in the other directory is unchanged.
  EXPECT_EQ(test::read_text(elsewhere / "precious"), "precious");
  // symlink_status looks at the entry itself, so a dangling link still counts as present.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(dir / "ZENOPIC_.BMP")));
  // 37 entries are the 36 ordinary names plus the obstacle; no reservation or temporary name is
  // left.
  EXPECT_EQ(dir.names().size(), 37u);  // nothing added
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LastResortRefused,
    ::testing::Combine(
        ::testing::Values(
            LastResortCase{"symbolic_link",
                           [](const TempDir& dir, const TempDir& elsewhere) {
                             std::filesystem::create_symlink(elsewhere / "precious", dir / "ZENOPIC_.BMP");
                           },
                           "it is a symbolic link"},
            LastResortCase{"dangling_symbolic_link",
                           [](const TempDir& dir, const TempDir& elsewhere) {
                             std::filesystem::create_symlink(elsewhere / "not-yet", dir / "ZENOPIC_.BMP");
                           },
                           "it is a symbolic link"},
            LastResortCase{"hard_link",
                           [](const TempDir& dir, const TempDir& elsewhere) {
                             // A hard link is a regular file; only its count of names tells it
                             // apart.
                             std::filesystem::create_hard_link(elsewhere / "precious", dir / "ZENOPIC_.BMP");
                           },
                           "it has other names"},
            LastResortCase{"directory",
                           [](const TempDir& dir, const TempDir&) {
                             std::filesystem::create_directory(dir / "ZENOPIC_.BMP");
                           },
                           "it is not a regular file"},
            // Opening a pipe for writing would wait for a reader.
            LastResortCase{"named_pipe",
                           [](const TempDir& dir, const TempDir&) {
                             ASSERT_EQ(::mkfifo((dir / "ZENOPIC_.BMP").c_str(), 0644), 0);
                           },
                           "it is not a regular file"}),
        ::testing::Values(Publication::in_place, Publication::when_complete)),
    test::ParamName());

TEST(PictureFile, CreationFailureNamesPathAndReason) {
  const std::filesystem::path dir = "/proc/self";  // no files can be created there
  CurrentDirectory cd(dir);
  PictureFile f;
  choose_picture_name(f);
  try {
    open_picture_file(f, case_of(640, 480, true), palette_of(true));
    FAIL() << "no error";
  } catch (const FileError& e) {
    const std::string what = e.what();
    // The message gives the name and a fixed phrase, followed by the reason.
    EXPECT_NE(what.find("ZENOPIC0.BMP: cannot create the picture file: "), std::string::npos) << what;
  }
  EXPECT_EQ(f.fd, -1);
}

// --- published when complete ---

// While the rows are written, the name holds an empty reservation; the
// picture takes over the name, whole, when it is complete.
TEST(PictureFileWhenComplete, TheNameHoldsThePictureOnlyWhenComplete) {
  TempDir dir;
  CurrentDirectory cd(dir.path());
  const CaseParameters p = case_of(640, 480, true);
  PictureFile f;
  // Set before open_picture_file, which in this mode holds the name with an empty file.
  f.publication = Publication::when_complete;
  choose_picture_name(f);
  open_picture_file(f, p, palette_of(true));
  std::vector<uint8_t> row(640, 7);
  for (int r = 0; r < 240; ++r) write_picture_row(f, p, r, row.data());
  // Half the rows are written, yet the directory lists only the empty reservation; the rows are
  // not stored under any other name here.
  EXPECT_EQ(dir.names(), std::set<std::string>{"ZENOPIC0.BMP"});
  EXPECT_EQ(std::filesystem::file_size(dir / "ZENOPIC0.BMP"), 0u);
  for (int r = 240; r < 480; ++r) write_picture_row(f, p, r, row.data());
  // complete_picture_file, not close, puts the whole picture under the name and sets published.
  complete_picture_file(f);
  EXPECT_TRUE(f.published);
  close_picture_file(f, true);
  EXPECT_EQ(dir.names(), std::set<std::string>{"ZENOPIC0.BMP"});
  const auto bytes = test::read_bytes(dir / "ZENOPIC0.BMP");
  ASSERT_EQ(bytes.size(), 153920u);
  EXPECT_EQ(Bmp::parse(bytes).index(100, 400), 7);
}

// A picture closed before it is complete leaves nothing: neither its data
// nor its reservation; an older ZENOPIC_.BMP stays as it was.
TEST(PictureFileWhenComplete, AnIncompletePictureLeavesNothing) {
  // Runs twice: once with a fresh name, once with the last resort over an older file.
  for (bool last_resort : {false, true}) {
    SCOPED_TRACE(last_resort ? "ZENOPIC_.BMP" : "ZENOPIC0.BMP");
    TempDir dir;
    if (last_resort) {
      for (const auto& name : names_upto(36)) test::write_text(dir / name, "x");
      test::write_text(dir / "ZENOPIC_.BMP", "older picture");
    }
    // The listing is taken before open so the directory can be compared after the close.
    const std::set<std::string> before = dir.names();
    CurrentDirectory cd(dir.path());
    const CaseParameters p = case_of(640, 480, true);
    PictureFile f;
    f.publication = Publication::when_complete;
    choose_picture_name(f);
    open_picture_file(f, p, palette_of(true));
    std::vector<uint8_t> row(640, 7);
    write_picture_row(f, p, 0, row.data());
    close_picture_file(f, true);  // keeping what is not complete keeps nothing
    EXPECT_EQ(dir.names(), before);
    if (last_resort) {
      EXPECT_EQ(test::read_text(dir / "ZENOPIC_.BMP"), "older picture");
    }
  }
}

// The reservation belongs to whoever holds it now: when someone replaced it,
// discarding the picture leaves their file alone.
TEST(PictureFileWhenComplete, DiscardLeavesAReplacedReservationAlone) {
  TempDir dir;
  CurrentDirectory cd(dir.path());
  PictureFile f;
  f.publication = Publication::when_complete;
  choose_picture_name(f);
  open_picture_file(f, case_of(640, 480, true), palette_of(true));
  // The reservation is removed, and another file takes the name while the picture is still open.
  std::filesystem::remove(dir / "ZENOPIC0.BMP");
  test::write_text(dir / "ZENOPIC0.BMP", "someone else's");
  // keep = false discards the picture, but it must not delete what now holds the name.
  close_picture_file(f, false);
  EXPECT_EQ(test::read_text(dir / "ZENOPIC0.BMP"), "someone else's");
}

// The last resort is replaced as a whole when the new picture is complete.
TEST(PictureFileWhenComplete, LastResortIsReplacedWhenComplete) {
  TempDir dir;
  for (const auto& name : names_upto(36)) test::write_text(dir / name, "x");
  test::write_text(dir / "ZENOPIC_.BMP", std::string(2'000'000, '\xFF'));
  CurrentDirectory cd(dir.path());
  const CaseParameters p = case_of(640, 480, true);
  PictureFile f;
  f.publication = Publication::when_complete;
  choose_picture_name(f);
  open_picture_file(f, p, palette_of(true));
  std::vector<uint8_t> row(640, 3);
  for (int r = 0; r < 480; ++r) write_picture_row(f, p, r, row.data());
  // Before completion, the older file is still whole under the name.
  EXPECT_EQ(std::filesystem::file_size(dir / "ZENOPIC_.BMP"), 2'000'000u);
  complete_picture_file(f);
  close_picture_file(f, true);
  // After completion, the name holds exactly the new picture.
  EXPECT_EQ(std::filesystem::file_size(dir / "ZENOPIC_.BMP"), 153920u);
  // The replacement leaves no second name behind.
  EXPECT_EQ(dir.names().size(), 37u);
}

TEST(PictureFile, WriteFailureThrowsFileError) {
  TempDir dir;
  CurrentDirectory cd(dir.path());
  const CaseParameters p = case_of(640, 480, true);
  PictureFile f;
  choose_picture_name(f);
  open_picture_file(f, p, palette_of(true));
  // The real descriptor is kept aside so the file can still be closed and deleted at the end.
  const int writable = f.fd;
  f.fd = ::open("/dev/null", O_RDONLY);  // writes now fail
  std::vector<uint8_t> row(640, 1);
  // The failed write comes out of write_picture_row as FileError.
  EXPECT_THROW(write_picture_row(f, p, 0, row.data()), FileError);
  ::close(f.fd);
  // The read-only descriptor was closed by hand; with the real one back, close_picture_file closes
  // and deletes the actual file.
  f.fd = writable;
  close_picture_file(f, false);
}

}  // namespace
}  // namespace zeno
