#pragma once
// PNG pictures: 8-bit indexed, lossless, with the picture's view in a text
// chunk, so that any image viewer shows the picture and ZenoPlot can load the
// view back (libpng).
//
// The view text (view_file.hpp) is stored uncompressed in an iTXt chunk with
// the keyword "ZenoPlot view", before the image data. A tEXt chunk with the
// same keyword and text follows it (view texts are plain ASCII): tools that
// know only tEXt and zTXt, such as ImageMagick 6, show that one and keep it
// when they rewrite the file. A tEXt chunk "Software" names the program.
// Reading takes the iTXt chunk, else a tEXt or zTXt chunk of that keyword.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeno {

// The eight bytes every PNG file begins with.
inline constexpr std::string_view png_signature{"\x89PNG\r\n\x1a\n", 8};
// The keyword of the text chunk holding the view.
inline constexpr const char* png_view_keyword = "ZenoPlot view";

// A picture of colour indices and its palette.
struct IndexedPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> indices;  // row 0 (the top) first, `width` per row
  std::vector<uint32_t> colors;  // 0x00RRGGBB, at most 256 entries
};

// Writes `picture` as an 8-bit indexed PNG with `view_text` in its view
// chunk. The file takes the name `path` only when whole (whole_file.hpp):
// an existing regular file of one name there is replaced, a symbolic link or
// anything else is refused. Throws FileError naming `path`.
void write_png(const std::string& path, const IndexedPicture& picture, std::string_view view_text);

struct PngText {
  std::string keyword;
  std::string text;
  bool international = false;  // an iTXt chunk (UTF-8); else tEXt or zTXt (Latin-1)
};

struct PngReading {
  std::optional<IndexedPicture> picture;  // 8-bit indexed pictures, when asked for
  std::vector<PngText> texts;             // every text chunk, in file order
  std::string error;                      // one line when the file is not a whole PNG
};

// Reads a whole PNG file, checking every chunk: a file cut short or damaged
// is an error. With `keep_pixels` an 8-bit indexed picture is returned with
// its palette (other kinds are an error); without, the rows are read one at
// a time and dropped.
PngReading read_png(const std::string& path, bool keep_pixels);

struct PngViewText {
  std::optional<std::string> text;  // the view chunk's text
  std::string error;                // why there is none
};

// The view text of a PNG the program wrote.
PngViewText read_png_view_text(const std::string& path);

}  // namespace zeno
