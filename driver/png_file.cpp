/*
 * Writes an indexed picture as an 8-bit palette PNG that carries the view as iTXt, and also as
 * tEXt when it is plain ASCII, plus a Software text. It reads PNGs either keeping 8-bit indexed
 * pixels or only walking the chunks to collect their texts, and finds the view text in them.
 * libpng reports failures through on_png_error, which long-jumps back to the setjmp in guarded().
 * The file, error message and failure flags live in a PngJob, and the work is done in a lambda
 * whose state sits in WriteState or ReadState outside the jumped-over frames. Errors become
 * FileError on writing and an error string on reading.
 */
#include "driver/png_file.hpp"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "driver/picture_file.hpp"
#include "driver/whole_file.hpp"

namespace zeno {

namespace {

// libpng reports errors by a long jump back to the setjmp of the call that
// started the work. Everything the work changes lives in a PngJob outside
// the jumped-over frames, and the work itself (`body`) keeps no object with
// a destructor on its own frame, so the jump skips no destructor.
struct PngJob {
  std::FILE* file = nullptr;
  std::string message;     // libpng's error message
  bool cut_short = false;  // the file ended before the PNG did
  bool write_failed = false;
  // Taken at the failing fwrite, because by the time write_png checks, libpng's cleanup and other
  // calls may have changed errno.
  int write_errno = 0;
};

// Never returns: it keeps the message for the caller and jumps back into guarded(), which then
// returns false.
extern "C" void on_png_error(png_structp png, png_const_charp message) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  job->message = message != nullptr ? message : "";
  png_longjmp(png, 1);
}

// Warnings are dropped; they end nothing.
extern "C" void on_png_warning(png_structp, png_const_charp) {}

extern "C" void read_png_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (std::fread(data, 1, length, job->file) != length) {
    // feof tells an early end of the file apart from a stream error; read_png turns the first into
    // "cut short".
    job->cut_short = std::feof(job->file) != 0;
    png_error(png, job->cut_short ? "the file ends early" : "read error");
  }
}

extern "C" void write_png_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, length, job->file) != length) {
    job->write_failed = true;
    job->write_errno = errno;
    png_error(png, "write error");
  }
}

extern "C" void flush_png(png_structp png) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  std::fflush(job->file);
}

// setjmp sits in this frame, which stays live while body() runs, so a long jump from on_png_error
// lands here and yields false; a normal return yields true.
template <typename Body>
bool guarded(png_structp png, Body& body) {
  if (setjmp(png_jmpbuf(png))) return false;
  body();
  return true;
}

struct WriteState {
  const IndexedPicture* picture;
  std::string_view view_text;
  std::vector<png_color> palette;
  std::vector<png_bytep> rows;
  png_text texts[3];
  int text_count;
};

}  // namespace

