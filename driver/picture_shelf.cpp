/*
 * PictureShelf keeps the latest picture's view text, file name, directory and read-back pixels
 * under one mutex, so the logic thread can write them while the window's threads read them.
 * install() points the session's three hooks at picture_started, picture_completed and
 * palette_changed. Started replaces the view, name and directory and drops the old pixels.
 * Completed reads the pixels back from the still-open file and applies the palette. Rotations then
 * recolour those pixels. Each reader copies its value under the lock, and export_png writes from
 * such copies.
 */
#include "driver/picture_shelf.hpp"

#include <cstdio>

#include "driver/picture_export.hpp"
#include "driver/view_file.hpp"

namespace zeno {

namespace {

// The directory part of a path: "/out/ZENOPIC3.BMP" gives "/out", "/ZENOPIC3.BMP" gives "/" (a
// slash at 0 keeps the root), and a path with no slash gives "".
std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

void PictureShelf::picture_started(const Session& s) {
  const std::string name(trimmed(s.picture.picture_name));
  // The view text is built before the lock is taken, so the lock is held only for the assignments
  // below.
  std::string text = write_view(s.picture_view, name);
  std::lock_guard lock(mutex_);
  view_text_ = std::move(text);
  picture_name_ = name;
  directory_ = directory_of(s.picture.path);
  picture_.reset();
}

void PictureShelf::picture_completed(const Session& s) {
  std::optional<IndexedPicture> picture;
  try {
    // The file is read through its open descriptor, which still reaches the picture's data after a
    // rename or deletion.
    picture = read_open_picture_file(s.picture.fd, s.picture.path);
    use_palette(*picture, s.palette);
  } catch (const FileError& e) {
    std::fprintf(stderr, "zenoplot: the picture cannot be exported: %s\n", e.what());
    // Nothing is offered when the read-back or the palette fails, rather than a half-built
    // picture.
    picture.reset();
  }
  std::lock_guard lock(mutex_);
  picture_ = std::move(picture);
}

void PictureShelf::palette_changed(const Palette& palette) {
  std::lock_guard lock(mutex_);
  if (picture_) use_palette(*picture_, palette);
}

void PictureShelf::install(Session& s) {
  s.on_picture_started = [this](const Session& session) { picture_started(session); };
  s.on_picture_completed = [this](const Session& session) { picture_completed(session); };
  s.on_palette_rotated = [this](const Session& session) { palette_changed(session.palette); };
}

std::optional<std::string> PictureShelf::view_text() const {
  std::lock_guard lock(mutex_);
  return view_text_;
}

bool PictureShelf::has_picture() const {
  std::lock_guard lock(mutex_);
  return picture_.has_value();
}

std::string PictureShelf::picture_name() const {
  std::lock_guard lock(mutex_);
  return picture_name_;
}

std::string PictureShelf::directory() const {
  std::lock_guard lock(mutex_);
  return directory_;
}

bool PictureShelf::export_png(const std::string& path) const {
  std::optional<IndexedPicture> picture;
  std::string text;
  {
    std::lock_guard lock(mutex_);
    // Without both a completed picture and a view text, no PNG is written.
    if (!picture_ || !view_text_) return false;
    picture = picture_;
    text = *view_text_;
  }
  // The PNG is written from the copies, outside the lock, so the hooks are never held up by the
  // write.
  write_png(path, *picture, text);
  return true;
}

}  // namespace zeno
