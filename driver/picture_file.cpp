#include "driver/picture_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace zeno {

namespace {

constexpr std::string_view name_characters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// How often the name is chosen again when others keep taking it first.
constexpr int name_attempts = 64;

std::string picture_name_with(char c) { return std::string("ZENOPIC") + c + ".BMP"; }

void put16(std::vector<uint8_t>& bytes, std::size_t at, uint32_t v) {
  bytes[at] = static_cast<uint8_t>(v);
  bytes[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t v) {
  put16(bytes, at, v & 0xFFFFu);
  put16(bytes, at + 2, v >> 16);
}

// Writes all of `data` at `offset`; returns 0 or the errno of the failure.
int write_all_at(int fd, const uint8_t* data, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return 0;
}

bool name_taken(const std::string& name) {
  struct stat st;
  if (::lstat(name.c_str(), &st) == 0) return true;
  return errno != ENOENT;  // anything we cannot look at counts as taken
}

FileError not_overwritten(const std::string& path, const char* what) {
  return FileError(path + ": not overwritten: " + what +
                   "; pictures are only written into regular files of the output directory");
}

// The last-resort name may be overwritten only when it is a regular file
// that has no other name.
void check_overwritable(const std::string& path, const struct stat& st) {
  if (S_ISLNK(st.st_mode)) throw not_overwritten(path, "it is a symbolic link");
  if (!S_ISREG(st.st_mode)) throw not_overwritten(path, "it is not a regular file");
  if (st.st_nlink > 1) throw not_overwritten(path, "it has other names (hard links)");
}

// Opens an existing last-resort file for writing, without following a link
// and without blocking on a special file; refuses anything but a regular
// file of one name.
int open_existing_last_resort(const std::string& path) {
  struct stat st;
  if (::lstat(last_resort_picture_name, &st) != 0) throw file_error(path, "cannot open the picture file", errno);
  check_overwritable(path, st);
  const int fd = ::open(last_resort_picture_name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP) throw not_overwritten(path, "it is a symbolic link");
    throw file_error(path, "cannot open the picture file", errno);
  }
  try {
    if (::fstat(fd, &st) != 0) throw file_error(path, "cannot open the picture file", errno);
    check_overwritable(path, st);
  } catch (...) {
    ::close(fd);
    throw;
  }
  return fd;
}

// Opens the picture's name: the chosen name is created anew (O_EXCL, which
// never follows a link); when someone else took it since it was chosen, the
// next free name is chosen. The last resort is also opened when it exists.
// Sets `created` when the file is new.
int open_name(PictureFile& file, bool& created) {
  for (int attempt = 0; attempt < name_attempts; ++attempt) {
    const std::string name(trimmed(file.picture_name));
    file.path = path_in_current_directory(name);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      created = true;
      return fd;
    }
    if (errno != EEXIST) throw file_error(file.path, "cannot create the picture file", errno);
    if (name == last_resort_picture_name) {
      created = false;
      return open_existing_last_resort(file.path);
    }
    choose_picture_name(file);
  }
  throw FileError(file.path + ": cannot create the picture file: other processes took every free name first");
}

// ".ZENOPIC0.BMP" followed by `suffix`: a hidden name next to the picture's.
std::string hidden_name(const PictureFile& file, const std::string& suffix) {
  std::string name = ".";
  name += trimmed(file.picture_name);
  name += suffix;
  return name;
}

mode_t current_umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// The file the picture is written into until it is complete: unnamed in the
// current directory, or, where the file system has no unnamed files, a
// hidden name next to the picture's.
int open_staging_file(PictureFile& file) {
  const int fd = ::open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd >= 0) return fd;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
    throw file_error(file.path, "cannot create the picture file", errno);
  std::string name = hidden_name(file, "-XXXXXX");
  const int named = ::mkostemp(name.data(), O_CLOEXEC);
  if (named < 0) throw file_error(file.path, "cannot create the picture file", errno);
  file.staging_name = name;
  ::fchmod(named, 0666 & ~current_umask());
  return named;
}

