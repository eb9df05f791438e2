#pragma once
// The picture file: a BMP written as fixed-length records of one pixel row
// each, rows in the order they are produced, header rewritable later.
//
// Record n (from 1) occupies bytes (n - 1) * row_length .. n * row_length - 1.
// The header fills the first header_records records; screen row r (row 0 at
// the top) goes to record header_records + height - r, so the file holds the
// rows bottom-up as a BMP with a positive height does.
//
// Only files of the output directory are written: names are created with
// O_EXCL and opened without following symbolic links, and the last-resort
// name ZENOPIC_.BMP is overwritten only when it is a regular file with no
// other name.
//
// Two ways of reaching the name (Publication):
//   in_place       the file grows under its name row by row (the window
//                  program: what is computed is on disk at once);
//   when_complete  the name is reserved with an empty file, the picture is
//                  written into an unnamed file of the same directory and
//                  takes over the name only when complete_picture_file() is
//                  called after the last row (the batch renderer: whatever
//                  ends the process, SIGKILL and power cuts included, no
//                  picture name ever holds a partial picture).

#include <sys/types.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/records.hpp"
#include "engine/palette.hpp"

namespace zeno {

// A picture file or run log that cannot be created or written. The message
// names the file and the operating system's reason.
struct FileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "<path>: <what failed>: <strerror(err)>"
FileError file_error(const std::string& path, const char* what, int err);

// The absolute path of `name` in the current directory.
std::string path_in_current_directory(const std::string& name);

enum class Publication { in_place, when_complete };

struct PictureFile {
  std::string picture_name = std::string(picture_name_length, ' ');  // "ZENOPICc.BMP"; kept between cases
  int32_t row_length = 0;
  int32_t header_words = 0;
  int32_t header_records = 0;
  int32_t bits_per_pixel = 8;
  std::vector<uint8_t> header;  // the in-memory header, 2 * header_words bytes
  Publication publication = Publication::in_place;
  int fd = -1;                  // the open picture data, -1 when closed
  std::string path;             // absolute path of the picture's name

  // when_complete only: the reservation of the name, the named staging file
  // used where the file system has no unnamed files, and whether the picture
  // has its name yet.
  bool name_reserved = false;   // we created the (empty) file under the name
  dev_t reserved_device = 0;
  ino_t reserved_inode = 0;
  std::string staging_name;     // "" for an unnamed file
  bool published = false;
};

// Record length of a row: the BMP row size rounded up to a multiple of 4 bytes.
inline int32_t row_length_for(int32_t bits_per_pixel, int32_t width) {
  return ((bits_per_pixel * (width - 1)) / 8 / 4) * 4 + 4;
}

// The byte offset of the BMP palette in the header.
inline constexpr int32_t header_palette_offset = 54;

// The name used when ZENOPIC0.BMP .. ZENOPICZ.BMP are all taken.
inline constexpr const char* last_resort_picture_name = "ZENOPIC_.BMP";

// First free name ZENOPIC0.BMP .. ZENOPICZ.BMP in the current directory, else
// ZENOPIC_.BMP. A name counts as taken when anything (a dangling symbolic
// link included) is there.
void choose_picture_name(PictureFile& file);

// Fills the header from the case and palette, creates the file in the current
// directory and writes the header records. The chosen name is created with
// O_EXCL; when another process took it in the meantime, the next free name is
// chosen instead (picture_name then tells which). An existing ZENOPIC_.BMP is
// truncated (in place) or replaced when complete (when_complete); one that is
// a symbolic link, not a regular file or a file with other names is refused.
// On a failure nothing is left behind and FileError is thrown.
void open_picture_file(PictureFile& file, const CaseParameters& params, const Palette& palette);

// Writes the in-memory header (palette refreshed from `palette`) into records 1..header_records.
void write_header_records(PictureFile& file, const Palette& palette);

// Packs row r (row 0 at the top) and writes it to record header_records + height - r.
void write_picture_row(PictureFile& file, const CaseParameters& params, int r, const uint8_t* row_buffer);

// Called once the last row is written. when_complete: flushes the data to the
// disk and gives the picture its name (atomically replacing the reservation).
// in_place: nothing to do. Throws FileError; the picture is then still
// unnamed and close_picture_file(file, false) discards it.
void complete_picture_file(PictureFile& file);

// Closes the file; deletes it unless keep. A picture that never got its name
// (when_complete) is discarded either way: its unnamed data goes, and so does
// the reservation while it is still the empty file we created. Nothing
// happens when no file is open.
void close_picture_file(PictureFile& file, bool keep);

}  // namespace zeno
