#pragma once
// A finished picture out into the world: its picture file read back as
// colour indices and palette, and written as a PNG that carries its view.

#include <string>
#include <string_view>

#include "driver/png_file.hpp"
#include "driver/records.hpp"
#include "engine/palette.hpp"

namespace zeno {

// The PNG beside a picture file: the same name with .PNG for .BMP
// ("ZENOPIC3.BMP" -> "ZENOPIC3.PNG"); other names get ".PNG" appended.
std::string png_name_for(std::string_view picture_name);

// The picture a picture file holds (as the program writes them: 4 or 8
// bits per pixel, bottom-up rows), read from `fd` (open for reading; the
// position is not used). Throws FileError naming `path` when the file is not
// such a picture or cannot be read.
IndexedPicture read_picture_file(int fd, const std::string& path);
IndexedPicture read_picture_file(const std::string& path);

// Reads the picture of a picture file still open for writing (the
// descriptor's file, even after it was renamed or deleted).
IndexedPicture read_open_picture_file(int write_fd, const std::string& path);

// The picture's colours as its palette holds them (0x00RRGGBB, the picture
// file's colours): entries 0 .. last_color_index.
void use_palette(IndexedPicture& picture, const Palette& palette);

}  // namespace zeno
