#pragma once
// A file that takes its name only once it is whole (the PNG pictures), made
// the way the batch renderer makes its picture files: the data goes into an
// unnamed file of the name's directory (where the file system has no unnamed
// files, into a new hidden name beside it, created with O_EXCL and without
// following links), reaches the disk, and is then renamed over the name. So
// the name never holds a partial file, nothing is ever written through a
// symbolic link, and a process that dies half way leaves nothing behind.
//
// An existing file under the name is replaced only when it is a regular file
// with no other name; a symbolic link, anything but a regular file, or a
// file with other names (hard links) is left alone and refused.

#include <sys/stat.h>

#include <string>

namespace zeno {

class WholeFile {
 public:
  // Opens the unnamed file in the directory of `path`. `noun` names the file
  // in messages ("the PNG"). Throws FileError naming `path`.
  WholeFile(std::string path, std::string noun);
  ~WholeFile();  // discards the data unless published
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  // The descriptor to write the data to (open for writing).
  int fd() const { return fd_; }

  // Flushes the data to the disk and gives it the name, replacing what is
  // there. Throws FileError; the data is then still unnamed and goes with
  // this object.
  void publish();

 private:
  std::string link_hidden_name();
  [[noreturn]] void fail(const char* what, int err) const;

  std::string path_;
  std::string noun_;
  std::string base_;     // the name within the directory
  int directory_ = -1;   // the directory, open
  int fd_ = -1;
  std::string staging_;  // the hidden name, where the data has one
  bool published_ = false;
};

// Whether a file found under a name may be replaced: "" when it may, else
// why not ("it is a symbolic link").
std::string why_not_replaceable(const struct stat& st);

}  // namespace zeno