void write_png(const std::string& path, const IndexedPicture& picture, std::string_view view_text) {
  // A whole picture has width * height indices (3 x 2 needs 6) and 1 to 256 colours, the most a
  // PNG palette holds.
  if (picture.width < 1 || picture.height < 1 || picture.colors.empty() || picture.colors.size() > 256 ||
      picture.indices.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
    throw FileError(path + ": cannot write the PNG: not a whole picture");

  WholeFile whole(path, "the PNG");
  // fdopen takes the duplicate, and fclose below closes it, leaving WholeFile's own descriptor to
  // WholeFile.
  const int fd = ::dup(whole.fd());
  if (fd < 0) throw file_error(path, "cannot create the PNG", errno);
  PngJob job;
  job.file = ::fdopen(fd, "wb");
  if (job.file == nullptr) {
    const int err = errno;
    ::close(fd);
    throw file_error(path, "cannot create the PNG", err);
  }

  WriteState state{&picture, view_text, {}, {}, {}, 0};
  // Colours are 0x00RRGGBB: 0x00FF8000 gives red 0xFF, green 0x80 and blue 0x00.
  for (const uint32_t c : picture.colors)
    state.palette.push_back(png_color{static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8),
                                      static_cast<png_byte>(c)});
  // Row r starts r * width bytes into the indices, one byte per pixel; libpng's row type is not
  // const, hence the cast.
  for (int32_t r = 0; r < picture.height; ++r)
    state.rows.push_back(const_cast<png_bytep>(picture.indices.data() + static_cast<std::size_t>(r) * picture.width));
  // The png_text entries point into this copy, so it must outlive png_write_end.
  std::string text(view_text);
  std::memset(state.texts, 0, sizeof state.texts);
  state.texts[0].compression = PNG_ITXT_COMPRESSION_NONE;
  state.texts[0].key = const_cast<png_charp>(png_view_keyword);
  state.texts[0].text = text.data();
  state.texts[0].itxt_length = text.size();
  // An iTXt entry with no language tag and no translated keyword.
  state.texts[0].lang = const_cast<png_charp>("");
  state.texts[0].lang_key = const_cast<png_charp>("");
  state.texts[1].compression = PNG_TEXT_COMPRESSION_NONE;
  state.texts[1].key = const_cast<png_charp>("Software");
  state.texts[1].text = const_cast<png_charp>("ZenoPlot");
  // "ZenoPlot" is 8 characters.
  state.texts[1].text_length = 8;
  state.text_count = 2;
  // The copy for tools without iTXt, when the text is plain ASCII.
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return c != '\0' && (c & 0x80) == 0; });
  if (ascii) {
    state.texts[2].compression = PNG_TEXT_COMPRESSION_NONE;
    state.texts[2].key = const_cast<png_charp>(png_view_keyword);
    state.texts[2].text = text.data();
    state.texts[2].text_length = text.size();
    // The order becomes view (iTXt), view (tEXt), Software.
    std::swap(state.texts[1], state.texts[2]);
    state.text_count = 3;
  }

  // &job becomes the error pointer that on_png_error reads back.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, on_png_error, on_png_warning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool written = false;
  if (info != nullptr) {
    auto body = [&] {
      png_set_write_fn(png, &job, write_png_bytes, flush_png);
      png_set_IHDR(png, info, static_cast<png_uint_32>(state.picture->width),
                   static_cast<png_uint_32>(state.picture->height), 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                   PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
      png_set_PLTE(png, info, state.palette.data(), static_cast<int>(state.palette.size()));
      png_set_text(png, info, state.texts, state.text_count);
      png_write_info(png, info);
      png_write_image(png, state.rows.data());
      png_write_end(png, info);
    };
    written = guarded(png, body);
  } else {
    job.message = "out of memory";
  }
  // A struct that was never created is passed as null.
  png_destroy_write_struct(png != nullptr ? &png : nullptr, info != nullptr ? &info : nullptr);

  // Errors are ranked: a recorded fwrite errno first, then one from flush or close, then libpng's
  // message. fclose runs in every case, so the duplicate descriptor never stays open.
  int err = job.write_failed ? job.write_errno : 0;
  if (std::fflush(job.file) != 0 && err == 0) err = errno;
  if (std::fclose(job.file) != 0 && err == 0) err = errno;
  if (err != 0) throw file_error(path, "cannot write the PNG", err);
  if (!written) throw FileError(path + ": cannot write the PNG: " + job.message);
  // Reached only when every write, flush and close succeeded.
  whole.publish();
}

namespace {

struct ReadState {
  bool keep_pixels = false;
  IndexedPicture picture;
  std::vector<png_bytep> rows;
  std::vector<png_byte> scratch_row;
  std::string refusal;  // set when the PNG is whole but not what was asked for
};

}  // namespace

