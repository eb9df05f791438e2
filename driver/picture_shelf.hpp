#pragma once
// The last picture and its view, handed from the logic thread, which computes
// them, to the window's menus, which copy the view and export the picture as
// a PNG. Everything here is guarded by one lock; the menus never touch the
// session.

#include <mutex>
#include <optional>
#include <string>

#include "driver/png_file.hpp"
#include "driver/session.hpp"

namespace zeno {

class PictureShelf {
 public:
  // --- logic thread ---
  // A picture started: its view (as validated) and its file's name. The
  // previous picture is no longer offered.
  void picture_started(const Session& s);
  // The picture ran to its last row: its rows are read back from its file.
  // A file that cannot be read back leaves nothing to export (reported on
  // stderr).
  void picture_completed(const Session& s);
  // The palette rotated: an export takes the colours last shown.
  void palette_changed(const Palette& palette);
  // Makes the session's picture hooks call the three above.
  void install(Session& s);

  // --- any thread ---
  // The view text of the last picture started (naming its file); nothing
  // before the first picture.
  std::optional<std::string> view_text() const;
  // Whether a completed picture can be exported.
  bool has_picture() const;
  // Its file's name ("ZENOPIC3.BMP") and the directory the file was written
  // to; empty before the first picture.
  std::string picture_name() const;
  std::string directory() const;
  // Writes the completed picture, in its palette as last shown, with its
  // view as a PNG at `path`. False when there is no completed picture;
  // throws FileError when the PNG cannot be written.
  bool export_png(const std::string& path) const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> view_text_;
  std::string picture_name_;
  std::string directory_;
  std::optional<IndexedPicture> picture_;
};

}  // namespace zeno
