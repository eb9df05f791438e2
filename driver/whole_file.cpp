/*
 * Writes data into an unnamed file in the target's directory, or, where that is not supported,
 * into a new hidden name beside the target. publish then syncs the data, refuses a target that
 * why_not_replaceable rejects, gives an unnamed file a hidden name and renames it over the target.
 * Calls go in order: construction, writes to fd(), then publish.
 */
#include "driver/whole_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "driver/picture_file.hpp"

namespace zeno {

namespace {

// How many hidden names are tried before giving up.
constexpr int name_attempts = 64;

mode_t current_umask() {
  // The umask can only be read by setting it, so it is put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

std::string why_not_replaceable(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  if (st.st_nlink > 1) return "it has other names (hard links)";
  return "";
}

WholeFile::WholeFile(std::string path, std::string noun) : path_(std::move(path)), noun_(std::move(noun)) {
  const std::size_t slash = path_.rfind('/');
  // "a.png" gives ".", "/a.png" gives "/" and "pics/a.png" gives "pics".
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
  base_ = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  if (base_.empty() || base_ == "." || base_ == "..") fail("cannot create", EISDIR);
  directory_ = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory_ < 0) fail("cannot create", errno);

  fd_ = ::openat(directory_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd_ >= 0) return;
  const int err = errno;
  // These codes send it to the hidden-name way; any other code is a failure. The directory is
  // closed by hand because a throwing constructor runs no destructor.
  if (err != EOPNOTSUPP && err != EISDIR && err != EINVAL && err != ENOENT) {
    ::close(directory_);
    fail("cannot create", err);
  }
  // No unnamed files here: a new hidden name beside the file's.
  for (int n = 0; n < name_attempts && fd_ < 0; ++n) {
    // For example ".a.png-1234-0". O_EXCL makes sure the file is new, and O_NOFOLLOW refuses a
    // link already lying under that name.
    std::string name = "." + base_ + "-" + std::to_string(::getpid()) + "-" + std::to_string(n);
    fd_ = ::openat(directory_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      staging_ = std::move(name);
      ::fchmod(fd_, 0666 & ~current_umask());
    } else if (errno != EEXIST) {
      break;
    }
  }
  if (fd_ < 0) {
    const int named_err = errno;
    ::close(directory_);
    fail("cannot create", named_err);
  }
}

WholeFile::~WholeFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!published_ && !staging_.empty()) ::unlinkat(directory_, staging_.c_str(), 0);
  if (directory_ >= 0) ::close(directory_);
}

void WholeFile::fail(const char* what, int err) const { throw file_error(path_, (what + (" " + noun_)).c_str(), err); }

std::string WholeFile::link_hidden_name() {
  const std::string proc_path = "/proc/self/fd/" + std::to_string(fd_);
  for (int n = 0; n < name_attempts; ++n) {
    const std::string hidden = "." + base_ + "-" + std::to_string(::getpid()) + "-" + std::to_string(n);
    int linked = ::linkat(AT_FDCWD, proc_path.c_str(), directory_, hidden.c_str(), AT_SYMLINK_FOLLOW);
    // Where the /proc path is not found, the link is made from the descriptor itself with
    // AT_EMPTY_PATH.
    if (linked != 0 && errno == ENOENT) linked = ::linkat(fd_, "", directory_, hidden.c_str(), AT_EMPTY_PATH);
    if (linked == 0) return hidden;
    if (errno != EEXIST) fail("cannot name", errno);
  }
  fail("cannot name", EEXIST);
}

void WholeFile::publish() {
  if (published_) return;
  // Synced before naming, so the name never holds data not yet on the disk.
  if (::fsync(fd_) != 0) fail("cannot write", errno);
  struct stat st;
  // Links are not followed, so a symbolic link at the name is seen as one and refused. ENOENT only
  // means there is no file yet.
  if (::fstatat(directory_, base_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    const std::string why = why_not_replaceable(st);
    if (!why.empty())
      throw FileError(path_ + ": not overwritten: " + why + "; " + noun_ + " only replaces a regular file of one name");
  } else if (errno != ENOENT) {
    fail("cannot name", errno);
  }
  const bool unnamed = staging_.empty();
  if (unnamed) staging_ = link_hidden_name();
  if (::renameat(directory_, staging_.c_str(), directory_, base_.c_str()) != 0) {
    const int err = errno;
    ::unlinkat(directory_, staging_.c_str(), 0);
    staging_.clear();
    fail("cannot name", err);
  }
  staging_.clear();
  published_ = true;
}

}  // namespace zeno