PngReading read_png(const std::string& path, bool keep_pixels) {
  PngReading reading;
  PngJob job;
  // "e" asks glibc to open the stream close-on-exec.
  job.file = std::fopen(path.c_str(), "rbe");
  if (job.file == nullptr) {
    reading.error = std::string("cannot be opened: ") + std::strerror(errno);
    return reading;
  }
  png_byte head[8] = {};
  const std::size_t got = std::fread(head, 1, sizeof head, job.file);
  // A file shorter than 8 bytes or with the wrong signature is refused before libpng starts;
  // png_set_sig_bytes below tells libpng those 8 bytes are already read.
  if (got < sizeof head || png_sig_cmp(head, 0, sizeof head) != 0) {
    std::fclose(job.file);
    reading.error = "not a PNG";
    return reading;
  }

  ReadState state;
  state.keep_pixels = keep_pixels;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, on_png_error, on_png_warning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  png_infop end_info = info != nullptr ? png_create_info_struct(png) : nullptr;
  bool read = false;
  if (end_info != nullptr) {
    auto body = [&] {
      png_set_read_fn(png, &job, read_png_bytes);
      png_set_sig_bytes(png, sizeof head);
      // Every chunk is checked; a damaged one is an error.
      png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
      png_read_info(png, info);
      const png_uint_32 width = png_get_image_width(png, info);
      const png_uint_32 height = png_get_image_height(png, info);
      const int color_type = png_get_color_type(png, info);
      const int depth = png_get_bit_depth(png, info);
      if (state.keep_pixels) {
        png_colorp palette = nullptr;
        int colors = 0;
        // Returning from the lambda ends the work normally, so read becomes true and the refusal
        // decides the result.
        if (color_type != PNG_COLOR_TYPE_PALETTE || depth != 8 || png_get_interlace_type(png, info) != PNG_INTERLACE_NONE ||
            png_get_PLTE(png, info, &palette, &colors) == 0) {
          state.refusal = "not an 8-bit indexed picture";
          return;
        }
        state.picture.width = static_cast<int32_t>(width);
        state.picture.height = static_cast<int32_t>(height);
        for (int i = 0; i < colors; ++i)
          state.picture.colors.push_back((static_cast<uint32_t>(palette[i].red) << 16) |
                                         (static_cast<uint32_t>(palette[i].green) << 8) | palette[i].blue);
        state.picture.indices.assign(static_cast<std::size_t>(width) * height, 0);
        for (png_uint_32 r = 0; r < height; ++r) state.rows.push_back(state.picture.indices.data() + r * width);
        png_read_image(png, state.rows.data());
      } else {
        // Only the chunks matter: one row at a time, dropped.
        const int passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
        state.scratch_row.assign(png_get_rowbytes(png, info), 0);
        for (int pass = 0; pass < passes; ++pass)
          for (png_uint_32 r = 0; r < height; ++r) png_read_row(png, state.scratch_row.data(), nullptr);
      }
      // Reads the chunks after the image data into end_info, so texts placed after the pixels are
      // collected too.
      png_read_end(png, end_info);
    };
    read = guarded(png, body);
  } else {
    job.message = "out of memory";
  }
  std::fclose(job.file);

  if (read && state.refusal.empty()) {
    // Texts come from the chunks both before and after the image data.
    for (png_infop from : {info, end_info}) {
      png_textp texts = nullptr;
      int count = 0;
      png_get_text(png, from, &texts, &count);
      for (int i = 0; i < count; ++i) {
        // Compression values from PNG_ITXT_COMPRESSION_NONE up mark iTXt, whose length is in
        // itxt_length; tEXt and zTXt keep theirs in text_length.
        const std::size_t length =
            texts[i].compression >= PNG_ITXT_COMPRESSION_NONE ? texts[i].itxt_length : texts[i].text_length;
        reading.texts.push_back(PngText{texts[i].key, std::string(texts[i].text != nullptr ? texts[i].text : "", length),
                                        texts[i].compression >= PNG_ITXT_COMPRESSION_NONE});
      }
    }
    if (keep_pixels) reading.picture = std::move(state.picture);
  } else if (!state.refusal.empty()) {
    reading.error = state.refusal;
  } else if (job.cut_short) {
    reading.error = "the PNG is cut short: the file ends before the picture does";
  } else {
    reading.error = "the PNG is damaged: " + job.message;
  }
  png_destroy_read_struct(png != nullptr ? &png : nullptr, info != nullptr ? &info : nullptr,
                          end_info != nullptr ? &end_info : nullptr);
  return reading;
}

PngViewText read_png_view_text(const std::string& path) {
  PngViewText result;
  PngReading reading = read_png(path, false);
  if (!reading.error.empty()) {
    result.error = reading.error;
    return result;
  }
  // iTXt is searched first, then tEXt; the first text under the view keyword is returned.
  for (const bool international : {true, false})
    for (PngText& t : reading.texts)
      if (t.keyword == png_view_keyword && t.international == international) {
        result.text = std::move(t.text);
        return result;
      }
  result.error = std::string("a PNG without a view: it has no \"") + png_view_keyword + "\" text (ZenoPlot did not write it)";
  return result;
}

}  // namespace zeno