// Gives the unnamed data file a hidden name of its own, from which it is
// renamed over the reservation.
std::string link_unnamed_file(const PictureFile& file) {
  const std::string proc_path = "/proc/self/fd/" + std::to_string(file.fd);
  for (int n = 0; n < name_attempts; ++n) {
    std::string suffix = "-";
    suffix += std::to_string(::getpid());
    suffix += '-';
    suffix += std::to_string(n);
    const std::string hidden = hidden_name(file, suffix);
    int linked = ::linkat(AT_FDCWD, proc_path.c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW);
    if (linked != 0 && errno == ENOENT) linked = ::linkat(file.fd, "", AT_FDCWD, hidden.c_str(), AT_EMPTY_PATH);
    if (linked == 0) return hidden;
    if (errno != EEXIST) throw file_error(file.path, "cannot give the picture its name", errno);
  }
  throw file_error(file.path, "cannot give the picture its name", EEXIST);
}

// Removes the reservation when it is still the empty file we created.
void drop_reservation(PictureFile& file) {
  if (!file.name_reserved) return;
  file.name_reserved = false;
  const std::string name(trimmed(file.picture_name));
  struct stat st;
  if (::lstat(name.c_str(), &st) == 0 && st.st_dev == file.reserved_device && st.st_ino == file.reserved_inode &&
      st.st_size == 0)
    ::unlink(name.c_str());
}

void discard_unpublished(PictureFile& file) {
  if (!file.staging_name.empty()) ::unlink(file.staging_name.c_str());
  file.staging_name.clear();
  drop_reservation(file);
}

void fill_header(PictureFile& file, const CaseParameters& params, const Palette& palette) {
  file.bits_per_pixel = palette.bits_per_pixel;
  file.row_length = row_length_for(file.bits_per_pixel, params.width);
  file.header_words = 2 * params.last_color_index + 29;
  file.header_records = (2 * file.header_words - 1) / file.row_length + 1;

  const uint32_t colors = static_cast<uint32_t>(params.last_color_index + 1);
  const uint32_t data_offset = static_cast<uint32_t>(file.header_records * file.row_length);
  const uint32_t file_size = static_cast<uint32_t>((file.header_records + params.height) * file.row_length);

  std::vector<uint8_t>& h = file.header;
  h.assign(static_cast<std::size_t>(2 * file.header_words), 0);
  h[0] = 'B';
  h[1] = 'M';
  put32(h, 2, file_size);
  put16(h, 6, 0);
  put16(h, 8, 0);
  put32(h, 10, data_offset);
  put32(h, 14, 40);
  put32(h, 18, static_cast<uint32_t>(params.width));
  put32(h, 22, static_cast<uint32_t>(params.height));
  put16(h, 26, 1);
  put16(h, 28, static_cast<uint32_t>(file.bits_per_pixel));
  put32(h, 30, 0);
  put32(h, 34, 0);
  put32(h, 38, 0);
  put32(h, 42, 0);
  put32(h, 46, colors);
  put32(h, 50, colors);
}

}  // namespace

FileError file_error(const std::string& path, const char* what, int err) {
  return FileError(path + ": " + what + ": " + std::strerror(err));
}

std::string path_in_current_directory(const std::string& name) {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return name;
  std::string path(buffer);
  if (path.empty() || path.back() != '/') path += '/';
  return path + name;
}

void choose_picture_name(PictureFile& file) {
  for (char c : name_characters) {
    const std::string name = picture_name_with(c);
    if (!name_taken(name)) {
      file.picture_name = name;
      return;
    }
  }
  file.picture_name = last_resort_picture_name;
}

