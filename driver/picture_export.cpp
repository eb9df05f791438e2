/*
 * Reads a 4- or 8-bit BMP file back into an IndexedPicture: its size, its colour table and one
 * colour index per pixel, with the top row first. read_picture_file(fd, path) does the work in
 * three positioned reads: the 54-byte header, the colour table and the pixel rows. Any header,
 * size or index it refuses throws a FileError. The path and write-descriptor entry points open a
 * descriptor for reading and close it whether the read returns or throws. png_name_for and
 * use_palette prepare a read picture for export under a PNG name with another palette.
 */
#include "driver/picture_export.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "driver/case_rules.hpp"
#include "driver/picture_file.hpp"

namespace zeno {

namespace {

// The 14-byte file header plus the 40-byte info header; the colour table is read from here.
constexpr std::size_t info_header_end = 54;

// Little-endian. The top byte is widened to uint32_t so that shifting it by 24 cannot overflow an
// int.
uint32_t u32(const std::vector<uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

uint16_t u16(const std::vector<uint8_t>& b, std::size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

// Reads exactly `size` bytes at `offset`; returns 0, the errno of a failure,
// or -1 when the file ends first.
int read_all_at(int fd, uint8_t* data, std::size_t size, off_t offset) {
  // pread leaves the descriptor's offset alone, so the loop advances its own offset and repeats
  // after short reads.
  while (size > 0) {
    const ssize_t n = ::pread(fd, data, size, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return -1;
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return 0;
}

FileError not_a_picture(const std::string& path, const char* why) {
  return FileError(path + ": not a picture file ZenoPlot wrote: " + why);
}

void read_or_throw(int fd, const std::string& path, std::vector<uint8_t>& bytes, off_t offset) {
  const int err = read_all_at(fd, bytes.data(), bytes.size(), offset);
  if (err < 0) throw not_a_picture(path, "it ends early");
  if (err > 0) throw file_error(path, "cannot read the picture file", err);
}

}  // namespace

// "ZENOPICc.BMP" padded with blanks gives "ZENOPICc.PNG". Only an upper-case ".BMP" is removed;
// any other name just gets ".PNG" appended.
std::string png_name_for(std::string_view picture_name) {
  std::string name(trimmed(picture_name));
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".BMP") == 0) name.resize(name.size() - 4);
  return name + ".PNG";
}

IndexedPicture read_picture_file(int fd, const std::string& path) {
  std::vector<uint8_t> head(info_header_end);
  read_or_throw(fd, path, head, 0);
  // Offset 14 holds the info header's size, which must be 40.
  if (head[0] != 'B' || head[1] != 'M' || u32(head, 14) != 40) throw not_a_picture(path, "no BMP header");
  const auto width = static_cast<int32_t>(u32(head, 18));
  const auto height = static_cast<int32_t>(u32(head, 22));
  const uint16_t bits = u16(head, 28);
  // The number of colours in the table. A count of 0 is refused at the check below rather than
  // read as a full table.
  const uint32_t colors = u32(head, 46);
  const uint32_t data_offset = u32(head, 10);
  if (width < 1 || width > widest_picture || height < 1 || height > tallest_picture)
    throw not_a_picture(path, "a size the program does not make");
  // Offset 30 (compression) must be 0, and the table may hold at most 2^bits entries: 16 or 256.
  if ((bits != 4 && bits != 8) || u32(head, 30) != 0 || colors < 1 || colors > (1u << bits))
    throw not_a_picture(path, "not 4 or 8 bits per pixel with a colour table");

  IndexedPicture picture;
  picture.width = width;
  picture.height = height;
  std::vector<uint8_t> table(4 * colors);
  read_or_throw(fd, path, table, static_cast<off_t>(info_header_end));
  for (uint32_t i = 0; i < colors; ++i) picture.colors.push_back(u32(table, 4 * i) & 0x00FFFFFFu);

  const int32_t row_length = row_length_for(bits, width);
  std::vector<uint8_t> rows(static_cast<std::size_t>(row_length) * height);
  // The pixel rows start at the file header's data offset, not necessarily right after the table.
  read_or_throw(fd, path, rows, static_cast<off_t>(data_offset));
  picture.indices.resize(static_cast<std::size_t>(width) * height);
  for (int32_t r = 0; r < height; ++r) {
    // The file holds the bottom row first.
    const uint8_t* record = rows.data() + static_cast<std::size_t>(height - 1 - r) * row_length;
    uint8_t* out = picture.indices.data() + static_cast<std::size_t>(r) * width;
    for (int32_t c = 0; c < width; ++c) {
      // In 4-bit rows the high nibble is the left pixel: byte 0x3A gives column 0 index 3 and
      // column 1 index 10.
      const uint8_t index = bits == 8 ? record[c] : (c % 2 == 0 ? record[c / 2] >> 4 : record[c / 2] & 0x0F);
      // Refusing indices past the table guarantees that every pixel names a colour in
      // picture.colors.
      if (index >= colors) throw not_a_picture(path, "a pixel beyond the colour table");
      out[c] = index;
    }
  }
  return picture;
}

namespace {

// Reads the picture from a descriptor opened for reading, and closes it.
IndexedPicture read_and_close(int fd, const std::string& path) {
  try {
    IndexedPicture picture = read_picture_file(fd, path);
    ::close(fd);
    return picture;
  } catch (...) {
    ::close(fd);
    throw;
  }
}

}  // namespace

IndexedPicture read_picture_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw file_error(path, "cannot open the picture file", errno);
  return read_and_close(fd, path);
}

IndexedPicture read_open_picture_file(int write_fd, const std::string& path) {
  // The descriptor was opened for writing only; its file is opened again
  // for reading through /proc, which finds it whatever its name is now.
  const std::string link = "/proc/self/fd/" + std::to_string(write_fd);
  const int fd = ::open(link.c_str(), O_RDONLY | O_CLOEXEC);
  // When the /proc link cannot be opened, the file is read again by its path instead.
  if (fd < 0) return read_picture_file(path);
  return read_and_close(fd, path);
}

void use_palette(IndexedPicture& picture, const Palette& palette) {
  // Replaces only the colour table with the palette's first size() entries, top bytes cleared. The
  // pixel indices stay as they were read.
  picture.colors.assign(palette.entries.begin(), palette.entries.begin() + palette.size());
  for (uint32_t& c : picture.colors) c &= 0x00FFFFFFu;
}

}  // namespace zeno