void open_picture_file(PictureFile& file, const CaseParameters& params, const Palette& palette) {
  if (file.fd >= 0) throw std::logic_error("open_picture_file: a picture file is still open");
  fill_header(file, params, palette);
  file.published = false;
  file.name_reserved = false;
  file.staging_name.clear();

  bool created = false;
  const int named = open_name(file, created);
  if (file.publication == Publication::in_place) {
    // Truncating matters for ZENOPIC_.BMP, which is overwritten when all other names are taken.
    if (!created && ::ftruncate(named, 0) != 0) {
      const int err = errno;
      ::close(named);
      throw file_error(file.path, "cannot create the picture file", err);
    }
    file.fd = named;
  } else {
    struct stat st;
    if (created && ::fstat(named, &st) == 0) {
      file.name_reserved = true;
      file.reserved_device = st.st_dev;
      file.reserved_inode = st.st_ino;
    }
    ::close(named);
    try {
      file.fd = open_staging_file(file);
    } catch (...) {
      discard_unpublished(file);
      throw;
    }
  }
  try {
    write_header_records(file, palette);
  } catch (...) {
    ::close(file.fd);
    file.fd = -1;
    if (file.publication == Publication::in_place)
      ::unlink(file.path.c_str());
    else
      discard_unpublished(file);
    throw;
  }
}

void write_header_records(PictureFile& file, const Palette& palette) {
  const int32_t colors = (static_cast<int32_t>(file.header.size()) - header_palette_offset) / 4;
  for (int32_t i = 0; i < colors; ++i) put32(file.header, header_palette_offset + 4 * i, palette.entries[i]);
  // The header, then filler up to the end of its last record.
  std::vector<uint8_t> records(static_cast<std::size_t>(file.header_records * file.row_length), 0);
  std::memcpy(records.data(), file.header.data(), file.header.size());
  if (const int err = write_all_at(file.fd, records.data(), records.size(), 0))
    throw file_error(file.path, "cannot write the picture header", err);
}

void write_picture_row(PictureFile& file, const CaseParameters& params, int r, const uint8_t* row_buffer) {
  if (r < 0 || r >= params.height) throw std::out_of_range("write_picture_row: row outside the picture");
  std::vector<uint8_t> record(static_cast<std::size_t>(file.row_length), 0);
  if (file.bits_per_pixel == 4) {
    // Column 0 in the high four bits.
    for (int32_t c = 0; c < params.width; ++c) {
      const auto nibble = static_cast<uint8_t>(row_buffer[c] & 0x0F);
      record[static_cast<std::size_t>(c / 2)] |= (c % 2 == 0) ? static_cast<uint8_t>(nibble << 4) : nibble;
    }
  } else {
    std::memcpy(record.data(), row_buffer, static_cast<std::size_t>(params.width));
  }
  const int64_t record_number = static_cast<int64_t>(file.header_records) + params.height - r;
  const auto offset = static_cast<off_t>((record_number - 1) * file.row_length);
  if (const int err = write_all_at(file.fd, record.data(), record.size(), offset))
    throw file_error(file.path, "cannot write a picture row", err);
}

void complete_picture_file(PictureFile& file) {
  if (file.publication != Publication::when_complete || file.published || file.fd < 0) return;
  // On the disk before it has a name: after a power cut the name holds the
  // empty reservation or the whole picture.
  if (::fdatasync(file.fd) != 0) throw file_error(file.path, "cannot write the picture file", errno);
  const std::string name(trimmed(file.picture_name));
  const std::string from = file.staging_name.empty() ? link_unnamed_file(file) : file.staging_name;
  if (::rename(from.c_str(), name.c_str()) != 0) {
    const int err = errno;
    if (file.staging_name.empty()) ::unlink(from.c_str());
    throw file_error(file.path, "cannot give the picture its name", err);
  }
  file.staging_name.clear();
  file.name_reserved = false;
  file.published = true;
}

void close_picture_file(PictureFile& file, bool keep) {
  if (file.fd < 0) return;
  const int closed = ::close(file.fd);
  const int close_err = errno;
  file.fd = -1;
  if (file.publication == Publication::when_complete && !file.published) {
    discard_unpublished(file);
    return;
  }
  if (!keep) {
    if (::unlink(file.path.c_str()) != 0 && errno != ENOENT)
      throw file_error(file.path, "cannot delete the picture file", errno);
    return;
  }
  if (closed != 0 && close_err != EINTR) throw file_error(file.path, "cannot close the picture file", close_err);
}

}  // namespace zeno
